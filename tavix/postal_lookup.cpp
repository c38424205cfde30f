/*
 * Looks up places by postal code and packs the chosen one into a fixed-width text, which place_of
 * splits again by the same widths. select_zipcode checks the code, picks the US or the Canadian
 * table by its length, lets the picker decide only between several matches, and reports a lookup
 * without a match through the dialogs. The state and city lists are read from the US table alone,
 * while full state names come from a table built into the program. Nothing here writes to the
 * database.
 */
#include "tavix/postal_lookup.h"

#include <QMetaType>
#include <algorithm>
#include <map>

namespace tavix {
namespace {

// Built on the first call and kept for the life of the program. The keys are upper case and
// std::map compares them exactly, so a caller has to bring its code to upper case before
// searching.
const std::map<QString, QString>& state_names() {
    static const std::map<QString, QString> names = {
        {QStringLiteral("AK"), QStringLiteral("Alaska")},
        {QStringLiteral("AL"), QStringLiteral("Alabama")},
        {QStringLiteral("AR"), QStringLiteral("Arkansas")},
        {QStringLiteral("AZ"), QStringLiteral("Arizona")},
        {QStringLiteral("CA"), QStringLiteral("California")},
        {QStringLiteral("CO"), QStringLiteral("Colorado")},
        {QStringLiteral("CT"), QStringLiteral("Connecticut")},
        {QStringLiteral("DC"), QStringLiteral("District of Columbia")},
        {QStringLiteral("DE"), QStringLiteral("Delaware")},
        {QStringLiteral("FL"), QStringLiteral("Florida")},
        {QStringLiteral("GA"), QStringLiteral("Georgia")},
        {QStringLiteral("HI"), QStringLiteral("Hawaii")},
        {QStringLiteral("IA"), QStringLiteral("Iowa")},
        {QStringLiteral("ID"), QStringLiteral("Idaho")},
        {QStringLiteral("IL"), QStringLiteral("Illinois")},
        {QStringLiteral("IN"), QStringLiteral("Indiana")},
        {QStringLiteral("KS"), QStringLiteral("Kansas")},
        {QStringLiteral("KY"), QStringLiteral("Kentucky")},
        {QStringLiteral("LA"), QStringLiteral("Louisiana")},
        {QStringLiteral("MA"), QStringLiteral("Massachusetts")},
        {QStringLiteral("MD"), QStringLiteral("Maryland")},
        {QStringLiteral("ME"), QStringLiteral("Maine")},
        {QStringLiteral("MI"), QStringLiteral("Michigan")},
        {QStringLiteral("MN"), QStringLiteral("Minnesota")},
        {QStringLiteral("MO"), QStringLiteral("Missouri")},
        {QStringLiteral("MS"), QStringLiteral("Mississippi")},
        {QStringLiteral("MT"), QStringLiteral("Montana")},
        {QStringLiteral("NC"), QStringLiteral("North Carolina")},
        {QStringLiteral("ND"), QStringLiteral("North Dakota")},
        {QStringLiteral("NE"), QStringLiteral("Nebraska")},
        {QStringLiteral("NH"), QStringLiteral("New Hampshire")},
        {QStringLiteral("NJ"), QStringLiteral("New Jersey")},
        {QStringLiteral("NM"), QStringLiteral("New Mexico")},
        {QStringLiteral("NV"), QStringLiteral("Nevada")},
        {QStringLiteral("NY"), QStringLiteral("New York")},
        {QStringLiteral("OH"), QStringLiteral("Ohio")},
        {QStringLiteral("OK"), QStringLiteral("Oklahoma")},
        {QStringLiteral("OR"), QStringLiteral("Oregon")},
        {QStringLiteral("PA"), QStringLiteral("Pennsylvania")},
        {QStringLiteral("RI"), QStringLiteral("Rhode Island")},
        {QStringLiteral("SC"), QStringLiteral("South Carolina")},
        {QStringLiteral("SD"), QStringLiteral("South Dakota")},
        {QStringLiteral("TN"), QStringLiteral("Tennessee")},
        {QStringLiteral("TX"), QStringLiteral("Texas")},
        {QStringLiteral("UT"), QStringLiteral("Utah")},
        {QStringLiteral("VA"), QStringLiteral("Virginia")},
        {QStringLiteral("VT"), QStringLiteral("Vermont")},
        {QStringLiteral("WA"), QStringLiteral("Washington")},
        {QStringLiteral("WI"), QStringLiteral("Wisconsin")},
        {QStringLiteral("WV"), QStringLiteral("West Virginia")},
        {QStringLiteral("WY"), QStringLiteral("Wyoming")},
        {QStringLiteral("AA"), QStringLiteral("Armed Forces Americas")},
        {QStringLiteral("AE"), QStringLiteral("Armed Forces Eu, Can, Mid East")},
        {QStringLiteral("AP"), QStringLiteral("Armed Forces Pacific")},
        {QStringLiteral("AS"), QStringLiteral("American Samoa")},
        {QStringLiteral("FM"), QStringLiteral("Federated States of Micronesia")},
        {QStringLiteral("GU"), QStringLiteral("Guam")},
        {QStringLiteral("MH"), QStringLiteral("Marshall Islands")},
        {QStringLiteral("MP"), QStringLiteral("Northern Mariana Islands")},
        {QStringLiteral("PR"), QStringLiteral("Puerto Rico")},
        {QStringLiteral("PW"), QStringLiteral("Palau")},
        {QStringLiteral("VI"), QStringLiteral("U.S. Virgin Islands")},
    };
    return names;
}

// Pads with blanks or, because of the last argument, cuts to exactly `width` characters. place_of
// depends on this: a city of 31 characters that was not cut would push the state and the county
// one place to the right.
QString fixed(const QString& text, int width) {
    return text.leftJustified(width, u' ', true);
}

} // namespace

QString no_match_message(const QString& code) {
    return QStringLiteral("No matches for ") + code + QStringLiteral(" found.");
}

QString select_zipcode(store::Database& db, const QVariant& code, PostalPicker& picker,
                       runtime::Dialogs& dialogs) {
    // Only text is looked up. A number held in the variant is refused, not converted, and the
    // buyer sees no message.
    if (code.typeId() != QMetaType::QString) {
        return {};
    }
    // Blanks around the code do not count towards its length, but inner ones do: " k1a0b1 "
    // becomes K1A0B1 with 6 characters and is searched, while "K1A 0B1" has 7 and returns empty
    // without a message.
    const QString searched = code.toString().trimmed().toUpper();
    if (searched.size() < 5 || searched.size() > 6) {
        return {};
    }
    // The length alone decides the country; whether the characters are digits or letters is not
    // checked. A 5-character code that is no ZIP code simply finds no row.
    const bool canada = searched.size() == 6;
    const store::Table& table = store::table(canada ? u"zipcode_canada" : u"zipcode");
    // Ties in code order are offered by city, so the picker's first row does not depend on the
    // order in which the engine happens to return them.
    const std::vector<store::Record> a_zipcode =
        db.select(table, QStringLiteral("zipcode = ?"), {searched},
                  canada ? QStringLiteral("city,state") : QStringLiteral("city,state,county"));
    // The message shows the code as it was searched, trimmed and in upper case. It appears only
    // after a real lookup, so an empty result by itself does not tell whether the buyer was
    // informed.
    if (a_zipcode.empty()) {
        dialogs.message(no_match_message(searched));
        return {};
    }
    size_t chosen = 0;
    // A single match is taken without asking, so the picker always receives at least two rows.
    if (a_zipcode.size() > 1) {
        const int row = picker.pick(a_zipcode, canada);
        // Forces the picker's answer into the valid rows: with 3 rows, -1 becomes 0 and 7 becomes
        // 2. The list is known not to be empty here, so the upper bound is never below the lower
        // one.
        chosen = static_cast<size_t>(std::clamp(row, 0, static_cast<int>(a_zipcode.size()) - 1));
    }
    const store::Record& place = a_zipcode[chosen];
    // The parts take 30, 2 and 25 characters, 57 together. Canada's county is passed as an empty
    // string and padded, so that result has the same length.
    return fixed(place.text(u"city"), zip_city_width) +
           fixed(place.text(u"state"), zip_state_width) +
           fixed(canada ? QString() : place.text(u"county"), zip_county_width);
}

PostalPlace place_of(const QString& result) {
    // Cuts at the offsets select_zipcode wrote: city at 0 to 29, state at 30 and 31, county at 32
    // to 56. A text too short to reach a part gives an empty string for it, so an empty result
    // needs no test of its own.
    return {result.left(zip_city_width).trimmed(),
            result.mid(zip_city_width, zip_state_width).trimmed(),
            result.mid(zip_city_width + zip_state_width, zip_county_width).trimmed()};
}

QString state_abbr_to_full(const QString& code) {
    // An unknown code gives an empty string, not the code itself, so a caller that wants to show
    // something must handle that case.
    const auto found = state_names().find(code.trimmed().toUpper());
    return found == state_names().end() ? QString() : found->second;
}

QStringList states_usa(store::Database& db) {
    const QString state = store::quoted(u"state");
    QStringList codes;
    auto q = db.exec(QStringLiteral("SELECT DISTINCT ") + state + QStringLiteral(" FROM ") +
                     store::quoted(u"zipcode") + QStringLiteral(" ORDER BY ") + state);
    // A failed query returns the same empty list as a table without rows; the caller cannot tell
    // them apart here.
    if (!q) {
        return codes;
    }
    while (q->next()) {
        // A record without a state names no state to offer.
        const QString code = q->value(0).toString().trimmed();
        if (!code.isEmpty()) {
            codes << code;
        }
    }
    return codes;
}

QStringList cities_of_state(store::Database& db, const QString& code) {
    QStringList cities;
    // The order by city matters beyond display: it brings the rows of one city together, which the
    // comparison with the last entry below relies on. Without it a name could enter the list again
    // after another city.
    for (const store::Record& r : db.select(store::table(u"zipcode"), QStringLiteral("state = ?"),
                                            {code.trimmed().toUpper()}, QStringLiteral("city"))) {
        // Each city once: the list only ever puts the name into the answer, so a city of many
        // ZIP codes would otherwise fill the list with the same row.
        const QString city = r.text(u"city");
        // Case is ignored and the first spelling stays: Austin, AUSTIN, Bastrop gives Austin and
        // Bastrop.
        if (cities.isEmpty() || cities.last().compare(city, Qt::CaseInsensitive) != 0) {
            cities << city;
        }
    }
    return cities;
}

} // namespace tavix
