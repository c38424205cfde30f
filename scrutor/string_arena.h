#pragma once
// Text of a large book packed into UTF-8 blocks: a field costs four bytes, repeated values
// (makers, calibres, city lines) are stored once, and pointers into a block never move.

#include <QString>
#include <QUtf8StringView>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace scrutor {

class StringArena {
public:
    StringArena();
    StringArena(StringArena&&) noexcept = default;
    StringArena& operator=(StringArena&&) noexcept = default;

    // Reference 0 is the empty text.
    static constexpr uint32_t empty = 0;

    uint32_t add(QStringView text);    // a text kept once per use
    uint32_t intern(QStringView text); // a text kept once per value
    // The same for text that is UTF-8 already (the engines' own interfaces).
    uint32_t add_utf8(std::string_view utf8) { return store(utf8); }
    uint32_t intern_utf8(std::string_view utf8);

    // Takes over another arena's blocks (a part of the book read on another thread). Its
    // references stay valid through moved(); its values are not interned here.
    uint32_t absorb(StringArena&& other);
    static uint32_t moved(uint32_t ref, uint32_t shift) {
        return ref == empty ? empty : ref + (shift << block_bits);
    }

    // The text, with its length (kept beside it: no scan for an end, any byte may be in it).
    std::string_view utf8(uint32_t ref) const {
        const auto* p = reinterpret_cast<const unsigned char*>(blocks_[ref >> block_bits].get() +
                                                               (ref & (block_size - 1)));
        if (p[0] != long_text) {
            return {reinterpret_cast<const char*>(p + 1), p[0]};
        }
        uint32_t n = 0;
        std::memcpy(&n, p + 1, sizeof n);
        return {reinterpret_cast<const char*>(p + 5), n};
    }
    QUtf8StringView view(uint32_t ref) const;
    QString text(uint32_t ref) const { return view(ref).toString(); }

    // Bytes held by the blocks and the intern table.
    size_t memory_bytes() const;

private:
    static constexpr unsigned block_bits = 19;
    static constexpr uint32_t block_size = 1u << block_bits;
    // Each text is stored behind its length: one byte below 255, else 255 and four bytes. The
    // reference is that of the length, so a view needs no scan and a text may hold any byte.
    static constexpr unsigned char long_text = 255;

public:
    // The longest text kept; a longer one is cut to it.
    static constexpr size_t max_text = block_size - 5;

private:
    char* reserve(size_t bytes, uint32_t* ref);
    uint32_t store(std::string_view utf8);
    void grow();
    static void encode(QStringView text, std::string& out);

    std::vector<std::unique_ptr<char[]>> blocks_;
    uint32_t used_ = 0; // bytes used in the last block
    // Open addressing: each slot holds a text's hash (upper half, never 0) and its reference.
    std::vector<uint64_t> slots_;
    size_t interned_ = 0;
    std::string scratch_;
};

} // namespace scrutor
