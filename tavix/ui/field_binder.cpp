#include "tavix/ui/field_binder.h"

#include "runtime/dates.h"
#include "tavix/form_logic.h"
#include "tavix/page_rules.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QWidget>

#include <algorithm>

namespace tavix::ui {

FieldBinder::FieldBinder(store::Record& working_copy, Commit commit, Commit refused,
                         QObject* parent)
    : QObject(parent), copy_(working_copy), commit_(std::move(commit)),
      refused_(std::move(refused)) {}

// Searches all levels below root, but not root itself. Call it once for a given control: a second
// pass would register and connect it again, and one click would then commit twice.
void FieldBinder::bind_children(QWidget* root) {
    const auto children = root->findChildren<QWidget*>();
    for (QWidget* w : children) {
        const QString field = field_of_control(w->objectName());
        if (!field.isEmpty() && copy_.table().has_field(field)) {
            bind(w);
        }
    }
}

namespace {
QString shown_text(const store::Field& f, const QVariant& v) {
    if (f.type == store::FieldType::date) {
        const QDate d = v.toDate();
        return runtime::format_date_long(d);
    }
    if (f.type == store::FieldType::number) {
        // A blank number shows as an empty box, so the buyer sees what is unanswered.
        return v.toDouble() == 0 ? QString() : v.toString();
    }
    return v.toString();
}

// Null for a text that is no value of the field.
QVariant typed_value(const store::Field& f, const QString& text) {
    if (f.type == store::FieldType::date) {
        const TypedDate d = typed_date(text);
        return d.valid ? QVariant(d.date) : QVariant();
    }
    if (f.type == store::FieldType::number) {
        // An empty box converts to 0, which shown_text() turns back into an empty box, so a blank
        // number survives the round trip.
        return text.trimmed().toLongLong();
    }
    return text;
}
} // namespace

bool FieldBinder::store_value(QWidget* control) {
    const QString field = field_of_control(control->objectName());
    const store::Field* f = copy_.table().field(field);
    if (f == nullptr) {
        return false;
    }
    QVariant value;
    if (auto* box = qobject_cast<QAbstractButton*>(control)) {
        value = box->isChecked();
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        value = typed_value(*f, edit->text());
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        value = typed_value(*f, combo->currentText());
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(control)) {
        value = text->toPlainText();
    }
    // An invalid QVariant marks a rejected text or a control of no handled kind; the working copy
    // then keeps its previous value.
    if (!value.isValid()) {
        return false;
    }
    copy_.set(field, value);
    return true;
}

void FieldBinder::commit_text(QLineEdit* edit) {
    // Disarmed before the callbacks run: if one of them moves the focus, the resulting FocusOut
    // finds the box unarmed and does not commit a second time. It also means that leaving after
    // Enter without further typing saves nothing again.
    edit->setProperty("armed", false);
    edit->setModified(false);
    const QString name = edit->objectName();
    if (!store_value(edit)) {
        if (refused_) {
            refused_(name);
        }
        return;
    }
    if (commit_) {
        commit_(name);
    }
}

bool FieldBinder::eventFilter(QObject* watched, QEvent* event) {
    // During its destruction the box is no QLineEdit any more: nothing of it is saved then.
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // While loading or quiet, focus changes neither arm nor commit. A box armed earlier stays
    // armed, so the buyer's own later exit still saves it.
    if (edit == nullptr || loading_ || quiet_ > 0) {
        return QObject::eventFilter(watched, event);
    }
    const auto moved = [event] {
        // A popup or another window taking the focus for a while neither enters nor leaves.
        const Qt::FocusReason r = static_cast<QFocusEvent*>(event)->reason();
        return r != Qt::PopupFocusReason && r != Qt::ActiveWindowFocusReason;
    };
    if (event->type() == QEvent::FocusIn && moved()) {
        // Arming on entry is what makes leaving an untouched box count as an answer.
        edit->setProperty("armed", true);
    } else if (event->type() == QEvent::FocusOut && moved() && edit->property("armed").toBool()) {
        commit_text(edit);
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            commit_text(edit);
        }
    }
    // The event is passed on after the commit, so the box still handles its own focus change or
    // Enter.
    return QObject::eventFilter(watched, event);
}

void FieldBinder::bind(QWidget* control) {
    controls_.emplace_back(control);
    const QString name = control->objectName();
    // The captured control is also the sender of the signal, so its destruction drops the
    // connection and the pointer is not used afterwards.
    auto committed = [this, control, name] {
        if (loading_) {
            return;
        }
        if (store_value(control) && commit_) {
            commit_(name);
        }
    };
    if (auto* box = qobject_cast<QAbstractButton*>(control)) {
        // A box commits when the buyer changes it, not when the program loads it.
        connect(box, &QAbstractButton::clicked, this, committed);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // What is typed after an Enter is saved again when the box is left.
        connect(edit, &QLineEdit::textEdited, this, [edit] { edit->setProperty("armed", true); });
        edit->installEventFilter(this);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // Qt emits activated only for a user's choice, even when the same entry is picked again,
        // and not for setCurrentIndex().
        connect(combo, &QComboBox::activated, this, committed);
    }
}

void FieldBinder::load() {
    loading_ = true;
    for (const QPointer<QWidget>& w : controls_) {
        // A QPointer turns null when its widget is destroyed, so controls of a deleted page are
        // skipped.
        if (!w.isNull()) {
            load_control(w.data());
        }
    }
    loading_ = false;
}

void FieldBinder::load(const std::vector<const QWidget*>& roots) {
    loading_ = true;
    for (const QPointer<QWidget>& w : controls_) {
        if (w.isNull()) {
            continue;
        }
        const bool inside = std::any_of(roots.begin(), roots.end(), [&w](const QWidget* root) {
            // A root may be a bound control itself, which isAncestorOf() alone would miss. Null
            // roots match nothing.
            return root != nullptr && (root == w.data() || root->isAncestorOf(w.data()));
        });
        if (inside) {
            load_control(w.data());
        }
    }
    loading_ = false;
}

void FieldBinder::load_control(QWidget* w) {
    const QString field = field_of_control(w->objectName());
    const store::Field* f = copy_.table().field(field);
    const QVariant v = copy_.value(field);
    const QSignalBlocker block(w);
    if (auto* box = qobject_cast<QAbstractButton*>(w)) {
        box->setChecked(v.toBool());
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        const QString t = shown_text(*f, v);
        // setText() moves the cursor to the end and drops the selection, so a box that already
        // shows the value is left alone.
        if (edit->text() != t) {
            edit->setText(t);
        }
        edit->setModified(false);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        const QString t = shown_text(*f, v);
        // Already showing it: the poll redraws every second, and a list of every country need
        // not be searched to find what is in front.
        if (!combo->isEditable() &&
            (combo->currentIndex() < 0
                 ? t.trimmed().isEmpty()
                 : combo->currentText().trimmed().compare(t.trimmed(), Qt::CaseInsensitive) == 0)) {
            return;
        }
        QStringList entries;
        for (int k = 0; k < combo->count(); ++k) {
            entries << combo->itemText(k);
        }
        const int i = list_entry_of(entries, t);
        if (i >= 0) {
            combo->setCurrentIndex(i);
        } else if (combo->isEditable()) {
            combo->setEditText(t);
        } else {
            // A value missing from a fixed list clears the choice; otherwise the entry of the
            // previously loaded value would stay in front and look like the answer.
            combo->setCurrentIndex(-1);
        }
    }
}

void apply_control_states(QWidget* root, const StateOf& state_of) {
    const auto children = root->findChildren<QWidget*>();
    for (QWidget* w : children) {
        if (w->objectName().isEmpty()) {
            continue;
        }
        // Controls for which state_of gives no answer keep their present state.
        if (auto s = state_of(w->objectName())) {
            if (w->isEnabled() != s->enabled) {
                w->setEnabled(s->enabled);
            }
            // Hidden controls keep their place only while their page is hidden too.
            if (w->isVisibleTo(w->parentWidget()) != s->visible) {
                w->setVisible(s->visible);
            }
        }
    }
}

} // namespace tavix::ui
