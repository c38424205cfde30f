#pragma once
// The event list of the form browser: every form event of the store that the search state
// lets through, oldest first, as compact rows. The filters run in the database with bound
// values (number or date option, training forms, saved-form option, status boxes); the name
// rule runs over the rows read. The browser, its audit report and `ffl forms` share this code.

#include "coordination/seals.h"
#include "runtime/settings.h"
#include "scrutor/string_arena.h"
#include "store/database.h"

#include <QDate>
#include <QString>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace scrutor {

inline constexpr int form_status_count = 16; // codes 0..15 have a check box
inline constexpr int status_delayed = 8;
inline constexpr int status_incomplete = 15;
inline constexpr int last_90_days = 90;

enum class AgeOption { last_90_days = 1, all_history = 2, date = 3 };
enum class SavedOption { both = 1, printed = 2, paperless = 3 };

// The search state, at its start values when the browser opens.
struct SearchState {
    std::array<bool, form_status_count> mestatus{};
    QString msearch_name;
    qint64 msearch_number = 0;
    AgeOption msearch_age = AgeOption::last_90_days;
    QDate msearch_date;
    QDate msearch_date_range;
    SavedOption msearch_saved = SavedOption::both;

    static SearchState start();
    void tick_all();
    void tick_start_statuses(); // only NICS Delayed and NICS Incomplete
};

// The captions of the sixteen status check boxes, by code.
const std::array<QString, form_status_count>& status_captions();
// "ERROR" for 0, the status table's text for 1..15; codes without a text show their number.
QString status_name(int code);

// One event, packed: day numbers, seconds, cents and an arena reference.
struct FormEvent {
    int32_t tavix_num = 0;
    int32_t event = 0;
    int32_t date = 0;      // day number, 0 = empty
    int32_t e27a_date = 0; // day number, 0 = empty
    int32_t time = -1;     // seconds after midnight, -1 = empty
    int32_t fee_cents = 0;
    uint32_t user = StringArena::empty;
    uint32_t names = StringArena::empty; // "LAST|FIRST|MIDDLE" when names were read
    int16_t tavix_sub = 0;
    int16_t estatus = 0;
    int16_t exstatus = 0;
    char type = ' ';
    uint8_t flags = 0;

    enum Flag : uint8_t { fee_void = 1, printed = 2, paperless = 4 };
    bool flag(Flag f) const { return (flags & f) != 0; }
};

class FormEventList {
public:
    std::vector<FormEvent> rows;
    StringArena strings;

    size_t size() const { return rows.size(); }
    const FormEvent& operator[](size_t i) const { return rows[i]; }
    QString user(const FormEvent& e) const { return strings.text(e.user).trimmed(); }
    // The customer's names as stored in the event's record (read with `with_names`).
    QStringList names(const FormEvent& e) const;
};

struct FillOptions {
    bool with_names = false; // keep each event's customer names (the console's lines)
    // The engine's own interface (SQLite's statement on the connection, libpq on a connection
    // like it for PostgreSQL), else QtSql; both give the same list.
    bool engine = true;
    // Set to whether the engine's own interface gave the list (QtSql did when it could not).
    bool* read_by_engine = nullptr;
};

// The SELECT of the list and its values for a search state (the benchmark reads it bare).
struct EventQuery {
    QString sql;
    QVariantList binds;
    bool names = false;
};
EventQuery event_list_query(const store::Database& db, const SearchState& state, const QDate& today,
                            bool with_names);

// The query's "?" placeholders as libpq's numbered ones ($1, $2, ...); none stands in quotes.
QByteArray numbered_placeholders(const QString& sql);

// Fills the event list in its steps. False when the database failed (the list is then empty).
bool fill_event_list(store::Database& db, const SearchState& state, const QDate& today,
                     FormEventList& list, FillOptions options = {});

// The name rule: `wanted` trimmed and in upper case within "LAST FIRST MIDDLE".
bool name_matches(const QString& wanted_upper, QStringView last, QStringView first,
                  QStringView middle);

// The list's column texts.
QString form_number_text(int tavix_num, int tavix_sub); // 1234(2)
QString fee_text(const FormEvent& e);                   // "", "25.00", "V25.00"
QString event_date_text(const FormEvent& e);            // MM/DD/YY
QString event_time_text(const FormEvent& e);            // 12-hour, no seconds

// Business-day ages by the day a check began: a list of delayed checks shares few start days.
class BusinessAges {
public:
    BusinessAges(runtime::DefaultSettings d, QDate today);
    const QString& age(int32_t e27a_day);
    const QDate& today() const { return today_; }

private:
    runtime::DefaultSettings d_;
    QDate today_;
    std::unordered_map<int32_t, QString> ages_;
};

// "NICS Delayed ( 3 Days )" for code 8, else status_name().
QString status_text(const FormEvent& e, BusinessAges& ages);

// The customer line: "LAST, FIRST MIDDLE (Sale) Paperless"; empty for form number 0.
QString customer_line(int tavix_num, bool found, QStringView last, QStringView first,
                      QStringView middle, const QString& type, bool paperless);

// What the customer line adds for a form whose seal does not hold; empty for a seal that holds
// and for a form that needs none (not certified yet, certified before sealing began, not
// handed over yet, training).
inline const QString seal_broken_mark =
    QStringLiteral("  [SEAL BROKEN: changed after certification]");
// ... and for a form certified and handed over after sealing began that has no seal.
inline const QString seal_missing_mark = QStringLiteral("  [SEAL MISSING: certified, no seal]");
QString seal_mark(coordination::SealState state);
// The mark of the form record `form` (its row of `tavix_forms`), checked now.
QString seal_mark(store::Database& db, const QString& data_dir, const store::Record& form);

} // namespace scrutor
