#pragma once
// The A & D record: one firearm of the book (an `invt` or `invt_history` item of category 2
// merged with its `invt_guns` details), with its linked form and police record. A book of a
// million firearms must fit one PC, so a record is a packed struct of numbers, day numbers, bit
// flags and four-byte references into the book's string arena; linked forms are shared between
// the firearms of one transfer. The fields only the outputs and the record view read are kept
// apart in a cold part, which a book loaded for the list leaves out.

#include "scrutor/string_arena.h"

#include <QDate>
#include <QString>
#include <QUtf8StringView>
#include <QVariant>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace scrutor {

// Text fields of the record. Those before `first_cold` are the list's (its columns, searches,
// orders and status line) and live in the record itself; the others only in a record's cold part,
// which a book loaded for the list alone leaves out (AdColumns).
enum class T : uint8_t {
    desc,
    ss,
    origtype,
    serial,
    gunman,
    gunmod,
    guncal,
    gunimport,
    guntype,
    dis_to,
    acq_from,   // working: "Acquisition From" as the list shows it
    status_key, // working: the status text as the list shows it
    status,
    gunimportc,
    gunbarrel,
    gunaction,
    gunfinish,
    gunmanncic,
    gunlength,
    initials,
    other,
    gunnote,
    gunafirst,
    gunamid,
    gunalast,
    gunaadd,
    gunacsz,
    gunadln,
    gunadlnsta,
    gunass,
    gunfirst,
    gunmid,
    gunlast,
    gunadd,
    guncsz,
    gundln,
    gundlnsta,
    gunss,
    count,
    first_cold = status
};
// Whole-number fields, the list's first.
enum class N : uint8_t {
    item,
    gunnum,
    pawn,
    sellpawn,
    tavix_num,
    gun4473,
    catid,
    lay,
    substat,
    bundle,
    gunaidtype,
    gunidtype,
    count,
    first_cold = catid
};
// Date fields, held as day numbers (0 = empty), the list's first.
enum class D : uint8_t {
    gunadate,
    dis,
    itemdate,
    disposed,
    gunadlnexp,
    gundate,
    gundlnexp,
    count,
    first_cold = itemdate
};
// Logical fields.
enum class L : uint8_t {
    open,
    consign,
    noninvt,
    gunnew,
    gun3310,
    gunadlnnev,
    vendoritem,
    gundlnnev,
    atf_review,
    in_house,
    tagmove,
    count
};

// The linked form's fields that the book reads.
enum class FT : uint8_t { e9_last, e9_frst, e9_mid, e8_name, e26a_type, e26a_ia, e26a_num, count };
enum class FN : uint8_t { tavix_num, tavix_sub, estatus, count };
enum class FD : uint8_t { e36_dot, date, count };
enum class FL : uint8_t { e8_4biz, eprinted, epaperless, count };

// The police record's fields.
enum class PT : uint8_t { complaint, department, pofficer, count };
enum class PN : uint8_t { status, count };
enum class PD : uint8_t { shoplift, pickup, count };
enum class PL : uint8_t { count };

template <class E> constexpr size_t count_of = static_cast<size_t>(E::count);

// One packed record: texts, whole numbers, day numbers and logical bits.
template <class TE, class NE, class DE, class LE> struct Packed {
    std::array<uint32_t, count_of<TE>> t{};
    std::array<int32_t, count_of<NE>> n{};
    std::array<int32_t, count_of<DE>> d{};
    uint32_t l = 0;

    bool flag(LE f) const { return (l >> static_cast<unsigned>(f)) & 1u; }
    void set_flag(LE f, bool on) {
        const uint32_t bit = 1u << static_cast<unsigned>(f);
        l = on ? (l | bit) : (l & ~bit);
    }
};

using AdForm = Packed<FT, FN, FD, FL>;
using AdPolice = Packed<PT, PN, PD, PL>;

template <class E> constexpr size_t hot_count = static_cast<size_t>(E::first_cold);
template <class E> constexpr size_t cold_count = count_of<E> - hot_count<E>;
template <class E> constexpr bool is_hot(E f) {
    return static_cast<size_t>(f) < hot_count<E>;
}

// The fields of a record the list does not need: kept apart, and only when the book holds them.
struct AdCold {
    std::array<uint32_t, cold_count<T>> t{};
    std::array<int32_t, cold_count<N>> n{};
    std::array<int32_t, cold_count<D>> d{};
};

// One firearm: the list's fields (kept for every firearm), the logical bits, and the links.
struct AdRecord {
    std::array<uint32_t, hot_count<T>> t{};
    std::array<int32_t, hot_count<N>> n{};
    std::array<int32_t, hot_count<D>> d{};
    uint32_t l = 0;
    int32_t form = -1;   // index into the book's forms; -1 when absent
    int32_t police = -1; // index into the book's police records; -1 when absent
    int32_t cold = -1;   // index into the book's cold parts; -1 when absent

    bool flag(L f) const { return (l >> static_cast<unsigned>(f)) & 1u; }
    void set_flag(L f, bool on) {
        const uint32_t bit = 1u << static_cast<unsigned>(f);
        l = on ? (l | bit) : (l & ~bit);
    }
};

// Which fields a book is loaded with: all of them (the outputs, the record view, the tests), or
// those the list, its searches, orders and counts need (the browser, `ffl ad search`); the latter
// reads fewer columns, keeps no cold parts and no police records, and holds a third of the bytes.
enum class AdColumns { all, list };
// The logical fields a book of the list leaves unread (bits of AdRecord::l).
uint32_t cold_flags();

// A date as a day number of the packed records, and back.
int32_t day_number(const QDate& date);
QDate day_date(int32_t day);
// A date column as read from the store: ISO text (SQLite) or a DATE (PostgreSQL); 0 when empty.
int32_t read_day(const QVariant& v);
// YYYY-MM-DD text (an engine's own reading) as a day number; 0 for an empty or malformed date.
int32_t iso_day(std::string_view s);
// Text as QString::trimmed() leaves it, without a QString unless an end is not ASCII (stored
// text is trimmed, so that is rare); `spare` holds such a result.
std::string_view trimmed_text_utf8(std::string_view s, std::string& spare);

class AdBook;

// Read access to one record with its linked records. An absent record (no current record, no
// linked form, no police record) reads as empty: blank text, zero, false, an empty date.
class AdRow {
public:
    AdRow() = default;
    AdRow(const AdBook& book, size_t index);

    bool exists() const { return rec_ != nullptr; }
    bool has_form() const { return form_ != nullptr; }
    bool has_police() const { return police_ != nullptr; }

    QString text(T f) const;
    QUtf8StringView utf8(T f) const;
    int n(N f) const;
    int32_t day(D f) const;
    QDate date(D f) const { return day_date(day(f)); }
    bool flag(L f) const { return rec_ && rec_->flag(f); }

    QString form_text(FT f) const;
    QUtf8StringView form_utf8(FT f) const;
    int form_n(FN f) const { return form_ ? form_->n[static_cast<size_t>(f)] : 0; }
    QDate form_date(FD f) const {
        return form_ ? day_date(form_->d[static_cast<size_t>(f)]) : QDate();
    }
    bool form_flag(FL f) const { return form_ && form_->flag(f); }

    QString police_text(PT f) const;
    QUtf8StringView police_utf8(PT f) const;
    int police_n(PN f) const { return police_ ? police_->n[static_cast<size_t>(f)] : 0; }
    QDate police_date(PD f) const {
        return police_ ? day_date(police_->d[static_cast<size_t>(f)]) : QDate();
    }

private:
    const AdBook* book_ = nullptr;
    const AdRecord* rec_ = nullptr;
    const AdForm* form_ = nullptr;
    const AdPolice* police_ = nullptr;
    const AdCold* cold_ = nullptr;
    uint32_t text_ref(T f) const;
};

class AdBook {
public:
    std::vector<AdRecord> records;
    std::vector<AdForm> forms;
    std::vector<AdPolice> police;
    std::vector<AdCold> cold;
    StringArena strings;
    AdColumns columns = AdColumns::all;

    size_t size() const { return records.size(); }
    AdRow row(size_t index) const { return AdRow(*this, index); }

    // Sets a field of a record, a form or a police record by its store name (the record view's
    // refresh and the tests). False for a name the record does not carry.
    bool set(AdRecord& record, QStringView field, const QVariant& value);
    bool set(AdForm& form, QStringView field, const QVariant& value);
    bool set(AdPolice& police, QStringView field, const QVariant& value);

    // A field's place in a record, in its cold part for a field the list does not need (one is
    // added when the record has none).
    uint32_t& text_of(AdRecord& record, T f);
    int32_t& number_of(AdRecord& record, N f);
    int32_t& day_of(AdRecord& record, D f);
    AdCold& cold_of(AdRecord& record);

    // Bytes held by the book: records, forms, police records and the string arena.
    size_t memory_bytes() const;
};

} // namespace scrutor
