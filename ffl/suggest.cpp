/*
 * Measures how far apart two words are and uses that to pick a suggestion for a mistyped one.
 * did_you_mean words the result of nearest, which first looks for a single candidate the word
 * begins and falls back to edit_distance.
 */
#include "ffl/suggest.h"

#include <algorithm>
#include <vector>

namespace ffl {

int edit_distance(const QString& a_in, const QString& b_in) {
    const QString a = a_in.toLower();
    const QString b = b_in.toLower();
    const auto n = a.size();
    const auto m = b.size();
    // Three rows of the optimal-string-alignment table: two back for a swap of neighbours.
    std::vector<int> before(m + 1), previous(m + 1), current(m + 1);
    // Turning an empty word into the first j letters of b takes j insertions.
    for (qsizetype j = 0; j <= m; ++j) {
        previous[j] = static_cast<int>(j);
    }
    for (qsizetype i = 1; i <= n; ++i) {
        current[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                current[j] = std::min(current[j], before[j - 2] + 1);
            }
        }
        // The two swaps move each row back by one; current then holds the oldest row, which the
        // next pass overwrites.
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[m];
}

QString nearest(const QString& word, const QStringList& candidates) {
    if (word.isEmpty()) {
        return {};
    }
    QStringList starting;
    for (const QString& c : candidates) {
        if (c.startsWith(word, Qt::CaseInsensitive) && !starting.contains(c)) {
            starting << c;
        }
    }
    // Two or more matches are ambiguous, so distance decides among all candidates.
    if (starting.size() == 1) {
        return starting.first();
    }
    // A word of 7 letters allows 2 edits, one of 2 letters still allows 1.
    const int allowed = std::max<int>(1, static_cast<int>(word.size()) / 3);
    QString best;
    int best_distance = allowed + 1;
    for (const QString& c : candidates) {
        const int d = edit_distance(word, c);
        // Strictly less, so the earlier candidate wins a tie.
        if (d < best_distance) {
            best = c;
            best_distance = d;
        }
    }
    return best;
}

QString did_you_mean(const QString& word, const QStringList& candidates) {
    const QString n = nearest(word, candidates);
    return n.isEmpty() ? QString() : QStringLiteral(" (did you mean `%1`?)").arg(n);
}

} // namespace ffl
