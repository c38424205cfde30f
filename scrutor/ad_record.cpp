#include "scrutor/ad_record.h"

#include "scrutor/ad_columns.h"

#include <algorithm>

namespace scrutor {
namespace {

// X: a field the list needs; O: one only the outputs and the record view read.
#define TXT(E, f, sh, x)                                                                           \
    Column {                                                                                       \
        u"" #f, Kind::text, static_cast<uint8_t>(E::f), sh, x                                      \
    }
#define NUM(E, f, x)                                                                               \
    Column {                                                                                       \
        u"" #f, Kind::number, static_cast<uint8_t>(E::f), false, x                                 \
    }
#define DAY(E, f, x)                                                                               \
    Column {                                                                                       \
        u"" #f, Kind::date, static_cast<uint8_t>(E::f), false, x                                   \
    }
#define LOG(E, f, x)                                                                               \
    Column {                                                                                       \
        u"" #f, Kind::logical, static_cast<uint8_t>(E::f), false, x                                \
    }
constexpr bool X = true;
constexpr bool O = false;

constexpr Column item_cols[] = {
    NUM(N, item, X),           NUM(N, catid, O),        TXT(T, desc, true, X), DAY(D, itemdate, O),
    TXT(T, origtype, true, X), NUM(N, pawn, X),         NUM(N, sellpawn, X),   NUM(N, lay, X),
    TXT(T, ss, true, X),       TXT(T, status, true, X), NUM(N, substat, X),    LOG(L, open, X),
    LOG(L, consign, X),        LOG(L, noninvt, O),      NUM(N, bundle, O),     DAY(D, disposed, X),
};

constexpr Column gun_cols[] = {
    NUM(N, gunnum, X),           NUM(N, tavix_num, X),        NUM(N, gun4473, X),
    TXT(T, serial, false, X),    TXT(T, gunman, true, X),     TXT(T, gunmod, true, X),
    TXT(T, guncal, true, X),     TXT(T, gunimport, true, X),  TXT(T, gunimportc, true, O),
    TXT(T, guntype, true, X),    LOG(L, gunnew, O),           LOG(L, gun3310, O),
    TXT(T, gunbarrel, true, O),  TXT(T, gunaction, true, O),  TXT(T, gunfinish, true, O),
    TXT(T, gunmanncic, true, O), TXT(T, gunlength, true, O),  TXT(T, initials, true, O),
    TXT(T, other, false, O),     TXT(T, gunnote, false, O),   DAY(D, gunadate, X),
    TXT(T, gunafirst, true, X),  TXT(T, gunamid, true, X),    TXT(T, gunalast, true, X),
    TXT(T, gunaadd, false, O),   TXT(T, gunacsz, true, O),    NUM(N, gunaidtype, O),
    TXT(T, gunadln, false, O),   TXT(T, gunadlnsta, true, O), DAY(D, gunadlnexp, O),
    LOG(L, gunadlnnev, O),       TXT(T, gunass, false, O),    LOG(L, vendoritem, X),
    DAY(D, gundate, X),          TXT(T, gunfirst, true, X),   TXT(T, gunmid, true, X),
    TXT(T, gunlast, true, X),    TXT(T, gunadd, false, O),    TXT(T, guncsz, true, O),
    NUM(N, gunidtype, X),        TXT(T, gundln, false, O),    TXT(T, gundlnsta, true, O),
    DAY(D, gundlnexp, O),        LOG(L, gundlnnev, O),        TXT(T, gunss, false, O),
    LOG(L, atf_review, X),
};

constexpr Column work_cols[] = {
    DAY(D, dis, X),
    TXT(T, dis_to, false, X),
    LOG(L, in_house, X),
    LOG(L, tagmove, X),
};

constexpr Column form_cols[] = {
    NUM(FN, tavix_num, X),     NUM(FN, tavix_sub, X),       NUM(FN, estatus, X),
    TXT(FT, e9_last, true, X), TXT(FT, e9_frst, true, X),   TXT(FT, e9_mid, true, X),
    LOG(FL, e8_4biz, X),       TXT(FT, e8_name, true, X),   TXT(FT, e26a_type, true, O),
    TXT(FT, e26a_ia, true, O), TXT(FT, e26a_num, false, O), DAY(FD, e36_dot, X),
    DAY(FD, date, X),          LOG(FL, eprinted, X),        LOG(FL, epaperless, O),
};

constexpr Column police_cols[] = {
    NUM(PN, status, X),         TXT(PT, complaint, false, X), TXT(PT, department, true, X),
    TXT(PT, pofficer, true, X), DAY(PD, shoplift, X),         DAY(PD, pickup, X),
};

#undef TXT
#undef NUM
#undef DAY
#undef LOG

// An exact, case-sensitive match in which the first set holding the name wins. The pointer stays
// valid after the call because the tables are static.
const Column* find_column(QStringView name, std::initializer_list<std::span<const Column>> sets) {
    for (std::span<const Column> set : sets) {
        for (const Column& c : set) {
            if (c.name == name) {
                return &c;
            }
        }
    }
    return nullptr;
}

template <class P> bool set_packed(AdBook& book, P& p, const Column* c, const QVariant& value) {
    if (c == nullptr) {
        return false;
    }
    switch (c->kind) {
    case Kind::text: {
        const QString s = value.toString().trimmed();
        text_slot(book, p, c->slot) = c->shared ? book.strings.intern(s) : book.strings.add(s);
        break;
    }
    case Kind::number:
        number_slot(book, p, c->slot) = static_cast<int32_t>(value.toLongLong());
        break;
    case Kind::date:
        day_slot(book, p, c->slot) = day_number(value.toDate());
        break;
    case Kind::logical:
        p.l = value.toBool() ? (p.l | (1u << c->slot)) : (p.l & ~(1u << c->slot));
        break;
    }
    return true;
}

} // namespace

std::span<const Column> item_columns() {
    return item_cols;
}
std::span<const Column> gun_columns() {
    return gun_cols;
}
std::span<const Column> work_columns() {
    return work_cols;
}
std::span<const Column> form_columns() {
    return form_cols;
}
std::span<const Column> police_columns() {
    return police_cols;
}

// Julian day numbers make dates sort as integers: 2000-01-01 is 2451545. An invalid date gives 0,
// which comes before those.
int32_t day_number(const QDate& date) {
    return date.isValid() ? static_cast<int32_t>(date.toJulianDay()) : 0;
}

int32_t iso_day(std::string_view s) {
    if (s.size() < 10) {
        return 0;
    }
    auto digits = [&s](size_t from, size_t n) {
        int value = 0;
        for (size_t i = from; i < from + n; ++i) {
            if (s[i] < '0' || s[i] > '9') {
                return -1;
            }
            value = value * 10 + (s[i] - '0');
        }
        return value;
    };
    const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
    if (y < 0 || m < 0 || d < 0 || s[4] != '-' || s[7] != '-') {
        return day_number(QDate::fromString(
            QString::fromUtf8(s.data(), static_cast<qsizetype>(std::min<size_t>(s.size(), 10))),
            Qt::ISODate));
    }
    return day_number(QDate(y, m, d));
}

namespace {
bool ascii_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
} // namespace

std::string_view trimmed_text_utf8(std::string_view s, std::string& spare) {
    while (!s.empty() && ascii_space(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && ascii_space(s.back())) {
        s.remove_suffix(1);
    }
    if (!s.empty() && ((static_cast<unsigned char>(s.front()) >= 0x80) ||
                       (static_cast<unsigned char>(s.back()) >= 0x80))) {
        const QByteArray t =
            QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).trimmed().toUtf8();
        spare.assign(t.constData(), static_cast<size_t>(t.size()));
        return spare;
    }
    return s;
}

// Takes a real date or a text starting with year, month and day. "2024-03-15 10:30:00" gives 2024,
// 3 and 15; the separators aren't checked and the time is ignored. Null, short text and impossible
// dates such as 2024-02-30 give 0.
int32_t read_day(const QVariant& v) {
    if (v.isNull()) {
        return 0;
    }
    if (v.typeId() == QMetaType::QDate) {
        return day_number(v.toDate());
    }
    const QString s = v.toString();
    if (s.size() < 10) {
        return 0;
    }
    auto digits = [&s](int from, int n) {
        int value = 0;
        for (int i = from; i < from + n; ++i) {
            const char16_t c = s.at(i).unicode();
            if (c < u'0' || c > u'9') {
                // No run of digits gives a negative number, so -1 marks a non-digit and sends the
                // text to Qt's own parser below.
                return -1;
            }
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const int y = digits(0, 4);
    const int m = digits(5, 2);
    const int d = digits(8, 2);
    if (y < 0 || m < 0 || d < 0) {
        return day_number(QDate::fromString(s.left(10), Qt::ISODate));
    }
    return day_number(QDate(y, m, d));
}

QDate day_date(int32_t day) {
    return day == 0 ? QDate() : QDate::fromJulianDay(day);
}

AdRow::AdRow(const AdBook& book, size_t index) : book_(&book) {
    if (index >= book.records.size()) {
        return;
    }
    rec_ = &book.records[index];
    if (rec_->form >= 0 && static_cast<size_t>(rec_->form) < book.forms.size()) {
        form_ = &book.forms[static_cast<size_t>(rec_->form)];
    }
    if (rec_->police >= 0 && static_cast<size_t>(rec_->police) < book.police.size()) {
        police_ = &book.police[static_cast<size_t>(rec_->police)];
    }
    if (rec_->cold >= 0 && static_cast<size_t>(rec_->cold) < book.cold.size()) {
        cold_ = &book.cold[static_cast<size_t>(rec_->cold)];
    }
}

uint32_t AdRow::text_ref(T f) const {
    const auto k = static_cast<size_t>(f);
    if (is_hot(f)) {
        return rec_ ? rec_->t[k] : StringArena::empty;
    }
    return cold_ ? cold_->t[k - hot_count<T>] : StringArena::empty;
}

int AdRow::n(N f) const {
    const auto k = static_cast<size_t>(f);
    if (is_hot(f)) {
        return rec_ ? rec_->n[k] : 0;
    }
    return cold_ ? cold_->n[k - hot_count<N>] : 0;
}

int32_t AdRow::day(D f) const {
    const auto k = static_cast<size_t>(f);
    if (is_hot(f)) {
        return rec_ ? rec_->d[k] : 0;
    }
    return cold_ ? cold_->d[k - hot_count<D>] : 0;
}

QString AdRow::text(T f) const {
    return rec_ ? book_->strings.text(text_ref(f)) : QString();
}

QUtf8StringView AdRow::utf8(T f) const {
    return rec_ ? book_->strings.view(text_ref(f)) : QUtf8StringView();
}

QString AdRow::form_text(FT f) const {
    return form_ ? book_->strings.text(form_->t[static_cast<size_t>(f)]) : QString();
}

QUtf8StringView AdRow::form_utf8(FT f) const {
    return form_ ? book_->strings.view(form_->t[static_cast<size_t>(f)]) : QUtf8StringView();
}

QUtf8StringView AdRow::police_utf8(PT f) const {
    return police_ ? book_->strings.view(police_->t[static_cast<size_t>(f)]) : QUtf8StringView();
}

QString AdRow::police_text(PT f) const {
    return police_ ? book_->strings.text(police_->t[static_cast<size_t>(f)]) : QString();
}

bool AdBook::set(AdRecord& record, QStringView field, const QVariant& value) {
    return set_packed(*this, record,
                      find_column(field, {item_columns(), gun_columns(), work_columns()}), value);
}

bool AdBook::set(AdForm& form, QStringView field, const QVariant& value) {
    return set_packed(*this, form, find_column(field, {form_columns()}), value);
}

bool AdBook::set(AdPolice& p, QStringView field, const QVariant& value) {
    if (field == u"item") {
        return true; // the record's own item links it
    }
    return set_packed(*this, p, find_column(field, {police_columns()}), value);
}

uint32_t cold_flags() {
    static const uint32_t mask = [] {
        uint32_t m = 0;
        for (const auto cols : {item_columns(), gun_columns(), work_columns()}) {
            for (const Column& c : cols) {
                m |= c.kind == Kind::logical && !c.list ? 1u << c.slot : 0u;
            }
        }
        return m;
    }();
    return mask;
}

AdCold& AdBook::cold_of(AdRecord& record) {
    if (record.cold < 0) {
        record.cold = static_cast<int32_t>(cold.size());
        cold.emplace_back();
    }
    return cold[static_cast<size_t>(record.cold)];
}

uint32_t& AdBook::text_of(AdRecord& record, T f) {
    const auto k = static_cast<size_t>(f);
    return is_hot(f) ? record.t[k] : cold_of(record).t[k - hot_count<T>];
}

int32_t& AdBook::number_of(AdRecord& record, N f) {
    const auto k = static_cast<size_t>(f);
    return is_hot(f) ? record.n[k] : cold_of(record).n[k - hot_count<N>];
}

int32_t& AdBook::day_of(AdRecord& record, D f) {
    const auto k = static_cast<size_t>(f);
    return is_hot(f) ? record.d[k] : cold_of(record).d[k - hot_count<D>];
}

size_t AdBook::memory_bytes() const {
    return records.capacity() * sizeof(AdRecord) + forms.capacity() * sizeof(AdForm) +
           police.capacity() * sizeof(AdPolice) + cold.capacity() * sizeof(AdCold) +
           strings.memory_bytes();
}

} // namespace scrutor
