// The form browser's rules on both engines: which events the search state lists and in what
// order, through the logic and through `ffl forms list`; the columns, the details of the
// highlighted event, the buttons and the PDF paths; the audit report.
#include "coordination/seals.h"
#include "ffl/forms.h"
#include "reports/report.h"
#include "scrutor/ad_record.h"
#include "scrutor/audit_report.h"
#include "scrutor/form_events.h"
#include "scrutor/tavix_browser.h"
#include "tests/ffl/console.h"
#include "tests/scrutor/rendered_form.h"
#include "tests/support/cups_queue.h"
#include "tests/support/data_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <set>

using namespace scrutor;
using testing_support::DataFolder;

namespace {

// A fixed Wednesday: the ages and the last 90 days are counted from it by the logic and by the
// console alike, whatever the computer's date, weekday or time zone.
const QDate today(2026, 6, 17);

// The defaults make a paperless, delayed sale to JANE DOE today at ten, so a case names just the
// fields it is about. Designated initializers must follow the member order here, so moving a
// member breaks the list below.
struct Ev {
    int num;
    int sub = 0;
    QDate date = today;
    QString time = QStringLiteral("10:00:00");
    int status = status_delayed;
    QString type = QStringLiteral("S");
    // Two separate flags, not opposites: event 110 has both off and so passes the PRINTED filter
    // as well as the PAPERLESS one.
    bool printed = false;
    bool paperless = true;
    double fee = 0;
    bool fee_void = false;
    QString last = QStringLiteral("DOE");
    QString first = QStringLiteral("JANE");
    QString middle = QString();
    // Left invalid, it is stored as the event's own date; 101 and 103 set it apart because the
    // delayed age is counted from it.
    QDate e27a = QDate();
};

// The store of the cases; the event number follows the order of this list.
std::vector<Ev> store_events() {
    // The dates sit on both sides of the 90-day limit: 103 at 89 days and 104 at 90 are inside,
    // 105 at 91 is outside, and 106 lies tomorrow. 107, 101 and 111 share one day to test the
    // order within it. Adding or changing an event shifts the expected lists and the row and
    // status counts of the audit report.
    return {
        {.num = 101, .date = today.addDays(-10), .e27a = today.addDays(-1)},
        {.num = 102,
         .sub = 2,
         .date = today.addDays(-5),
         .time = "09:00:00",
         .status = 15,
         .printed = true,
         .paperless = false},
        {.num = 103, .date = today.addDays(-89), .e27a = today},
        {.num = 104, .date = today.addDays(-90), .status = 15},
        {.num = 105, .date = today.addDays(-91)},
        {.num = 106, .date = today.addDays(1)},
        {.num = 107,
         .date = today.addDays(-10),
         .time = "08:00:00",
         .status = 5,
         .fee = 25,
         .fee_void = true},
        {.num = -1, .date = today.addDays(-3), .type = "T"},
        {.num = 108,
         .date = QDate(2023, 3, 1),
         .status = 5,
         .type = "D",
         .printed = true,
         .paperless = false,
         .fee = 25,
         .last = "SMITH",
         .first = "JOHN",
         .middle = "ALLEN"},
        {.num = 109, .date = QDate(2023, 2, 1), .status = 6, .last = "JOHNSON", .first = "MARY"},
        {.num = 110,
         .date = QDate(2023, 2, 15),
         .status = 20,
         .printed = false,
         .paperless = false},
        {.num = 0, .date = today.addDays(-40), .status = 0},
        {.num = 111, .date = today.addDays(-10), .status = 15},
        {.num = 1234,
         .sub = 2,
         .date = QDate(2023, 6, 1),
         .status = 9,
         .printed = true,
         .paperless = false},
    };
}

class FormBrowser : public ::testing::TestWithParam<store::Engine> {
protected:
    void TearDown() override {
        ffl::today_source() = [] { return QDate::currentDate(); };
    }
    void SetUp() override {
        ffl::today_source() = [] { return today; };
        int event = 500;
        for (const Ev& e : store_events()) {
            store::Record r(store::table(u"tavix_forms"));
            r.set(u"event", ++event);
            r.set(u"tavix_num", e.num);
            r.set(u"tavix_sub", e.sub);
            r.set(u"type", e.type);
            r.set(u"date", e.date);
            r.set(u"time", e.time);
            r.set(u"user", QStringLiteral("MIKE"));
            r.set(u"estatus", e.status);
            r.set(u"exstatus", e.status);
            r.set(u"eprinted", e.printed);
            r.set(u"epaperless", e.paperless);
            r.set(u"nics_fee", e.fee);
            r.set(u"void", e.fee_void);
            r.set(u"e9_last", e.last);
            r.set(u"e9_frst", e.first);
            r.set(u"e9_mid", e.middle);
            r.set(u"e27a_date", e.e27a.isValid() ? e.e27a : e.date);
            r.set(u"e27b_num", QStringLiteral("NTN%1").arg(e.num));
            ASSERT_TRUE(folder.db().insert(r));
        }
    }

    // The ASSERT in here leaves this helper and not the calling test, which goes on after a failed
    // insert.
    void put(const char* table, std::initializer_list<std::pair<const char16_t*, QVariant>> f) {
        store::Record r(store::table(QString::fromLatin1(table)));
        for (const auto& [name, value] : f) {
            r.set(name, value);
        }
        ASSERT_TRUE(folder.db().insert(r));
    }

    // EXPECT is used because ASSERT cannot stand in a function that returns a value. The rows
    // become number texts such as 102(2), to compare with the console's `tavix` values.
    QStringList listed_by_logic(const scrutor::SearchState& s) {
        FormEventList list;
        EXPECT_TRUE(fill_event_list(folder.db(), s, today, list));
        QStringList out;
        for (const FormEvent& e : list.rows) {
            out << form_number_text(e.tavix_num, e.tavix_sub);
        }
        return out;
    }

    // The exit code is checked because output that is not JSON parses to an empty array, which
    // would otherwise pass for a search that rightly lists nothing.
    QStringList listed_by_console(const QStringList& args) {
        const auto r = ffl_testing::run(QStringList{QStringLiteral("forms"), QStringLiteral("list"),
                                                    QStringLiteral("--data"), folder.path(),
                                                    QStringLiteral("--json")} +
                                        args);
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        QStringList out;
        for (const QJsonValue& v : QJsonDocument::fromJson(r.out.toUtf8()).array()) {
            out << v.toObject().value(u"tavix").toString();
        }
        return out;
    }

    // The clock is a function returning `today`, so the 90-day limit and the delayed age are
    // worked out against the same day the events were stored with.
    TavixBrowserLogic browser() {
        return TavixBrowserLogic({folder.db(), folder.path(), runtime::DefaultSettings{},
                                  QStringLiteral("DEMO PAWN & GUN"), [] { return today; }});
    }

    // googletest sets the parameter before it constructs the fixture, so GetParam() can be used in
    // a member initializer.
    DataFolder folder{GetParam()};
};

struct ListCase {
    const char* name;
    QStringList args; // `ffl forms list` options; the logic gets the same search state
    QStringList listed;
};

TEST_P(FormBrowser, ListsWhatTheSearchStateLetsThroughOldestFirst) {
    const QStringList all = {"109", "110", "108", "1234(2)", "105",    "104", "103",
                             "0",   "107", "101", "111",     "102(2)", "106"};
    const ListCase cases[] = {
        {"opening: NICS Delayed and Incomplete of the last 90 days (both ends), oldest first",
         {},
         {"104", "103", "101", "111", "102(2)", "106"}},
        {"a number search for a status not ticked lists nothing", {"--number", "107"}, {}},
        {"a number search ignores the date option and the name",
         {"--number", "108", "--status", "all", "--age", "90", "--name", "NOBODY"},
         {"108"}},
        {"a number search keeps the saved-form option",
         {"--number", "108", "--status", "all", "--saved", "paperless"},
         {}},
        {"training forms are never listed, not even by number",
         {"--number", "-1", "--status", "all"},
         {}},
        {"all history with every status", {"--age", "all", "--status", "all"}, all},
        {"a date range whose end is before its start lists nothing",
         {"--age", "2023-03-01..2023-02-01", "--status", "all"},
         {}},
        {"a from-date alone lists that day", {"--age", "2023-03-01", "--status", "all"}, {"108"}},
        {"both ends of a date range are included",
         {"--age", "2023-02-01..2023-03-01", "--status", "all"},
         {"109", "110", "108"}},
        {"PRINTED removes paperless forms",
         {"--age", "all", "--status", "all", "--saved", "printed"},
         {"110", "108", "1234(2)", "102(2)"}},
        {"PAPERLESS removes printed forms",
         {"--age", "2023-01-01..2023-12-31", "--status", "all", "--saved", "paperless"},
         {"109", "110"}},
        {"a status without a check box is never removed",
         {"--age", "all", "--status", "6"},
         {"109", "110"}},
        {"an event without a number or status shows as 0",
         {"--age", "all", "--status", "0"},
         {"110", "0"}},
        {"the name occurs anywhere in LAST FIRST MIDDLE, trimmed, any case",
         {"--age", "all", "--status", "all", "--name", "  john a "},
         {"108"}},
        {"names in another order do not match",
         {"--age", "all", "--status", "all", "--name", "ALLEN SMITH"},
         {}},
        {"one name in two customers",
         {"--age", "all", "--status", "all", "--name", "john"},
         {"109", "108"}},
    };
    for (const ListCase& c : cases) {
        QMap<QString, QString> values;
        for (qsizetype i = 0; i + 1 < c.args.size(); i += 2) {
            values.insert(c.args[i], c.args[i + 1]);
        }
        QString error;
        const auto state = ffl::search_from_options(values, &error);
        ASSERT_TRUE(state) << c.name << ": " << error.toStdString();
        EXPECT_EQ(listed_by_logic(*state), c.listed) << c.name;
        EXPECT_EQ(listed_by_console(c.args), c.listed) << c.name;
    }
    // The browser's "Date" with an empty from-date takes every record (the console refuses it).
    scrutor::SearchState to_only = scrutor::SearchState::start();
    to_only.tick_all();
    to_only.msearch_age = AgeOption::date;
    to_only.msearch_date_range = QDate(2023, 2, 1);
    EXPECT_EQ(listed_by_logic(to_only), all);
}

// The console writes the list as JSON row by row; it is the document an indented QJsonDocument
// of the same rows is, byte for byte, names a program cannot take as text included.
TEST_P(FormBrowser, ConsoleJsonIsTheCompactDocumentOfTheRows) {
    store::Record r(store::table(u"tavix_forms"));
    r.set(u"event", 900);
    r.set(u"tavix_num", 900);
    r.set(u"date", today);
    r.set(u"estatus", 8);
    r.set(u"e9_last", QStringLiteral("O\"BRIEN\\ \u00c9\u2603\U0001F600"));
    r.set(u"e9_frst", QStringLiteral("TAB\tBELL\x07"));
    ASSERT_TRUE(folder.db().insert(r));
    for (const QStringList& args :
         {QStringList{QStringLiteral("--age"), QStringLiteral("all"), QStringLiteral("--status"),
                      QStringLiteral("all")},
          QStringList{QStringLiteral("--number"), QStringLiteral("77777")}}) {
        const auto out = ffl_testing::run(
            QStringList{QStringLiteral("forms"), QStringLiteral("list"), QStringLiteral("--data"),
                        folder.path(), QStringLiteral("--json")} +
            args);
        ASSERT_EQ(out.rc, 0) << out.err.toStdString();
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(out.out.toUtf8(), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << out.out.toStdString();
        // One compact document on one line, as every --json answer is.
        EXPECT_EQ(QString::fromUtf8(doc.toJson(QJsonDocument::Compact)) + u'\n', out.out);
        if (args.first() == u"--age") {
            bool found = false;
            for (const QJsonValue& v : doc.array()) {
                found = found || v.toObject().value(u"tavix").toString() == u"900";
                if (v.toObject().value(u"tavix").toString() == u"900") {
                    const QJsonObject o = v.toObject();
                    const QString names = o.value(u"last").toString() + u'|' +
                                          o.value(u"first").toString() + u'|' +
                                          o.value(u"middle").toString();
                    EXPECT_TRUE(names.contains(QStringLiteral("O\"BRIEN\\ \u00c9\u2603\U0001F600")))
                        << names.toStdString();
                }
            }
            EXPECT_TRUE(found);
        } else {
            EXPECT_TRUE(doc.array().isEmpty());
        }
    }
}

TEST_P(FormBrowser, ConsoleRefusesWhatTheBrowserCouldNotBeGiven) {
    const QStringList bad[] = {
        {"--age", "2023-13-01"},
        {"--age", "yesterday"},
        {"--status", "16"},
        {"--status", "x"},
        {"--saved", "emailed"},
        {"--number", "12a"},
        {"--bogus", "1"},
        // A range without its start: the browser would list every date, the console refuses.
        {"--age", "..2023-02-01"},
        {"--age", "2023-02-31"},
        {"--age", "2023-2-1"},
    };
    for (const QStringList& args : bad) {
        const auto r = ffl_testing::run(QStringList{QStringLiteral("forms"), QStringLiteral("list"),
                                                    QStringLiteral("--data"), folder.path()} +
                                        args);
        EXPECT_NE(r.rc, 0) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << args.join(u' ').toStdString();
    }
}

TEST_P(FormBrowser, ColumnsShowNumberTimeFeeAndTheDelayedAge) {
    TavixBrowserLogic b = browser();
    b.state().tick_all();
    b.state().msearch_age = AgeOption::all_history;
    ASSERT_TRUE(b.fill());
    std::map<QString, QStringList> rows;
    for (size_t r = 0; r < b.list().size(); ++r) {
        QStringList cells;
        for (int c = 0; c < 6; ++c) {
            cells << b.list_text(r, c);
        }
        rows[cells[0]] = cells;
    }
    // 101 is dated ten days ago but shows 1 Day, because the delayed age runs from its e27a_date
    // of yesterday. Its fee of 0 leaves the fee column empty.
    EXPECT_EQ(rows["101"], (QStringList{"101", today.addDays(-10).toString("MM/dd/yy"), "10:00 am",
                                        "MIKE", "", "NICS Delayed ( 1 Day )"}));
    EXPECT_EQ(rows["103"][5], QStringLiteral("NICS Delayed ( 0 Day )"));
    EXPECT_EQ(rows["102(2)"][2], QStringLiteral("9:00 am"));
    EXPECT_EQ(rows["102(2)"][5], QStringLiteral("NICS Incomplete"));
    // 107 and 108 both carry a fee of 25; the V comes from the void flag, which is set for 107.
    EXPECT_EQ(rows["107"][4], QStringLiteral("V25.00"));
    EXPECT_EQ(rows["108"][4], QStringLiteral("25.00"));
    // Status 0 reads ERROR, while the unlisted code 20 keeps its number in the text, so the stored
    // value can still be told.
    EXPECT_EQ(rows["0"][5], QStringLiteral("ERROR"));
    EXPECT_EQ(rows["110"][5], QStringLiteral("STATUS 20"));
    EXPECT_EQ(TavixBrowserLogic::list_headers(),
              (QStringList{"Tavix #", "Date", "Time", "User", "Fee", "Status"}));
}

TEST_P(FormBrowser, DetailsButtonsAndPdfPaths) {
    put("tavix_edits", {{u"tavix_num", 1234},
                        {u"tavix_sub", 0},
                        {u"date", QDate(2023, 6, 1)},
                        {u"time", "13:05:00"},
                        {u"user", "MIKE"},
                        {u"estatus", 8},
                        {u"edits", "Form certified."}});
    put("tavix_edits", {{u"tavix_num", 1234},
                        {u"tavix_sub", 2},
                        {u"date", QDate(2023, 6, 9)},
                        {u"time", "09:30:00"},
                        {u"user", "SARAH"},
                        {u"estatus", 9},
                        {u"edits", "NICS status updated to 9."}});
    put("tavix_edits", {{u"tavix_num", 1234},
                        {u"tavix_sub", 1},
                        {u"date", QDate(2023, 6, 3)},
                        {u"time", "11:00:00"},
                        {u"user", "TOM"},
                        {u"estatus", 0},
                        {u"edits", "Store corrected item 26a."}});
    put("tavix_guns", {{u"tavix_num", 1234},
                       {u"item", 900},
                       {u"guntype2", "PIST"},
                       {u"serial", " A1 "},
                       {u"guncal", "9MM"},
                       {u"guntype", "Handgun"},
                       {u"gunman", "GLOCK"},
                       {u"gunmod", "19"}});
    put("tavix_guns", {{u"tavix_num", 1234},
                       {u"item", 800},
                       {u"guntype2", "REVL"},
                       {u"serial", "B2"},
                       {u"guncal", ".38"},
                       {u"guntype", "Handgun"},
                       {u"gunman", "RUGER"},
                       {u"gunmod", "LCR"}});
    // The store's program left the 3310 in the home folder.
    scrutor_tests::file_rendered_form(folder.db(), folder.path(), 1234, 0, true,
                                      QStringLiteral("tavix/tavix-1234-3310.pdf"));

    struct Recording : TavixBrowserRequests {
        void message(const QString& text) override { log << "message: " + text; }
        void open_file(const QString& path) override { log << "open: " + path; }
        void preview_report(reports::Report&, const QString&, const QString&) override {}
        QStringList log;
    } requests;

    TavixBrowserLogic b = browser();
    EXPECT_EQ(b.customer(), QStringLiteral("Customer Name"));
    b.leave_number(1234);
    EXPECT_TRUE(b.list().size() == 0) << "status 9 is not ticked at start";
    b.select_all();
    ASSERT_EQ(b.list().size(), 1u);
    EXPECT_EQ(b.list_text(0, 0), QStringLiteral("1234(2)"));
    EXPECT_EQ(b.customer(), QStringLiteral("DOE, JANE  (Sale) Printed"));
    ASSERT_EQ(b.versions().size(), 3u);
    EXPECT_EQ(b.version_text(0, 0), QStringLiteral("0"));
    EXPECT_EQ(b.version_text(1, 0), QStringLiteral("1"));
    EXPECT_EQ(b.version_text(2, 1), QStringLiteral("06/09/23"));
    EXPECT_EQ(b.version_text(2, 2), QStringLiteral("9:30 am"));
    EXPECT_EQ(b.version_text(1, 4), QStringLiteral("ERROR"));
    EXPECT_EQ(b.medits(), QStringLiteral("Form certified."));
    b.set_current_version(2);
    EXPECT_EQ(b.medits(), QStringLiteral("NICS status updated to 9."));
    ASSERT_EQ(b.firearms().size(), 2u);
    EXPECT_EQ(b.firearm_text(0, 0), QStringLiteral("800"));
    EXPECT_EQ(b.firearm_text(1, 2), QStringLiteral("A1"));
    EXPECT_EQ(b.firearm_text(1, 3), QStringLiteral("9MM Handgun GLOCK 19"));
    // Highlighting the event filed the loose 3310 into its year folder.
    EXPECT_TRUE(QFileInfo::exists(folder.file(QStringLiteral("tavix/2023/tavix-1234-3310.pdf"))));
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("tavix/tavix-1234-3310.pdf"))));
    auto controls = b.set_controls();
    EXPECT_TRUE(controls["cmd_open_tavix"]);
    EXPECT_TRUE(controls["cmd_open_edit"]);
    EXPECT_TRUE(controls["cmd_open_3310"]);
    EXPECT_FALSE(controls["txt_date_from"]);

    const QString current =
        scrutor_tests::file_rendered_form(folder.db(), folder.path(), 1234, 2, false);
    b.open_tavix(requests);
    b.set_current_version(0);
    b.open_highlighted_edit(requests);
    b.open_3310(requests);
    const QString warning = QStringLiteral(
        "message: WARNING: This Tavix was saved as a PRINTED form, this digital copy cannot be "
        "considered the official document.");
    EXPECT_EQ(requests.log, (QStringList{warning, "open: tavix/2023/tavix-1234(2).pdf", warning,
                                         "open: tavix/2023/tavix-1234.pdf",
                                         "open: tavix/2023/tavix-1234-3310.pdf"}));
    // The files opened are the filed documents: the current version and the 3310 of the two
    // handguns.
    EXPECT_EQ(current, QStringLiteral("tavix/2023/tavix-1234(2).pdf"));
    EXPECT_TRUE(scrutor_tests::form_file_text(folder.path(), current)
                    .contains(QStringLiteral("Tavix # 1234 Version 2")));
    const QString report = scrutor_tests::form_file_text(
        folder.path(), QStringLiteral("tavix/2023/tavix-1234-3310.pdf"));
    EXPECT_TRUE(report.contains(QStringLiteral("Multiple Sale")));
    EXPECT_TRUE(report.contains(QStringLiteral("A1")));
    EXPECT_TRUE(report.contains(QStringLiteral("B2")));

    // Without a 3310 file, and for an event without a number.
    b.clear_number();
    b.state().msearch_age = AgeOption::all_history;
    b.fill();
    for (size_t r = 0; r < b.list().size(); ++r) {
        b.set_current(static_cast<int>(r));
        controls = b.set_controls();
        const QString n = b.list_text(r, 0);
        if (n == u"0") {
            EXPECT_TRUE(b.customer().isEmpty());
            EXPECT_TRUE(b.versions().empty());
            EXPECT_FALSE(controls["cmd_open_tavix"]);
            EXPECT_FALSE(controls["cmd_open_edit"]);
            EXPECT_FALSE(controls["cmd_open_3310"]);
        } else if (n == u"108") {
            EXPECT_EQ(b.customer(), QStringLiteral("SMITH, JOHN ALLEN (Redemption) Printed"));
            EXPECT_TRUE(controls["cmd_open_tavix"]);
            EXPECT_FALSE(controls["cmd_open_3310"]);
        } else if (n == u"101") {
            EXPECT_EQ(b.customer(), QStringLiteral("DOE, JANE  (Sale) Paperless"));
        }
    }
    requests.log.clear();
    b.open_3310(requests);
    EXPECT_TRUE(requests.log.isEmpty());

    b.choose_age(AgeOption::date);
    EXPECT_TRUE(b.set_controls()["txt_date_from"]);
    EXPECT_TRUE(b.set_controls()["txt_date_to"]);
    b.reset();
    EXPECT_TRUE(b.status_opaque(8));
    EXPECT_TRUE(b.status_opaque(15));
    EXPECT_FALSE(b.status_opaque(9));
}

TEST_P(FormBrowser, AuditReportRelatesEveryListedEventAndCountsStatuses) {
    put("pawn", {{u"tavix_num", 108}, {u"pawn", 24196}, {u"date", QDate(2023, 3, 1)}});
    TavixBrowserLogic b = browser();
    b.state().tick_all();
    b.state().msearch_age = AgeOption::all_history;
    ASSERT_TRUE(b.fill());
    AuditReportSource source(folder.db(), b.list(), b.ages());
    ASSERT_EQ(source.row_count(), 13);
    std::vector<reports::Band> bands;
    source.fetch(0, source.row_count(), bands);
    ASSERT_EQ(bands.size(), 13u);
    EXPECT_EQ(source.queries(), 2);
    const QStringList smith = bands[2].cells;
    EXPECT_EQ(smith,
              (QStringList{"108", "03/01/23", "10:00 am", "MIKE", "SMITH, JOHN ALLEN", "Redemption",
                           "NICS Proceed", "NTN108", "25.00", "Printed", "24196"}));
    EXPECT_EQ(bands[0].cells[0], QStringLiteral("109"));
    // A form saved neither way is not called printed.
    int neither = 0;
    for (const reports::Band& band : bands) {
        if (band.cells[0] == u"110") {
            EXPECT_EQ(band.cells[9], QString());
            ++neither;
        }
    }
    EXPECT_EQ(neither, 1);
    QStringList summary;
    for (const reports::Band& s : source.summary()) {
        summary << s.cells.join(u' ').simplified();
    }
    EXPECT_TRUE(summary.contains(QStringLiteral("4 NICS Delayed")));
    EXPECT_TRUE(summary.contains(QStringLiteral("3 NICS Incomplete")));
    EXPECT_TRUE(summary.contains(QStringLiteral("1 STATUS 20")));
    EXPECT_TRUE(summary.contains(QStringLiteral("13 Events listed")));
    EXPECT_TRUE(summary.contains(QStringLiteral("1 of them with a voided fee")));
}

TEST_P(FormBrowser, ConsoleWritesTheAuditReportAsPdf) {
    const QString pdf = folder.file(QStringLiteral("audit.pdf"));
    const auto r = ffl_testing::run({"forms", "report", "--data", folder.path(), "--age", "all",
                                     "--status", "all", "--pdf", pdf});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QString text = testing_support::pdf_text(pdf);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.contains(QStringLiteral("Tavix Audit Report")));
    EXPECT_TRUE(text.contains(QStringLiteral("All History; PRINTED & PAPERLESS; every status")));
    EXPECT_TRUE(text.contains(QStringLiteral("NICS Trans #")));
    EXPECT_TRUE(text.contains(QStringLiteral("1234(2)")));
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1 of 1")));
    EXPECT_TRUE(text.contains(QStringLiteral("EVENTS BY STATUS")));
    EXPECT_LT(text.indexOf(QStringLiteral("JOHNSON, MARY")),
              text.indexOf(QStringLiteral("SMITH, JOHN")));
    // The seal chain's head, whole, last on the last page: what an inspector keeps.
    const QString head = QStringLiteral("Seal chain head: ") +
                         coordination::SealCheck(folder.db(), folder.path()).head().text();
    EXPECT_GT(text.indexOf(head), text.indexOf(QStringLiteral("of them with a voided fee")))
        << text.right(300).toStdString();
    const auto bad = ffl_testing::run({"forms", "report", "--data", folder.path()});
    EXPECT_NE(bad.rc, 0);
    // A queue the print system does not know gets nothing, and the console says why.
    const auto gone = ffl_testing::run(
        {"forms", "report", "--data", folder.path(), "--printer", "NO_SUCH_QUEUE_4473"});
    EXPECT_NE(gone.rc, 0);
    EXPECT_TRUE(gone.err.contains(QStringLiteral("NO_SUCH_QUEUE_4473 is not installed")))
        << gone.err.toStdString();
}

} // namespace

namespace {

TEST_P(FormBrowser, SeededFormsCoverEveryStatusTypeAndSavingOverYears) {
    const auto r = ffl_testing::run({"seed", "--forms", "3000", "--data", folder.path()});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    SearchState s = SearchState::start();
    s.msearch_age = AgeOption::all_history;
    s.tick_all();
    FormEventList list;
    ASSERT_TRUE(fill_event_list(folder.db(), s, today, list));
    std::set<int> statuses;
    std::set<char> types;
    std::set<int> years;
    int printed = 0, paperless = 0, neither = 0;
    for (const FormEvent& e : list.rows) {
        statuses.insert(e.estatus);
        types.insert(e.type);
        years.insert(day_date(e.date).year());
        printed += e.flag(FormEvent::printed) ? 1 : 0;
        paperless += e.flag(FormEvent::paperless) ? 1 : 0;
        // The && is taken before the ?, so this adds 1 when both flags are off.
        neither += !e.flag(FormEvent::printed) && !e.flag(FormEvent::paperless) ? 1 : 0;
    }
    for (int code = 0; code < form_status_count; ++code) {
        EXPECT_TRUE(statuses.count(code)) << code;
    }
    // T is absent because the list drops training forms; they are counted straight in the table
    // further down.
    EXPECT_EQ(types, (std::set<char>{'D', 'L', 'M', 'S'}));
    EXPECT_GE(years.size(), 6u);
    EXPECT_GT(printed, 0);
    EXPECT_GT(paperless, 0);
    EXPECT_GT(neither, 0);
    EXPECT_GT(folder.db().count(store::table(u"tavix_forms"), QStringLiteral("type = ?"),
                                {QStringLiteral("T")}),
              0);
    // Zero forms is refused, and so is asking for forms and firearms in one run.
    const auto bad = ffl_testing::run({"seed", "--forms", "0", "--data", folder.path()});
    EXPECT_NE(bad.rc, 0);
    const auto both =
        ffl_testing::run({"seed", "--forms", "5", "--firearms", "5", "--data", folder.path()});
    EXPECT_NE(both.rc, 0);
}

// Every field of every listed event with its texts, for comparing two fills.
QStringList fields_of(const FormEventList& list) {
    QStringList out;
    for (const FormEvent& e : list.rows) {
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                       .arg(e.tavix_num)
                       .arg(e.tavix_sub)
                       .arg(e.event)
                       .arg(e.date)
                       .arg(e.e27a_date)
                       .arg(e.time)
                       .arg(e.fee_cents)
                       .arg(e.estatus)
                       .arg(e.exstatus) +
                   u' ' + QChar::fromLatin1(e.type) + u' ' + QString::number(e.flags) + u' ' +
                   list.user(e) + u' ' + list.names(e).join(u'|');
    }
    return out;
}

// The list is read through the engine's own interface (SQLite's statement, libpq on PostgreSQL)
// and not handed to QtSql; it is the list QtSql reads, in every search, names kept or not.
TEST_P(FormBrowser, TheEngineFillIsTheQtSqlFill) {
    const auto r = ffl_testing::run({"seed", "--forms", "2000", "--data", folder.path()});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    put("tavix_forms", {{u"event", 9001},
                        {u"tavix_num", 9001},
                        {u"date", today},
                        {u"time", QStringLiteral("7:5")},
                        {u"type", QStringLiteral("\u00c9")},
                        {u"estatus", 8},
                        {u"e9_last", QStringLiteral("\u00c9COLE")},
                        {u"e9_frst", QStringLiteral("ANNE\u2003")}});
    std::vector<SearchState> states(6, SearchState::start());
    states[1].msearch_age = AgeOption::all_history;
    states[1].tick_all();
    states[2] = states[1];
    states[2].msearch_name = QStringLiteral("cole");
    states[3] = states[1];
    states[3].msearch_number = 9001;
    states[4] = states[1];
    states[4].msearch_age = AgeOption::date;
    states[4].msearch_date = today.addDays(-400);
    states[4].msearch_date_range = today;
    states[5] = states[1];
    states[5].msearch_saved = SavedOption::paperless;
    for (size_t k = 0; k < states.size(); ++k) {
        for (const bool names : {false, true}) {
            FormEventList engine, qtsql;
            bool by_engine = false;
            ASSERT_TRUE(
                fill_event_list(folder.db(), states[k], today, engine, {names, true, &by_engine}));
            EXPECT_TRUE(by_engine) << "search " << k << " names " << names;
            ASSERT_TRUE(fill_event_list(folder.db(), states[k], today, qtsql, {names, false}));
            EXPECT_EQ(fields_of(engine), fields_of(qtsql)) << "search " << k << " names " << names;
            EXPECT_FALSE(engine.rows.empty()) << "search " << k;
        }
    }
}

} // namespace

namespace {
// Covers the tests of both blocks above, as a reopened unnamed namespace is the same one. Without
// an instantiation googletest would not run them.
INSTANTIATE_TEST_SUITE_P(Engines, FormBrowser, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());
} // namespace
