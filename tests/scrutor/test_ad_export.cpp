// The A & D data file read back with a CSV reader: the header, the quoting, CR LF, one line per
// firearm of the scope in list order, the column rules on a book loaded from either engine, the
// file's name, replacing a file whole, failures that leave nothing, and opening the file.
#include "ffl/cli.h"
#include "scrutor/ad_export.h"
#include "scrutor/ad_load.h"
#include "scrutor/constants.h"
#include "tests/scrutor/ad_fixture.h"
#include "tests/scrutor/csv_reader.h"
#include "tests/support/cups_queue.h"
#include "tests/support/data_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <sys/resource.h>

using namespace scrutor;
using scrutor_tests::CsvFile;
using scrutor_tests::read_csv;
using testing_support::DataFolder;

namespace {

// A fixed clock, so the file name can be compared exactly: it ends in "20261222 140509".
const QDateTime export_time(QDate(2026, 12, 22), QTime(14, 5, 9));

// A file that cannot be opened reads as empty bytes, the same as an empty file, so callers learn
// of a missing file only when the content they expect is not there.
QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Keeps only the text of the fields, so a whole row compares with one list. The quoting and
// line-end flags of the reader are lost here and have to be checked on the record itself.
QStringList texts(const scrutor_tests::CsvRecord& r) {
    QStringList out;
    for (const auto& f : r.fields) {
        out << f.text;
    }
    return out;
}

// The examiner's answers: scope and open questions, the folder, and what the wait showed.
class ScriptedOutputUser : public AdOutputUser {
public:
    // The three boxes go to the scripted dialogs, which keep the texts shown and hand out the
    // answers queued with answer(). A test must queue its answers in the order the questions come:
    // the scope first, then whether to open the file.
    void message(const QString& text) override { boxes.message(text); }
    bool question(const QString& text) override { return boxes.question(text); }
    void help(const QString& text) override { boxes.help(text); }
    // The title and start folder are noted before the answer is given, so they can be checked
    // after a cancel too. A folder left unset is returned as an empty optional, which stands for
    // the examiner cancelling the picker.
    std::optional<QString> pick_folder(const QString& title, const QString& start) override {
        picker_titles.push_back(title);
        picker_starts.push_back(start);
        return folder;
    }
    void wait_begin(const QString& text, qint64 total) override {
        waits.push_back(text);
        wait_total = total;
        waiting = true;
    }
    // Only the latest count is kept. A finished export has to bring it up to the total given to
    // wait_begin.
    void wait_progress(qint64 done, qint64) override { last_progress = done; }
    void wait_end() override { waiting = false; }

    runtime::ScriptedDialogs boxes;
    std::optional<QString> folder;
    std::vector<QString> picker_titles, picker_starts, waits;
    // Minus one means that no wait was begun or no progress reported, which differs from a real
    // count of zero.
    qint64 wait_total = -1, last_progress = -1;
    bool waiting = false;
};

// A book from the store tables on the engine of the test: the edge cases of the file.
class AdExport : public ::testing::TestWithParam<store::Engine> {
protected:
    // Writes one record to the store tables of the engine under test. Fields not listed are left
    // to put_record, and several expectations below depend on a field being absent here.
    void put(const char* table,
             std::initializer_list<std::pair<const char16_t*, QVariant>> fields) {
        scrutor_tests::put_record(folder.db(), table, fields);
    }
    void SetUp() override {
        // The ID option is what puts a second line with the form's ID under the disposition name.
        // The middle name option is off, yet the acquisition name is still expected as "JOHN Q
        // PUBLIC".
        settings = scrutor_tests::settings_of({.middle = false, .id = true});
        // The blanks around the number are deliberate: the file name must carry "5-87-12345"
        // without them.
        settings.defaults.d_ffl = QStringLiteral(" 5-87-12345 ");
        // 1: acquired from a person, a city line with a comma and two blanks; sold on a Tavix
        //    form with its own date of transfer and ID.
        put("invt_history", {{u"item", 101},
                             {u"catid", 2},
                             {u"status", QStringLiteral("S")},
                             {u"itemdate", QDate(2024, 3, 4)}});
        // Dates and IDs differ on purpose between the sources, so the output shows which one was
        // used. The item date 03/04/24 must win over gunadate of 1 March, and the form's 05/03/24
        // and T-777 over gundate of 1 May and X9.
        put("invt_guns", {{u"item", 101},
                          {u"gunnum", 7},
                          {u"guntype", QStringLiteral("PISTOL")},
                          {u"serial", QStringLiteral("AB\"12")},
                          {u"gunman", QStringLiteral("GLOCK")},
                          {u"gunmod", QStringLiteral("19")},
                          {u"guncal", QStringLiteral("9MM")},
                          {u"gunnew", true},
                          {u"gunadate", QDate(2024, 3, 1)},
                          {u"gunafirst", QStringLiteral("JOHN")},
                          {u"gunamid", QStringLiteral("Q")},
                          {u"gunalast", QStringLiteral("PUBLIC")},
                          {u"gunaadd", QStringLiteral("1 ELM ST")},
                          {u"gunacsz", QStringLiteral("AUSTIN,  TX 78701")},
                          {u"gunaidtype", 1},
                          {u"gunadlnsta", QStringLiteral("TX")},
                          {u"gunadln", QStringLiteral("D123")},
                          {u"tavix_num", 512},
                          {u"gundate", QDate(2024, 5, 1)},
                          {u"gunfirst", QStringLiteral("MARY")},
                          {u"gunlast", QStringLiteral("BUYER")},
                          {u"gunadd", QStringLiteral("9 OAK AVE")},
                          {u"guncsz", QStringLiteral("WACO, TX 76701")},
                          {u"gunidtype", 1},
                          {u"gundlnsta", QStringLiteral("TX")},
                          {u"gundln", QStringLiteral("X9")}});
        // Joined to the firearm by tavix_num 512, the same number as in the gun record. Its name
        // equals the one on the gun record, so only the date and the ID tell the two sources
        // apart.
        put("tavix_forms", {{u"event", 1},
                            {u"tavix_num", 512},
                            {u"estatus", 5},
                            {u"e9_frst", QStringLiteral("MARY")},
                            {u"e9_last", QStringLiteral("BUYER")},
                            {u"e26a_ia", QStringLiteral("TEXAS")},
                            {u"e26a_type", QStringLiteral("DRIVERS LICENSE")},
                            {u"e26a_num", QStringLiteral("T-777")},
                            {u"e36_dot", QDate(2024, 5, 3)}});
        // 2: stolen.
        put("invt", {{u"item", 102},
                     {u"catid", 2},
                     {u"status", QStringLiteral("1")},
                     {u"substat", 1},
                     {u"itemdate", QDate(2024, 1, 2)}});
        // The type is stored as a short code and comes out as a word: RIFL as "Rifle", SHOT as
        // "Shotgun". With no gunnew field the firearm counts as "Used".
        put("invt_guns", {{u"item", 102}, {u"gunnum", 8}, {u"guntype", QStringLiteral("RIFL")}});
        // Found through the item number. The complaint becomes the "ATF Incident # INC-42"
        // address, and the shoplift date becomes the disposition date 02/02/24.
        put("polcinvt", {{u"item", 102},
                         {u"status", 1},
                         {u"complaint", QStringLiteral("INC-42")},
                         {u"shoplift", QDate(2024, 2, 2)}});
        // 3: in house, with names a spreadsheet would run as formulas.
        put("invt", {{u"item", 103},
                     {u"catid", 2},
                     {u"status", QStringLiteral("I")},
                     {u"itemdate", QDate(2024, 6, 7)}});
        // The serial and the model both begin with a minus, but only "-12345" is a number. It
        // stays as it is, while "-X" gets an apostrophe in front.
        put("invt_guns", {{u"item", 103},
                          {u"gunnum", 9},
                          {u"guntype", QStringLiteral("SHOT")},
                          {u"serial", QStringLiteral("-12345")},
                          {u"gunmod", QStringLiteral("-X")},
                          {u"gunafirst", QStringLiteral("=HYPERLINK(\"http://x\",\"y\")")},
                          {u"gunaadd", QStringLiteral("+1 RD")},
                          {u"gunacsz", QStringLiteral("@SUM(A1)")}});
        // The book is loaded once all records are stored. Items 102 and 103 come from invt and
        // item 101 from invt_history, so a count of three shows that both tables were read. A
        // failure here stops the test before its body runs.
        book = load_ad_book(folder.db(), settings);
        ASSERT_EQ(book.size(), 3u);
        // Exports take row positions in the book, while the tests think in item numbers. The map
        // translates, so no test depends on the order in which an engine returns the records. Ask
        // it only for items in the book: operator[] would add an unknown one with row 0.
        for (size_t i = 0; i < book.size(); ++i) {
            index[book.row(i).n(N::item)] = static_cast<uint32_t>(i);
        }
    }
    // Writes the given rows in the given order and reads the file back. The raw bytes stay in the
    // fixture because the reader resolves the quoting. The checks are EXPECT and not ASSERT
    // because a function that returns a value cannot use the fatal form; a failed write still
    // yields a record set to the caller.
    CsvFile export_rows(std::vector<uint32_t> rows) {
        const WriteResult w =
            write_ad_data_file(out.path(), QStringLiteral("t.csv"), book, rows, settings);
        EXPECT_TRUE(w.ok) << w.error.toStdString();
        bytes = read_all(w.path);
        CsvFile csv = read_csv(bytes);
        EXPECT_TRUE(csv.error.isEmpty()) << csv.error.toStdString();
        return csv;
    }
    // Puts the fixture's selection together with one optional highlighted row. Set the selection
    // before calling it; std::nullopt stands for a list with no highlighted row.
    AdOutputSource source(std::optional<uint32_t> highlighted) const {
        return AdOutputSource{book, selection, highlighted, settings};
    }

    // The engine comes from the test parameter, so each test of this fixture gets a data folder of
    // its own on that engine.
    DataFolder folder{GetParam()};
    QTemporaryDir out;
    AdSettings settings;
    AdBook book;
    std::map<int, uint32_t> index;
    std::vector<uint32_t> selection;
    QByteArray bytes;
};

TEST_P(AdExport, HeaderQuotingLineEndsAndTheColumnRules) {
    // Three firearms give four records, the first of them being the header.
    const CsvFile csv = export_rows({index[101], index[102], index[103]});
    ASSERT_EQ(csv.records.size(), 4u);
    // Compared on the raw bytes, so the column names, their order, the quotes and the line end are
    // all fixed at once.
    EXPECT_TRUE(bytes.startsWith(
        "\"Gun Number\",\"Item\",\"Type\",\"Serial Number\",\"Manufacturer\",\"Model\","
        "\"Caliber\",\"Importer\",\"Import Country\",\"New / Used\",\"Acquisition Date\","
        "\"Acquisition Name\",\"Acquisition Address\",\"Acquisition City State Zip\","
        "\"Acquisition ID\",\"Disposition Date\",\"Disposition Name\",\"Disposition Address\","
        "\"Disposition City State Zip\",\"Disposition ID\"\r\n"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    for (const auto& r : csv.records) {
        // Fatal, since a row of another width would make the column comparisons below meaningless.
        // Empty values are held to the quoting rule as well: they must appear as two quotes, not
        // as nothing between commas.
        ASSERT_EQ(r.fields.size(), ad_csv_column_count);
        EXPECT_TRUE(r.crlf);
        for (const auto& f : r.fields) {
            EXPECT_TRUE(f.quoted) << f.text.toStdString();
        }
    }

    // A Tavix transfer: the form's date of transfer and ID; the ID line of the disposition name
    // stays inside its quotes; Acquisition Date is the item date, not the acquisition date.
    EXPECT_EQ(texts(csv.records[1]), (QStringList{"7",
                                                  "101",
                                                  "Pistol",
                                                  "AB\"12",
                                                  "GLOCK",
                                                  "19",
                                                  "9MM",
                                                  "",
                                                  "",
                                                  "New",
                                                  "03/04/24",
                                                  "JOHN Q PUBLIC",
                                                  "1 ELM ST",
                                                  "AUSTIN TX 78701",
                                                  "TX Driver's License D123",
                                                  "05/03/24",
                                                  "MARY BUYER\r\nTEXAS DRIVERS LICENSE T-777",
                                                  "9 OAK AVE",
                                                  "WACO TX 76701",
                                                  "TEXAS DRIVERS LICENSE T-777"}));
    // The reader turns the doubled quote back into a single one, so the doubling itself can be
    // seen only in the raw bytes.
    EXPECT_TRUE(bytes.contains("\"AB\"\"12\""));
    // Stolen: the incident number as the address, no city line and no ID.
    EXPECT_EQ(texts(csv.records[2]), (QStringList{"8",
                                                  "102",
                                                  "Rifle",
                                                  "",
                                                  "",
                                                  "",
                                                  "",
                                                  "",
                                                  "",
                                                  "Used",
                                                  "01/02/24",
                                                  "",
                                                  "",
                                                  "",
                                                  "",
                                                  "02/02/24",
                                                  "Reported Stolen",
                                                  "ATF Incident # INC-42",
                                                  "",
                                                  ""}));
    // In house: the settings' in-house entry and no ID. Formula cells are neutralised; a
    // negative number stays as stored.
    EXPECT_EQ(texts(csv.records[3]), (QStringList{"9",
                                                  "103",
                                                  "Shotgun",
                                                  "-12345",
                                                  "",
                                                  "'-X",
                                                  "",
                                                  "",
                                                  "",
                                                  "Used",
                                                  "06/07/24",
                                                  "'=HYPERLINK(\"http://x\",\"y\")",
                                                  "'+1 RD",
                                                  "'@SUM(A1)",
                                                  "",
                                                  "12/31/23",
                                                  "STORE INVENTORY",
                                                  "100 MAIN ST",
                                                  "LUBBOCK TX 79401",
                                                  ""}));
}

TEST_P(AdExport, ScopeFollowsTheAnswerAndTheListOrder) {
    selection = {index[103], index[101], index[102]}; // the list's order, not the book's
    // The highlighted value is a row position in the book, while items and highlight_after are
    // item numbers as they appear in the file.
    struct Case {
        const char* name;
        bool yes;
        std::optional<uint32_t> highlighted;
        std::vector<int> items;
        int highlight_after;
    };
    // Only a yes together with a highlighted row narrows the output to one firearm. A yes with
    // nothing highlighted still writes the whole selection and moves the highlight to its first
    // entry, item 103. A no writes all three and leaves the highlight on item 101.
    const Case cases[] = {
        {"yes with a highlighted row", true, index[102], {102}, 102},
        {"yes without a highlighted row", true, std::nullopt, {103, 101, 102}, 103},
        {"no with a highlighted row", false, index[101], {103, 101, 102}, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ScriptedOutputUser user;
        user.folder = dir.path();
        // Consumed in order: this answers the scope question, the next one the offer to open the
        // file.
        user.boxes.answer(c.yes);
        user.boxes.answer(false); // do not open it
        // The start folder is only passed on to the picker, which records it. The file goes to the
        // folder the picker returns, so "/start" need not exist.
        const ExportOutcome o =
            export_data(source(c.highlighted), user, export_time, QStringLiteral("/start"));
        ASSERT_FALSE(o.path.isEmpty());
        EXPECT_EQ(QFileInfo(o.path).fileName(),
                  QStringLiteral("ATF A & D Data File 5-87-12345 20261222 140509.csv"));
        EXPECT_EQ(user.boxes.questions,
                  (std::vector<QString>{output_scope_question(), export_open_question()}));
        EXPECT_EQ(output_scope_question(),
                  QStringLiteral("Output just the highlighted firearm?\r\n\r\nAnswer \"No\" if the "
                                 "output should include all currently selected firearm records."));
        EXPECT_EQ(user.picker_titles,
                  std::vector<QString>{QStringLiteral("Select ATF A & D Data Output Folder")});
        EXPECT_EQ(user.picker_starts, std::vector<QString>{QStringLiteral("/start")});
        EXPECT_EQ(user.waits, std::vector<QString>{QStringLiteral("Preparing Output File...")});
        // The wait counts firearms and not bytes or lines, so the total is 1 or 3 and the header
        // is not included.
        EXPECT_EQ(user.wait_total, static_cast<qint64>(c.items.size()));
        EXPECT_EQ(user.last_progress, user.wait_total);
        // Shows that the wait was closed again; a wait left open would keep this flag set.
        EXPECT_FALSE(user.waiting);
        EXPECT_TRUE(user.boxes.messages.empty());
        ASSERT_TRUE(o.highlight);
        EXPECT_EQ(book.row(*o.highlight).n(N::item), c.highlight_after);

        const CsvFile csv = read_csv(read_all(o.path));
        ASSERT_TRUE(csv.error.isEmpty());
        // One record more than the firearms, for the header. Being fatal, it also guards the
        // indexing in the loop below.
        ASSERT_EQ(csv.records.size(), c.items.size() + 1);
        for (size_t i = 0; i < c.items.size(); ++i) {
            // Field 1 is the Item column, so this compares both the choice of firearms and their
            // order.
            EXPECT_EQ(csv.records[i + 1].fields[1].text, QString::number(c.items[i]));
        }
    }
}

TEST_P(AdExport, TheConsoleWritesWhatTheBrowserWould) {
    // The command line reads its settings from the data folder and does not see the fixture's
    // settings object, so the store's number has to be put in a file there.
    folder.write_file(QStringLiteral("default.mem"), "d_ffl = \"5-87-12345\"\n");
    // Wraps the arguments as "ad ... --data folder", expects exit code 0 and returns the standard
    // output without its line end. For an export or a PDF report that output is the path of the
    // file written, which the checks below go on to use.
    auto run = [this](QStringList args) {
        args = QStringList{QStringLiteral("ad")} + args +
               QStringList{QStringLiteral("--data"), folder.path()};
        QString o, e;
        QTextStream out(&o), err(&e);
        const int rc = ffl::run(args, out, err);
        // The streams buffer their text, so both must be flushed before the strings behind them
        // are read.
        out.flush();
        err.flush();
        EXPECT_EQ(rc, 0) << e.toStdString();
        return o.trimmed();
    };
    struct Case {
        QStringList args;
        std::vector<int> items;
    };
    // By serial the order is 102, 103, 101: an empty serial first, then "-12345", then AB"12. The
    // disposed filter keeps the sold and the stolen firearm and drops 103, which is in house.
    const Case cases[] = {
        {{QStringLiteral("--order"), QStringLiteral("item")}, {101, 102, 103}},
        {{QStringLiteral("--order"), QStringLiteral("serial")}, {102, 103, 101}},
        {{QStringLiteral("--item"), QStringLiteral("102")}, {102}},
        {{QStringLiteral("--in-house"), QStringLiteral("disposed"), QStringLiteral("--order"),
          QStringLiteral("item")},
         {101, 102}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        QTemporaryDir dir;
        const QString path = run(
            QStringList{QStringLiteral("export"), QStringLiteral("--out"), dir.path()} + c.args);
        // The command stamps the name with a time the test does not control, so only the part
        // before it can be compared.
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(
            QStringLiteral("ATF A & D Data File 5-87-12345 ")));
        const CsvFile csv = read_csv(read_all(path));
        ASSERT_TRUE(csv.error.isEmpty());
        ASSERT_EQ(csv.records.size(), c.items.size() + 1);
        for (size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(csv.records[i + 1].fields[1].text, QString::number(c.items[i]));
        }
    }
    // The report of one firearm.
    QTemporaryDir dir;
    // The file does not exist yet. The command must print its absolute path, and the first bytes
    // show that a PDF was really written there.
    const QString pdf = dir.filePath(QStringLiteral("one.pdf"));
    EXPECT_EQ(run({QStringLiteral("report"), QStringLiteral("--item"), QStringLiteral("102"),
                   QStringLiteral("--pdf"), pdf}),
              QFileInfo(pdf).absoluteFilePath());
    EXPECT_TRUE(read_all(pdf).startsWith("%PDF"));

    // The same report on a print queue (one that prints to nothing: the PDF queue is read back
    // by the screen test, and cups-pdf's output folder is shared by every test of the run).
    testing_support::CupsQueue cups;
    // The queue is added only if the server is there, because the right side of the condition is
    // not evaluated otherwise. With no server the test fails and gives the reason; it does not
    // skip.
    ASSERT_TRUE(cups.unavailable().isEmpty() && cups.add_null_queue(QStringLiteral("ADCLI")))
        << "no print server: " << cups.unavailable().toStdString();
    // The job number is part of the expected text, so this must be the first job of the server
    // that the CupsQueue object provides.
    EXPECT_EQ(run({QStringLiteral("report"), QStringLiteral("--item"), QStringLiteral("102"),
                   QStringLiteral("--printer"), QStringLiteral("ADCLI")}),
              QStringLiteral("job 1 on ADCLI"));
    EXPECT_EQ(cups.job_count(), 1);
}

// Runs each AdExport test once for every engine that engines() returns, with the engine's name in
// the test name. The suites below need no store and so run once.
INSTANTIATE_TEST_SUITE_P(Engines, AdExport, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

// The file-level rules on a small book of its own.
class AdExportFile : public ::testing::Test {
protected:
    // One firearm built in memory is enough, since the tests here are about the file and not its
    // columns. Row 0 is the only valid row position.
    void SetUp() override {
        book = scrutor_tests::book_of(
            {.record = {{u"item", 5}, {u"gunnum", 1}, {u"status", QStringLiteral("I")}}});
        settings = scrutor_tests::settings_of({});
        settings.defaults.d_ffl = QStringLiteral("1-23-456");
    }
    // Hidden and system entries are listed too, so a temporary file left behind by a write would
    // show up in the comparison.
    std::vector<QString> entries(const QString& dir) const {
        std::vector<QString> out;
        for (const QString& e : QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                    QDir::Hidden | QDir::System)) {
            out.push_back(e);
        }
        return out;
    }
    AdBook book;
    AdSettings settings;
    QTemporaryDir dir;
};

TEST_F(AdExportFile, NameFromTheStoresNumberAndTheClock) {
    struct Case {
        QString d_ffl;
        QDateTime at;
        QString name;
    };
    // Blanks at the ends are dropped, and midnight keeps its leading zeros as "000000". Slashes,
    // backslashes and colons each become an underscore while dots stay, so "../../etc/x\y:z" gives
    // ".._.._etc_x_y_z" and the result remains a single file name.
    const Case cases[] = {
        {QStringLiteral("  1-23-456 "), QDateTime(QDate(2026, 1, 2), QTime(14, 5, 9)),
         QStringLiteral("ATF A & D Data File 1-23-456 20260102 140509.csv")},
        {QStringLiteral("9"), QDateTime(QDate(2026, 12, 31), QTime(0, 0, 0)),
         QStringLiteral("ATF A & D Data File 9 20261231 000000.csv")},
        {QStringLiteral("../../etc/x\\y:z"), QDateTime(QDate(2026, 1, 2), QTime(23, 59, 59)),
         QStringLiteral("ATF A & D Data File .._.._etc_x_y_z 20260102 235959.csv")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ad_data_file_name(c.d_ffl, c.at), c.name);
    }
}

TEST_F(AdExportFile, TwoExportsInOneSecondReplaceTheFirstWhole) {
    // A row may be repeated, and each mention gives a line. Three lines make the first file longer
    // than the second, so any old content left after the replacement would be seen.
    const std::vector<uint32_t> rows = {0, 0, 0};
    const QString name = ad_data_file_name(settings.defaults.d_ffl, export_time);
    ASSERT_TRUE(write_ad_data_file(dir.path(), name, book, rows, settings).ok);
    // Same folder, same name and no rows. The second file must take the place of the first,
    // without a numbered copy beside it.
    const WriteResult second = write_ad_data_file(dir.path(), name, book, {}, settings);
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(read_all(second.path), ad_csv_header_line()); // an empty selection: the header
    EXPECT_EQ(entries(dir.path()), std::vector<QString>{name});
}

TEST_F(AdExportFile, AFailedWriteLeavesTheOldFileAndNothingElse) {
    const QString name = QStringLiteral("a.csv");
    ASSERT_TRUE(write_ad_data_file(dir.path(), name, book, std::vector<uint32_t>{0}, settings).ok);
    // Kept to prove that the failed write does not touch a single byte of the earlier file.
    const QByteArray before = read_all(dir.filePath(name));

    // A file size limit makes the writes fail part-way, as a full disk would (root ignores
    // folder permissions, not this).
    std::vector<uint32_t> many(20000, 0);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it makes
    // the write call return an error, which is the case to be tested.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, because a process without privileges can raise it again up
    // to the hard limit. Each line takes at least 61 bytes for the quotes, commas and line end of
    // 20 columns, so 20000 rows need over a million bytes against the 4096 allowed.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const WriteResult failed = write_ad_data_file(dir.path(), name, book, many, settings);
    // The limit and the signal handler belong to the whole process. They are put back before any
    // result is checked, so that no check can leave the test, or write its own output, with the
    // limit still in force.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.error.isEmpty());
    EXPECT_EQ(read_all(dir.filePath(name)), before);
    // The single entry shows that no partly written file was left beside the old one.
    EXPECT_EQ(entries(dir.path()), std::vector<QString>{name});
}

TEST_F(AdExportFile, CancelUnwritableAndOpen) {
    const std::vector<uint32_t> selection = {0};
    const AdOutputSource source{book, selection, std::nullopt, settings};
    std::vector<QUrl> opened;
    const UrlOpener opener = [&opened](const QUrl& u) {
        opened.push_back(u);
        return true;
    };
    {
        SCOPED_TRACE("no folder chosen");
        ScriptedOutputUser user;
        user.boxes.answer(false);
        const ExportOutcome o = export_data(source, user, export_time, dir.path(), opener);
        EXPECT_TRUE(o.path.isEmpty());
        EXPECT_EQ(user.boxes.messages,
                  std::vector<QString>{QStringLiteral("Data file output cancelled.")});
        EXPECT_TRUE(user.waits.empty());
        EXPECT_TRUE(entries(dir.path()).empty());
    }
    {
        SCOPED_TRACE("a folder that cannot be written");
        QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        for (const QString& folder :
             {blocker.fileName(), dir.filePath(QStringLiteral("missing/deeper"))}) {
            ScriptedOutputUser user;
            user.folder = folder;
            user.boxes.answer(true);
            const ExportOutcome o = export_data(source, user, export_time, dir.path(), opener);
            EXPECT_TRUE(o.path.isEmpty());
            EXPECT_EQ(user.boxes.messages,
                      std::vector<QString>{QStringLiteral(
                          "Error writing ATF data file. You may not have permission for the "
                          "folder you selected, try choosing \"Desktop\".")});
            EXPECT_EQ(user.boxes.questions.size(), 1u); // no offer to open
            EXPECT_FALSE(user.waiting);
            ASSERT_TRUE(o.highlight);
            EXPECT_EQ(*o.highlight, 0u);
        }
        EXPECT_EQ(entries(dir.path()), std::vector<QString>{QStringLiteral("not-a-folder")});
    }
    {
        SCOPED_TRACE("opened where the examiner put it, outside the data folder");
        QTemporaryDir desktop;
        ScriptedOutputUser user;
        user.folder = desktop.path();
        user.boxes.answer(false);
        user.boxes.answer(true);
        const ExportOutcome o = export_data(source, user, export_time, dir.path(), opener);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_TRUE(opened.front().isLocalFile());
        EXPECT_EQ(opened.front().toLocalFile(), QFileInfo(o.path).canonicalFilePath());
        EXPECT_TRUE(user.boxes.messages.empty());
    }
    {
        SCOPED_TRACE("a desktop with no program for the file says so");
        QTemporaryDir desktop;
        ScriptedOutputUser user;
        user.folder = desktop.path();
        user.boxes.answer(false);
        user.boxes.answer(true);
        const ExportOutcome o =
            export_data(source, user, export_time, dir.path(), [](const QUrl&) { return false; });
        ASSERT_FALSE(o.path.isEmpty());
        EXPECT_EQ(user.boxes.messages, std::vector<QString>{export_not_opened_text(o.path)});
        EXPECT_TRUE(user.boxes.messages.front().contains(QFileInfo(o.path).fileName()));
    }
}

TEST(AdCsvValues, NeutralisesFormulaCellsOnly) {
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {QStringLiteral("=1+2"), QStringLiteral("\"'=1+2\"")},
        {QStringLiteral("+1"), QStringLiteral("\"'+1\"")},
        {QStringLiteral("@A1"), QStringLiteral("\"'@A1\"")},
        {QStringLiteral("\tX"), QStringLiteral("\"'\tX\"")},
        {QStringLiteral("\rX"), QStringLiteral("\"'\rX\"")},
        {QStringLiteral("\nX"), QStringLiteral("\"'\nX\"")},
        {QStringLiteral("-"), QStringLiteral("\"'-\"")},
        {QStringLiteral("-A"), QStringLiteral("\"'-A\"")},
        {QStringLiteral("-5"), QStringLiteral("\"-5\"")},
        {QStringLiteral("-0.5"), QStringLiteral("\"-0.5\"")},
        {QStringLiteral("-.5"), QStringLiteral("\"-.5\"")},
        // Arithmetic after a leading number is a formula all the same.
        {QStringLiteral("-2+3+cmd|' /C calc'!A0 C. SMITH"),
         QStringLiteral("\"'-2+3+cmd|' /C calc'!A0 C. SMITH\"")},
        {QStringLiteral("-5-1"), QStringLiteral("\"'-5-1\"")},
        {QStringLiteral("-1.2.3"), QStringLiteral("\"'-1.2.3\"")},
        {QStringLiteral("-."), QStringLiteral("\"'-.\"")},
        {QStringLiteral("-5 "), QStringLiteral("\"'-5 \"")},
        {QStringLiteral("A-1=2"), QStringLiteral("\"A-1=2\"")},
        {QStringLiteral("SMITH, \"JR\""), QStringLiteral("\"SMITH, \"\"JR\"\"\"")},
        {QStringLiteral("LINE\r\nTWO"), QStringLiteral("\"LINE\r\nTWO\"")},
        {QStringLiteral("ÉCOLE"), QStringLiteral("\"ÉCOLE\"")},
        {QString(), QStringLiteral("\"\"")},
    };
    for (const Case& c : cases) {
        QByteArray from_text;
        append_csv_value(from_text, QStringView(c.in));
        EXPECT_EQ(QString::fromUtf8(from_text), c.out) << c.in.toStdString();
        const QByteArray utf8 = c.in.toUtf8();
        QByteArray from_utf8;
        append_csv_value(from_utf8, std::string_view(utf8.constData(), utf8.size()));
        EXPECT_EQ(from_utf8, from_text) << c.in.toStdString();
    }
}

TEST(AdCsvValues, CityLineAndIdRules) {
    // The comma is removed, the two blanks become one, and the blanks at both ends are dropped.
    EXPECT_EQ(csv_city_line(QStringLiteral(" AUSTIN,  TX 78701 ")),
              QStringLiteral("AUSTIN TX 78701"));
    // Pairs of blanks are replaced once from the left: of three blanks the first two become one
    // and the third stays, which leaves two.
    EXPECT_EQ(csv_city_line(QStringLiteral("A   B")), QStringLiteral("A  B")); // one pass
    // Commas are deleted and not turned into blanks, so the letters on either side join up.
    EXPECT_EQ(csv_city_line(QStringLiteral("A,,B")), QStringLiteral("AB"));
    struct Case {
        scrutor_tests::Fields record;
        QString name, id;
    };
    // A name with one part gets no stray blank, and the parts are trimmed before they are joined.
    // ID type 8 puts "FFL" before the number, while type 9 gives the state and the number.
    const Case cases[] = {
        {{{u"gunalast", QStringLiteral("SOLO")}}, QStringLiteral("SOLO"), QString()},
        {{{u"gunafirst", QStringLiteral(" ANN ")}, {u"gunalast", QStringLiteral(" LEE ")}},
         QStringLiteral("ANN LEE"),
         QString()},
        {{{u"gunaidtype", 8}, {u"gunadln", QStringLiteral("5-87-1")}},
         QString(),
         QStringLiteral("FFL 5-87-1")},
        {{{u"gunaidtype", 9},
          {u"gunadlnsta", QStringLiteral("TN")},
          {u"gunadln", QStringLiteral("1")}},
         QString(),
         QStringLiteral("TN 1")},
    };
    for (const Case& c : cases) {
        const AdBook book = scrutor_tests::book_of({.record = c.record});
        const auto v = ad_csv_values(book.row(0), scrutor_tests::settings_of({}));
        // Positions count from zero in header order: 11 is Acquisition Name and 14 is Acquisition
        // ID.
        EXPECT_EQ(v[11], c.name);
        EXPECT_EQ(v[14], c.id);
    }
}

// The file's values are composed as UTF-8 without the screens' QString texts; for records whose
// texts need Unicode trimming, start with a letter outside the basic plane, look like formulas,
// carry quotes, commas and double blanks, or leave parts empty, under every A & D switch, each
// value is still the text the screens' rules give, and the line is those values quoted.
TEST(AdCsvValues, TheComposedValuesAreTheScreensTexts) {
    using scrutor_tests::AdCase;
    using scrutor_tests::Fields;
    const QString wide = QStringLiteral("\u2003\u00e9COLE\u00a0");
    const QString astral = QStringLiteral("\U0001F600ARK");
    const QDate day(2024, 5, 3);
    const Fields buyer = {{u"gunfirst", QStringLiteral(" ANN ")},
                          {u"gunmid", QStringLiteral("  QUINN")},
                          {u"gunlast", QStringLiteral("LEE \"JR\"")},
                          {u"gunadd", QStringLiteral(" 9 OAK,  AVE ")},
                          {u"guncsz", QStringLiteral(" WACO,  TX   76701 ")},
                          {u"gundlnsta", QStringLiteral(" TX")},
                          {u"gundln", QStringLiteral("=D123 ")},
                          {u"gunidtype", 1},
                          {u"gundate", day}};
    auto with = [](Fields base, const Fields& more) {
        base.insert(base.end(), more.begin(), more.end());
        return base;
    };
    const Fields acquired = {{u"guntype", QStringLiteral(" pistol ")},
                             {u"itemdate", QDate(1999, 12, 31)},
                             {u"gunafirst", wide},
                             {u"gunamid", QStringLiteral(" ")},
                             {u"gunalast", QStringLiteral("@SMITH")},
                             {u"gunacsz", QStringLiteral(",AUSTIN ,  TX")},
                             {u"gunadlnsta", QStringLiteral("TX ")},
                             {u"gunaidtype", 2},
                             {u"gunadln", QStringLiteral("+1")}};
    const Fields form = {{u"e9_last", wide},
                         {u"e9_frst", QStringLiteral("MARY")},
                         {u"e9_mid", astral},
                         {u"e8_4biz", true},
                         {u"e8_name", QStringLiteral(" ACME, \"LLC\" ")},
                         {u"e26a_type", QStringLiteral("TEXAS DL")},
                         {u"e26a_ia", QStringLiteral(" ")},
                         {u"e26a_num", QStringLiteral("T-777")},
                         {u"e36_dot", QDate(2024, 6, 1)}};
    const Fields blank_form = {{u"e8_4biz", true}, {u"e8_name", QStringLiteral("ACME")}};
    const std::vector<AdCase> records = {
        {with(with(buyer, acquired), {{u"tavix_num", 7}, {u"status", QStringLiteral("S")}}), form},
        {with(buyer, {{u"tavix_num", 7}, {u"status", QStringLiteral("S")}}), blank_form},
        {{{u"tavix_num", 7}, {u"status", QStringLiteral("S")}, {u"gunidtype", 3}}, blank_form},
        {{{u"status", QStringLiteral("S")}, {u"gunmid", astral}}},
        {{{u"status", QStringLiteral("S")}}},
        {with(buyer, {{u"tavix_num", 7}, {u"status", QStringLiteral("S")}})},
        {with(buyer, {{u"gun4473", 12}, {u"status", QStringLiteral("S")}, {u"guntype", wide}})},
        {with(buyer, {{u"gunidtype", 8}, {u"gundln", QStringLiteral(" #\t5-87-12-345-X ")}})},
        {with(buyer, {{u"gunidtype", 8}, {u"gundln", QStringLiteral("A1234")}})},
        {with(buyer, {{u"gunidtype", 8}, {u"gundln", QStringLiteral("5\u0663-87")}})},
        {{{u"status", QStringLiteral("1")}, {u"substat", 1}, {u"guntype", QStringLiteral("sbrx")}},
         std::nullopt,
         Fields{{u"complaint", wide}, {u"status", 1}, {u"shoplift", day}}},
        {{{u"status", QStringLiteral("1")}, {u"substat", 0}}},
        {{{u"status", QStringLiteral("1")}, {u"substat", 3}},
         std::nullopt,
         Fields{{u"department", QStringLiteral(" TPD ")},
                {u"pofficer", QStringLiteral("LEE")},
                {u"complaint", QStringLiteral("-5")},
                {u"status", 3},
                {u"pickup", day}}},
        {{{u"status", QStringLiteral("1")}, {u"substat", 3}}, std::nullopt, Fields{}},
        {with(acquired, {{u"status", QStringLiteral("I")}})},
    };
    const scrutor_tests::Switches switches[] = {
        {},
        {.middle = true, .id = true},
        {.id = true, .ffl = true},
        {.consign_ffl = QStringLiteral("5-87-12345")},
        {.middle = true, .ffl = true, .consign_ffl = QStringLiteral(" 9 87 1 ")},
    };
    auto joined = [](const QStringList& parts) {
        QStringList kept;
        for (const QString& p : parts) {
            if (!p.trimmed().isEmpty()) {
                kept << p.trimmed();
            }
        }
        return kept.join(u' ');
    };
    // Compared as the file's bytes: a lone half of a surrogate pair (the initial of a name that
    // starts outside the basic plane) is one "?" there, whichever way it was composed.
#define EXPECT_EQ_BYTES(a, b) EXPECT_EQ((a).toUtf8(), (b).toUtf8())
    for (const scrutor_tests::Switches& sw : switches) {
        const AdSettings settings = scrutor_tests::settings_of(sw);
        for (size_t k = 0; k < records.size(); ++k) {
            const AdBook book = scrutor_tests::book_of(records[k]);
            const AdRow row = book.row(0);
            const auto v = ad_csv_values(row, settings);
            const std::string where = "record " + std::to_string(k) + " consign " +
                                      sw.consign_ffl.toStdString() + (sw.middle ? " middle" : "") +
                                      (sw.id ? " id" : "") + (sw.ffl ? " ffl" : "");
            EXPECT_EQ_BYTES(v[0], QString::number(row.n(N::gunnum))) << where;
            EXPECT_EQ_BYTES(v[2], atf_gun_type(row.text(T::guntype))) << where;
            EXPECT_EQ_BYTES(v[10], runtime::format_date(row.date(D::itemdate))) << where;
            EXPECT_EQ_BYTES(v[11], joined({row.text(T::gunafirst), row.text(T::gunamid),
                                           row.text(T::gunalast)}))
                << where;
            EXPECT_EQ_BYTES(v[13], csv_city_line(row.text(T::gunacsz))) << where;
            EXPECT_EQ_BYTES(v[14], joined({row.text(T::gunadlnsta),
                                           id_type_text(midticket, row.n(N::gunaidtype)),
                                           row.text(T::gunadln)}))
                << where;
            EXPECT_EQ_BYTES(v[15], dispose_date(row, settings)) << where;
            EXPECT_EQ_BYTES(v[16], dispose_name(row, settings)) << where;
            EXPECT_EQ_BYTES(v[17], dispose_address(row, settings, QStringLiteral("A"))) << where;
            EXPECT_EQ_BYTES(v[18],
                            csv_city_line(dispose_address(row, settings, QStringLiteral("C"))))
                << where;
            EXPECT_EQ_BYTES(v[19], dispose_id(row)) << where;
            QByteArray line, expected;
            append_ad_csv_line(line, row, settings);
            for (size_t c = 0; c < v.size(); ++c) {
                if (c > 0) {
                    expected += ',';
                }
                append_csv_value(expected, QStringView(v[c]));
            }
            EXPECT_EQ(line, expected + "\r\n") << where;
        }
    }
#undef EXPECT_EQ_BYTES
}

} // namespace

namespace {

TEST(OpenFile, AChosenFileOpensWhereverItIsAndAlwaysAsAFileUrl) {
    // Two unrelated folders: the file lies only in the second, so whether it opens depends on
    // which one is given as the permitted folder. The blank in its name checks that it survives
    // the way into a URL and back.
    QTemporaryDir data, elsewhere;
    const QString file = QDir(elsewhere.path()).filePath(QStringLiteral("my report.csv"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    std::vector<QUrl> opened;
    const UrlOpener opener = [&opened](const QUrl& u) {
        opened.push_back(u);
        return true;
    };
    // Derived from stored text: refused outside the data folder, opened inside the folder the
    // examiner chose.
    EXPECT_FALSE(open_with_default_app(file, data.path(), opener));
    // A bare file name is looked up in the folder passed with it.
    EXPECT_TRUE(open_with_default_app(QStringLiteral("my report.csv"), elsewhere.path(), opener));
    // Chosen through a dialog: anywhere, quotes removed; never a folder or a missing file.
    EXPECT_TRUE(open_chosen_with_default_app(u'"' + file + u'"', opener));
    // A folder, a missing file and an empty name are each refused with false.
    EXPECT_FALSE(open_chosen_with_default_app(elsewhere.path(), opener));
    EXPECT_FALSE(open_chosen_with_default_app(file + QStringLiteral(".missing"), opener));
    EXPECT_FALSE(open_chosen_with_default_app(QString(), opener));
    // Six calls were made and two succeeded, so a refusal must return without calling the opener
    // at all.
    ASSERT_EQ(opened.size(), 2u);
    for (const QUrl& u : opened) {
        EXPECT_EQ(u.scheme(), QStringLiteral("file"));
        // Both routes must lead to the same file in its canonical form, whether it was named
        // relative to a folder or as a full path in quotes.
        EXPECT_EQ(u.toLocalFile(), QFileInfo(file).canonicalFilePath());
    }
}

} // namespace
