#pragma once
// The names a screen reader speaks for the controls of a screen, given by the controls' object
// names: a box is named by its caption and its group ("Acquired From, search"), a button by what
// it does rather than its "..." face.

#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

namespace runtime_ui {

using SpokenNames = std::vector<std::pair<const char*, QString>>;

// Names each control of `screen` found by its object name; a name that finds no control is left
// alone (a screen variant without it).
inline void set_spoken_names(QWidget* screen, const SpokenNames& names) {
    for (const auto& [object, name] : names) {
        if (auto* w = screen->findChild<QWidget*>(QString::fromLatin1(object))) {
            w->setAccessibleName(name);
        }
    }
}

} // namespace runtime_ui
