#pragma once
// The two histories of one firearm that the record view opens: the saved edits of its A & D data
// and its background checks, as their lists show them. No widgets; the screens and `ffl ad show`
// read the same rows and texts. Both only read the store.

#include "store/database.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

namespace scrutor {

inline const QString edit_history_name = QStringLiteral("gun_log_editor_edit_history");
inline const QString edit_history_caption = QStringLiteral("A & D Firearm Edit History");
inline const QString nics_history_name = QStringLiteral("gun_log_editor_edit_browse");
inline const QString nics_history_caption = QStringLiteral("A & D Firearm NICS Check History");

struct GunEdit {
    QDate date;
    QString time;
    QString user;
    QString changes;
};

// The firearm's `gun_edits` in `event` order; the first is current, and `mhistory_changes`
// stays empty until the list takes the focus or the highlight moves.
class GunEditHistory {
public:
    GunEditHistory(store::Database& db, qint64 item);

    static const QStringList& headers(); // "Date", "Time", "User"
    const std::vector<GunEdit>& rows() const { return rows_; }
    QString cell(size_t row, int column) const;

    long current() const { return current_; }
    void focus();               // the list received the focus
    void set_current(long row); // the highlighted edit changed
    const QString& mhistory_changes() const { return mhistory_changes_; }

private:
    std::vector<GunEdit> rows_;
    long current_ = -1;
    QString mhistory_changes_;
};

// One row of the private check list: the layout of `incklog`, plus the status code of the form a
// row of kind "E" was taken from.
struct NicsCheck {
    QDate date;
    QString time;
    QString user;
    double fee = 0;
    QString approval;
    bool decline = false;
    QString origtype;
    int estatus = 0;
};

// The status text of one check.
QString say_log_browse_status(const NicsCheck& check);

// The firearm's checks logged outside Tavix and one row per Tavix form line of the firearm,
// ordered by date and, within a date, by the time text (a row without a time first).
class GunNicsHistory {
public:
    GunNicsHistory(store::Database& db, qint64 item);

    // "Date", "Time", "User", "Fee", "Transaction Code", "Status"
    static const QStringList& headers();
    const std::vector<NicsCheck>& rows() const { return rows_; }
    QString cell(size_t row, int column) const;
    long current() const { return rows_.empty() ? -1 : 0; }

private:
    std::vector<NicsCheck> rows_;
};

} // namespace scrutor
