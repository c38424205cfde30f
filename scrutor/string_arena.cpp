#include "scrutor/string_arena.h"

#include <algorithm>
#include <cstring>

namespace scrutor {

namespace {

// The `n` (1..8) bytes at `p` as the low bytes of a number (as copying them into a zeroed one
// would give), read in registers: a copy of a short tail through memory stalls the read after
// it, and most interned texts are shorter than eight bytes.
inline uint64_t word_at(const char* p, size_t n) {
    if (n >= 4) {
        uint32_t low = 0, high = 0;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + n - 4, 4); // overlaps `low` when n < 8: the same bytes
        return uint64_t{low} | uint64_t{high} << (8 * (n - 4));
    }
    const auto byte = [p](size_t i) { return uint64_t{static_cast<unsigned char>(p[i])}; };
    return byte(0) | byte(n / 2) << (8 * (n / 2)) | byte(n - 1) << (8 * (n - 1));
}

// Whether two texts are the same, the short ones (most interned texts) compared in registers.
inline bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    if (a.size() <= 8) {
        return a.empty() || word_at(a.data(), a.size()) == word_at(b.data(), b.size());
    }
    return std::memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

StringArena::StringArena() {
    uint32_t ref = 0;
    char* p = reserve(1, &ref);
    *p = '\0'; // reference 0: a text of length 0
}

char* StringArena::reserve(size_t bytes, uint32_t* ref) {
    if (blocks_.empty() || used_ + bytes > block_size) {
        blocks_.push_back(std::make_unique<char[]>(block_size));
        used_ = 0;
    }
    const auto block = static_cast<uint32_t>(blocks_.size() - 1);
    *ref = (block << block_bits) | used_;
    char* p = blocks_.back().get() + used_;
    used_ += static_cast<uint32_t>(bytes);
    return p;
}

void StringArena::encode(QStringView text, std::string& out) {
    out.clear();
    const qsizetype n = text.size();
    const char16_t* s = text.utf16();
    out.resize(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        // ASCII is copied unit by unit; the first other character discards that work and converts
        // the whole text.
        if (s[i] >= 0x80) {
            const QByteArray utf8 = text.toUtf8();
            out.assign(utf8.constData(), static_cast<size_t>(utf8.size()));
            return;
        }
        out[static_cast<size_t>(i)] = static_cast<char>(s[i]);
    }
}

uint32_t StringArena::store(std::string_view utf8) {
    if (utf8.empty()) {
        return empty;
    }
    utf8 = utf8.substr(0, max_text); // callers cut longer texts first
    const size_t head = utf8.size() < long_text ? 1 : 5;
    uint32_t ref = 0;
    auto* p = reinterpret_cast<unsigned char*>(reserve(head + utf8.size(), &ref));
    if (head == 1) {
        p[0] = static_cast<unsigned char>(utf8.size());
    } else {
        p[0] = long_text;
        const auto n = static_cast<uint32_t>(utf8.size());
        std::memcpy(p + 1, &n, sizeof n);
    }
    std::memcpy(p + head, utf8.data(), utf8.size());
    return ref;
}

uint32_t StringArena::add(QStringView text) {
    if (text.isEmpty()) {
        return empty;
    }
    encode(text, scratch_);
    return store(scratch_);
}

void StringArena::grow() {
    std::vector<uint64_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, 0);
    const size_t mask = slots_.size() - 1;
    for (const uint64_t slot : old) {
        if (slot == 0) {
            continue;
        }
        // The hash in the slot's upper half gives the new position without reading the text again.
        // Entries are already distinct, so the first free slot will do.
        size_t i = (slot >> 32) & mask;
        while (slots_[i] != 0) {
            i = (i + 1) & mask;
        }
        slots_[i] = slot;
    }
}

uint32_t StringArena::intern(QStringView text) {
    if (text.isEmpty()) {
        return empty;
    }
    encode(text, scratch_);
    return intern_utf8(scratch_);
}

uint32_t StringArena::intern_utf8(std::string_view utf8) {
    if (utf8.empty()) {
        return empty;
    }
    utf8 = utf8.substr(0, max_text); // as store() keeps it
    // Eight bytes at a time: a million firearms intern some ten million texts while they load.
    uint64_t h = 0x9e3779b97f4a7c15ull ^ utf8.size();
    for (size_t at = 0; at < utf8.size(); at += 8) {
        h = (h ^ word_at(utf8.data() + at, std::min<size_t>(8, utf8.size() - at))) *
            0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    h *= 0xc4ceb9fe1a85ec53ull;
    const uint32_t hash = static_cast<uint32_t>(h >> 32) | 1u;
    if ((interned_ + 1) * 4 > slots_.size() * 3) {
        grow();
    }
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    for (; slots_[i] != 0; i = (i + 1) & mask) {
        const uint64_t slot = slots_[i];
        if (static_cast<uint32_t>(slot >> 32) == hash &&
            same_text(this->utf8(static_cast<uint32_t>(slot)), utf8)) {
            return static_cast<uint32_t>(slot);
        }
    }
    const uint32_t ref = store(utf8);
    slots_[i] = (static_cast<uint64_t>(hash) << 32) | ref;
    ++interned_;
    return ref;
}

// Returns the number of blocks held before the move: add it to the block index of each ref from
// `other`. Refs of this arena stay valid. The absorbed texts don't enter the hash table, so
// interning one of them later can store a second copy.
uint32_t StringArena::absorb(StringArena&& other) {
    const auto shift = static_cast<uint32_t>(blocks_.size());
    for (std::unique_ptr<char[]>& b : other.blocks_) {
        blocks_.push_back(std::move(b));
    }
    // New texts continue in the last block, which now came from `other`, so its fill level must
    // come along.
    used_ = other.used_;
    other.blocks_.clear();
    other.slots_.clear();
    other.interned_ = 0;
    return shift;
}

QUtf8StringView StringArena::view(uint32_t ref) const {
    const std::string_view v = utf8(ref);
    return QUtf8StringView(v.data(), static_cast<qsizetype>(v.size()));
}

// Counts whole blocks, including their unused tails, plus the hash table.
size_t StringArena::memory_bytes() const {
    return blocks_.size() * block_size + slots_.capacity() * sizeof(uint64_t);
}

} // namespace scrutor
