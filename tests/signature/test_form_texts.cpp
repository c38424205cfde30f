// The form's wording file: it loads, it has every block the pages show, and the blocks it calls
// verified are word for word the reference wording.
#include "tavix/form_texts.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The quoted lines of the reference wording, markdown emphasis removed.
QStringList reference_lines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // A file that can't be opened gives the same empty list as a file with no quoted lines, so
        // the caller needs a single check for both.
        return {};
    }
    QStringList lines;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n')) {
        // The marker is a greater-than sign plus a space, and mid(2) cuts off exactly those two
        // characters. The line "> **1.** Make" becomes "1. Make", while a bare ">" line is left
        // out.
        if (line.startsWith(QStringLiteral("> "))) {
            lines << line.mid(2).remove(QStringLiteral("**")).trimmed();
        }
    }
    return lines;
}

QString simplified(const QString& s) {
    // Trims both ends and turns each run of whitespace, line breaks included, into one space. Text
    // wrapped over several lines in the wording file can then match a reference line that holds it
    // unwrapped.
    return s.simplified();
}

// `text` is the whole of `line`, or whole sentences of it: it starts where a sentence starts and
// ends with the sentence's own punctuation.
bool whole_sentences_of(const QString& text, const QString& line) {
    qsizetype at = line.indexOf(text);
    while (at >= 0) {
        const bool starts = at == 0 || line.at(at - 1) == u' ';
        const qsizetype end = at + text.size();
        // For the text "2. Model" and the line "2. Model (if designated)", the match is followed
        // by a space but "l" is not closing punctuation, so it is refused. "Yes or no?" in "Yes or
        // no? Explain" is accepted.
        const bool ends = end == line.size() ||
                          (line.at(end) == u' ' && QStringLiteral(".:?)").contains(text.back()));
        if (starts && ends) {
            return true;
        }
        // One occurrence with bad edges doesn't settle the matter: the search resumes one
        // character further on, so later and overlapping occurrences are tried too.
        at = line.indexOf(text, at + 1);
    }
    return false;
}

class FormTextsFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The file is loaded once and shared by both tests of this fixture, which must therefore
        // only read it. A failed load is kept as an empty optional, and each test reports the
        // stored error for itself.
        path_ = new QString(tavix::FormTexts::find_file());
        QString error;
        texts_ = new std::optional<tavix::FormTexts>(tavix::FormTexts::load(*path_, &error));
        error_ = new QString(error);
    }
    static void TearDownTestSuite() {
        delete path_;
        delete texts_;
        delete error_;
    }
    static inline QString* path_ = nullptr;
    static inline std::optional<tavix::FormTexts>* texts_ = nullptr;
    static inline QString* error_ = nullptr;
};

TEST_F(FormTextsFile, LoadsWithEveryKeyThePagesShow) {
    ASSERT_FALSE(path_->isEmpty());
    ASSERT_TRUE(texts_->has_value()) << error_->toStdString();
    // The first star follows the pointer and the second opens the optional, which is valid only
    // after the has_value assertion above.
    const tavix::FormTexts& t = **texts_;
    EXPECT_TRUE(t.edition().contains(QStringLiteral("August 2023")));
    for (const char* key : tavix::form_text_keys) {
        EXPECT_FALSE(t.text(QString::fromLatin1(key)).trimmed().isEmpty()) << key;
    }
    // Question labels carry their number as the form prints it.
    for (const QString& key : t.keys()) {
        // Group 1 holds just the digits: "q21n" captures 21, so its text must start with "21.".
        // Keys without a question number, such as "warning", don't match and are passed over.
        const QRegularExpression question(QStringLiteral("^q(\\d+)([a-n]\\d?)?$"));
        const auto m = question.match(key);
        if (m.hasMatch()) {
            EXPECT_TRUE(t.text(key).startsWith(m.captured(1) + u'.')) << key.toStdString();
        }
    }
    EXPECT_TRUE(t.text(QStringLiteral("no_such_key")).isEmpty());
}

TEST_F(FormTextsFile, VerifiedBlocksAreTheReferenceWording) {
    ASSERT_TRUE(texts_->has_value()) << error_->toStdString();
    const QString reference = qEnvironmentVariable(
        "FORM4473_REFERENCE", QStringLiteral(SOURCE_ROOT "/../shared/form4473-reference.md"));
    const QStringList lines = reference_lines(reference);
    // Without a reference there is nothing to compare with, so the test is skipped and not failed.
    if (lines.isEmpty()) {
        GTEST_SKIP() << "no reference wording at " << reference.toStdString();
    }
    const tavix::FormTexts& t = **texts_;
    // The blocks the reference settles must be marked so; item 9 it settles only in part.
    for (const char* key :
         {"header_omb", "header_department", "header_bureau", "header_title",
          "header_seller_transaction_number", "warning", "instructions", "section_a_heading", "q1",
          "q2", "q3", "q4", "q5", "q6", "q7", "q8", "section_b_heading"}) {
        EXPECT_TRUE(t.verified(QString::fromLatin1(key))) << key;
    }
    EXPECT_FALSE(t.verified(QStringLiteral("q9")));

    for (const QString& key : t.keys()) {
        if (!t.verified(key)) {
            continue;
        }
        const QString text = simplified(t.text(key));
        // One reference line must hold the whole block. A block whose sentences are spread over
        // two quoted lines isn't found.
        const bool found = std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
            return whole_sentences_of(text, simplified(line));
        });
        EXPECT_TRUE(found) << key.toStdString() << ": " << text.toStdString();
    }
}

class BrokenFile : public ::testing::Test {
protected:
    QString write(const QByteArray& content) {
        const QString path = dir.filePath(QStringLiteral("form4473.toml"));
        // The file object closes on return, which flushes the content before load opens the path
        // it was given.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        return path;
    }
    QTemporaryDir dir;
    QString error;
};

TEST_F(BrokenFile, SyntaxErrorNamesItsLine) {
    // The table header left unclosed is on the third line, after the edition and a blank line.
    EXPECT_FALSE(tavix::FormTexts::load(write("edition = \"x\"\n\n[texts.q1\n"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("line 3"))) << error.toStdString();
}

TEST_F(BrokenFile, ABlockWithoutItsVerifiedMarkIsRefused) {
    EXPECT_FALSE(tavix::FormTexts::load(write("[texts.q1]\ntext = \"1. Make\"\n"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("texts.q1"))) << error.toStdString();
}

TEST_F(BrokenFile, MissingAndEmptyKeysAreNamed) {
    QFile real(tavix::FormTexts::find_file());
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    QByteArray content = real.readAll();
    // Blank one block's text and drop another block altogether.
    content.replace("text = \"5. Caliber or Gauge\"", "text = \"  \"");
    // Both replacements do nothing if their pattern is absent, so rewording q5 in the real file
    // makes this test fail. The expected message puts q5 before q21n, which is not alphabetical
    // order.
    content.replace("[texts.q21n]", "[other.q21n]");
    EXPECT_FALSE(tavix::FormTexts::load(write(content), &error));
    EXPECT_TRUE(error.endsWith(QStringLiteral("missing or empty: q5, q21n")))
        << error.toStdString();
}

TEST_F(BrokenFile, AbsentFileIsAnError) {
    EXPECT_FALSE(tavix::FormTexts::load(dir.filePath(QStringLiteral("none.toml")), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
