#pragma once
// The small functions both programs and the report layouts share.

#include "runtime/dates.h"
#include "runtime/settings.h"
#include "store/database.h"
#include "store/record.h"

#include <QDate>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <optional>
#include <vector>

namespace runtime {

// Joins the lines of every multi-line message and log text.
inline const QString m_crlf = QStringLiteral("\r\n");

// "hh:mm:ss" on the 24-hour clock shown in 12-hour form: "1:45 pm", "12:05:09 am". Empty text
// for empty input, and for text that is not a time of that form.
QString convert_time(QStringView time, bool with_seconds, bool pad_hour);

// The characters 0 to 9 of a text, in order; any value that is not a text gives empty text.
QString just_digits(const QVariant& value);

// Characters a terminal or a printer acts on rather than shows (bell, escape, tab, line breaks,
// the Unicode line and paragraph separators): no stored text holds one.
bool is_control_character(QChar c);
// `text` as typed or pasted into an answer: line breaks and tabs become a blank (they parted
// words), every other control character is dropped.
QString without_control_characters(const QString& text);

// Whole years from `dob` to `ref`; 0 when either is empty, 0 or less for a birth after `ref`.
int age_in_years(const QDate& dob, const QDate& ref);

// The store's plain text equality: `left` equals any `right` it begins with ("BELIZE CITY"
// equals "BELIZE"). Comparisons the rules call exact use text_equals_exactly.
bool text_equals(QStringView left, QStringView right);
bool text_equals_exactly(QStringView left, QStringView right);

// This station's name: COMPUTERNAME, else the host name, upper-cased.
QString computer_name();

// The company's names and address line for the report layouts. The first flag set of title,
// check and retail picks the name; an empty special name falls back to c_company.
QString company_name(const CompanySettings& company, bool title = false, bool check = false,
                     bool retail = false);
QString company_csz(const CompanySettings& company);

// Forms of a `cust` record; empty text when there is no customer.
QString SAYCUST(const std::optional<store::Record>& cust);
QString SAYCUSTLAST(const std::optional<store::Record>& cust);
QString SAYCSZ(const std::optional<store::Record>& cust);

// A private working list of a screen (the a_ lists): rows of one table's layout and a current
// row. Building one stands for temp_dbf_open (an empty list of the table's layout; clear() is the
// reopening that empties it in place); smart_recno() is the 1-based current row, 0 when the list
// is empty or the position lies outside it.
struct WorkingList {
    explicit WorkingList(const store::Table& layout) : layout(&layout) {}

    const store::Table* layout;
    std::vector<store::Record> rows;
    long current = -1; // 0-based

    void clear() {
        rows.clear();
        current = -1;
    }
    long smart_recno() const {
        return current >= 0 && current < static_cast<long>(rows.size()) ? current + 1 : 0;
    }
    store::Record* current_record() {
        return smart_recno() == 0 ? nullptr : &rows[static_cast<size_t>(current)];
    }
};

// The detail table of an inventory category: invt_guns (2), invt_titles (3), invt_jewelry (5);
// nullptr for any other category.
const store::Table* detail_table_for(qint64 catid);

// Copies the item's category details (looked up by `item`) over the item's fields of the same
// names. Items of other categories, and items without details, are left as they are.
void load_invt_master_details(store::Database& db, store::Record& item);
// The same for many items, with one query per category, for lists of up to a million rows.
void load_invt_master_details(store::Database& db, std::vector<store::Record>& items);
// The list's current row only, or every row.
void load_invt_master_details(store::Database& db, WorkingList& list, bool this_record_only);

} // namespace runtime
