#include "scrutor/ad_orders.h"
#include "scrutor/parallel.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <utility>

namespace scrutor {
namespace {

constexpr AdColumn columns[] = {
    {AdOrder::gun, "gun", "Gun #"},
    {AdOrder::item, "item", "Item #"},
    {AdOrder::desc, "desc", "Firearm Description"},
    {AdOrder::serial, "serial", "Serial #"},
    {AdOrder::acq, "acq", "Acquired"},
    {AdOrder::acq_from, "acq_from", "Acquisition From"},
    {AdOrder::dis, "dis", "Disposed"},
    {AdOrder::dis_to, "dis_to", "Disposed To"},
    {AdOrder::tavix, "tavix", "4473 #"},
    {AdOrder::status, "status", "Status"},
};

// The widths of the two formatted keys, in characters.
constexpr size_t acq_from_width = 80;
constexpr size_t status_width = 50;

// The first `width` characters of a UTF-8 text.
std::string_view cut_chars(std::string_view s, size_t width) {
    if (width == 0 || s.size() <= width) {
        return s;
    }
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (chars == width) {
                return s.substr(0, i);
            }
            ++chars;
        }
    }
    return s;
}

// The first eight bytes, blank-padded, as one number in the same order as the bytes.
// Eight bytes of a text from `at`, blank-padded, as one signed number in the same order as the
// bytes (the top bit flipped).
int64_t chunk_of(std::string_view s, size_t at) {
    uint64_t key = 0;
    for (size_t i = at; i < at + 8; ++i) {
        const unsigned char c = i < s.size() ? static_cast<unsigned char>(s[i]) : ' ';
        key = (key << 8) | c;
    }
    return static_cast<int64_t>(key ^ (uint64_t{1} << 63));
}

// Twelve bytes a record while an order is built: a million firearms sort several orders at once.
#pragma pack(push, 4)
struct Keyed {
    int64_t key;
    uint32_t index;
    bool operator<(const Keyed& o) const { return key != o.key ? key < o.key : index < o.index; }
};
#pragma pack(pop)
static_assert(sizeof(Keyed) == 12);

std::vector<uint32_t> indices_of(const std::vector<Keyed>& keyed) {
    std::vector<uint32_t> out(keyed.size());
    for (size_t i = 0; i < keyed.size(); ++i) {
        out[i] = keyed[i].index;
    }
    return out;
}

std::string_view view_of(const StringArena& strings, uint32_t ref) {
    return strings.utf8(ref);
}

} // namespace

std::span<const AdColumn> ad_columns() {
    return columns;
}

std::optional<AdOrder> ad_order_named(QStringView name) {
    for (const AdColumn& c : columns) {
        if (name == QLatin1String(c.name)) {
            return c.order;
        }
    }
    return std::nullopt;
}

const AdColumn& ad_column_of(AdOrder order) {
    for (const AdColumn& c : columns) {
        if (c.order == order) {
            return c;
        }
    }
    return columns[0];
}

int compare_padded(std::string_view a, std::string_view b, size_t width) {
    a = cut_chars(a, width);
    b = cut_chars(b, width);
    for (size_t at = 0; at < std::max(a.size(), b.size()); at += 8) {
        const int64_t x = chunk_of(a, at), y = chunk_of(b, at);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return 0;
}

int64_t tavix_order_key(const AdRow& row) {
    return tavix_order_key(row.n(N::tavix_num), row.n(N::gun4473));
}

int64_t tavix_order_key(int tavix, int paper) {
    // `say_log_4473_number` is "E" and the form number, else the paper number, else nothing;
    // only its digits count, so the sign of a training form's number is dropped too.
    return std::llabs(static_cast<long long>(tavix != 0 ? tavix : paper));
}

namespace {

// std::sort of a large book's keys on up to four threads: four quarters sorted at once, then
// merged.
// The keys are all distinct (the index is part of each), so the result is std::sort's.
template <class Key> void sort_keys(std::vector<Key>& keys) {
    const size_t n = keys.size();
    if (n < 200000) {
        std::sort(keys.begin(), keys.end());
        return;
    }
    using It = typename std::vector<Key>::iterator;
    std::array<It, 5> at;
    for (size_t p = 0; p <= 4; ++p) {
        at[p] = keys.begin() + static_cast<ptrdiff_t>(n * p / 4);
    }
    const unsigned threads = worker_threads();
    for_each_task(4, threads, [&at](size_t p) { std::sort(at[p], at[p + 1]); });
    for_each_task(2, threads,
                  [&at](size_t p) { std::inplace_merge(at[2 * p], at[2 * p + 1], at[2 * p + 2]); });
    std::inplace_merge(at[0], at[2], at[4]);
}

// Sorts record indices by text keys; `key(i)` gives record i's text.
template <class Key> std::vector<uint32_t> text_order(size_t n, Key key, size_t width) {
    auto text = [&key, width](uint32_t i) { return cut_chars(key(i), width); };
    std::vector<Keyed> keyed(n);
    // Whether each text goes on past its first eight bytes, read here in record order rather
    // than from the texts again in sorted order.
    std::vector<uint8_t> longer_than_8(n);
    for (size_t i = 0; i < n; ++i) {
        const std::string_view t = text(static_cast<uint32_t>(i));
        keyed[i] = {chunk_of(t, 0), static_cast<uint32_t>(i)};
        longer_than_8[i] = t.size() > 8 ? 1 : 0;
    }
    sort_keys(keyed);
    // A run of one key is told apart by the next eight bytes, and so on, until its texts end:
    // equal texts are left in index order.
    struct Run {
        size_t from, to, at;
    };
    std::vector<Run> runs;
    auto find_runs = [&](size_t from, size_t to, size_t at) {
        auto goes_on = [&](uint32_t i) {
            return at == 8 ? longer_than_8[i] != 0 : text(i).size() > at;
        };
        for (size_t a = from; a < to;) {
            size_t b = a + 1;
            bool longer = goes_on(keyed[a].index);
            while (b < to && keyed[b].key == keyed[a].key) {
                longer = longer || goes_on(keyed[b].index);
                ++b;
            }
            if (longer && b - a > 1) {
                runs.push_back({a, b, at});
            }
            a = b;
        }
    };
    find_runs(0, n, 8);
    while (!runs.empty()) {
        const Run r = runs.back();
        runs.pop_back();
        for (size_t k = r.from; k < r.to; ++k) {
            keyed[k].key = chunk_of(text(keyed[k].index), r.at);
        }
        std::sort(keyed.begin() + static_cast<ptrdiff_t>(r.from),
                  keyed.begin() + static_cast<ptrdiff_t>(r.to));
        find_runs(r.from, r.to, r.at + 8);
    }
    return indices_of(keyed);
}

// Sorts record indices by texts given as arena references. Texts kept once per value (makers,
// descriptions, names) have few references: those are sorted, each given its rank (equal texts
// one rank), and the records then placed by rank in one counting pass, ties in index order.
// Many references (serial numbers) sort by text.
template <class RefOf>
std::vector<uint32_t> ref_order(size_t n, RefOf ref_of, const StringArena& strings, size_t width) {
    // Up to a quarter: each part of a book read in parts keeps its own copy of a value.
    const size_t most = std::max<size_t>(16, n / 4);
    auto by_text = [&] {
        return text_order(
            n, [&strings, &ref_of](size_t k) { return view_of(strings, ref_of(k)); }, width);
    };
    // Each distinct reference's slot, in a table of open addressing at most half full: one
    // probe for nearly every record. It grows with the references found, so that an order of
    // few values (descriptions) works in a table that stays in the cache.
    std::vector<uint64_t> table(1024, 0); // reference + 1 in the upper half, slot in the lower
    size_t mask = table.size() - 1;
    auto home = [&mask](uint64_t tag) { return (tag * 0x9e3779b97f4a7c15ull) >> 40 & mask; };
    std::vector<uint32_t> refs;
    std::vector<uint32_t> slots(n);
    // Most references new among the first records (sale numbers, serial-like texts): no ranking
    // will come of them, and the text sort need not wait for the whole failed attempt.
    const size_t early_look = n >= 262144 ? 65536 : n;
    for (size_t i = 0; i < n; ++i) {
        if (i == early_look && 2 * refs.size() > early_look) {
            return by_text();
        }
        const uint32_t ref = ref_of(i);
        const uint64_t tag = uint64_t{ref} + 1;
        size_t h = home(tag);
        while (table[h] != 0 && table[h] >> 32 != tag) {
            h = (h + 1) & mask;
        }
        if (table[h] == 0) {
            if (refs.size() == most) {
                return by_text();
            }
            if (2 * (refs.size() + 1) > table.size()) {
                const std::vector<uint64_t> old = std::exchange(table, {});
                table.assign(old.size() * 2, 0);
                mask = table.size() - 1;
                for (const uint64_t e : old) {
                    if (e != 0) {
                        size_t k = home(e >> 32);
                        while (table[k] != 0) {
                            k = (k + 1) & mask;
                        }
                        table[k] = e;
                    }
                }
                h = home(tag);
                while (table[h] != 0) {
                    h = (h + 1) & mask;
                }
            }
            table[h] = tag << 32 | refs.size();
            refs.push_back(ref);
        }
        slots[i] = static_cast<uint32_t>(table[h]);
    }
    const std::vector<uint32_t> sorted = text_order(
        refs.size(), [&strings, &refs](size_t k) { return view_of(strings, refs[k]); }, width);
    std::vector<uint32_t> rank_of(refs.size());
    uint32_t rank = 0;
    for (size_t k = 0; k < sorted.size(); ++k) {
        if (k > 0 && compare_padded(view_of(strings, refs[sorted[k - 1]]),
                                    view_of(strings, refs[sorted[k]]), width) != 0) {
            ++rank;
        }
        rank_of[sorted[k]] = rank;
    }
    std::vector<uint32_t> start(static_cast<size_t>(rank) + 2, 0);
    for (size_t i = 0; i < n; ++i) {
        ++start[rank_of[slots[i]] + 1];
    }
    for (size_t r = 1; r < start.size(); ++r) {
        start[r] += start[r - 1];
    }
    std::vector<uint32_t> out(n);
    for (size_t i = 0; i < n; ++i) {
        out[start[rank_of[slots[i]]]++] = static_cast<uint32_t>(i);
    }
    return out;
}

template <class Key> std::vector<uint32_t> number_order(size_t n, Key key) {
    // Day numbers, gun and item numbers of a book mostly span no more than a few times the
    // number of firearms: counted, then placed in one pass (ties stay in index order).
    if (n >= 1024) {
        // Each key's low 32 bits: when the keys span less than 2^32, a key's distance from the
        // lowest is the difference of those, taken modulo 2^32 (half the memory of the keys).
        std::vector<uint32_t> keys(n);
        int64_t low = INT64_MAX, high = INT64_MIN;
        for (size_t i = 0; i < n; ++i) {
            const int64_t k = key(i);
            keys[i] = static_cast<uint32_t>(static_cast<uint64_t>(k));
            low = std::min(low, k);
            high = std::max(high, k);
        }
        if (high - low < static_cast<int64_t>(4 * n)) {
            const auto base = static_cast<uint32_t>(static_cast<uint64_t>(low));
            std::vector<uint32_t> start(static_cast<size_t>(high - low) + 2, 0);
            for (const uint32_t k : keys) {
                ++start[static_cast<uint32_t>(k - base) + size_t{1}];
            }
            for (size_t r = 1; r < start.size(); ++r) {
                start[r] += start[r - 1];
            }
            std::vector<uint32_t> out(n);
            for (size_t i = 0; i < n; ++i) {
                out[start[static_cast<uint32_t>(keys[i] - base)]++] = static_cast<uint32_t>(i);
            }
            return out;
        }
    }
    // Else by comparison. The book's numbers and day numbers fit 32 bits: key and index then
    // make one number.
    std::vector<uint64_t> packed(n);
    bool fits = true;
    for (size_t i = 0; i < n && fits; ++i) {
        const int64_t k = key(i);
        fits = k >= INT32_MIN && k <= INT32_MAX;
        const uint32_t biased = static_cast<uint32_t>(static_cast<int32_t>(k)) ^ 0x80000000u;
        packed[i] = (static_cast<uint64_t>(biased) << 32) | static_cast<uint32_t>(i);
    }
    if (fits) {
        sort_keys(packed);
        std::vector<uint32_t> out(n);
        for (size_t i = 0; i < n; ++i) {
            out[i] = static_cast<uint32_t>(packed[i]);
        }
        return out;
    }
    packed = {};
    std::vector<Keyed> keyed(n);
    for (size_t i = 0; i < n; ++i) {
        keyed[i] = {key(i), static_cast<uint32_t>(i)};
    }
    sort_keys(keyed);
    return indices_of(keyed);
}

} // namespace

std::vector<uint32_t> order_by_text(std::span<const std::string_view> keys, size_t width) {
    return text_order(
        keys.size(), [keys](size_t i) { return keys[i]; }, width);
}

std::vector<uint32_t> order_by_number(std::span<const int64_t> keys) {
    return number_order(keys.size(), [keys](size_t i) { return keys[i]; });
}

std::vector<uint32_t> build_ad_order(const AdBook& book, const AdOrderTexts& texts, AdOrder order) {
    const size_t n = book.size();
    const StringArena& strings = book.strings;
    auto text = [&strings](auto ref_of, size_t width, size_t n_rows) {
        return text_order(
            n_rows, [&strings, ref_of](size_t i) { return view_of(strings, ref_of(i)); }, width);
    };
    auto field = [&book](T f) {
        return [&book, f](size_t i) { return book.records[i].t[static_cast<size_t>(f)]; };
    };
    auto number = [&book](N f) {
        return [&book, f](size_t i) { return int64_t{book.records[i].n[static_cast<size_t>(f)]}; };
    };
    auto day = [&book](D f) {
        return [&book, f](size_t i) { return int64_t{book.records[i].d[static_cast<size_t>(f)]}; };
    };
    switch (order) {
    case AdOrder::gun:
        return number_order(n, number(N::gunnum));
    case AdOrder::item:
        return number_order(n, number(N::item));
    case AdOrder::desc:
        return ref_order(n, field(T::desc), strings, 0);
    case AdOrder::serial:
        return text(field(T::serial), 0, n);
    case AdOrder::acq:
        return number_order(n, day(D::gunadate));
    case AdOrder::acq_from:
        if (texts.acq_from.empty()) {
            return ref_order(n, field(T::acq_from), strings, acq_from_width);
        }
        return ref_order(
            n, [&texts](size_t i) { return texts.acq_from[i]; }, strings, acq_from_width);
    case AdOrder::dis:
        return number_order(n, day(D::dis));
    case AdOrder::dis_to:
        return ref_order(n, field(T::dis_to), strings, 0);
    case AdOrder::tavix:
        return number_order(n, [&book](size_t i) {
            const AdRecord& r = book.records[i];
            return tavix_order_key(r.n[static_cast<size_t>(N::tavix_num)],
                                   r.n[static_cast<size_t>(N::gun4473)]);
        });
    case AdOrder::status:
    default:
        if (texts.status.empty()) {
            return ref_order(n, field(T::status_key), strings, status_width);
        }
        return ref_order(
            n, [&texts](size_t i) { return texts.status[i]; }, strings, status_width);
    }
}

std::array<std::vector<uint32_t>, ad_order_count> build_ad_orders(const AdBook& book,
                                                                  const AdOrderTexts& texts) {
    const size_t n = book.size();
    std::array<std::vector<uint32_t>, ad_order_count> orders;
    // The orders read the book only: several are built at once.
    for_each_task(ad_order_count, n < 20000 ? 1u : worker_threads(), [&](size_t k) {
        orders[k] = build_ad_order(book, texts, static_cast<AdOrder>(k));
    });
    return orders;
}

} // namespace scrutor
