#pragma once
// The nearest known word to a mistyped one, so the console can answer "did you mean ...?".

#include <QString>
#include <QStringList>

namespace ffl {

// Edits (insert, delete, replace, swap two neighbours) that turn `a` into `b`, ignoring case.
int edit_distance(const QString& a, const QString& b);

// The candidate nearest to `word`: a unique one that begins with it, else the one fewest edits
// away when those are few for the word's length (a third of it, at least one). Empty when
// nothing is near.
QString nearest(const QString& word, const QStringList& candidates);

// " (did you mean `X`?)" for the nearest candidate, or nothing.
QString did_you_mean(const QString& word, const QStringList& candidates);

} // namespace ffl
