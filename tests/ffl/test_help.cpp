// The console as people expect it: help for every command, the version, and the nearest known
// word for a mistyped command, sub-command, option or setting name.
#include "ffl/suggest.h"
#include "runtime/product_info.h"
#include "tests/ffl/console.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using ffl_testing::run;

// One command line and the answer it must give. The first field only labels failure messages.
struct Case {
    const char* what;
    QStringList args; // "DATA" is replaced by a data folder with every table
    // In the table below, 0 goes with help and the version, 2 with a command or sub-command that
    // is missing or unknown, and 1 with a known command whose option, value or setting name is
    // wrong.
    int rc;
    bool on_stdout; // where the text is expected; the other stream stays empty
    const char* expected;
};

class ConsoleHelp : public ::testing::TestWithParam<Case> {
protected:
    // The folder is made once and shared by every case, so a case must not change it or count on a
    // fresh one. The cases that name it are all refused.
    static void SetUpTestSuite() {
        folder_ = new testing_support::DataFolder(store::Engine::sqlite);
    }
    static void TearDownTestSuite() {
        delete folder_;
        // The pointer is cleared because a repeated run in the same process sets the suite up
        // again.
        folder_ = nullptr;
    }
    static testing_support::DataFolder* folder_;
};
testing_support::DataFolder* ConsoleHelp::folder_ = nullptr;

TEST_P(ConsoleHelp, AnswersAsExpected) {
    const Case& c = GetParam();
    QStringList args = c.args;
    // The replacement works inside each argument and minds upper and lower case, so DATA becomes
    // the path while the option --data stays as it is.
    args.replaceInStrings(QStringLiteral("DATA"), folder_->path());
    const ffl_testing::Result r = run(args);
    EXPECT_EQ(r.rc, c.rc) << c.what << "\nout: " << r.out.toStdString()
                          << "\nerr: " << r.err.toStdString();
    // The case picks the stream that must hold the text, and the other one becomes the stream that
    // must be empty. A refusal that also printed to standard output would therefore fail.
    const QString& text = c.on_stdout ? r.out : r.err;
    const QString& other = c.on_stdout ? r.err : r.out;
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.expected)))
        << c.what << ": expected \"" << c.expected << "\" in\n"
        << text.toStdString();
    EXPECT_TRUE(other.isEmpty()) << c.what << ": " << other.toStdString();
}

// Each expected text is only a part of the output, so the wording around it may change freely.
// Where a suggestion is due, the text includes the full command: strat alone has to lead to `event
// start`, not just to start. A word near nothing must point to the help instead of guessing.
// Option cases use a real folder or leave out the value, and an option such as --json after --data
// must not be taken for the folder's path.
const Case cases[] = {
    {"no command", {}, 2, false, "usage: ffl COMMAND"},
    {"the list of commands",
     {"--help"},
     0,
     true,
     "  event                Drives a transaction event"},
    {"help as a word", {"help"}, 0, true, "  init                 Creates a data folder."},
    {"one command's help", {"help", "event"}, 0, true, "D firearm redemption, S sale"},
    {"--help after the command",
     {"event", "start", "--help"},
     0,
     true,
     "CUST: the buyer fills in Section B"},
    {"settings' values", {"settings", "--help"}, 0, true, "default, company, gun or theme"},
    {"edit's items", {"edit", "--help"}, 0, true, "brw (helped by"},
    {"the version", {"--version"}, 0, true, "ffl (Firearms Transaction Record) "},
    {"a mistyped command", {"ini"}, 2, false, "unknown command ini (did you mean `init`?)"},
    {"a mistyped command and its sub-command",
     {"evnt", "strat"},
     2,
     false,
     "(did you mean `event start`?)"},
    {"a sub-command without its command",
     {"start", "--station", "X"},
     2,
     false,
     "unknown command start (did you mean `event start`?)"},
    {"a mistyped sub-command without its command",
     {"strat"},
     2,
     false,
     "unknown command strat (did you mean `event start`?)"},
    {"another command's sub-command", {"serch"}, 2, false, "(did you mean `ad search`?)"},
    {"a word near nothing",
     {"frobnicate"},
     2,
     false,
     "unknown command frobnicate (see ffl --help)"},
    {"help for a mistyped command", {"help", "stations2"}, 2, false, "(did you mean `stations`?)"},
    {"a mistyped sub-command",
     {"event", "strat"},
     2,
     false,
     "unknown sub-command strat (did you mean `event start`?)"},
    {"a swapped pair of letters",
     {"event", "stauts", "1", "CUST"},
     2,
     false,
     "(did you mean `event status`?)"},
    {"no sub-command", {"event"}, 2, false, "a sub-command is needed: start, status, show, end"},
    {"settings' sub-command",
     {"settings", "gett", "default", "d_statelaw"},
     2,
     false,
     "(did you mean `settings get`?)"},
    {"a mistyped option",
     {"info", "--jsn", "--data", "DATA"},
     1,
     false,
     "unknown option --jsn (did you mean `--json`?)"},
    {"a mistyped switch",
     {"init", "--frce", "--data", "DATA"},
     1,
     false,
     "unknown option --frce (did you mean `--force`?)"},
    {"a mistyped event option",
     {"event", "start", "--station", "X", "--tpye", "S", "--data", "DATA"},
     1,
     false,
     "unknown option --tpye (did you mean `--type`?)"},
    {"--data without a value", {"info", "--data"}, 1, false, "--data needs a value"},
    {"--data followed by another option",
     {"info", "--data", "--json"},
     1,
     false,
     "--data needs a value"},
    {"an event's --data without a value", {"stations", "--data"}, 1, false, "--data needs a value"},
    {"a mistyped setting",
     {"settings", "get", "default", "d_statelw", "--data", "DATA"},
     1,
     false,
     "d_statelw is not a setting of default.mem (did you mean `d_statelaw`?)"},
    {"a mistyped settings file",
     {"settings", "get", "defualt", "d_statelaw", "--data", "DATA"},
     1,
     false,
     "unknown settings file defualt (did you mean `default`?)"},
};

// The cases get numbers for names here, so the label in the failure message is what tells them
// apart.
INSTANTIATE_TEST_SUITE_P(Cases, ConsoleHelp, ::testing::ValuesIn(cases));

TEST(ConsoleHelpList, NamesEveryCommandWithOneSentence) {
    const QString help = run({QStringLiteral("--help")}).out;
    // The list runs from after the heading to the first blank line. Were the heading gone, the
    // split would give a single empty line, and the size check below would stop the test before
    // the loop.
    const QStringList lines = help.section(QStringLiteral("Commands:\n"), 1)
                                  .section(QStringLiteral("\n\n"), 0, 0)
                                  .split(u'\n');
    ASSERT_GE(lines.size(), 11) << help.toStdString();
    // A line needs two spaces, a name of small letters and hyphens, at least one space, and a
    // sentence from a capital to a full stop, as in "  init                 Creates a data
    // folder." A description wrapped onto a second line would not match.
    static const QRegularExpression entry(QStringLiteral("^  [a-z-]+ +[A-Z][^\\n]*\\.$"));
    for (const QString& line : lines) {
        EXPECT_TRUE(entry.match(line).hasMatch())
            << "not a command with a sentence: " << line.toStdString();
    }
    // Here the whole output is compared, with the product's version, while the table above checks
    // only the words before it.
    EXPECT_EQ(run({QStringLiteral("--version")}).out.trimmed(),
              QStringLiteral("ffl (Firearms Transaction Record) ") +
                  QString::fromLatin1(runtime::product_version));
}

// An empty result means no suggestion. The letter e begins only end, so it is enough, while st
// begins both status and start and yields nothing. STATUS shows that case does not matter, and
// neither an empty word nor xyzzy gets a guess.
TEST(Nearest, CountsEditsAndPrefersAUniqueBeginning) {
    const QStringList words{QStringLiteral("status"), QStringLiteral("start"),
                            QStringLiteral("show"), QStringLiteral("end")};
    struct {
        const char* word;
        const char* nearest;
    } const cases[] = {
        {"strat", "start"},   {"stauts", "status"}, {"sho", "show"}, {"e", "end"},
        {"STATUS", "status"}, {"st", ""},           {"xyzzy", ""},   {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ffl::nearest(QString::fromLatin1(c.word), words), QString::fromLatin1(c.nearest))
            << c.word;
    }
    // Two neighbouring letters swapped count as one edit, where replacing each would make two.
    // That keeps typing slips such as strat close to start.
    EXPECT_EQ(ffl::edit_distance(QStringLiteral("event"), QStringLiteral("evnet")), 1);
    // Against an empty word the distance is the length of the other, here five letters.
    EXPECT_EQ(ffl::edit_distance(QStringLiteral("event"), QStringLiteral("")), 5);
}

} // namespace
