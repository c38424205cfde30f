/*
 * Checks how the .mem files of a data folder become typed settings and how such files are written
 * back. A test first writes its own file contents into the fixture's temporary folder, then calls
 * read_settings, load_theme_choice or the mem-file functions on it. Trouble in a file comes back
 * as MemError entries beside settings that can still be used, so the tests compare both the errors
 * and the values that kept their defaults. The last two tests need no folder: they pin the text
 * form of single values and the lists of declared names.
 */
#include "runtime/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using runtime::MemError;
using runtime::MemValue;
using runtime::MemValues;
using runtime::Program;

namespace {

// googletest builds a new fixture object for each test, so each one starts with an empty folder
// that QTemporaryDir removes again at the end. A file that the test does not write is missing,
// which read_settings reports for the files it reads.
class SettingsFolder : public ::testing::Test {
protected:
    // Also gives the expected value of MemError::file, so the reader has to report the folder
    // joined with the plain file name.
    QString path(const char* file) const {
        return QDir(dir.path()).filePath(QString::fromLatin1(file));
    }
    // WriteOnly alone truncates in Qt, so a second write under the same name replaces the first;
    // tests rely on this to overwrite one file after write_all_clean. QFile closes in its
    // destructor, so the content is on disk before a reader opens it. A failed ASSERT_TRUE leaves
    // only this helper: the test is marked failed but carries on.
    void write(const char* file, const char* content) const {
        QFile f(path(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Every file present and clean, so that a test's own file is the only source of errors.
    void write_all_clean() const {
        write("default.mem", "");
        write("company.mem", "");
        write("gun.mem", "");
        // Differs from Office Aqua, the choice used when there is no theme file, so a test can
        // tell a value that was read from one that was defaulted.
        write("theme.mem", "mtheme_choice = \"Office Blue\"\n");
    }
    // Joins the errors, one to a line, for failure messages; an assertion on the count alone would
    // not say which file went wrong.
    static std::string texts(const std::vector<MemError>& errors) {
        std::string s;
        for (const MemError& e : errors) {
            s += e.text().toStdString() + "\n";
        }
        return s;
    }

    QTemporaryDir dir;
};

// An empty file is valid and gives no error, so the values checked here are pure defaults. They
// are not all zero or false: d_ignore_fax starts true, and a date starts as an invalid QDate.
TEST_F(SettingsFolder, EveryDeclaredGlobalStartsAtItsDefault) {
    write_all_clean();
    std::vector<MemError> errors;
    const runtime::Settings s = runtime::read_settings(dir.path(), Program::scrutor, &errors);
    EXPECT_TRUE(errors.empty()) << texts(errors);
    EXPECT_TRUE(s.defaults.d_ignore_fax);
    EXPECT_FALSE(s.defaults.d_strict_printer_naming);
    EXPECT_TRUE(s.defaults.d_statelaw.isEmpty());
    EXPECT_FALSE(s.gun.g_date.isValid());
    EXPECT_EQ(s.gun.g_ad_type, 0);
    EXPECT_EQ(s.mtheme_choice, QStringLiteral("Office Blue"));
}

TEST_F(SettingsFolder, ScrutorTakesEveryValueOfItsThreeFilesAndDropsUndeclaredOnes) {
    write_all_clean();
    // The literals join into one file. The section header has to come last, because entries after
    // it are nested: d_ffl is a declared global, yet it stays empty here. The undeclared d_unknown
    // is dropped without an error.
    write("default.mem", "d_statelaw = \"BELIZE\"\n"
                         "d_ignore_fax = false\n"
                         "d_closed_dow_1 = true\n"
                         "d_closed_box = true\n"
                         "d_unknown = \"dropped\"\n"
                         "[section]\nd_ffl = \"nested, not a global\"\n");
    write("company.mem", "c_company = \"Acme Pawn\"\nc_rzip = \"75001\"\n");
    write("gun.mem", "g_first = \"Ann\"\ng_date = 2023-07-04\ng_ad_type = 2\ng_ad_middle = true\n");
    std::vector<MemError> errors;
    const runtime::Settings s = runtime::read_settings(dir.path(), Program::scrutor, &errors);
    EXPECT_TRUE(errors.empty()) << texts(errors);
    EXPECT_EQ(s.defaults.d_statelaw, QStringLiteral("BELIZE"));
    EXPECT_FALSE(s.defaults.d_ignore_fax);
    EXPECT_TRUE(s.defaults.closed_on_weekday(1));
    EXPECT_FALSE(s.defaults.closed_on_weekday(2));
    // A number beyond the seven weekdays answers false.
    EXPECT_FALSE(s.defaults.closed_on_weekday(8));
    EXPECT_TRUE(s.defaults.closed_on_holiday(u"box"));
    EXPECT_FALSE(s.defaults.closed_on_holiday(u"nyd"));
    // Weekday and holiday flags share the d_closed_ prefix, and d_closed_dow_1 is true in the
    // file. Asking for dow_1 as a holiday must still give false, so the lookup cannot merely join
    // the prefix to whatever name it is given.
    EXPECT_FALSE(s.defaults.closed_on_holiday(u"dow_1"));
    EXPECT_TRUE(s.defaults.d_ffl.isEmpty());
    EXPECT_EQ(s.company.c_company, QStringLiteral("Acme Pawn"));
    EXPECT_EQ(s.company.c_rzip, QStringLiteral("75001"));
    EXPECT_EQ(s.gun.g_first, QStringLiteral("Ann"));
    EXPECT_EQ(s.gun.g_date, QDate(2023, 7, 4));
    EXPECT_EQ(s.gun.g_ad_type, 2);
    EXPECT_TRUE(s.gun.g_ad_middle);
}

// The program passed to read_settings decides which names count and which files are opened, so the
// same default.mem gives Tavix less than it gives Scrutor.
TEST_F(SettingsFolder, TavixTakesOnlyItsTwoGlobalsAndReadsNoOtherFile) {
    write("theme.mem", "mtheme_choice = \"Office Blue\"\n");
    // The last two entries are well formed and declared for Scrutor. Their values differ from the
    // defaults (true and empty), so the checks below would show it if Tavix took them.
    write("default.mem", "d_statelaw = \"TEXAS\"\nd_tavix_maximized = true\n"
                         "d_ignore_fax = false\nd_ffl = \"1-23-456\"\n");
    std::vector<MemError> errors; // company.mem and gun.mem are missing, and must not matter
    const runtime::Settings s = runtime::read_settings(dir.path(), Program::tavix, &errors);
    EXPECT_TRUE(errors.empty()) << texts(errors);
    EXPECT_EQ(s.defaults.d_statelaw, QStringLiteral("TEXAS"));
    EXPECT_TRUE(s.defaults.d_tavix_maximized);
    EXPECT_TRUE(s.defaults.d_ignore_fax);
    EXPECT_TRUE(s.defaults.d_ffl.isEmpty());
    EXPECT_EQ(runtime::declared_default_names(Program::tavix),
              QStringList({QStringLiteral("d_statelaw"), QStringLiteral("d_tavix_maximized")}));
    // Pins the total at 33; declaring another global for default.mem means changing this number
    // too.
    EXPECT_EQ(runtime::declared_default_names(Program::scrutor).size(), 7 + 7 + 19);
}

// A file counts as a whole or not at all: one syntax error discards even the good entries above
// it, while the other files are still applied.
TEST_F(SettingsFolder, DamagedFileKeepsAllItsDefaultsAndNamesTheLine) {
    write_all_clean();
    write("default.mem", "d_statelaw = \"OHIO\"\nd_ignore_fax = false\nd_ffl = \"unclosed\n");
    write("company.mem", "c_company = \"Acme\"\n");
    std::vector<MemError> errors;
    const runtime::Settings s = runtime::read_settings(dir.path(), Program::scrutor, &errors);
    ASSERT_EQ(errors.size(), 1u) << texts(errors);
    EXPECT_EQ(errors[0].file, path("default.mem"));
    EXPECT_EQ(errors[0].line, 3);
    EXPECT_TRUE(errors[0].text().contains(QStringLiteral("default.mem line 3: ")))
        << errors[0].text().toStdString();
    EXPECT_TRUE(s.defaults.d_statelaw.isEmpty());
    EXPECT_TRUE(s.defaults.d_ignore_fax);
    EXPECT_EQ(s.company.c_company, QStringLiteral("Acme")); // the other files still count
}

// The errors arrive in reading order: default, company, gun. A missing file costs one error, not
// one for each global it would have held.
TEST_F(SettingsFolder, MissingFilesEachReportOnceWithLineZero) {
    write("theme.mem", "mtheme_choice = \"Office Blue\"\n");
    std::vector<MemError> errors;
    const runtime::Settings s = runtime::read_settings(dir.path(), Program::scrutor, &errors);
    ASSERT_EQ(errors.size(), 3u) << texts(errors);
    EXPECT_EQ(errors[0].file, path("default.mem"));
    EXPECT_EQ(errors[1].file, path("company.mem"));
    EXPECT_EQ(errors[2].file, path("gun.mem"));
    for (const MemError& e : errors) {
        // Zero means that the failure belongs to no line; lines in a file that was read are
        // counted from 1.
        EXPECT_EQ(e.line, 0);
    }
    EXPECT_TRUE(s.defaults.d_ignore_fax);
}

// A value of another type than its global's is never converted: the default stays and the
// entry's line is reported as a wrong type (the file itself was read).
struct TypeCase {
    // A whole line of gun.mem. The test cuts the global's name out at the first space, so the
    // space before the equals sign is needed.
    const char* entry;
    // True where the value has the declared type: the global must then change and no error may
    // appear.
    bool taken;
};

// Joins the folder fixture to googletest's parameters, so each TypeCase runs as a test of its own
// in a fresh folder.
class MismatchedType : public SettingsFolder, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(MismatchedType, OnlyTheDeclaredTypeIsTaken) {
    write_all_clean();
    const std::string content = std::string("g_first = \"Ann\"\n") + GetParam().entry + "\n";
    write("gun.mem", content.c_str());
    std::vector<MemError> errors;
    const runtime::Settings s = runtime::read_settings(dir.path(), Program::scrutor, &errors);
    EXPECT_EQ(s.gun.g_first, QStringLiteral("Ann"));
    if (GetParam().taken) {
        EXPECT_TRUE(errors.empty()) << texts(errors);
    } else {
        ASSERT_EQ(errors.size(), 1u) << texts(errors);
        EXPECT_EQ(errors[0].line, 2);
        EXPECT_TRUE(errors[0].wrong_type);
        EXPECT_TRUE(errors[0].reason.contains(QStringLiteral("its default is kept")));
    }
    const runtime::GunSettings blank;
    // For "g_3310_copies = 3" this gives "g_3310_copies".
    const QString name = QString::fromLatin1(GetParam().entry).section(u' ', 0, 0);
    // Names not listed here fall through to g_date, so a TypeCase for a further global needs a
    // branch of its own or the wrong field is compared. A value meant to be taken must also differ
    // from its default, or it would look unchanged.
    const bool changed = name == u"g_gunnum"        ? s.gun.g_gunnum != blank.g_gunnum
                         : name == u"g_ad_item"     ? s.gun.g_ad_item != blank.g_ad_item
                         : name == u"g_3310_copies" ? s.gun.g_3310_copies != blank.g_3310_copies
                                                    : s.gun.g_date != blank.g_date;
    EXPECT_EQ(changed, GetParam().taken);
}

// Near misses are refused as firmly as plain mismatches: 1 is no flag, a quoted 3 is no number,
// and a quoted date, even an empty one, is text.
INSTANTIATE_TEST_SUITE_P(
    Settings, MismatchedType,
    ::testing::Values(TypeCase{"g_gunnum = \"1234\"", true}, TypeCase{"g_gunnum = 1234", false},
                      TypeCase{"g_gunnum = true", false}, TypeCase{"g_ad_item = true", true},
                      TypeCase{"g_ad_item = 1", false}, TypeCase{"g_ad_item = \"yes\"", false},
                      TypeCase{"g_3310_copies = 3", true},
                      TypeCase{"g_3310_copies = \" 3 \"", false},
                      TypeCase{"g_date = 2023-07-04", true},
                      TypeCase{"g_date = \"2023-07-04\"", false},
                      TypeCase{"g_date = \"\"", false}));

// The message names the global, the kind found and the kind wanted. The d_ignore_fax entry is not
// one of Tavix's globals and adds no error.
TEST_F(SettingsFolder, AStateLawThatIsANumberKeepsTheEmptyDefault) {
    write_all_clean();
    write("default.mem", "d_statelaw = 5\nd_ignore_fax = false\n");
    std::vector<MemError> errors;
    const runtime::Settings s = runtime::read_settings(dir.path(), Program::tavix, &errors);
    ASSERT_EQ(errors.size(), 1u) << texts(errors);
    EXPECT_TRUE(errors[0].wrong_type);
    EXPECT_TRUE(
        errors[0].text().contains(QStringLiteral("d_statelaw holds a number where text belongs")))
        << texts(errors);
    EXPECT_TRUE(s.defaults.d_statelaw.isEmpty());
}

TEST_F(SettingsFolder, MissingThemeFileIsWrittenOnceWithOfficeAqua) {
    MemError error;
    EXPECT_EQ(runtime::load_theme_choice(dir.path(), &error), QStringLiteral("Office Aqua"));
    // A theme is returned whether or not something failed, so the empty reason is what shows
    // success.
    EXPECT_TRUE(error.reason.isEmpty()) << error.text().toStdString();
    const auto saved = runtime::read_mem_file(path("theme.mem"), &error);
    ASSERT_TRUE(saved);
    // Compares the whole set of values: the new file holds this one entry and nothing else.
    EXPECT_EQ(*saved,
              (MemValues{{QStringLiteral("mtheme_choice"), QStringLiteral("Office Aqua")}}));

    // Once it exists it is only read: the store's later choice stands.
    write("theme.mem", "mtheme_choice = \"Office Silver\"\n");
    EXPECT_EQ(runtime::load_theme_choice(dir.path(), &error), QStringLiteral("Office Silver"));
}

// Only a missing theme file is created. A damaged one also yields Office Aqua, but its bytes must
// stay as they were, or the store's own text would be lost before anyone could mend it.
TEST_F(SettingsFolder, DamagedThemeFileIsReportedAndLeftAlone) {
    write("theme.mem", "mtheme_choice = \n");
    MemError error;
    EXPECT_EQ(runtime::load_theme_choice(dir.path(), &error), QStringLiteral("Office Aqua"));
    EXPECT_EQ(error.line, 1);
    QFile f(path("theme.mem"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("mtheme_choice = \n"));
}

// Picks values that are easy to lose on the way: quotes and a line break inside a text, a whole
// number that must return as a number equal to 42.0, a fraction and a leap day. Comparing the
// whole set checks types as well as contents.
TEST_F(SettingsFolder, WrittenValuesReadBackWithTheirTypes) {
    const MemValues values{{QStringLiteral("a_text"), QStringLiteral("Say \"hi\"\nthere")},
                           {QStringLiteral("b_flag"), true},
                           {QStringLiteral("c_whole"), 42.0},
                           {QStringLiteral("d_part"), 2.5},
                           {QStringLiteral("e_date"), QDate(2024, 2, 29)}};
    QString error;
    ASSERT_TRUE(runtime::write_mem_file(path("x.mem"), values, &error)) << error.toStdString();
    MemError read_error;
    const auto back = runtime::read_mem_file(path("x.mem"), &read_error);
    ASSERT_TRUE(back) << read_error.text().toStdString();
    EXPECT_EQ(*back, values);
}

// Writing does not create folders; it returns false and fills in the error text.
TEST_F(SettingsFolder, WriteIntoMissingFolderFails) {
    QString error;
    EXPECT_FALSE(runtime::write_mem_file(dir.path() + QStringLiteral("/no/such/x.mem"),
                                         {{QStringLiteral("a"), true}}, &error));
    EXPECT_FALSE(error.isEmpty());
}

// What is neither a flag, a number nor a real date stays text, so typed input is never refused
// here. Two rows show the edge: 2023-02-30 is no calendar day, and TRUE is not the lower-case
// word.
TEST(MemValueText, ParsesWhatTheConsoleTypesAndShowsItBack) {
    struct Case {
        const char* typed;
        MemValue value;
        const char* shown;
    };
    const Case cases[] = {
        {"true", true, "true"},
        {"false", false, "false"},
        {"2", 2.0, "2"},
        {"-1.25", -1.25, "-1.25"},
        {"2023-07-04", QDate(2023, 7, 4), "2023-07-04"},
        {"2023-02-30", QStringLiteral("2023-02-30"), "2023-02-30"},
        {"Office Aqua", QStringLiteral("Office Aqua"), "Office Aqua"},
        {"TRUE", QStringLiteral("TRUE"), "TRUE"},
    };
    for (const Case& c : cases) {
        const MemValue v = runtime::parse_mem_value(QString::fromLatin1(c.typed));
        EXPECT_EQ(v, c.value) << c.typed;
        EXPECT_EQ(runtime::mem_value_text(v), QString::fromLatin1(c.shown)) << c.typed;
    }
}

// The counts pin the size of each declared set and must move when a global is added. An unknown
// file name gives an empty list.
TEST(SettingsFiles, EachFileDeclaresItsGlobals) {
    EXPECT_EQ(runtime::settings_file_names(),
              QStringList({QStringLiteral("default"), QStringLiteral("company"),
                           QStringLiteral("gun"), QStringLiteral("theme")}));
    EXPECT_EQ(runtime::declared_names(u"default"),
              runtime::declared_default_names(Program::scrutor));
    EXPECT_EQ(runtime::declared_names(u"company").size(), 18);
    EXPECT_EQ(runtime::declared_names(u"gun").size(), 27);
    EXPECT_TRUE(runtime::declared_names(u"other").isEmpty());
}

} // namespace
