#include "runtime/functions.h"

#include <QSysInfo>
#include <algorithm>
#include <iterator>
#include <utility>

namespace runtime {

namespace {

int two_digits(QStringView text) {
    auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    if (text.size() != 2 || !digit(text[0]) || !digit(text[1])) {
        return -1;
    }
    return (text[0].unicode() - u'0') * 10 + (text[1].unicode() - u'0');
}

QString initial(const QString& name) {
    return name.isEmpty() ? QString() : QString(name[0]);
}

} // namespace

QString convert_time(QStringView time, bool with_seconds, bool pad_hour) {
    const QStringView t = time.trimmed();
    if (t.size() != 8 || t[2] != u':' || t[5] != u':') {
        return {};
    }
    const int hour = two_digits(t.mid(0, 2));
    const int minute = two_digits(t.mid(3, 2));
    const int second = two_digits(t.mid(6, 2));
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return {};
    }
    const bool am = hour < 12;
    int shown = am ? hour : hour - 12;
    if (shown == 0) {
        shown = 12;
    }
    QString out = pad_hour ? QStringLiteral("%1").arg(shown, 2, 10, QLatin1Char('0'))
                           : QString::number(shown);
    out += u':';
    out += t.mid(3, 2);
    if (with_seconds) {
        out += u':';
        out += t.mid(6, 2);
    }
    out += am ? QStringLiteral(" am") : QStringLiteral(" pm");
    return out;
}

QString just_digits(const QVariant& value) {
    if (value.typeId() != QMetaType::QString) {
        return {};
    }
    QString out;
    for (const QChar c : value.toString()) {
        if (c >= u'0' && c <= u'9') {
            out += c;
        }
    }
    return out;
}

bool is_control_character(QChar c) {
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

QString without_control_characters(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!is_control_character(c)) {
            out += c;
        } else if (c == u'\t' || c == u'\n' || c == u'\r' || c == QChar::LineSeparator ||
                   c == QChar::ParagraphSeparator) {
            // One blank for a line break however it was written (CR LF).
            if (!out.endsWith(u' ')) {
                out += u' ';
            }
        }
    }
    return out;
}

int age_in_years(const QDate& dob, const QDate& ref) {
    if (!dob.isValid() || !ref.isValid()) {
        return 0;
    }
    int years = ref.year() - dob.year() - 1;
    if (ref.month() > dob.month() || (ref.month() == dob.month() && ref.day() >= dob.day())) {
        ++years;
    }
    return years;
}

bool text_equals(QStringView left, QStringView right) {
    return left.startsWith(right);
}

bool text_equals_exactly(QStringView left, QStringView right) {
    return left.trimmed() == right.trimmed();
}

QString computer_name() {
    const QString name = qEnvironmentVariable("COMPUTERNAME").trimmed();
    return (name.isEmpty() ? QSysInfo::machineHostName().trimmed() : name).toUpper();
}

QString company_name(const CompanySettings& company, bool title, bool check, bool retail) {
    const QString plain = company.c_company.trimmed();
    const QString* special = title    ? &company.c_tlcompany
                             : check  ? &company.c_ckcompany
                             : retail ? &company.c_rtcompany
                                      : nullptr;
    if (special == nullptr || special->trimmed().isEmpty()) {
        return plain;
    }
    return special->trimmed();
}

QString company_csz(const CompanySettings& company) {
    const QString state = company.c_rstate.trimmed();
    return company.c_rcity.trimmed() + QStringLiteral(", ") +
           (state.isEmpty() ? QString() : state + u' ') + company.c_rzip.trimmed();
}

QString SAYCUST(const std::optional<store::Record>& cust) {
    if (!cust) {
        return {};
    }
    const QString middle = cust->text(u"middle").trimmed();
    return cust->text(u"first").trimmed() + u' ' +
           (middle.isEmpty() ? QString() : initial(middle) + QStringLiteral(". ")) +
           cust->text(u"last").trimmed();
}

QString SAYCUSTLAST(const std::optional<store::Record>& cust) {
    if (!cust) {
        return {};
    }
    const QString first = cust->text(u"first").trimmed();
    const QString middle = cust->text(u"middle").trimmed();
    const QString last = cust->text(u"last").trimmed();
    if (first.isEmpty() && middle.isEmpty() && last.isEmpty()) {
        return {};
    }
    if (cust->logical(u"vendor")) {
        // Only an empty middle name is left out: a vendor with a last name alone (a business)
        // begins with a blank, as the store's reports have always shown it.
        return first + u' ' + (middle.isEmpty() ? QString() : middle + u' ') + last;
    }
    return last + QStringLiteral(", ") + first +
           (middle.isEmpty() ? QString() : u' ' + initial(middle) + u'.');
}

QString SAYCSZ(const std::optional<store::Record>& cust) {
    if (!cust) {
        return {};
    }
    return cust->text(u"city").trimmed() + QStringLiteral(", ") + cust->text(u"state") +
           QStringLiteral("  ") + cust->text(u"zip").trimmed();
}

const store::Table* detail_table_for(qint64 catid) {
    switch (catid) {
    case 2:
        return &store::table(u"invt_guns");
    case 3:
        return &store::table(u"invt_titles");
    case 5:
        return &store::table(u"invt_jewelry");
    default:
        return nullptr;
    }
}

namespace {

// A field both layouts have: its positions, and whether the value needs bringing to the target's
// type (rarely: the layouts are built from the same field lists).
struct FieldPair {
    size_t from;
    size_t to;
    bool convert;
};
using FieldPairs = std::vector<FieldPair>;

FieldPairs matching_fields(const store::Table& detail, const store::Table& target) {
    FieldPairs pairs;
    for (size_t i = 0; i < detail.fields.size(); ++i) {
        const int j = target.field_index(detail.fields[i].name);
        if (j >= 0) {
            const store::Field& a = detail.fields[i];
            const store::Field& b = target.fields[static_cast<size_t>(j)];
            pairs.push_back(
                {i, static_cast<size_t>(j), a.type != b.type || a.decimals != b.decimals});
        }
    }
    return pairs;
}

// Details of one category merged into the items at `positions`, which are sorted by item number:
// the query comes back in item order too, so one pass joins the two. Of two details records of
// one item the first in the whole-record order is merged, on either engine.
void merge_category(store::Database& db, const store::Table& detail,
                    std::vector<store::Record>& items,
                    const std::vector<std::pair<qint64, size_t>>& positions) {
    const int item_col = detail.field_index(u"item");
    const store::Field& item_field = detail.fields[static_cast<size_t>(item_col)];
    QStringList cols;
    for (const store::Field& f : detail.fields) {
        cols << store::quoted(f.name);
    }
    const QString sql = QStringLiteral("SELECT ") + cols.join(u',') + QStringLiteral(" FROM ") +
                        store::quoted(detail.name) + QStringLiteral(" WHERE ") +
                        store::quoted(item_field.name) + QStringLiteral(" BETWEEN ? AND ?") +
                        QStringLiteral(" ORDER BY ") + store::quoted(item_field.name) + u',' +
                        store::whole_record_order(detail, db.engine());
    auto q = db.exec(sql, {db.to_sql(item_field, positions.front().first),
                           db.to_sql(item_field, positions.back().first)});
    if (!q) {
        return;
    }
    std::vector<std::pair<const store::Table*, FieldPairs>> layouts;
    auto pairs_for = [&](const store::Table& target) -> const FieldPairs& {
        for (const auto& [t, p] : layouts) {
            if (t == &target) {
                return p;
            }
        }
        layouts.emplace_back(&target, matching_fields(detail, target));
        return layouts.back().second;
    };
    std::vector<QVariant> values(detail.fields.size());
    size_t next = 0;
    while (next < positions.size() && q->next()) {
        const qint64 item = db.from_sql(item_field, q->value(item_col)).toLongLong();
        while (next < positions.size() && positions[next].first < item) {
            ++next;
        }
        if (next == positions.size() || positions[next].first != item) {
            continue; // no item of the list, or a second detail row of an item already merged
        }
        for (size_t i = 0; i < detail.fields.size(); ++i) {
            values[i] = db.from_sql(detail.fields[i], q->value(static_cast<int>(i)));
        }
        for (; next < positions.size() && positions[next].first == item; ++next) {
            store::Record& target = items[positions[next].second];
            for (const FieldPair& p : pairs_for(target.table())) {
                target.at(p.to) =
                    p.convert ? store::normalised(target.table().fields[p.to], values[p.from])
                              : values[p.from];
            }
        }
    }
}

} // namespace

void load_invt_master_details(store::Database& db, std::vector<store::Record>& items) {
    constexpr qint64 categories[] = {2, 3, 5};
    std::vector<std::pair<qint64, size_t>> positions[std::size(categories)];
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i].valid()) {
            continue;
        }
        const qint64 cat = items[i].integer(u"catid");
        for (size_t c = 0; c < std::size(categories); ++c) {
            if (cat == categories[c]) {
                positions[c].emplace_back(items[i].integer(u"item"), i);
            }
        }
    }
    for (size_t c = 0; c < std::size(categories); ++c) {
        if (!positions[c].empty()) {
            std::sort(positions[c].begin(), positions[c].end());
            merge_category(db, *detail_table_for(categories[c]), items, positions[c]);
        }
    }
}

void load_invt_master_details(store::Database& db, store::Record& item) {
    std::vector<store::Record> one;
    one.push_back(std::move(item));
    load_invt_master_details(db, one);
    item = std::move(one.front());
}

void load_invt_master_details(store::Database& db, WorkingList& list, bool this_record_only) {
    if (!this_record_only) {
        load_invt_master_details(db, list.rows);
    } else if (store::Record* r = list.current_record()) {
        load_invt_master_details(db, *r);
    }
}

} // namespace runtime
