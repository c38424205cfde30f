// The console as people expect it: help for every command, the version, and the nearest known
// word for a mistyped command, sub-command, option or setting name.
#include "ffl/cli.h"
#include "ffl/suggest.h"
#include "runtime/product_info.h"
#include "tests/ffl/console.h"

#include <QDir>
#include <QFile>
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
     2,
     false,
     "unknown option --jsn (did you mean `--json`?)"},
    {"a mistyped switch",
     {"init", "--frce", "--data", "DATA"},
     2,
     false,
     "unknown option --frce (did you mean `--force`?)"},
    {"a mistyped event option",
     {"event", "start", "--station", "X", "--tpye", "S", "--data", "DATA"},
     2,
     false,
     "unknown option --tpye (did you mean `--type`?)"},
    {"--data without a value", {"info", "--data"}, 2, false, "--data needs a value"},
    {"--data followed by another option",
     {"info", "--data", "--json"},
     2,
     false,
     "--data needs a value"},
    {"an event's --data without a value", {"stations", "--data"}, 2, false, "--data needs a value"},
    {"-h is --help", {"-h"}, 0, true, "  init                 Creates a data folder."},
    {"-V is --version", {"-V"}, 0, true, "ffl (Firearms Transaction Record) "},
    {"a command's -h", {"forms", "-h"}, 0, true, "--saved        both, printed or paperless"},
    {"help of a command with sub-commands of its own", {"help", "ad"}, 0, true, "ffl ad show"},
    {"help of one of them", {"help", "ad", "search"}, 0, true, "search options:"},
    {"a mistyped sub-command of ad", {"ad", "serch"}, 2, false, "(did you mean `ad search`?)"},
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
    // A long sentence wraps under its column; its lines go back together here.
    QStringList lines;
    for (const QString& line : help.section(QStringLiteral("Commands:\n"), 1)
                                   .section(QStringLiteral("\n\n"), 0, 0)
                                   .split(u'\n')) {
        if (line.startsWith(QStringLiteral("   ")) && !lines.isEmpty()) {
            lines.last() += u' ' + line.trimmed();
        } else {
            lines << line;
        }
    }
    ASSERT_GE(lines.size(), 11) << help.toStdString();
    static const QRegularExpression entry(QStringLiteral("^  [a-z-]+ +[A-Z][^\\n]*\\.$"));
    for (const QString& line : lines) {
        EXPECT_TRUE(entry.match(line).hasMatch())
            << "not a command with a sentence: " << line.toStdString();
    }
    EXPECT_EQ(run({QStringLiteral("--version")}).out.trimmed(),
              QStringLiteral("ffl (Firearms Transaction Record) ") +
                  QString::fromLatin1(runtime::product_version));
}

// `ffl help X` and `ffl X --help` are one text.
TEST(ConsoleHelpList, HelpOfACommandIsItsOwnHelp) {
    for (const char* command : {"ad", "event", "forms", "backup", "register", "errors"}) {
        const QString c = QString::fromLatin1(command);
        EXPECT_EQ(run({QStringLiteral("help"), c}).out, run({c, QStringLiteral("--help")}).out)
            << command;
    }
}

// One table drives the help, the completion and the manual: every command, sub-command and
// option `ffl --help` and each command's help name is offered where it is typed, and the manual
// the build wrote names it.
TEST(ConsoleHelpList, EveryCommandAndOptionCompletesAndIsInTheManual) {
    QFile page(
        QDir(qEnvironmentVariable("TEST_BIN_DIR")).filePath(QStringLiteral("../packaging/ffl.1")));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << page.fileName().toStdString();
    const QString manual = QString::fromUtf8(page.readAll());
    auto offered = [](QStringList words) {
        return run(QStringList{QStringLiteral("__complete")} + words)
            .out.split(u'\n', Qt::SkipEmptyParts);
    };
    auto in_manual = [&manual](const QString& word) {
        return manual.contains(QString(word).replace(u'-', QStringLiteral("\\-")));
    };
    const QStringList listed = run({QStringLiteral("--help")}).out.split(u'\n');
    const QRegularExpression option(QStringLiteral("--[a-z][a-z0-9-]*"));
    int commands = 0;
    for (const ffl::HelpEntry& e : ffl::help_entries()) {
        SCOPED_TRACE((e.command + u' ' + e.sub).toStdString());
        if (e.sub.isEmpty()) {
            ++commands;
            EXPECT_FALSE(listed.filter(QRegularExpression(QStringLiteral("^  ") + e.command + u' '))
                             .isEmpty());
            EXPECT_TRUE(offered({e.command.left(2)}).contains(e.command));
            EXPECT_TRUE(in_manual(QStringLiteral(".B ") + e.command)) << "not in the manual";
        } else {
            EXPECT_TRUE(offered({e.command, QString()}).contains(e.sub));
            EXPECT_TRUE(in_manual(QStringLiteral(".B ") + e.command + u' ' + e.sub));
        }
        QStringList words{e.command};
        if (!e.sub.isEmpty()) {
            words << e.sub;
        }
        const QStringList options = offered(words + QStringList{QStringLiteral("--")});
        auto it = option.globalMatch(e.help);
        while (it.hasNext()) {
            const QString o = it.next().captured();
            EXPECT_TRUE(options.contains(o)) << o.toStdString() << " does not complete";
            EXPECT_TRUE(in_manual(o)) << o.toStdString() << " is not in the manual";
        }
    }
    EXPECT_EQ(commands, listed.filter(QRegularExpression(QStringLiteral("^  [a-z]"))).size());
}

// Every help text fits a terminal of 80 columns, and wrapping it loses no word.
TEST(ConsoleHelpList, EveryHelpFitsEightyColumns) {
    std::vector<QStringList> lines_of{{QStringLiteral("--help")}};
    for (const ffl::HelpEntry& e : ffl::help_entries()) {
        lines_of.push_back(e.sub.isEmpty()
                               ? QStringList{e.command, QStringLiteral("--help")}
                               : QStringList{e.command, e.sub, QStringLiteral("--help")});
    }
    for (const QStringList& args : lines_of) {
        const ffl_testing::Result r = run(args);
        ASSERT_EQ(r.rc, 0) << args.join(u' ').toStdString();
        for (const QString& line : r.out.split(u'\n')) {
            EXPECT_LE(line.size(), 80)
                << args.join(u' ').toStdString() << ": " << line.toStdString();
        }
    }
    for (const ffl::HelpEntry& e : ffl::help_entries()) {
        if (e.sub.isEmpty() && !ffl::subcommands_of(e.command).isEmpty() &&
            run({e.command, QStringLiteral("--help")}).out.contains(QStringLiteral("SUBCOMMAND"))) {
            continue; // `ffl ad --help` lists its sub-commands, each with a help of its own
        }
        const QStringList args = e.sub.isEmpty()
                                     ? QStringList{e.command, QStringLiteral("--help")}
                                     : QStringList{e.command, e.sub, QStringLiteral("--help")};
        const QStringList shown = run(args).out.simplified().split(u' ');
        QStringList written = e.help.simplified().split(u' ');
        written.prepend(QStringLiteral("usage:"));
        EXPECT_EQ(shown, written) << args.join(u' ').toStdString();
    }
}

// What completes where: sub-commands, an option's own values, the settings' names, folders.
TEST(ConsoleCompletion, OffersWhatFitsTheWordBeingTyped) {
    struct Case {
        QStringList words;
        QStringList expected;
        QStringList absent;
    };
    const Case cases[] = {
        {{"ad", ""}, {"search", "export", "report", "tag", "show"}, {"--data"}},
        {{"forms", ""}, {"list", "report"}, {}},
        {{"backup", ""}, {"verify"}, {}},
        {{"ad", "search", "--in"}, {"--in-house"}, {"--status"}},
        {{"event", "start", "--type", ""}, {"D", "S", "L", "P", "M", "T"}, {}},
        {{"event", "start", "--status", ""}, {"FFL1", "CUST"}, {"all"}},
        {{"forms", "list", "--status", ""}, {"all"}, {"FFL1"}},
        {{"forms", "list", "--saved", "p"}, {"printed", "paperless"}, {"both"}},
        {{"settings", ""}, {"set", "get", "list"}, {}},
        {{"settings", "get", ""}, {"default", "company", "gun", "theme"}, {}},
        {{"settings", "set", "gun", "g_ad_t"}, {"g_ad_type"}, {"g_ad_id"}},
        {{"info", "--data", ""}, {"@dir"}, {}},
        {{"--data", "/srv", ""}, {"init", "stations"}, {}},
    };
    for (const Case& c : cases) {
        const QStringList got = run(QStringList{QStringLiteral("__complete")} + c.words)
                                    .out.split(u'\n', Qt::SkipEmptyParts);
        for (const QString& e : c.expected) {
            EXPECT_TRUE(got.contains(e))
                << c.words.join(u' ').toStdString() << ": " << e.toStdString();
        }
        for (const QString& a : c.absent) {
            EXPECT_FALSE(got.contains(a))
                << c.words.join(u' ').toStdString() << ": " << a.toStdString();
        }
    }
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
