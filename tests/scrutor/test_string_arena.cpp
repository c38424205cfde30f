// The book's packed texts: shared values are kept once, every text reads back as written.
#include "scrutor/string_arena.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

using scrutor::StringArena;

// Checks an arena that packs texts and hands out 32-bit references. intern returns the same
// reference for equal values, add makes a new one for a text already interned, and text turns a
// reference back into the string. absorb takes in a second arena and returns the shift that moved
// applies to that arena's references.
TEST(StringArena, InternKeepsOneCopyPerValueThroughGrowth) {
    StringArena arena;
    std::vector<uint32_t> refs;
    for (int i = 0; i < 5000; ++i) { // past several growths of the intern table
        refs.push_back(arena.intern(QStringLiteral("MAKER %1").arg(i)));
    }
    for (int i = 0; i < 5000; ++i) {
        EXPECT_EQ(arena.intern(QStringLiteral("MAKER %1").arg(i)), refs[static_cast<size_t>(i)]);
        ASSERT_EQ(arena.text(refs[static_cast<size_t>(i)]), QStringLiteral("MAKER %1").arg(i));
    }
    // One value is the beginning of the other, so a match on the shared part alone would merge
    // them.
    EXPECT_NE(arena.intern(QStringLiteral("MAKER 1")), arena.intern(QStringLiteral("MAKER 10")));
    EXPECT_NE(arena.add(QStringLiteral("MAKER 1")), refs[1]); // add never shares
}

TEST(StringArena, ReadsBackEveryKindOfText) {
    StringArena arena;
    const QString accented = QStringLiteral("PE\u00D1A, JOS\u00C9");
    const QString long_text(300000, QChar(u'x'));
    EXPECT_EQ(arena.intern(QString()), StringArena::empty);
    EXPECT_EQ(arena.add(QString()), StringArena::empty);
    EXPECT_TRUE(arena.text(StringArena::empty).isEmpty());
    std::vector<std::pair<uint32_t, QString>> kept;
    for (int i = 0; i < 8; ++i) { // several blocks' worth
        kept.push_back({arena.add(long_text), long_text});
        kept.push_back({arena.intern(accented), accented});
    }
    // Read only after everything is stored, so early references have to survive the later blocks.
    for (const auto& [ref, text] : kept) {
        EXPECT_EQ(arena.text(ref), text);
    }
    // Long and accented texts alternate, so 1 and 3 are the first two accented ones.
    EXPECT_EQ(kept[1].first, kept[3].first);
    // Eight separate copies at one byte or more per character make at least 2,400,000 bytes.
    EXPECT_GE(arena.memory_bytes(), 8u * 300000u);
}

TEST(StringArena, AbsorbsAnotherArenaAndMovesItsReferences) {
    StringArena book;
    const uint32_t own = book.intern(QStringLiteral("COLT"));
    StringArena part; // filled on another thread
    const QString long_text(200000, QChar(u'y'));
    std::vector<std::pair<uint32_t, QString>> refs = {
        {part.add(QStringLiteral("GLOCK")), QStringLiteral("GLOCK")},
        {part.add(long_text), long_text},
        {part.intern(QStringLiteral("RUGER")), QStringLiteral("RUGER")},
        {part.add(QString()), QString()}};
    const uint32_t shift = book.absorb(std::move(part));
    for (const auto& [ref, text] : refs) {
        EXPECT_EQ(book.text(StringArena::moved(ref, shift)), text);
    }
    // The empty reference is not shifted, so an empty text stays empty after the move.
    EXPECT_EQ(StringArena::moved(StringArena::empty, shift), StringArena::empty);
    EXPECT_EQ(book.text(own), QStringLiteral("COLT"));
    EXPECT_EQ(book.text(book.add(QStringLiteral("AFTER"))), QStringLiteral("AFTER"));
}

// A text's length is kept beside it: bytes a zero would have ended (a NUL inside a stored value)
// and texts longer than one length byte read back whole, and intern never takes a text for one
// it merely starts.
TEST(StringArena, KeepsEachTextsLengthWhateverItHolds) {
    using namespace std::string_view_literals;
    const std::string long_254(254, 'a'), long_255(255, 'b'), long_256(256, 'c');
    const std::string_view texts[] = {"A"sv,    "A\0B"sv,       "A\0C"sv, "\0"sv, "\0\0"sv,
                                      long_254, long_255,       long_256, "AB"sv, "A\0"sv,
                                      "\xff"sv, "\xff\xff\0"sv, "Z"sv};
    StringArena arena;
    std::vector<uint32_t> interned, added;
    for (const std::string_view t : texts) {
        interned.push_back(arena.intern_utf8(t));
        added.push_back(arena.add_utf8(t));
    }
    for (size_t i = 0; i < std::size(texts); ++i) {
        EXPECT_EQ(arena.utf8(interned[i]), texts[i]) << i;
        EXPECT_EQ(arena.utf8(added[i]), texts[i]) << i;
        EXPECT_EQ(static_cast<size_t>(arena.view(added[i]).size()), texts[i].size()) << i;
        EXPECT_EQ(arena.intern_utf8(texts[i]), interned[i]) << i;
        for (size_t j = 0; j < i; ++j) {
            EXPECT_NE(interned[i], interned[j]) << i << " " << j; // all distinct values
        }
    }
    // Short texts are hashed and compared a word at a time: texts of every length up to two
    // words and a byte, told apart by one byte only, at every place.
    for (size_t n = 1; n <= 17; ++n) {
        const std::string base(n, 'k');
        const uint32_t first = arena.intern_utf8(base);
        for (size_t at = 0; at < n; ++at) {
            std::string other = base;
            other[at] = 'K';
            const uint32_t ref = arena.intern_utf8(other);
            EXPECT_NE(ref, first) << n << " " << at;
            EXPECT_EQ(arena.utf8(ref), other) << n << " " << at;
        }
    }
    // The longest text kept, and one past it cut to it, as before.
    const std::string longest(StringArena::max_text, 'x');
    EXPECT_EQ(arena.utf8(arena.add_utf8(longest)).size(), StringArena::max_text);
    EXPECT_EQ(arena.utf8(arena.add_utf8(longest + "yy")), longest);
    EXPECT_EQ(arena.intern_utf8(longest + "z"), arena.intern_utf8(longest));
}
