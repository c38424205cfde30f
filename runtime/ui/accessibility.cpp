#include "runtime/ui/accessibility.h"

#include "runtime/ui/literal_text.h"
#include "runtime/ui/text_box_accessible.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QPointer>
#include <QRadioButton>
#include <QVariant>
#include <QWidget>

namespace runtime_ui {
namespace {

// A check box or option button as a reader hears and ticks it.
class TickBoxAccessible : public QAccessibleWidget {
public:
    explicit TickBoxAccessible(QAbstractButton* box)
        : QAccessibleWidget(box, qobject_cast<QRadioButton*>(box) != nullptr
                                     ? QAccessible::RadioButton
                                     : QAccessible::CheckBox) {}

    // Named by its own caption before its group's title ("Show", "Number Search"), which Qt's
    // interface falls back on and which every box of the group shares.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && box()->accessibleName().isEmpty()) {
            const QString own = shown_text(box()->text());
            if (!own.isEmpty()) {
                return own;
            }
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        const auto* check = qobject_cast<const QCheckBox*>(box());
        const bool mixed = check != nullptr && check->checkState() == Qt::PartiallyChecked;
        s.checked = box()->isChecked() && !mixed;
        s.checkStateMixed = mixed;
        s.pressed = box()->isDown();
        return s;
    }
    // A shut box offers nothing; an open one is ticked as a tap ticks it, so that the program
    // takes the answer. The tap comes after the reader has had its reply: the answer may open
    // a question box, which would hold the reply (and the reader) until it is answered.
    QStringList actionNames() const override {
        return box()->isEnabled() ? QStringList{toggleAction()} + QAccessibleWidget::actionNames()
                                  : QStringList{};
    }
    void doAction(const QString& name) override {
        if (!box()->isEnabled()) {
            return;
        }
        if (name == toggleAction() || name == pressAction()) {
            QMetaObject::invokeMethod(
                box(),
                [b = QPointer<QAbstractButton>(box())] {
                    if (b == nullptr) {
                        return;
                    }
                    // A tap takes the focus first: the box being typed in is left, and keeps
                    // what was typed, before the answer's rules redraw the page.
                    if ((b->focusPolicy() & Qt::ClickFocus) != 0) {
                        b->setFocus(Qt::MouseFocusReason);
                    }
                    b->click();
                },
                Qt::QueuedConnection);
            return;
        }
        QAccessibleWidget::doAction(name);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QAbstractButton* box() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* tick_box_factory(const QString& class_name, QObject* object) {
    if (class_name != u"QCheckBox" && class_name != u"QRadioButton") {
        return nullptr;
    }
    auto* box = qobject_cast<QAbstractButton*>(object);
    return box != nullptr ? new TickBoxAccessible(box) : nullptr;
}

constexpr char policy_while_open[] = "focus_policy_while_open";

// Follows every control as it is opened or shut (one shut with its page too).
void follow_open_state(QWidget* control);

class ShutControlsTakeNoFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange && watched->isWidgetType()) {
            follow_open_state(static_cast<QWidget*>(watched));
        }
        return false;
    }
};

// A shut control keeps no focus policy; an opened one gets back the policy it had.
void follow_open_state(QWidget* control) {
    const QVariant kept = control->property(policy_while_open);
    if (!control->isEnabled()) {
        if (!kept.isValid() && control->focusPolicy() != Qt::NoFocus) {
            control->setProperty(policy_while_open, static_cast<int>(control->focusPolicy()));
            control->setFocusPolicy(Qt::NoFocus);
        }
    } else if (kept.isValid()) {
        control->setProperty(policy_while_open, QVariant());
        // A policy the program set while the control was shut is its own.
        if (control->focusPolicy() == Qt::NoFocus) {
            control->setFocusPolicy(static_cast<Qt::FocusPolicy>(kept.toInt()));
        }
    }
}

} // namespace

void install_accessibility() {
    static const bool installed = [] {
        install_text_box_accessibility();
        QAccessible::installFactory(tick_box_factory);
        // The application is the filter's parent: it lives as long as the events it watches.
        qApp->installEventFilter(new ShutControlsTakeNoFocus(qApp));
        for (QWidget* w : QApplication::allWidgets()) {
            follow_open_state(w);
        }
        return true;
    }();
    (void)installed;
}

} // namespace runtime_ui
