#include "runtime/ui/theme_ui.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>

namespace runtime_ui {
namespace {

QColor color(const runtime::Rgb& rgb) {
    return QColor(rgb.r, rgb.g, rgb.b);
}

bool is_page(const QWidget* control) {
    if (control->objectName().startsWith(u"page_")) {
        return true;
    }
    const QWidget* parent = control->parentWidget();
    return parent != nullptr && qobject_cast<const QStackedWidget*>(parent) != nullptr &&
           qobject_cast<const QTabWidget*>(parent->parentWidget()) != nullptr;
}

} // namespace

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
    if (control->metaObject() == &QFrame::staticMetaObject) {
        return ControlKind::shape;
    }
    return ControlKind::other;
}

void apply_theme_to_control(QWidget* control, const runtime::ThemeColors& colors) {
    const runtime::ThemeStyle style =
        runtime::theme_style(control_kind(control), comment_of(control), colors);
    if (!style.changes_anything()) {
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
    control->setPalette(palette);
}

void apply_theme(QWidget* container, const runtime::ThemeColors& colors) {
    apply_theme_to_control(container, colors);
    const QList<QWidget*> members = container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* member : members) {
        if (member->isWindow()) {
            continue; // a screen of its own is coloured when it opens
        }
        apply_theme(member, colors);
    }
}

} // namespace runtime_ui
