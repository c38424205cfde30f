#pragma once
// What each widget of a screen shows, as Qt reads its text: buttons, check boxes, option buttons,
// tabs, group titles and labels with a buddy take a single "&" as an access-key marker and drop
// it. Tests compare the shown texts with the texts the screens were built from.

#include "runtime/ui/literal_text.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QTabBar>
#include <QWidget>
#include <string>
#include <vector>

namespace testing_support {

struct ShownText {
    std::string where; // object name or class
    QString raw;       // the text as set on the widget
    QString shown;     // what the buyer or examiner reads
    bool reads_access_keys = false;
};

inline std::vector<ShownText> shown_texts(QWidget* root) {
    std::vector<ShownText> out;
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    for (QWidget* w : all) {
        const std::string where =
            (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                       : w->objectName())
                .toStdString();
        auto keyed = [&](const QString& raw) {
            out.push_back({where, raw, runtime_ui::shown_text(raw), true});
        };
        if (auto* b = qobject_cast<QAbstractButton*>(w); b != nullptr && !b->text().isEmpty()) {
            keyed(b->text());
        } else if (auto* g = qobject_cast<QGroupBox*>(w); g != nullptr && !g->title().isEmpty()) {
            keyed(g->title());
        } else if (auto* t = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < t->count(); ++i) {
                keyed(t->tabText(i));
            }
        } else if (auto* l = qobject_cast<QLabel*>(w); l != nullptr && !l->text().isEmpty()) {
            if (l->buddy() != nullptr) {
                keyed(l->text());
            } else {
                out.push_back({where, l->text(), l->text(), false});
            }
        }
    }
    return out;
}

// Texts whose "&" Qt would take as an access key, but for the access keys a screen means to have
// ("&Yes" of the question box).
inline std::vector<std::string> eaten_ampersands(QWidget* root,
                                                 const QStringList& access_keys = {}) {
    std::vector<std::string> faults;
    for (const ShownText& t : shown_texts(root)) {
        if (t.reads_access_keys && runtime_ui::literal(t.shown) != t.raw &&
            !access_keys.contains(t.raw)) {
            faults.push_back(t.where + " shows \"" + t.shown.toStdString() + "\" for \"" +
                             t.raw.toStdString() + "\"");
        }
    }
    return faults;
}

// Fault lines for a test's failure message, one an indented line.
inline std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) {
        all += "\n  " + l;
    }
    return all;
}

} // namespace testing_support
