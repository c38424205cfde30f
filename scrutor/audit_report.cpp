#include "scrutor/audit_report.h"

#include "coordination/seals.h"
#include "runtime/dates.h"
#include "scrutor/ad_record.h"
#include "scrutor/form_files.h"

#include <QHash>
#include <QSqlQuery>
#include <map>

namespace scrutor {
namespace {

struct Related {
    QString last, first, middle, type, nics;
    bool found = false;
};

QString placeholders(qsizetype n) {
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i) {
        marks << QStringLiteral("?");
    }
    return marks.join(u',');
}

} // namespace

AuditReportSource::AuditReportSource(store::Database& db, const FormEventList& list,
                                     BusinessAges& ages)
    : db_(db), list_(list), ages_(ages) {}

void AuditReportSource::fetch(qint64 first, qint64 count, std::vector<reports::Band>& out) {
    const qint64 end = std::min<qint64>(first + count, row_count());
    if (first >= end) {
        return;
    }
    // Each row's form record by its event, its ticket by its form number.
    QVariantList events;
    QVariantList numbers;
    for (qint64 i = first; i < end; ++i) {
        const FormEvent& e = list_[static_cast<size_t>(i)];
        events << e.event;
        if (e.tavix_num != 0) {
            numbers << e.tavix_num;
        }
    }
    QHash<int, Related> forms;
    auto q = db_.exec(QStringLiteral("SELECT event, e9_last, e9_frst, e9_mid, type, e27b_num "
                                     "FROM tavix_forms WHERE event IN (") +
                          placeholders(events.size()) + u')',
                      events);
    ++queries_;
    while (q && q->next()) {
        const int event = q->value(0).toInt();
        if (!forms.contains(event)) {
            forms.insert(event,
                         {q->value(1).toString(), q->value(2).toString(), q->value(3).toString(),
                          q->value(4).toString(), q->value(5).toString(), true});
        }
    }
    QHash<int, qint64> tickets;
    if (!numbers.isEmpty()) {
        auto p = db_.exec(QStringLiteral("SELECT tavix_num, pawn FROM pawn WHERE tavix_num IN (") +
                              placeholders(numbers.size()) + u')',
                          numbers);
        ++queries_;
        while (p && p->next()) {
            const int num = p->value(0).toInt();
            if (!tickets.contains(num)) {
                tickets.insert(num, p->value(1).toLongLong());
            }
        }
    }
    for (qint64 i = first; i < end; ++i) {
        const FormEvent& e = list_[static_cast<size_t>(i)];
        const Related r = forms.value(e.event);
        QString name;
        if (r.found) {
            name = r.last.trimmed() + QStringLiteral(", ") + r.first.trimmed() + u' ' +
                   r.middle.trimmed();
        }
        const qint64 ticket = tickets.value(e.tavix_num, 0);
        reports::Band b;
        b.cells << form_number_text(e.tavix_num, e.tavix_sub) << event_date_text(e)
                << event_time_text(e) << list_.user(e) << name.trimmed()
                << say_tavix_type(r.found ? r.type : QString(QLatin1Char(e.type)))
                << status_text(e, ages_) << r.nics.trimmed() << fee_text(e)
                << (e.flag(FormEvent::paperless) ? QStringLiteral("Paperless")
                    : e.flag(FormEvent::printed) ? QStringLiteral("Printed")
                                                 : QString()) // saved neither way
                << (ticket > 0 ? QString::number(ticket) : QString());
        out.push_back(std::move(b));
    }
}

std::vector<reports::Band> AuditReportSource::summary() {
    std::map<int, qint64> counts;
    qint64 voided = 0;
    for (const FormEvent& e : list_.rows) {
        ++counts[e.estatus];
        voided += e.flag(FormEvent::fee_void) && e.fee_cents != 0 ? 1 : 0;
    }
    std::vector<reports::Band> bands;
    for (const auto& [code, n] : counts) {
        reports::Band b;
        b.cells << QStringLiteral("%1   %2").arg(n, 8).arg(status_name(code));
        bands.push_back(b);
    }
    reports::Band total;
    total.cells << QStringLiteral("%1   Events listed").arg(row_count(), 8);
    total.bold = true;
    bands.push_back(total);
    if (voided > 0) {
        reports::Band v;
        v.cells << QStringLiteral("%1   of them with a voided fee").arg(voided, 8);
        bands.push_back(v);
    }
    // The newest end of the seal chain, on paper and outside the database: a later
    // `ffl verify --since` proves nothing up to it was removed or rewritten since this report.
    const coordination::SealHead head = coordination::SealCheck(db_, {}).head();
    reports::Band h;
    h.cells << QStringLiteral("Seal chain head: %1").arg(head.text());
    bands.push_back(h);
    return bands;
}

QString search_description(const SearchState& s) {
    QStringList parts;
    if (s.msearch_number != 0) {
        parts << QStringLiteral("Tavix # %1").arg(s.msearch_number);
    } else {
        switch (s.msearch_age) {
        case AgeOption::last_90_days:
            parts << QStringLiteral("Last 90 Days");
            break;
        case AgeOption::all_history:
            parts << QStringLiteral("All History");
            break;
        case AgeOption::date: {
            const auto d = [](const QDate& x) { return runtime::format_date(x); };
            if (!s.msearch_date.isValid()) {
                parts << QStringLiteral("Date: every date");
            } else if (!s.msearch_date_range.isValid()) {
                parts << QStringLiteral("Date %1").arg(d(s.msearch_date));
            } else {
                parts << QStringLiteral("Dates %1 to %2")
                             .arg(d(s.msearch_date), d(s.msearch_date_range));
            }
            break;
        }
        }
        if (!s.msearch_name.trimmed().isEmpty()) {
            parts << QStringLiteral("Name \"%1\"").arg(s.msearch_name.trimmed().toUpper());
        }
    }
    const char* saved[] = {"", "PRINTED & PAPERLESS", "PRINTED", "PAPERLESS"};
    parts << QString::fromLatin1(saved[static_cast<int>(s.msearch_saved)]);
    QStringList statuses;
    for (int code = 0; code < form_status_count; ++code) {
        if (s.mestatus[static_cast<size_t>(code)]) {
            statuses << status_captions()[static_cast<size_t>(code)];
        }
    }
    parts << (statuses.size() == form_status_count ? QStringLiteral("every status")
              : statuses.isEmpty()                 ? QStringLiteral("no status ticked")
                                                   : statuses.join(QStringLiteral(", ")));
    return parts.join(QStringLiteral("; "));
}

reports::Layout audit_report_layout(const QString& company, const QDate& today,
                                    const SearchState& state) {
    reports::Layout l;
    l.title = QStringLiteral("Tavix Audit Report");
    l.company = company;
    l.date = today;
    l.subtitle = search_description(state);
    l.summary_heading = QStringLiteral("EVENTS BY STATUS");
    l.font_points = 7.5;
    l.columns = {
        {QStringLiteral("Tavix #"), 7, Qt::AlignLeft},
        {QStringLiteral("Date"), 6, Qt::AlignLeft},
        {QStringLiteral("Time"), 6, Qt::AlignLeft},
        {QStringLiteral("User"), 6, Qt::AlignLeft},
        {QStringLiteral("Customer Name"), 18, Qt::AlignLeft},
        {QStringLiteral("Type"), 9, Qt::AlignLeft},
        {QStringLiteral("Status"), 18, Qt::AlignLeft},
        {QStringLiteral("NICS Trans #"), 10, Qt::AlignLeft},
        {QStringLiteral("Fee"), 6, Qt::AlignRight},
        {QStringLiteral("Saved"), 7, Qt::AlignLeft},
        {QStringLiteral("Ticket"), 7, Qt::AlignRight},
    };
    return l;
}

} // namespace scrutor
