#include "tavix/ui/field_binder.h"

#include "tavix/form_logic.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QWidget>

#include <algorithm>

namespace tavix::ui {

FieldBinder::FieldBinder(store::Record& working_copy, Commit commit, QObject* parent)
    : QObject(parent), copy_(working_copy), commit_(std::move(commit)) {}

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
        return d.isValid() ? d.toString(QStringLiteral("MM/dd/yyyy")) : QString();
    }
    if (f.type == store::FieldType::number) {
        // A blank number shows as an empty box, so the buyer sees what is unanswered.
        return v.toDouble() == 0 ? QString() : v.toString();
    }
    return v.toString();
}

QVariant typed_value(const store::Field& f, const QString& text) {
    if (f.type == store::FieldType::date) {
        for (const QString& fmt : {QStringLiteral("MM/dd/yyyy"), QStringLiteral("M/d/yyyy"),
                                   QStringLiteral("MMddyyyy")}) {
            const QDate d = QDate::fromString(text.trimmed(), fmt);
            if (d.isValid()) {
                return d;
            }
        }
        return QDate();
    }
    if (f.type == store::FieldType::number) {
        return text.trimmed().toLongLong();
    }
    return text;
}
} // namespace

void FieldBinder::store_value(QWidget* control) {
    const QString field = field_of_control(control->objectName());
    const store::Field* f = copy_.table().field(field);
    if (f == nullptr) {
        return;
    }
    if (auto* box = qobject_cast<QAbstractButton*>(control)) {
        copy_.set(field, box->isChecked());
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        copy_.set(field, typed_value(*f, edit->text()));
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        copy_.set(field, typed_value(*f, combo->currentText()));
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(control)) {
        copy_.set(field, text->toPlainText());
    }
}

void FieldBinder::bind(QWidget* control) {
    controls_.emplace_back(control);
    const QString name = control->objectName();
    auto committed = [this, control, name] {
        if (loading_) {
            return;
        }
        store_value(control);
        if (commit_) {
            commit_(name);
        }
    };
    if (auto* box = qobject_cast<QAbstractButton*>(control)) {
        // A box commits when the buyer changes it, not when the program loads it.
        connect(box, &QAbstractButton::clicked, this, committed);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, committed] {
            // Leaving an unchanged box saves nothing new; skip the round trip.
            if (edit->isModified()) {
                edit->setModified(false);
                committed();
            }
        });
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        connect(combo, &QComboBox::activated, this, committed);
    }
}

void FieldBinder::load() {
    loading_ = true;
    for (const QPointer<QWidget>& w : controls_) {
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
        if (edit->text() != t) {
            edit->setText(t);
        }
        edit->setModified(false);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        const QString t = shown_text(*f, v);
        const int i = combo->findText(t);
        if (i >= 0) {
            combo->setCurrentIndex(i);
        } else if (combo->isEditable()) {
            combo->setEditText(t);
        } else {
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
