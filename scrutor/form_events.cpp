#include "scrutor/form_events.h"

#include "runtime/dates.h"
#include "runtime/text.h"
#include "scrutor/ad_record.h"
#include "scrutor/business_days.h"
#include "scrutor/constants.h"
#include "scrutor/form_files.h"

#include <QSqlQuery>
#include <algorithm>
#include <cmath>

namespace scrutor {
namespace {

const QChar name_separator(u'|');

// Columns of the SELECT, in this order.
enum Col {
    c_tavix_num,
    c_tavix_sub,
    c_event,
    c_type,
    c_date,
    c_time,
    c_user,
    c_e27a_date,
    c_nics_fee,
    c_void,
    c_eprinted,
    c_epaperless,
    c_estatus,
    c_exstatus,
    c_e9_last,
    c_e9_frst,
    c_e9_mid,
};
constexpr const char* column_names[] = {
    "tavix_num", "tavix_sub", "event",    "type",    "date",     "time",
    "user",      "e27a_date", "nics_fee", "void",    "eprinted", "epaperless",
    "estatus",   "exstatus",  "e9_last",  "e9_frst", "e9_mid"};

int two(QStringView s, qsizetype at) {
    const int a = s[at].digitValue();
    const int b = s[at + 1].digitValue();
    return a < 0 || b < 0 ? -1 : a * 10 + b;
}

int32_t seconds_of(const QString& t) {
    if (t.size() != 8 || t[2] != u':' || t[5] != u':') {
        return -1;
    }
    const int h = two(t, 0);
    const int m = two(t, 3);
    const int s = two(t, 6);
    return h < 0 || m < 0 || s < 0 ? -1 : h * 3600 + m * 60 + s;
}

} // namespace

SearchState SearchState::start() {
    SearchState s;
    s.tick_start_statuses();
    return s;
}

void SearchState::tick_all() {
    mestatus.fill(true);
}

void SearchState::tick_start_statuses() {
    mestatus.fill(false);
    mestatus[status_delayed] = true;
    mestatus[status_incomplete] = true;
}

const std::array<QString, form_status_count>& status_captions() {
    // The boxes carry the status table's texts; code 0 has a caption of its own.
    static const std::array<QString, form_status_count> captions = [] {
        std::array<QString, form_status_count> c;
        c[0] = QStringLiteral("Error Corrupt Tavix");
        for (size_t code = 1; code < c.size(); ++code) {
            c[code] = mnics_status_code[code - 1];
        }
        return c;
    }();
    return captions;
}

QString status_name(int code) {
    if (code == 0) {
        return QStringLiteral("ERROR");
    }
    const QString text = nics_status_text(code);
    // Codes the status table does not hold have no text of their own.
    return text.isEmpty() ? QStringLiteral("STATUS %1").arg(code) : text;
}

QStringList FormEventList::names(const FormEvent& e) const {
    QStringList parts = strings.text(e.names).split(name_separator);
    while (parts.size() < 3) {
        parts << QString();
    }
    return parts;
}

EventQuery event_list_query(const store::Database& db, const SearchState& s, const QDate& today,
                            bool with_names) {
    const store::Table& forms = store::table(u"tavix_forms");
    EventQuery q;
    q.names = with_names || (s.msearch_number == 0 && !s.msearch_name.trimmed().isEmpty());
    QStringList cols;
    const int n_cols = q.names ? c_e9_mid + 1 : c_exstatus + 1;
    for (int i = 0; i < n_cols; ++i) {
        cols << store::quoted(QString::fromLatin1(column_names[i]));
    }
    auto col = [](const char* name) { return store::quoted(QString::fromLatin1(name)); };
    QStringList where;
    if (s.msearch_number != 0) {
        where << col("tavix_num") + QStringLiteral(" = ?");
        q.binds << s.msearch_number;
    } else if (s.msearch_age == AgeOption::last_90_days) {
        where << col("date") + QStringLiteral(" >= ?");
        q.binds << db.to_sql(*forms.field(u"date"), today.addDays(-last_90_days));
    } else if (s.msearch_age == AgeOption::date && s.msearch_date.isValid()) {
        if (!s.msearch_date_range.isValid()) {
            where << col("date") + QStringLiteral(" = ?");
            q.binds << db.to_sql(*forms.field(u"date"), s.msearch_date);
        } else {
            where << col("date") + QStringLiteral(" >= ?") << col("date") + QStringLiteral(" <= ?");
            q.binds << db.to_sql(*forms.field(u"date"), s.msearch_date)
                    << db.to_sql(*forms.field(u"date"), s.msearch_date_range);
        }
    }
    where << col("type") + QStringLiteral(" <> ?");
    q.binds << QStringLiteral("T");
    if (s.msearch_saved == SavedOption::printed) {
        where << col("epaperless") + QStringLiteral(" = ?");
        q.binds << db.to_sql(*forms.field(u"epaperless"), false);
    } else if (s.msearch_saved == SavedOption::paperless) {
        where << col("eprinted") + QStringLiteral(" = ?");
        q.binds << db.to_sql(*forms.field(u"eprinted"), false);
    }
    QStringList unticked;
    for (int code = 0; code < form_status_count; ++code) {
        if (!s.mestatus[static_cast<size_t>(code)]) {
            unticked << QStringLiteral("?");
            q.binds << code;
        }
    }
    if (!unticked.isEmpty()) {
        where << col("estatus") + QStringLiteral(" NOT IN (") + unticked.join(u',') + u')';
    }
    q.sql = QStringLiteral("SELECT ") + cols.join(u',') + QStringLiteral(" FROM ") +
            store::quoted(forms.name) + QStringLiteral(" WHERE ") +
            where.join(QStringLiteral(" AND "));
    return q;
}

bool name_matches(const QString& wanted, QStringView last, QStringView first, QStringView middle) {
    QString whole;
    whole.reserve(last.size() + first.size() + middle.size() + 2);
    whole += last.trimmed();
    whole += u' ';
    whole += first.trimmed();
    whole += u' ';
    whole += middle.trimmed();
    return whole.toUpper().contains(wanted);
}

bool fill_event_list(store::Database& db, const SearchState& state, const QDate& today,
                     FormEventList& list, FillOptions options) {
    list.rows.clear();
    list.strings = StringArena();
    const EventQuery query = event_list_query(db, state, today, options.with_names);
    auto q = db.exec(query.sql, query.binds);
    if (!q) {
        return false;
    }
    const QString wanted = state.msearch_name.trimmed().toUpper();
    const bool by_name = state.msearch_number == 0 && !wanted.isEmpty();
    QString joined;
    while (q->next()) {
        QString last;
        QString first;
        QString middle;
        if (query.names) {
            last = q->value(c_e9_last).toString();
            first = q->value(c_e9_frst).toString();
            middle = q->value(c_e9_mid).toString();
            if (by_name && !name_matches(wanted, last, first, middle)) {
                continue;
            }
        }
        FormEvent e;
        e.tavix_num = q->value(c_tavix_num).toInt();
        e.tavix_sub = static_cast<int16_t>(q->value(c_tavix_sub).toInt());
        e.event = q->value(c_event).toInt();
        const QString type = q->value(c_type).toString();
        e.type = type.isEmpty() ? ' ' : static_cast<char>(type[0].toLatin1());
        e.date = read_day(q->value(c_date));
        e.time = seconds_of(q->value(c_time).toString());
        e.user = list.strings.intern(q->value(c_user).toString());
        e.e27a_date = read_day(q->value(c_e27a_date));
        e.fee_cents = static_cast<int32_t>(std::llround(q->value(c_nics_fee).toDouble() * 100));
        e.flags =
            static_cast<uint8_t>((q->value(c_void).toBool() ? FormEvent::fee_void : 0) |
                                 (q->value(c_eprinted).toBool() ? FormEvent::printed : 0) |
                                 (q->value(c_epaperless).toBool() ? FormEvent::paperless : 0));
        e.estatus = static_cast<int16_t>(q->value(c_estatus).toInt());
        e.exstatus = static_cast<int16_t>(q->value(c_exstatus).toInt());
        if (options.with_names) {
            joined = last.trimmed();
            joined += name_separator;
            joined += first.trimmed();
            joined += name_separator;
            joined += middle.trimmed();
            e.names = list.strings.add(joined);
        }
        list.rows.push_back(e);
    }
    // Oldest first on both engines: an empty date first, then by time; the event number keeps
    // events of the same second in the order the store made them.
    std::sort(list.rows.begin(), list.rows.end(), [](const FormEvent& a, const FormEvent& b) {
        if (a.date != b.date) {
            return a.date < b.date;
        }
        if (a.time != b.time) {
            return a.time < b.time;
        }
        return a.event < b.event;
    });
    return true;
}

QString form_number_text(int tavix_num, int tavix_sub) {
    QString text = QString::number(tavix_num);
    if (tavix_sub > 0) {
        text += u'(' + QString::number(tavix_sub) + u')';
    }
    return text;
}

QString fee_text(const FormEvent& e) {
    if (e.fee_cents == 0) {
        return {};
    }
    const QString amount = QString::number(e.fee_cents / 100.0, 'f', 2);
    return e.flag(FormEvent::fee_void) ? QStringLiteral("V") + amount : amount;
}

QString event_date_text(const FormEvent& e) {
    return runtime::format_date(day_date(e.date));
}

QString event_time_text(const FormEvent& e) {
    if (e.time < 0) {
        return {};
    }
    const QString t = QStringLiteral("%1:%2:%3")
                          .arg(e.time / 3600, 2, 10, QChar(u'0'))
                          .arg(e.time / 60 % 60, 2, 10, QChar(u'0'))
                          .arg(e.time % 60, 2, 10, QChar(u'0'));
    return runtime::convert_time(t, false, false);
}

BusinessAges::BusinessAges(runtime::DefaultSettings d, QDate today)
    : d_(std::move(d)), today_(today) {}

const QString& BusinessAges::age(int32_t e27a_day) {
    auto it = ages_.find(e27a_day);
    if (it == ages_.end()) {
        it = ages_.emplace(e27a_day, col_atf_business_age(day_date(e27a_day), today_, d_)).first;
    }
    return it->second;
}

QString status_text(const FormEvent& e, BusinessAges& ages) {
    if (e.estatus == status_delayed) {
        return status_name(e.estatus) + u' ' + ages.age(e.e27a_date);
    }
    return status_name(e.estatus);
}

QString customer_line(int tavix_num, bool found, QStringView last, QStringView first,
                      QStringView middle, const QString& type, bool paperless) {
    if (tavix_num == 0) {
        return {};
    }
    QString line;
    if (found) {
        line = last.trimmed().toString();
        line += QStringLiteral(", ");
        line += first.trimmed();
        line += u' ';
        line += middle.trimmed();
    }
    line += QStringLiteral(" (") + say_tavix_type(found ? type : QString()) + QStringLiteral(") ") +
            (found && paperless ? QStringLiteral("Paperless") : QStringLiteral("Printed"));
    return line;
}

QString seal_mark(coordination::SealState state) {
    switch (state) {
    case coordination::SealState::changed:
        return seal_broken_mark;
    case coordination::SealState::missing:
        return seal_missing_mark;
    default:
        return {};
    }
}

QString seal_mark(store::Database& db, const QString& data_dir, const store::Record& form) {
    return form.integer(u"tavix_num") == 0
               ? QString()
               : seal_mark(coordination::seal_state(db, data_dir, form));
}

} // namespace scrutor
