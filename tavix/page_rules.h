#pragma once
// The page behaviour around the identity answers that is not saving: where focus goes after an
// answer, the type-ahead filter of the birth-city list, and what leaving the city field does.
// Pure functions, so every rule is tested without a window.

#include <QString>
#include <QStringList>
#include <optional>

namespace tavix {

// The page a NEXT or BACK button leads to from `page` (empty when the page has none).
QString next_page(const QString& page);
QString back_page(const QString& page);

// Where focus goes after the answer box `control` changed to `checked`; `enter` tells whether
// the last key pressed on the page was Enter. Empty when the answer moves no focus.
QString focus_after_box(const QString& control, bool checked, bool enter);
// After the state of birth is left: the city field when the key was Enter.
QString focus_after_birth_state(bool enter);

// The cities of the list that begin with the typed text (trimmed, compared in upper case). When
// the last key was the space bar the trailing blank stays part of the search, so "NEW " keeps
// only names with a second word after NEW. Empty text keeps the whole list.
QStringList filter_cities(const QStringList& cities, const QString& typed, bool last_key_space);

// What leaving the city field decides about the city list.
enum class CityListAfterLeave {
    disable,     // focus passes over the list
    ask_unknown, // ask whether an unknown city is being added
    leave_enabled,
};
// `current_row_city`: the city of the list's current row, if the list has one.
CityListAfterLeave city_list_after_leave(const QString& typed,
                                         const std::optional<QString>& current_row_city,
                                         int list_rows, bool enter);
QString unknown_city_question(const QString& city);

// The entry of a drop-down list that shows a stored answer: compared trimmed and without
// regard to case, as the lookups of the answers compare (the saved text went through the
// capitalisation rule, "Côte D'ivoire" for the list's "Côte d'Ivoire"). -1 when none.
int list_entry_of(const QStringList& entries, const QString& value);

} // namespace tavix
