#include "scrutor/ad_orders.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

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
uint64_t prefix_of(std::string_view s) {
    uint64_t key = 0;
    for (size_t i = 0; i < 8; ++i) {
        const unsigned char c = i < s.size() ? static_cast<unsigned char>(s[i]) : ' ';
        key = (key << 8) | c;
    }
    return key;
}

struct Keyed {
    int64_t key;
    uint32_t index;
    bool operator<(const Keyed& o) const { return key != o.key ? key < o.key : index < o.index; }
};

std::vector<uint32_t> indices_of(const std::vector<Keyed>& keyed) {
    std::vector<uint32_t> out(keyed.size());
    for (size_t i = 0; i < keyed.size(); ++i) {
        out[i] = keyed[i].index;
    }
    return out;
}

std::string_view view_of(const StringArena& strings, uint32_t ref) {
    const QUtf8StringView v = strings.view(ref);
    return {v.data(), static_cast<size_t>(v.size())};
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
    const size_t n = std::min(a.size(), b.size());
    const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
    if (c != 0) {
        return c < 0 ? -1 : 1;
    }
    // The longer text goes on against the other's padding.
    const int sign = a.size() > n ? 1 : -1;
    for (const char ch : (a.size() > n ? a : b).substr(n)) {
        const auto u = static_cast<unsigned char>(ch);
        if (u != ' ') {
            return u < ' ' ? -sign : sign;
        }
    }
    return 0;
}

int64_t tavix_order_key(const AdRow& row) {
    // `say_log_4473_number` is "E" and the form number, else the paper number, else nothing;
    // only its digits count, so the sign of a training form's number is dropped too.
    const int tavix = row.n(N::tavix_num);
    const int paper = row.n(N::gun4473);
    return std::llabs(static_cast<long long>(tavix != 0 ? tavix : paper));
}

std::vector<uint32_t> order_by_text(std::span<const std::string_view> keys, size_t width) {
    std::vector<Keyed> keyed(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        // The prefix as a signed number keeps the byte order: flip the top bit.
        const uint64_t p = prefix_of(cut_chars(keys[i], width)) ^ (uint64_t{1} << 63);
        keyed[i] = {static_cast<int64_t>(p), static_cast<uint32_t>(i)};
    }
    std::sort(keyed.begin(), keyed.end());
    // Texts longer than the prefix are told apart within each run of one prefix.
    for (size_t from = 0; from < keyed.size();) {
        size_t to = from + 1;
        bool longer = keys[keyed[from].index].size() > 8;
        while (to < keyed.size() && keyed[to].key == keyed[from].key) {
            longer = longer || keys[keyed[to].index].size() > 8;
            ++to;
        }
        if (longer && to - from > 1) {
            std::sort(keyed.begin() + static_cast<ptrdiff_t>(from),
                      keyed.begin() + static_cast<ptrdiff_t>(to),
                      [&keys, width](const Keyed& x, const Keyed& y) {
                          const int c = compare_padded(keys[x.index], keys[y.index], width);
                          return c != 0 ? c < 0 : x.index < y.index;
                      });
        }
        from = to;
    }
    return indices_of(keyed);
}

std::vector<uint32_t> order_by_number(std::span<const int64_t> keys) {
    std::vector<Keyed> keyed(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        keyed[i] = {keys[i], static_cast<uint32_t>(i)};
    }
    std::sort(keyed.begin(), keyed.end());
    return indices_of(keyed);
}

std::array<std::vector<uint32_t>, ad_order_count> build_ad_orders(const AdBook& book,
                                                                  const AdOrderTexts& texts) {
    const size_t n = book.size();
    auto number_order = [&book, n](auto key_of) {
        std::vector<int64_t> keys(n);
        for (size_t i = 0; i < n; ++i) {
            keys[i] = key_of(book.records[i]);
        }
        return order_by_number(keys);
    };
    auto text_order = [&book, n](auto ref_of, size_t width) {
        std::vector<std::string_view> keys(n);
        for (size_t i = 0; i < n; ++i) {
            keys[i] = view_of(book.strings, ref_of(i));
        }
        return order_by_text(keys, width);
    };
    auto field = [&book](T f) {
        return [&book, f](size_t i) { return book.records[i].t[static_cast<size_t>(f)]; };
    };
    auto number = [](N f) {
        return [f](const AdRecord& r) { return int64_t{r.n[static_cast<size_t>(f)]}; };
    };
    auto day = [](D f) {
        return [f](const AdRecord& r) { return int64_t{r.d[static_cast<size_t>(f)]}; };
    };

    std::array<std::vector<uint32_t>, ad_order_count> orders;
    std::array<std::function<std::vector<uint32_t>()>, ad_order_count> build = {
        [&] { return number_order(number(N::gunnum)); },
        [&] { return number_order(number(N::item)); },
        [&] { return text_order(field(T::desc), 0); },
        [&] { return text_order(field(T::serial), 0); },
        [&] { return number_order(day(D::gunadate)); },
        [&] {
            return text_order([&texts](size_t i) { return texts.acq_from[i]; }, acq_from_width);
        },
        [&] { return number_order(day(D::dis)); },
        [&] { return text_order(field(T::dis_to), 0); },
        [&] {
            std::vector<int64_t> keys(n);
            for (size_t i = 0; i < n; ++i) {
                keys[i] = tavix_order_key(book.row(i));
            }
            return order_by_number(keys);
        },
        [&] { return text_order([&texts](size_t i) { return texts.status[i]; }, status_width); },
    };
    // The orders read the book only: several are built at once.
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t k = next++; k < ad_order_count; k = next++) {
            orders[k] = build[k]();
        }
    };
    const unsigned threads =
        n < 20000 ? 1u : std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) {
        pool.emplace_back(worker);
    }
    worker();
    for (std::thread& t : pool) {
        t.join();
    }
    return orders;
}

} // namespace scrutor
