#pragma once
// Places from postal codes: a 5-character US ZIP code or a 6-character Canadian postal code gives
// the city, the state or province and (US only) the county. Several places sharing one code are
// offered to the buyer through a picker; the same table gives the state list and each state's
// cities. No widgets: the station passes its picker screens, tests a scripted picker.

#include "runtime/dialogs.h"
#include "store/database.h"
#include "store/record.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace tavix {

// Widths of the parts of a lookup result.
inline constexpr int zip_city_width = 30;
inline constexpr int zip_state_width = 2;
inline constexpr int zip_county_width = 25;
inline constexpr int zip_result_width = zip_city_width + zip_state_width + zip_county_width;

// Chooses one of several places sharing a code (the rows of `zipcode` or `zipcode_canada`, in
// the order offered). Returns the row left current; the buyer cannot decline.
class PostalPicker {
public:
    virtual ~PostalPicker() = default;
    virtual int pick(const std::vector<store::Record>& rows, bool canada) = 0;
};

// "No matches for " CODE " found."
QString no_match_message(const QString& code);

// The 57-character text: city padded to 30, the 2-character state or province, the county padded
// to 25 (blanks for Canada). Empty when nothing was found (after the no-match message) or when
// the code was not looked up: not text, or trimmed shorter than 5 or longer than 6 characters.
QString select_zipcode(store::Database& db, const QVariant& code, PostalPicker& picker,
                       runtime::Dialogs& dialogs);

// A lookup result taken apart, each part trimmed; all empty for an empty result.
struct PostalPlace {
    QString city;
    QString state;
    QString county;
};
PostalPlace place_of(const QString& result);

// The full name of a state, DC, territory or military code (trimmed, any case); empty for
// anything else, Canadian provinces included.
QString state_abbr_to_full(const QString& code);

// Every state code the ZIP table holds, once each, in code order.
QStringList states_usa(store::Database& db);
// The city of every ZIP record of a state (any case), in city order.
QStringList cities_of_state(store::Database& db, const QString& code);

} // namespace tavix
