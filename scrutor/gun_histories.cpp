#include "scrutor/gun_histories.h"

#include "runtime/text.h"
#include "scrutor/ad_format.h"
#include "scrutor/constants.h"

#include <algorithm>

namespace scrutor {
namespace {

const QString by_item = QStringLiteral("\"item\" = ?");

// The form of a firearm line. A line of a form not yet certified carries the form number 0,
// which many such forms share, so it finds its form by event instead.
std::optional<store::Record> form_of_line(store::Database& db, const store::Record& line) {
    const store::Table& forms = store::table(u"tavix_forms");
    const qint64 num = line.integer(u"tavix_num");
    if (num != 0) {
        return db.select_first(forms, QStringLiteral("\"tavix_num\" = ?"), {num},
                               QStringLiteral("tavix_num"));
    }
    return db.select_first(forms, QStringLiteral("\"event\" = ?"), {line.integer(u"event")},
                           QStringLiteral("event"));
}

} // namespace

GunEditHistory::GunEditHistory(store::Database& db, qint64 item) {
    for (const store::Record& r :
         db.select(store::table(u"gun_edits"), by_item, {item}, QStringLiteral("event"))) {
        rows_.push_back({r.date(u"date"), r.text(u"time"), r.text(u"user"), r.text(u"changes")});
    }
    // With no edits this stays -1, which set_current() ignores, so focus() on an empty list does
    // nothing.
    current_ = rows_.empty() ? -1 : 0;
}

const QStringList& GunEditHistory::headers() {
    static const QStringList h = {QStringLiteral("Date"), QStringLiteral("Time"),
                                  QStringLiteral("User")};
    return h;
}

QString GunEditHistory::cell(size_t row, int column) const {
    if (row >= rows_.size()) {
        return {};
    }
    const GunEdit& e = rows_[row];
    switch (column) {
    case 0:
        return runtime::format_date(e.date);
    case 1:
        return e.time;
    case 2:
        return e.user;
    default:
        return {};
    }
}

// Selecting the current row again is what first fills the change text; the constructor sets the
// row number alone.
void GunEditHistory::focus() {
    set_current(current_);
}

void GunEditHistory::set_current(long row) {
    // A row outside the list keeps the old highlight and its text. The test for negatives must
    // come before the cast to size_t, which would turn -1 into a huge index.
    if (row < 0 || row >= static_cast<long>(rows_.size())) {
        return;
    }
    current_ = row;
    mhistory_changes_ = rows_[static_cast<size_t>(row)].changes;
}

// The order of the tests decides. Kind E goes first because its result lies in the form's status
// code, not in the decline flag. A declined check comes before a pending one, so a row with both
// the flag and "*PENDING*" reads Declined.
QString say_log_browse_status(const NicsCheck& check) {
    if (check.origtype.trimmed() == u"E") {
        return check.estatus > 0 ? nics_status_text(check.estatus) : QStringLiteral("Error");
    }
    if (check.decline) {
        return QStringLiteral("Declined");
    }
    if (check.approval.trimmed().toUpper() == u"*PENDING*") {
        return QStringLiteral("Pending");
    }
    return QStringLiteral("Approved");
}

GunNicsHistory::GunNicsHistory(store::Database& db, qint64 item) {
    for (const store::Record& r : db.select(store::table(u"incklog"), by_item, {item})) {
        // The closing 0 is the status code, which a logged check does not have; a logged row of
        // kind E therefore reads Error.
        rows_.push_back({r.date(u"date"), r.text(u"time"), r.text(u"user"), r.number(u"fee"),
                         r.text(u"approval"), r.logical(u"decline"), r.text(u"origtype"), 0});
    }
    for (const store::Record& line : db.select(store::table(u"tavix_guns"), by_item, {item},
                                               QStringLiteral("tavix_num, gunline"))) {
        // An absent form reads as empty, like every other missing link.
        const store::Record form =
            form_of_line(db, line).value_or(store::Record(store::table(u"tavix_forms")));
        const QDate checked = form.date(u"e27a_date");
        NicsCheck c;
        // The day of the background check is preferred to the form's own date. The form's time
        // goes with the form's date, so it is dropped when the check day is used: a form of March
        // 2 at 14:30, checked on March 5, gives a row for March 5 without a time.
        c.date = checked.isValid() ? checked : form.date(u"date");
        c.time = checked.isValid() ? QString() : form.text(u"time");
        c.user = form.text(u"user");
        c.fee = form.number(u"nics_fee");
        c.approval = form.text(u"e27b_num").trimmed();
        // This kind sends say_log_browse_status() to the status code set below.
        c.origtype = QStringLiteral("E");
        c.estatus = static_cast<int>(form.integer(u"estatus"));
        rows_.push_back(c);
    }
    // An empty date sorts first, as an empty time does within its date.
    std::stable_sort(rows_.begin(), rows_.end(), [](const NicsCheck& a, const NicsCheck& b) {
        const qint64 da = a.date.isValid() ? a.date.toJulianDay() : 0;
        const qint64 db = b.date.isValid() ? b.date.toJulianDay() : 0;
        if (da != db) {
            return da < db;
        }
        // On equal date and time the stable sort keeps the reading order: logged checks first,
        // then form lines by number and line.
        return a.time.trimmed() < b.time.trimmed();
    });
}

const QStringList& GunNicsHistory::headers() {
    static const QStringList h = {QStringLiteral("Date"),
                                  QStringLiteral("Time"),
                                  QStringLiteral("User"),
                                  QStringLiteral("Fee"),
                                  QStringLiteral("Transaction Code"),
                                  QStringLiteral("Status")};
    return h;
}

QString GunNicsHistory::cell(size_t row, int column) const {
    if (row >= rows_.size()) {
        return {};
    }
    const NicsCheck& c = rows_[row];
    switch (column) {
    case 0:
        return runtime::format_date(c.date);
    case 1:
        return runtime::convert_time(c.time, false, false);
    case 2:
        return c.user;
    case 3:
        return c.fee == 0 ? QString() : QString::number(c.fee, 'f', 2);
    case 4:
        return c.approval.trimmed();
    case 5:
        return say_log_browse_status(c);
    default:
        return {};
    }
}

} // namespace scrutor
