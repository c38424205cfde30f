#include "runtime/ui/theme_ui.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyleOption>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace runtime_ui {
namespace {

QColor color(const runtime::Rgb& rgb) {
    return QColor(rgb.r, rgb.g, rgb.b);
}

// A QTabWidget keeps its pages in an inner QStackedWidget, so a tab page is known by its parent
// and grandparent. Pages of a stacked widget used alone count only when their name starts with
// "page_".
bool is_page(const QWidget* control) {
    if (control->objectName().startsWith(u"page_")) {
        return true;
    }
    const QWidget* parent = control->parentWidget();
    return parent != nullptr && qobject_cast<const QStackedWidget*>(parent) != nullptr &&
           qobject_cast<const QTabWidget*>(parent->parentWidget()) != nullptr;
}

// The colour a value is written in where the box is locked: the box's own text colour when it
// reads at 4.5:1 on the locked fill, else black or white, whichever reads better.
QColor legible_on(const QColor& text, const QColor& fill) {
    if (contrast_ratio(text, fill) >= 4.5) {
        return text;
    }
    const QColor black(0, 0, 0), white(255, 255, 255);
    return contrast_ratio(black, fill) >= contrast_ratio(white, fill) ? black : white;
}

// Whether a control that takes no input carries something a person reads: a text, a chosen
// entry, a checked box.
bool carries_value(const QStyleOption* option, const QWidget* widget) {
    if (option->state.testAnyFlags(QStyle::State_On | QStyle::State_NoChange)) {
        return true;
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        return !edit->text().isEmpty();
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        return !combo->currentText().isEmpty();
    }
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) {
        return !spin->text().isEmpty();
    }
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) {
        return !plain->document()->isEmpty();
    }
    if (const auto* rich = qobject_cast<const QTextEdit*>(widget)) {
        return !rich->document()->isEmpty();
    }
    return false;
}

// A control that cannot take input and carries nothing to read is drawn hatched inside a dashed
// border, in every theme, so that nobody tries to type into it. One that carries a value (Section
// A, the certified answers during an edit, a record shown for reading) is locked, not faded: its
// value keeps full contrast inside a flat solid frame with a lock mark. Enabled controls are drawn
// by the platform style untouched.
class DisabledLookStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element == PE_PanelLineEdit || element == PE_Frame) {
            // The box inside a drop-down or a spin box is marked with its owner.
            const bool inner = widget != nullptr && widget->parentWidget() != nullptr &&
                               (qobject_cast<const QComboBox*>(widget->parentWidget()) ||
                                qobject_cast<const QAbstractSpinBox*>(widget->parentWidget()));
            if (!inner) {
                mark(option, painter, widget, Shape::square, option->rect);
            }
        } else if (element == PE_IndicatorCheckBox) {
            mark(option, painter, widget, Shape::square, {});
        } else if (element == PE_IndicatorRadioButton) {
            mark(option, painter, widget, Shape::round, {});
        }
    }
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        if (control == CC_ComboBox || control == CC_SpinBox) {
            const QRect arrows = subControlRect(
                control, option, control == CC_ComboBox ? SC_ComboBoxArrow : SC_SpinBoxUp, widget);
            QRect lock_room = option->rect;
            if (arrows.isValid() && arrows.left() > option->rect.left()) {
                lock_room.setRight(arrows.left() - 1);
            }
            mark(option, painter, widget, Shape::square, lock_room);
        }
    }

private:
    // An option button's indicator is round: its mark follows that outline.
    enum class Shape { square, round };
    static void mark(const QStyleOption* option, QPainter* painter, const QWidget* widget,
                     Shape shape, const QRect& lock_room) {
        if (option->state.testFlag(State_Enabled) || option->rect.width() < 4 ||
            option->rect.height() < 4) {
            return;
        }
        if (carries_value(option, widget)) {
            mark_locked(option, painter, shape, lock_room);
        } else {
            mark_disabled(option, painter, shape);
        }
    }
    static void mark_disabled(const QStyleOption* option, QPainter* painter, Shape shape) {
        const QColor base = option->palette.color(QPalette::Disabled, QPalette::Base);
        // Lines that stand out from the box's own colour, light or dark.
        const QColor line = base.lightness() > 128 ? base.darker(150) : base.lighter(190);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        const QRect inside = option->rect.adjusted(2, 2, -2, -2);
        const QRect edge = option->rect.adjusted(0, 0, -1, -1);
        QPen dashed(line.darker(130), 1, Qt::DashLine);
        if (shape == Shape::round) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(QBrush(line, Qt::BDiagPattern));
            painter->drawEllipse(inside);
            painter->setPen(dashed);
            painter->setBrush(Qt::NoBrush);
            painter->drawEllipse(edge);
        } else {
            painter->fillRect(inside, QBrush(line, Qt::BDiagPattern));
            painter->setPen(dashed);
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(edge);
        }
        painter->restore();
    }
    // A flat frame in the value's own colour and, where there is room, a padlock at the right end
    // (drawn before the value, so a long value stays on top of it).
    static void mark_locked(const QStyleOption* option, QPainter* painter, Shape shape,
                            const QRect& lock_room) {
        const QColor ink = option->palette.color(QPalette::Disabled, QPalette::Text);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, shape == Shape::round);
        painter->setPen(QPen(ink, 1));
        painter->setBrush(Qt::NoBrush);
        const QRect edge = option->rect.adjusted(0, 0, -1, -1);
        if (shape == Shape::round) {
            painter->drawEllipse(edge);
        } else {
            painter->drawRect(edge);
        }
        if (lock_room.height() >= 16 && lock_room.width() >= 48) {
            const int h = std::clamp(lock_room.height() / 3, 8, 14);
            const int w = h * 4 / 5 + 2;
            const QRect body(lock_room.right() - w - 6, lock_room.center().y() - h / 4, w,
                             h * 2 / 3);
            QColor faint = ink;
            faint.setAlphaF(0.55);
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setPen(QPen(faint, std::max(1.5, h / 7.0)));
            const int arc_w = w * 2 / 3;
            const QRectF shackle(body.center().x() - arc_w / 2.0, body.top() - h / 2.5, arc_w,
                                 h * 0.8);
            painter->drawArc(shackle, 0, 180 * 16);
            painter->fillRect(body, faint);
        }
        painter->restore();
    }
};

bool takes_input(runtime::ControlKind kind) {
    using runtime::ControlKind;
    return kind == ControlKind::text_box || kind == ControlKind::edit_box ||
           kind == ControlKind::drop_down || kind == ControlKind::check_box ||
           kind == ControlKind::option_button;
}

constexpr char disabled_look_property[] = "disabled_look";

QStyle* disabled_look_style() {
    // One for the whole program, kept to its end: widgets do not own a style set on them.
    static QStyle* const style = new DisabledLookStyle;
    return style;
}

// A locked value reads like an answer, not like a faded one: the disabled text roles take the
// enabled ones' colours, made legible on the locked fill where a theme's fill is dark.
void lock_legibly(QPalette& palette, const runtime::ThemeStyle& style) {
    const QColor base = style.disabled_background
                            ? color(*style.disabled_background)
                            : palette.color(QPalette::Disabled, QPalette::Base);
    QColor text = style.text ? color(*style.text) : palette.color(QPalette::Active, QPalette::Text);
    palette.setColor(QPalette::Disabled, QPalette::Text, legible_on(text, base));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText,
                     legible_on(palette.color(QPalette::Active, QPalette::ButtonText),
                                palette.color(QPalette::Disabled, QPalette::Button)));
    palette.setColor(QPalette::Disabled, QPalette::WindowText,
                     palette.color(QPalette::Active, QPalette::WindowText));
}

} // namespace

// Gives three kinds of result: the comment's text, an empty string for a named control without
// one, and null for a widget that has no comment property and is unnamed or carries a "qt_" name,
// as Qt's inner parts do. A property holding a null string is turned into an empty one, so that
// null keeps its single meaning.
QString comment_of(const QWidget* control) {
    const QVariant comment = control->property(comment_property);
    if (comment.isValid()) {
        return comment.toString().isNull() ? QStringLiteral("") : comment.toString();
    }
    const QString name = control->objectName();
    if (!name.isEmpty() && !name.startsWith(u"qt_")) {
        return QStringLiteral("");
    }
    return {};
}

// The first match wins, so the order matters. A window is a screen and a page is a page whatever
// their class, and both tests therefore come before those by class.
runtime::ControlKind control_kind(const QWidget* control) {
    using runtime::ControlKind;
    if (control->isWindow()) {
        return ControlKind::screen;
    }
    if (is_page(control)) {
        return ControlKind::page;
    }
    if (qobject_cast<const QPlainTextEdit*>(control) || qobject_cast<const QTextEdit*>(control)) {
        return ControlKind::edit_box;
    }
    if (qobject_cast<const QLineEdit*>(control) || qobject_cast<const QAbstractSpinBox*>(control)) {
        return ControlKind::text_box;
    }
    if (qobject_cast<const QComboBox*>(control)) {
        return ControlKind::drop_down;
    }
    if (qobject_cast<const QLabel*>(control)) {
        return ControlKind::label;
    }
    if (qobject_cast<const QCheckBox*>(control)) {
        return ControlKind::check_box;
    }
    if (qobject_cast<const QRadioButton*>(control)) {
        return ControlKind::option_button;
    }
    if (qobject_cast<const QGroupBox*>(control)) {
        return ControlKind::option_group;
    }
    // Compares the exact class, because many Qt widgets derive from QFrame and a cast would count
    // them all as shapes.
    if (control->metaObject() == &QFrame::staticMetaObject) {
        return ControlKind::shape;
    }
    return ControlKind::other;
}

void apply_theme_to_control(QWidget* control, const runtime::ThemeColors& colors) {
    const runtime::ControlKind kind = control_kind(control);
    const bool locks = takes_input(kind) && !comment_of(control).isNull();
    if (locks && !control->property(disabled_look_property).toBool()) {
        control->setStyle(disabled_look_style());
        control->setProperty(disabled_look_property, true);
    }
    const runtime::ThemeStyle style = runtime::theme_style(kind, comment_of(control), colors);
    if (!style.changes_anything() && !locks) {
        return;
    }
    QPalette palette = control->palette();
    if (style.background) {
        palette.setColor(QPalette::Window, color(*style.background));
        control->setAutoFillBackground(true);
    }
    if (style.transparent) {
        control->setAutoFillBackground(!*style.transparent);
    }
    if (style.disabled_background) {
        palette.setColor(QPalette::Disabled, QPalette::Base, color(*style.disabled_background));
    }
    if (style.text) {
        palette.setColor(QPalette::Text, color(*style.text));
    }
    if (locks) {
        lock_legibly(palette, style);
    }
    control->setPalette(palette);
}

void apply_theme(QWidget* container, const runtime::ThemeColors& colors) {
    apply_theme_to_control(container, colors);
    // Direct children only, because a full search would also return the contents of child windows,
    // which the loop means to pass over together with the window.
    const QList<QWidget*> members = container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* member : members) {
        if (member->isWindow()) {
            continue; // a screen of its own is coloured when it opens
        }
        apply_theme(member, colors);
    }
}

void set_open(QWidget* control, bool open) {
    control->setEnabled(open);
    auto* edit = qobject_cast<QLineEdit*>(control);
    if (edit == nullptr) {
        return;
    }
    static constexpr char made_read_only[] = "read_only_while_shut";
    if (!open && !edit->isReadOnly()) {
        edit->setReadOnly(true);
        edit->setProperty(made_read_only, true);
    } else if (open && edit->property(made_read_only).toBool()) {
        edit->setReadOnly(false);
        edit->setProperty(made_read_only, false);
    }
}

double contrast_ratio(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        auto linear = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace runtime_ui
