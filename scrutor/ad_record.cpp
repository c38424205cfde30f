#include "scrutor/ad_record.h"

#include "scrutor/ad_columns.h"

#include <algorithm>

namespace scrutor {
namespace {

#define TXT(E, f, sh)                                                                              \
    Column {                                                                                       \
        u"" #f, Kind::text, static_cast<uint8_t>(E::f), sh                                         \
    }
#define NUM(E, f)                                                                                  \
    Column {                                                                                       \
        u"" #f, Kind::number, static_cast<uint8_t>(E::f), false                                    \
    }
#define DAY(E, f)                                                                                  \
    Column {                                                                                       \
        u"" #f, Kind::date, static_cast<uint8_t>(E::f), false                                      \
    }
#define LOG(E, f)                                                                                  \
    Column {                                                                                       \
        u"" #f, Kind::logical, static_cast<uint8_t>(E::f), false                                   \
    }

constexpr Column item_cols[] = {
    NUM(N, item),           NUM(N, catid),        TXT(T, desc, true), DAY(D, itemdate),
    TXT(T, origtype, true), NUM(N, pawn),         NUM(N, sellpawn),   NUM(N, lay),
    TXT(T, ss, true),       TXT(T, status, true), NUM(N, substat),    LOG(L, open),
    LOG(L, consign),        LOG(L, noninvt),      NUM(N, bundle),     DAY(D, disposed),
};

constexpr Column gun_cols[] = {
    NUM(N, gunnum),           NUM(N, tavix_num),        NUM(N, gun4473),
    TXT(T, serial, false),    TXT(T, gunman, true),     TXT(T, gunmod, true),
    TXT(T, guncal, true),     TXT(T, gunimport, true),  TXT(T, gunimportc, true),
    TXT(T, guntype, true),    LOG(L, gunnew),           LOG(L, gun3310),
    TXT(T, gunbarrel, true),  TXT(T, gunaction, true),  TXT(T, gunfinish, true),
    TXT(T, gunmanncic, true), TXT(T, gunlength, true),  TXT(T, initials, true),
    TXT(T, other, false),     TXT(T, gunnote, false),   DAY(D, gunadate),
    TXT(T, gunafirst, true),  TXT(T, gunamid, true),    TXT(T, gunalast, true),
    TXT(T, gunaadd, false),   TXT(T, gunacsz, true),    NUM(N, gunaidtype),
    TXT(T, gunadln, false),   TXT(T, gunadlnsta, true), DAY(D, gunadlnexp),
    LOG(L, gunadlnnev),       TXT(T, gunass, false),    LOG(L, vendoritem),
    DAY(D, gundate),          TXT(T, gunfirst, true),   TXT(T, gunmid, true),
    TXT(T, gunlast, true),    TXT(T, gunadd, false),    TXT(T, guncsz, true),
    NUM(N, gunidtype),        TXT(T, gundln, false),    TXT(T, gundlnsta, true),
    DAY(D, gundlnexp),        LOG(L, gundlnnev),        TXT(T, gunss, false),
    LOG(L, atf_review),
};

constexpr Column work_cols[] = {
    DAY(D, dis),
    TXT(T, dis_to, false),
    LOG(L, in_house),
    LOG(L, tagmove),
};

constexpr Column form_cols[] = {
    NUM(FN, tavix_num),     NUM(FN, tavix_sub),       NUM(FN, estatus),
    TXT(FT, e9_last, true), TXT(FT, e9_frst, true),   TXT(FT, e9_mid, true),
    LOG(FL, e8_4biz),       TXT(FT, e8_name, true),   TXT(FT, e26a_type, true),
    TXT(FT, e26a_ia, true), TXT(FT, e26a_num, false), DAY(FD, e36_dot),
    DAY(FD, date),          LOG(FL, eprinted),        LOG(FL, epaperless),
};

constexpr Column police_cols[] = {
    NUM(PN, status),         TXT(PT, complaint, false), TXT(PT, department, true),
    TXT(PT, pofficer, true), DAY(PD, shoplift),         DAY(PD, pickup),
};

#undef TXT
#undef NUM
#undef DAY
#undef LOG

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

template <class P>
bool set_packed(P& p, StringArena& strings, const Column* c, const QVariant& value) {
    if (c == nullptr) {
        return false;
    }
    switch (c->kind) {
    case Kind::text: {
        const QString s = value.toString().trimmed();
        p.t[c->slot] = c->shared ? strings.intern(s) : strings.add(s);
        break;
    }
    case Kind::number:
        p.n[c->slot] = static_cast<int32_t>(value.toLongLong());
        break;
    case Kind::date:
        p.d[c->slot] = day_number(value.toDate());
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
}

QString AdRow::text(T f) const {
    return rec_ ? book_->strings.text(rec_->t[static_cast<size_t>(f)]) : QString();
}

QUtf8StringView AdRow::utf8(T f) const {
    return rec_ ? book_->strings.view(rec_->t[static_cast<size_t>(f)]) : QUtf8StringView();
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
    return set_packed(record, strings,
                      find_column(field, {item_columns(), gun_columns(), work_columns()}), value);
}

bool AdBook::set(AdForm& form, QStringView field, const QVariant& value) {
    return set_packed(form, strings, find_column(field, {form_columns()}), value);
}

bool AdBook::set(AdPolice& p, QStringView field, const QVariant& value) {
    if (field == u"item") {
        return true; // the record's own item links it
    }
    return set_packed(p, strings, find_column(field, {police_columns()}), value);
}

size_t AdBook::memory_bytes() const {
    return records.capacity() * sizeof(AdRecord) + forms.capacity() * sizeof(AdForm) +
           police.capacity() * sizeof(AdPolice) + strings.memory_bytes();
}

} // namespace scrutor
