/*
 * Colours a widget tree from a theme. apply_theme() walks down from a container, and for each
 * widget apply_theme_to_control() finds its kind and comment, asks runtime::theme_style() what
 * they call for and writes the result into the palette. Input controls also get one shared proxy
 * style that hatches them while they are disabled. That step depends on comment_of() keeping a
 * null comment apart from an empty one.
 */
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

// A control that cannot take input is drawn hatched inside a dashed border, in every theme, so
// that nobody tries to type into it; enabled controls are drawn by the platform style untouched.
class DisabledLookStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // The platform style paints first, so the mark lies on top of the finished control.
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element == PE_PanelLineEdit || element == PE_IndicatorCheckBox || element == PE_Frame) {
            mark_disabled(option, painter, Shape::square);
        } else if (element == PE_IndicatorRadioButton) {
            mark_disabled(option, painter, Shape::round);
        }
    }
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        if (control == CC_ComboBox || control == CC_SpinBox) {
            mark_disabled(option, painter, Shape::square);
        }
    }

private:
    // An option button's indicator is round: its mark follows that outline.
    enum class Shape { square, round };
    static void mark_disabled(const QStyleOption* option, QPainter* painter, Shape shape) {
        // The hatch leaves 2 px free on each side, so a box 3 px wide would have an inside of
        // width -1.
        if (option->state.testFlag(State_Enabled) || option->rect.width() < 4 ||
            option->rect.height() < 4) {
            return;
        }
        const QColor base = option->palette.color(QPalette::Disabled, QPalette::Base);
        // Lines that stand out from the box's own colour, light or dark.
        const QColor line = base.lightness() > 128 ? base.darker(150) : base.lighter(190);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        const QRect inside = option->rect.adjusted(2, 2, -2, -2);
        // With a pen 1 px wide, an outline reaches one pixel past the rectangle's right and
        // bottom. Taking that pixel off keeps the border inside the control.
        const QRect edge = option->rect.adjusted(0, 0, -1, -1);
        QPen dashed(line.darker(130), 1, Qt::DashLine);
        if (shape == Shape::round) {
            // Without this the hatched ellipse would get an outline of its own inside the dashed
            // one.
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
    // The null test leaves out inner parts such as the line edit inside a spin box, which would
    // otherwise be hatched a second time. The property makes sure the style is set only once,
    // however often a theme is applied.
    if (takes_input(kind) && !comment_of(control).isNull() &&
        !control->property(disabled_look_property).toBool()) {
        control->setStyle(disabled_look_style());
        control->setProperty(disabled_look_property, true);
    }
    const runtime::ThemeStyle style = runtime::theme_style(kind, comment_of(control), colors);
    // Returning only here, after the style is set, gives controls the disabled look even when the
    // theme changes nothing about them.
    if (!style.changes_anything()) {
        return;
    }
    QPalette palette = control->palette();
    if (style.background) {
        palette.setColor(QPalette::Window, color(*style.background));
        control->setAutoFillBackground(true);
    }
    if (style.transparent) {
        // Runs after the background step and overrides it: a transparent control is not filled
        // even if it was given a background colour.
        control->setAutoFillBackground(!*style.transparent);
    }
    if (style.disabled_background) {
        // Only the disabled group changes, so the field keeps its normal base colour while
        // enabled. The text colour below goes into every colour group.
        palette.setColor(QPalette::Disabled, QPalette::Base, color(*style.disabled_background));
    }
    if (style.text) {
        palette.setColor(QPalette::Text, color(*style.text));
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
