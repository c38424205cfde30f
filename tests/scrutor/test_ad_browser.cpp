// The A & D book browser's rules on both engines, through the logic and through `ffl ad search`:
// every criterion, the number search's resets, the date pairs, the type boxes, the ten orders,
// the highlight after a filter and a sort, counts, buttons, the status line and the review tag.
#include "ffl/ad.h"
#include "ffl/cli.h"
#include "ffl/demo_store.h"
#include "runtime/settings.h"
#include "scrutor/ad_browser.h"
#include "scrutor/ad_export.h"
#include "scrutor/ad_load.h"
#include "scrutor/form_files.h"
#include "tests/scrutor/rendered_form.h"
#include "tests/support/data_folder.h"

#include <QDir>
#include <QElapsedTimer>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace scrutor;
using testing_support::DataFolder;

namespace {

using Fields = std::initializer_list<std::pair<const char16_t*, QVariant>>;

// A host that records what the logic asked.
struct RecordingHost : AdBrowserHost {
    void message(const QString& text) override { messages << text; }
    QDate pick_date(const QDate& passed) override {
        picked_from << passed;
        // A prepared answer wins; otherwise the date passed in comes back, and with neither the
        // host's today. That imitates a user who confirms the picker at once.
        return answer.isValid() ? answer : (passed.isValid() ? passed : today);
    }
    void open_file(const QString& path) override { opened << path; }
    // The number is an index into the book's records, not a row position in the current selection;
    // the viewing test looks it up through book().row().
    void open_record_view(size_t rec) override { viewed.push_back(rec); }
    void begin_wait(const QString& text) override { waits << text; }
    QStringList messages, opened, waits;
    QList<QDate> picked_from;
    std::vector<size_t> viewed;
    QDate answer;
    QDate today = QDate(2024, 6, 1);
};

struct CliResult {
    int rc = 0;
    // Standard output without empty lines, so a final line end adds no entry and the last entry of
    // a search is its totals line.
    QStringList lines;
    QString err;
};

// The small store of every case: seven firearms, one archived, one without details.
class AdBrowserTest : public ::testing::TestWithParam<store::Engine> {
protected:
    // Each record is here for one rule, and the expected lists below depend on these exact values.
    // A changed date, name or ticket number can move a gun into or out of several filter cases at
    // once.
    void SetUp() override {
        put("invt", {{u"item", 101},
                     {u"catid", 2},
                     {u"status", "S"},
                     {u"sellpawn", 70},
                     {u"desc", "GLOCK 19 9MM"}});
        // Gun 1 is the plain sale: acquired from a person, form number in gun4473, and its
        // disposal date in gundate on the details record itself.
        put("invt_guns", {{u"item", 101},
                          {u"gunnum", 1},
                          {u"gun4473", 512},
                          {u"guntype", "PIST"},
                          {u"serial", "AB100"},
                          {u"gunman", "GLOCK"},
                          {u"gunmod", "19"},
                          {u"guncal", "9MM"},
                          {u"gunimport", "GLOCK INC"},
                          {u"gunadate", QDate(2023, 1, 10)},
                          {u"gunalast", "SMITH"},
                          {u"gunafirst", "JOHN"},
                          {u"gunamid", "A"},
                          {u"gunlast", "DOE"},
                          {u"gunfirst", "JANE"},
                          {u"gundate", QDate(2023, 5, 1)}});
        put("invt", {{u"item", 102},
                     {u"catid", 2},
                     {u"status", "S"},
                     {u"sellpawn", 71},
                     {u"desc", "Colt Python"}});
        // Gun 2 carries its form number in tavix_num instead and has no gundate, so its disposal
        // date comes from the form. As a vendor item its source is written first name first.
        put("invt_guns", {{u"item", 102},
                          {u"gunnum", 2},
                          {u"tavix_num", 512},
                          {u"guntype", "REVL"},
                          {u"serial", "CP200"},
                          {u"gunman", "COLT"},
                          {u"gunadate", QDate(2023, 2, 1)},
                          {u"vendoritem", true},
                          {u"gunafirst", "ACME"},
                          {u"gunalast", "ARMS"}});
        // The two dates differ on purpose: date, June 2, goes into the PDF's file name, while
        // e36_dot, June 3, is the transfer. The printed mark makes opening the form warn first.
        put("tavix_forms", {{u"event", 1},
                            {u"tavix_num", 512},
                            {u"tavix_sub", 1},
                            {u"estatus", 1},
                            {u"eprinted", true},
                            {u"e9_last", "ROE"},
                            {u"e9_frst", "RICK"},
                            {u"date", QDate(2023, 6, 2)},
                            {u"e36_dot", QDate(2023, 6, 3)}});
        put("invt", {{u"item", 103}, {u"catid", 2}, {u"status", "I"}, {u"desc", "COLT"}});
        put("invt_guns", {{u"item", 103},
                          {u"gunnum", 3},
                          {u"guntype", "RIFL"},
                          {u"gunadate", QDate(2023, 2, 1)},
                          {u"atf_review", true},
                          {u"gunalast", "BROWN"},
                          {u"gunafirst", "AL"}});
        put("invt", {{u"item", 104},
                     {u"catid", 2},
                     {u"status", "I"},
                     {u"pawn", 900},
                     {u"origtype", "P"},
                     {u"desc", "REMINGTON 870"}});
        // The type is the lower-case word "shotgun" and not the code SHOT, so the type box has to
        // match by beginning and without regard to case.
        put("invt_guns", {{u"item", 104},
                          {u"gunnum", 4},
                          {u"guntype", "shotgun"},
                          {u"gunadate", QDate(2023, 3, 5)},
                          {u"gunman", "REMINGTON"}});
        // The archived firearm: its item is in invt_history while its details stay in invt_guns.
        // It has no acquisition date, which the sort and date cases rely on.
        put("invt_history", {{u"item", 105},
                             {u"catid", 2},
                             {u"status", "S"},
                             {u"sellpawn", 72},
                             {u"desc", "GLOCK 19 9MM"}});
        put("invt_guns", {{u"item", 105},
                          {u"gunnum", 5},
                          {u"guntype", "SBR"},
                          {u"gunlast", "KING"},
                          {u"gunfirst", "ANN"}});
        // No invt_guns record follows for this item. It still belongs to the book and shows up as
        // gun number 0.
        put("invt", {{u"item", 106}, {u"catid", 2}, {u"status", "I"}, {u"desc", "NO DETAILS"}});
        put("invt", {{u"item", 107},
                     {u"catid", 2},
                     {u"status", "1"},
                     {u"substat", 1},
                     {u"desc", "RUGER LCP"}});
        put("invt_guns", {{u"item", 107},
                          {u"gunnum", 7},
                          {u"guntype", "PISTOL"},
                          {u"gunadate", QDate(2023, 3, 5)}});
        // The theft report is what gives gun 7 its disposal date, through shoplift.
        put("polcinvt", {{u"item", 107},
                         {u"status", 1},
                         {u"complaint", "ATF-7"},
                         {u"shoplift", QDate(2023, 4, 1)}});
        put("invt", {{u"item", 108}, {u"catid", 5}, {u"status", "I"}}); // jewelry: not a firearm
        // The name and date that stand as the disposal of firearms still in house. They are stored
        // through the console, so open_browser and the console searches read the same settings.
        for (const auto& [name, value] :
             {std::pair{"g_first", "IN"}, {"g_last", "HOUSE"}, {"g_date", "2023-12-31"}}) {
            ASSERT_EQ(
                ffl_run({QStringLiteral("settings"), QStringLiteral("set"), QStringLiteral("gun"),
                         QString::fromLatin1(name), QString::fromLatin1(value)})
                    .rc,
                0);
        }
    }

    void put(const char* table, Fields fields) {
        store::Record r(store::table(QString::fromLatin1(table)));
        for (const auto& [name, value] : fields) {
            r.set(name, value);
        }
        // A failed insert leaves only this helper, but as a fatal failure in SetUp it still keeps
        // googletest from running the test body.
        ASSERT_TRUE(folder.db().insert(r));
    }

    CliResult ffl_run(QStringList args) {
        // Points the command at this test's folder, so the console works on the same records as
        // the browser.
        args << QStringLiteral("--data") << folder.path();
        CliResult r;
        QString out;
        QTextStream o(&out), e(&r.err);
        r.rc = ffl::run(args, o, e);
        o.flush();
        r.lines = out.split(u'\n', Qt::SkipEmptyParts);
        return r;
    }

    // Reads the settings and loads the book afresh on each call. A browser opened earlier keeps
    // its loaded copy, so a test that changes the store directly needs a new browser or a refresh
    // of the row to see it.
    AdBrowser open_browser() {
        std::vector<runtime::MemError> errors;
        const AdSettings s = ad_settings_of(
            runtime::read_settings(folder.path(), runtime::Program::scrutor, &errors));
        AdBrowser b(load_ad_book(folder.db(), s), s, folder.path());
        // Without this call the browser has no counts and shows its placeholder in the status
        // line, as the buttons test checks.
        b.set_filter(); // the first activation
        return b;
    }

    static std::vector<int> guns(const AdBrowser& b) {
        std::vector<int> out;
        for (size_t pos = 0; pos < b.size(); ++pos) {
            // Taken in the shown order, so comparing the lists checks the sorting as well as the
            // choice of rows.
            out.push_back(b.row_at(pos).n(N::gunnum));
        }
        return out;
    }
    static std::optional<int> highlighted_gun(const AdBrowser& b) {
        const auto pos = b.highlighted();
        return pos ? std::optional<int>(b.row_at(*pos).n(N::gunnum)) : std::nullopt;
    }
    // Turns a gun number into its present position, since positions shift with each filter and
    // sort. A missing gun is reported without ending the test, and the highlight then stays where
    // it was.
    static void highlight_gun(AdBrowser& b, int gun) {
        for (size_t pos = 0; pos < b.size(); ++pos) {
            if (b.row_at(pos).n(N::gunnum) == gun) {
                b.set_highlighted(pos);
                return;
            }
        }
        ADD_FAILURE() << "gun " << gun << " is not listed";
    }

    DataFolder folder{GetParam()};
};

struct FilterCase {
    const char* name;
    std::function<void(AdBrowser&)> apply; // the examiner's changes, each running set_filter
    QStringList args;                      // the same question to `ffl ad search`
    std::vector<int> guns;                 // gun numbers of the selection in order `gun`
    // Given by hand for each case; the disposed count is the size of the selection less this
    // number.
    int in_house;
};

// Firearms in house: 3, 4 and the one without details (gun 0); 1, 2, 5 sold, 7 stolen.
const FilterCase filter_cases[] = {
    {"everything", [](AdBrowser&) {}, {}, {0, 1, 2, 3, 4, 5, 7}, 3},
    {"form number finds both numbers",
     [](AdBrowser& b) {
         // Writing to criteria() changes the field alone; the set_number call after it runs the
         // filter. The kind must therefore be set first. 512 is found in gun4473 for gun 1 and in
         // tavix_num for gun 2.
         b.criteria().msearch_num_type = 2;
         b.set_number(QStringLiteral("512"));
     },
     {"--num-type", "form", "--num", "512"},
     {1, 2},
     0},
    {"form number range",
     [](AdBrowser& b) {
         b.criteria().msearch_num_type = 2;
         b.set_number(QStringLiteral("500"));
         b.set_number_range(QStringLiteral("600"));
     },
     {"--num-type", "form", "--num", "500", "--range", "600"},
     {1, 2},
     0},
    {"range end below the number",
     [](AdBrowser& b) {
         // From 5 to 3 selects nothing: the two ends are not swapped and the range is not ignored.
         b.set_number(QStringLiteral("5"));
         b.set_number_range(QStringLiteral("3"));
     },
     {"--num", "5", "--range", "3"},
     {},
     0},
    {"gun range",
     [](AdBrowser& b) {
         // Both ends count, so 2 to 4 gives guns 2, 3 and 4, of which 3 and 4 are in house.
         b.set_number(QStringLiteral("2"));
         b.set_number_range(QStringLiteral("4"));
     },
     {"--num", "2", "--range", "4"},
     {2, 3, 4},
     2},
    {"number clears the other criteria",
     [](AdBrowser& b) {
         // "zzz" matches no description and gun 2 is not tagged, so finding it proves that the
         // number dropped both earlier criteria.
         b.set_text_criterion(&AdCriteria::msearch_desc, QStringLiteral("zzz"));
         b.set_tagged_for_review(true);
         b.set_number(QStringLiteral("2"));
     },
     {"--desc", "zzz", "--tagged", "--num", "2"},
     {2},
     0},
    {"clearing the number brings the whole list back",
     [](AdBrowser& b) {
         b.set_text_criterion(&AdCriteria::msearch_desc, QStringLiteral("glock"));
         b.set_number(QStringLiteral("2"));
         // An empty number ends the number search but does not bring "glock" back, since the
         // description was cleared when the number was entered. The console says the same with 0.
         b.set_number(QString());
     },
     {"--num", "0"},
     {0, 1, 2, 3, 4, 5, 7},
     3},
    {"source ticket",
     [](AdBrowser& b) {
         b.criteria().msearch_num_type = 3;
         b.set_number(QStringLiteral("900"));
     },
     {"--num-type", "source", "--num", "900"},
     {4},
     1},
    {"sale ticket",
     [](AdBrowser& b) {
         b.criteria().msearch_num_type = 4;
         b.set_number(QStringLiteral("71"));
     },
     {"--num-type", "sale", "--num", "71"},
     {2},
     0},
    {"item",
     [](AdBrowser& b) {
         // Item 105 is the archived one, so the number search covers invt_history too.
         b.criteria().msearch_num_type = 5;
         b.set_number(QStringLiteral("105"));
     },
     {"--num-type", "item", "--num", "105"},
     {5},
     0},
    {"description, any case",
     [](AdBrowser& b) {
         // The blanks around the word are cut off before matching; no description starts with a
         // blank, so " glock " as it stands would find nothing.
         b.set_text_criterion(&AdCriteria::msearch_desc, QStringLiteral(" glock "));
     },
     {"--desc", " glock "},
     {1, 5},
     0},
    {"serial",
     [](AdBrowser& b) { b.set_text_criterion(&AdCriteria::msearch_serial, QStringLiteral("p2")); },
     {"--serial", "p2"},
     {2},
     0},
    {"acquired from, last name first for a person",
     [](AdBrowser& b) {
         // Matches SMITH, JOHN and A put together as one text, so the criterion can run across the
         // parts of a name.
         b.set_text_criterion(&AdCriteria::msearch_acq_from, QStringLiteral("smith, john a"));
     },
     {"--acq-from", "smith, john a"},
     {1},
     0},
    {"acquired from, first name first for a vendor",
     [](AdBrowser& b) {
         b.set_text_criterion(&AdCriteria::msearch_acq_from, QStringLiteral("ACME ARMS"));
     },
     {"--acq-from", "ACME ARMS"},
     {2},
     0},
    {"acquired from, a vendor is not written last name first",
     [](AdBrowser& b) {
         // The vendor's name is stored in the same two fields as a person's, but the reversed form
         // is never built for it and so finds nothing.
         b.set_text_criterion(&AdCriteria::msearch_acq_from, QStringLiteral("ARMS, ACME"));
     },
     {"--acq-from", "ARMS, ACME"},
     {},
     0},
    {"disposed to",
     [](AdBrowser& b) {
         // The name comes from the settings, IN and HOUSE, and not from the firearms' own records.
         b.set_text_criterion(&AdCriteria::msearch_dis_to, QStringLiteral("in house"));
     },
     {"--dis-to", "in house"},
     {0, 3, 4},
     3},
    {"maker, model, calibre and importer",
     [](AdBrowser& b) {
         // The criteria must all hold. Gun 5 has the same description as gun 1 but no maker,
         // model, calibre or importer in its details, so it drops out.
         b.set_text_criterion(&AdCriteria::msearch_man, QStringLiteral("glo"));
         b.set_text_criterion(&AdCriteria::msearch_mod, QStringLiteral("19"));
         b.set_text_criterion(&AdCriteria::msearch_cal, QStringLiteral("9mm"));
         b.set_text_criterion(&AdCriteria::msearch_import, QStringLiteral("inc"));
     },
     {"--man", "glo", "--mod", "19", "--cal", "9mm", "--import", "inc"},
     {1},
     0},
    {"in house",
     [](AdBrowser& b) {
         // 2 stands for in house and 3 for disposed. The field is written directly, so set_filter
         // has to be called by hand.
         b.criteria().msearch_inhouse = 2;
         b.set_filter();
     },
     {"--in-house", "in"},
     {0, 3, 4},
     3},
    {"disposed",
     [](AdBrowser& b) {
         b.criteria().msearch_inhouse = 3;
         b.set_filter();
     },
     {"--in-house", "disposed"},
     {1, 2, 5, 7},
     0},
    {"tagged for review",
     [](AdBrowser& b) { b.set_tagged_for_review(true); },
     {"--tagged"},
     {3},
     1},
    {"tagged for review resets the other criteria",
     [](AdBrowser& b) {
         // "glock" does not match gun 3, whose description is COLT; it appears because setting the
         // tag box cleared the description.
         b.set_text_criterion(&AdCriteria::msearch_desc, QStringLiteral("glock"));
         b.set_tagged_for_review(true);
     },
     {"--tagged"},
     {3},
     1},
    {"only the first acquisition date: that date",
     [](AdBrowser& b) {
         // Guns 2 and 3 share February 1. Gun 4, acquired in March, stays out, so a lone first
         // date is an exact day and not an open start.
         b.criteria().msearch_acq1 = QDate(2023, 2, 1);
         b.set_filter();
     },
     {"--acq", "2023-02-01"},
     {2, 3},
     1},
    {"both acquisition dates: between them, both included",
     [](AdBrowser& b) {
         b.criteria().msearch_acq1 = QDate(2023, 1, 10);
         b.criteria().msearch_acq2 = QDate(2023, 2, 1);
         b.set_filter();
     },
     {"--acq", "2023-01-10..2023-02-01"},
     {1, 2, 3},
     1},
    {"only the second acquisition date: no clause",
     [](AdBrowser& b) {
         // A lone second date does not filter at all: even the undated guns 0 and 5 remain.
         b.criteria().msearch_acq2 = QDate(2023, 2, 1);
         b.set_filter();
     },
     {"--acq", "..2023-02-01"},
     {0, 1, 2, 3, 4, 5, 7},
     3},
    {"the in-house date found by a disposal-date search",
     [](AdBrowser& b) {
         b.criteria().msearch_dis1 = QDate(2023, 12, 31);
         b.set_filter();
     },
     {"--dis", "2023-12-31"},
     {0, 3, 4},
     3},
    {"disposal dates: the form's date of transfer and the theft report",
     [](AdBrowser& b) {
         // Three sources feed one date: the theft report for gun 7 on April 1, gundate for gun 1
         // on May 1 and the form for gun 2 on June 3. Two of them lie exactly on the ends, and gun
         // 5, disposed without a date, is left out.
         b.criteria().msearch_dis1 = QDate(2023, 4, 1);
         b.criteria().msearch_dis2 = QDate(2023, 6, 3);
         b.set_filter();
     },
     {"--dis", "2023-04-01..2023-06-03"},
     {1, 2, 7},
     0},
    {"one type box takes codes that begin with it",
     [](AdBrowser& b) {
         // PIST takes both PIST of gun 1 and PISTOL of gun 7.
         b.criteria().types[0] = true;
         b.set_filter();
     },
     {"--types", "PIST"},
     {1, 7},
     0},
    {"three type boxes",
     [](AdBrowser& b) {
         // Ticked boxes widen the selection among themselves: a firearm needs to match one of
         // them.
         b.criteria().types[0] = b.criteria().types[1] = b.criteria().types[4] = true;
         b.set_filter();
     },
     {"--types", "PIST,REVL,SHOT"},
     {1, 2, 4, 7},
     1},
    {"three type boxes with other criteria",
     [](AdBrowser& b) {
         // The boxes as a group are joined with the other criteria by "and". Gun 5 is a disposed
         // GLOCK too, but its type SBR is none of the three.
         b.criteria().types[0] = b.criteria().types[1] = b.criteria().types[4] = true;
         b.criteria().msearch_inhouse = 3;
         b.set_text_criterion(&AdCriteria::msearch_desc, QStringLiteral("GLOCK"));
     },
     {"--types", "PIST,REVL,SHOT", "--in-house", "disposed", "--desc", "GLOCK"},
     {1},
     0},
    {"reset search keeps only the number kind",
     [](AdBrowser& b) {
         b.criteria().msearch_num_type = 4;
         b.criteria().types[3] = true;
         b.set_text_criterion(&AdCriteria::msearch_serial, QStringLiteral("AB"));
         b.reset_search();
         EXPECT_EQ(b.criteria().msearch_num_type, 4);
         // Comparing with a default object that differs in one field also covers criteria added
         // later.
         AdCriteria expected;
         expected.msearch_num_type = 4;
         EXPECT_EQ(b.criteria(), expected);
     },
     {},
     {0, 1, 2, 3, 4, 5, 7},
     3},
};

TEST_P(AdBrowserTest, FilterCasesThroughTheLogicAndTheConsole) {
    for (const FilterCase& c : filter_cases) {
        SCOPED_TRACE(c.name);
        AdBrowser b = open_browser();
        c.apply(b);
        EXPECT_EQ(guns(b), c.guns);
        const qint64 n = static_cast<qint64>(c.guns.size());
        EXPECT_EQ(b.counts(), (AdCounts{n, c.in_house, n - c.in_house}));

        QStringList args = {QStringLiteral("ad"), QStringLiteral("search")};
        args << c.args;
        const CliResult r = ffl_run(args);
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        ASSERT_FALSE(r.lines.isEmpty());
        EXPECT_EQ(r.lines.last(),
                  QStringLiteral("Acquisitions: %1    In House: %2    Dispositions: %3")
                      .arg(n)
                      .arg(c.in_house)
                      .arg(n - c.in_house));
        std::vector<int> cli_guns;
        EXPECT_TRUE(r.lines.first().startsWith(QStringLiteral("Gun #\t"))) << "a header row";
        for (qsizetype i = 1; i + 1 < r.lines.size(); ++i) {
            cli_guns.push_back(r.lines[i].section(u'\t', 0, 0).toInt());
            EXPECT_EQ(r.lines[i].count(u'\t'), 9) << r.lines[i].toStdString();
        }
        EXPECT_EQ(cli_guns, c.guns);
    }
}

TEST_P(AdBrowserTest, ANumberSearchEnablesTheRangeEndAndClearsTheCriteria) {
    AdBrowser b = open_browser();
    EXPECT_FALSE(b.controls().txt_num_range_enabled);
    b.set_tagged_for_review(true);
    b.criteria().types[2] = true;
    b.criteria().msearch_acq1 = QDate(2023, 1, 1);
    // The blanks are trimmed, and the whole object is compared, so the tag, the type box and the
    // date must all be back at their defaults.
    b.set_number(QStringLiteral(" 3 "));
    EXPECT_TRUE(b.controls().txt_num_range_enabled);
    AdCriteria expected;
    expected.msearch_num = QStringLiteral("3");
    EXPECT_EQ(b.criteria(), expected);
    // 0 counts as no number: the range end is disabled again and all seven firearms return.
    b.set_number(QStringLiteral("0"));
    EXPECT_FALSE(b.controls().txt_num_range_enabled);
    EXPECT_EQ(b.size(), 7u);
}

TEST_P(AdBrowserTest, EveryOrderSortsByItsKeyAndTiesKeepTheLoadOrder) {
    AdBrowser b = open_browser();
    // Independent of the logic's keys: the shown texts, read back under the rule.
    auto key_less = [&b](AdOrder order, uint32_t x, uint32_t y) -> int {
        const QString a = b.record_text(x, order), c = b.record_text(y, order);
        switch (order) {
        case AdOrder::gun:
        case AdOrder::item:
            return a.toLongLong() < c.toLongLong() ? -1 : a.toLongLong() > c.toLongLong();
        case AdOrder::tavix: {
            const qint64 p = QString(a).remove(u'E').toLongLong(),
                         q = QString(c).remove(u'E').toLongLong();
            return p < q ? -1 : p > q;
        }
        case AdOrder::acq:
        case AdOrder::dis: {
            auto day = [](const QString& t) {
                return t.isEmpty() ? 0
                                   : QDate::fromString(t, QStringLiteral("MM/dd/yy"))
                                         .addYears(100)
                                         .toJulianDay();
            };
            return day(a) < day(c) ? -1 : day(a) > day(c);
        }
        default: {
            const QByteArray p = a.toUtf8().leftJustified(120, ' '),
                             q = c.toUtf8().leftJustified(120, ' ');
            return p < q ? -1 : p > q;
        }
        }
    };
    for (const AdColumn& col : ad_columns()) {
        SCOPED_TRACE(col.name);
        b.set_headers(col.order);
        EXPECT_EQ(b.order(), col.order);
        ASSERT_EQ(b.size(), 7u);
        for (size_t pos = 1; pos < b.size(); ++pos) {
            const int k = key_less(col.order, b.record_at(pos - 1), b.record_at(pos));
            EXPECT_LE(k, 0) << pos;
            if (k == 0) {
                EXPECT_LT(b.record_at(pos - 1), b.record_at(pos)) << "tie out of load order";
            }
        }
    }
    b.set_headers(AdOrder::desc); // byte order: upper case before lower case
    std::vector<QString> descs;
    for (size_t pos = 0; pos < b.size(); ++pos) {
        descs.push_back(b.row_at(pos).text(T::desc));
    }
    EXPECT_EQ(descs, (std::vector<QString>{"COLT", "Colt Python", "GLOCK 19 9MM", "GLOCK 19 9MM",
                                           "NO DETAILS", "REMINGTON 870", "RUGER LCP"}));
    b.set_headers(AdOrder::acq); // empty dates first
    EXPECT_TRUE(b.row_at(0).text(T::desc) == u"NO DETAILS" || b.row_at(0).n(N::gunnum) == 5);
    EXPECT_FALSE(b.row_at(1).date(D::gunadate).isValid());
    b.set_headers(AdOrder::tavix); // E512 and 512 sort together after the rows without a number
    EXPECT_EQ(b.row_at(5).n(N::gunnum) * b.row_at(6).n(N::gunnum), 2);

    // The console sorts the same way.
    for (const AdColumn& col : ad_columns()) {
        b.set_headers(col.order);
        const CliResult r = ffl_run({QStringLiteral("ad"), QStringLiteral("search"),
                                     QStringLiteral("--order"), QString::fromLatin1(col.name)});
        ASSERT_EQ(r.lines.size(), 9);
        for (size_t pos = 0; pos < b.size(); ++pos) {
            QStringList cells;
            for (size_t c = 0; c < 10; ++c) {
                cells << b.cell_text(pos, c);
            }
            EXPECT_EQ(r.lines[static_cast<qsizetype>(pos) + 1], cells.join(u'\t')) << col.name;
        }
    }
}

// The screen has the orders built on other threads while it shows the first one: each sort
// then lists what a sort built on its first use lists, and a tag or a refresh meanwhile waits.
TEST_P(AdBrowserTest, OrdersBuiltInTheBackgroundSortAsOrdersBuiltOnUse) {
    QString out;
    QTextStream log(&out);
    ASSERT_TRUE(ffl::seed_firearms(folder.db(), 3000, log));
    const auto background = std::make_unique<AdBrowser>(open_browser());
    AdBrowser on_use = open_browser();
    background->build_orders_in_background();
    // As the screen makes it: the orders are being built from its first line on, and each is
    // asked for at once, the costliest first and last.
    const AdSettings s = on_use.settings();
    const auto from_start = std::make_unique<AdBrowser>(
        load_ad_book(folder.db(), s, {}, AdReader::engine, 16384, AdColumns::list), s,
        folder.path(), true);
    from_start->set_filter();
    for (const AdOrder o : {AdOrder::serial, AdOrder::desc, AdOrder::status, AdOrder::gun}) {
        from_start->set_headers(o);
        on_use.set_headers(o);
        EXPECT_EQ(from_start->selection(), on_use.selection()) << ad_column_of(o).name;
    }
    {
        // Asked for in the reverse of the background's order: the last queued ones are taken
        // over by the sort before the background begins them, and it skips them.
        AdBrowser taken_over(
            load_ad_book(folder.db(), s, {}, AdReader::engine, 16384, AdColumns::list), s,
            folder.path(), true);
        taken_over.set_filter();
        for (const AdOrder o :
             {AdOrder::desc, AdOrder::item, AdOrder::dis, AdOrder::acq, AdOrder::tavix,
              AdOrder::dis_to, AdOrder::acq_from, AdOrder::status, AdOrder::serial, AdOrder::gun}) {
            taken_over.set_headers(o);
            on_use.set_headers(o);
            EXPECT_EQ(taken_over.selection(), on_use.selection()) << ad_column_of(o).name;
        }
    }
    RecordingHost host;
    background->toggle_review_tag(folder.db(), host); // waits for the orders, then tags
    on_use.toggle_review_tag(folder.db(), host);
    from_start->toggle_review_tag(folder.db(), host);
    for (const AdColumn& c : ad_columns()) {
        background->set_headers(c.order);
        on_use.set_headers(c.order);
        from_start->set_headers(c.order);
        EXPECT_EQ(background->selection(), on_use.selection()) << c.name;
        EXPECT_EQ(from_start->selection(), on_use.selection()) << c.name;
    }
}

TEST_P(AdBrowserTest, TheHighlightAfterAFilterAndAfterASort) {
    AdBrowser b = open_browser();
    // Opening highlights the end of the book.
    EXPECT_EQ(highlighted_gun(b), 7);
    highlight_gun(b, 2);
    // "colt" leaves guns 2 and 3, so the highlighted one is still there and keeps the highlight,
    // whatever its new position.
    b.set_text_criterion(&AdCriteria::msearch_desc, QStringLiteral("colt"));
    EXPECT_EQ(highlighted_gun(b), 2); // still listed
    b.set_text_criterion(&AdCriteria::msearch_desc, QStringLiteral("glock"));
    EXPECT_EQ(highlighted_gun(b), 1); // gone: the first row
    b.set_headers(AdOrder::item);
    EXPECT_EQ(highlighted_gun(b), 1); // a sort keeps it
    b.set_highlighted(std::nullopt);
    b.set_text_criterion(&AdCriteria::msearch_desc, QString());
    // Bringing all rows back does not choose one: the jump to the first row happens only when a
    // highlighted firearm has dropped out.
    EXPECT_EQ(b.highlighted(), std::nullopt); // none stays none
    highlight_gun(b, 3);
    b.set_headers(AdOrder::status);
    EXPECT_EQ(highlighted_gun(b), 3);
}

TEST_P(AdBrowserTest, ButtonsAndStatusLine) {
    {
        // Before the first activation: no counts yet, the status line's placeholder.
        const AdBrowser fresh(load_ad_book(folder.db(), AdSettings()), AdSettings(), folder.path());
        EXPECT_EQ(fresh.controls().lbl_stats, QStringLiteral("Info / Stats Display"));
        EXPECT_EQ(fresh.counts(), AdCounts{});
        EXPECT_EQ(fresh.order(), AdOrder::gun);
    }
    AdBrowser b = open_browser();
    highlight_gun(b, 4);
    EXPECT_EQ(
        b.controls().lbl_stats,
        QStringLiteral("Source Ticket: P900    Acquisitions: 7    In House: 3    Dispositions: 4"));
    EXPECT_FALSE(b.controls().cmd_open_tavix_visible);
    EXPECT_EQ(b.controls().cmd_review_caption, QStringLiteral("Tag For Further Review"));
    highlight_gun(b, 3);
    EXPECT_EQ(b.controls().cmd_review_caption, QStringLiteral("Remove Review Tag"));

    // Form 512, version 1: the PDF and the 3310 each show their button when the file exists.
    highlight_gun(b, 2);
    EXPECT_FALSE(b.controls().cmd_open_tavix_visible);
    EXPECT_FALSE(b.controls().cmd_open_3310_visible);
    const QString pdf = tavix_form_filename(folder.path(), 512, 1, QDate(2023, 6, 2), false);
    EXPECT_EQ(scrutor_tests::file_rendered_form(folder.db(), folder.path(), 512, 1, false), pdf);
    b.set_highlighted(b.highlighted());
    EXPECT_TRUE(b.controls().cmd_open_tavix_visible);
    EXPECT_FALSE(b.controls().cmd_open_3310_visible);
    scrutor_tests::file_rendered_form(folder.db(), folder.path(), 512, 0, true);
    b.set_highlighted(b.highlighted());
    EXPECT_TRUE(b.controls().cmd_open_3310_visible);

    RecordingHost host;
    b.open_tavix(host); // a printed form warns first
    EXPECT_EQ(host.messages, QStringList{printed_form_warning});
    EXPECT_EQ(host.opened, QStringList{pdf});
    EXPECT_TRUE(scrutor_tests::form_file_text(folder.path(), pdf)
                    .contains(QStringLiteral("Tavix # 512 Version 1")));
    b.open_3310(host);
    EXPECT_EQ(host.opened.size(), 2);
    EXPECT_TRUE(host.opened.last().endsWith(QStringLiteral("tavix-512-3310.pdf")));
}

TEST_P(AdBrowserTest, AnEmptySelection) {
    AdBrowser b = open_browser();
    highlight_gun(b, 2);
    b.set_text_criterion(&AdCriteria::msearch_serial, QStringLiteral("NOTHING"));
    EXPECT_EQ(b.size(), 0u);
    EXPECT_EQ(b.counts(), AdCounts{});
    EXPECT_EQ(b.highlighted(), std::nullopt);
    EXPECT_FALSE(b.controls().cmd_open_tavix_visible);
    EXPECT_FALSE(b.controls().cmd_open_3310_visible);
    // The source ticket is blank with no row highlighted, but its label and the gap after it stay.
    EXPECT_EQ(
        b.controls().lbl_stats,
        QStringLiteral("Source Ticket:     Acquisitions: 0    In House: 0    Dispositions: 0"));
    RecordingHost host;
    b.toggle_review_tag(folder.db(), host);
    b.view_highlighted(folder.db(), host);
    // Both actions answer with the same message and stop there; the view is not opened.
    EXPECT_EQ(host.messages, (QStringList{no_firearm_selected_text, no_firearm_selected_text}));
    EXPECT_TRUE(host.viewed.empty());
}

TEST_P(AdBrowserTest, TaggingAFirearmWithoutDetailsAppendsItsRecord) {
    AdBrowser b = open_browser();
    const store::Table& details = store::table(u"invt_guns");
    // Confirms the starting point: without this, a record that was there already could pass for
    // one appended by the tag.
    EXPECT_EQ(folder.db().count(details, QStringLiteral("item = ?"), {106}), 0);
    highlight_gun(b, 0);
    RecordingHost host;
    b.toggle_review_tag(folder.db(), host);
    const auto stored = folder.db().find(details, u"item", 106);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->logical(u"atf_review"));
    EXPECT_EQ(stored->integer(u"gunnum"), 0);
    EXPECT_EQ(b.controls().cmd_review_caption, untag_caption);
    ASSERT_TRUE(b.highlighted());
    EXPECT_TRUE(b.tagged(*b.highlighted()));
    // Exactly one record, so tagging appended it once.
    EXPECT_EQ(folder.db().count(details, QStringLiteral("item = ?"), {106}), 1);
    // A later opening sees the store's copy.
    AdBrowser again = open_browser();
    again.set_tagged_for_review(true);
    EXPECT_EQ(guns(again), (std::vector<int>{0, 3}));
}

TEST_P(AdBrowserTest, UntaggingUnderTaggedForReviewDropsTheRow) {
    AdBrowser b = open_browser();
    highlight_gun(b, 1);
    RecordingHost host;
    // Tagged before the filter is switched on, so that gun 1 is in the tagged list and its later
    // removal can be seen.
    b.toggle_review_tag(folder.db(), host);
    b.set_tagged_for_review(true);
    EXPECT_EQ(guns(b), (std::vector<int>{1, 3}));
    EXPECT_EQ(highlighted_gun(b), 1);
    b.toggle_review_tag(folder.db(), host);
    // The selection is filtered again as part of the untagging, without a further call, and the
    // counts follow it.
    EXPECT_EQ(guns(b), std::vector<int>{3});
    EXPECT_EQ(b.counts().mstat_acq, 1);
    EXPECT_FALSE(
        folder.db().find(store::table(u"invt_guns"), u"item", 101)->logical(u"atf_review"));
}

// Another station holding the details record: the tag waits for it instead of failing.
TEST_P(AdBrowserTest, TheTagWaitsForAnotherStationsLock) {
    std::promise<void> locked;
    std::thread other([this, &locked] {
        auto db = folder.open(); // a connection of this thread's own
        // Locks the row and then changes another field of it, so the main thread has something to
        // wait for and something it must not overwrite.
        const bool held =
            db->begin_exclusive() &&
            db->exec(QStringLiteral("SELECT \"item\" FROM \"invt_guns\" WHERE \"item\" = ?") +
                         db->for_update(),
                     {101}) &&
            db->update(store::table(u"invt_guns"),
                       {{QStringLiteral("gunnote"), QStringLiteral("HELD")}},
                       QStringLiteral("\"item\" = ?"), {101});
        EXPECT_TRUE(held);
        // Signalled even when the lock was not obtained, since the check above does not end the
        // thread; otherwise the main thread would wait forever.
        locked.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_TRUE(db->commit());
    });
    locked.get_future().wait();
    QElapsedTimer waited;
    waited.start();
    EXPECT_TRUE(write_review_tag(folder.db(), 101, true));
    // The lock lasts 400 ms, but the clock starts a little after the signal, so 300 leaves room
    // for that delay.
    EXPECT_GE(waited.elapsed(), 300);
    // Joined before the record is read, and needed in any case: destroying a thread that is still
    // joinable ends the program.
    other.join();
    const auto stored = folder.db().find(store::table(u"invt_guns"), u"item", 101);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->logical(u"atf_review"));
    EXPECT_EQ(stored->text(u"gunnote"), QStringLiteral("HELD")); // both writes kept
}

TEST_P(AdBrowserTest, ConsoleTagsAsTheBrowserDoes) {
    EXPECT_EQ(ffl_run({QStringLiteral("ad"), QStringLiteral("tag"), QStringLiteral("106")}).rc, 0);
    EXPECT_EQ(ffl_run({QStringLiteral("ad"), QStringLiteral("tag"), QStringLiteral("101")}).rc, 0);
    CliResult r =
        ffl_run({QStringLiteral("ad"), QStringLiteral("search"), QStringLiteral("--tagged")});
    EXPECT_EQ(r.lines.size(), 5); // the header, three firearms, the counts
    EXPECT_EQ(ffl_run({QStringLiteral("ad"), QStringLiteral("tag"), QStringLiteral("101"),
                       QStringLiteral("--off")})
                  .rc,
              0);
    r = ffl_run({QStringLiteral("ad"), QStringLiteral("search"), QStringLiteral("--tagged"),
                 QStringLiteral("--count")});
    EXPECT_EQ(r.lines,
              QStringList{QStringLiteral("Acquisitions: 2    In House: 2    Dispositions: 0")});
    // Not a firearm of the book, and a bad option.
    EXPECT_EQ(ffl_run({QStringLiteral("ad"), QStringLiteral("tag"), QStringLiteral("108")}).rc, 1);
    EXPECT_EQ(ffl_run({QStringLiteral("ad"), QStringLiteral("search"), QStringLiteral("--acq"),
                       QStringLiteral("12/31/23")})
                  .rc,
              1);
    EXPECT_EQ(ffl_run({QStringLiteral("ad"), QStringLiteral("search"), QStringLiteral("--order"),
                       QStringLiteral("price")})
                  .rc,
              1);
}

// A value holding a tab or a line break must not split its firearm's line or shift its cells.
TEST_P(AdBrowserTest, ConsoleLinesEscapeTabsAndLineBreaksInValues) {
    put("invt", {{u"item", 120}, {u"catid", 2}, {u"status", "I"}, {u"desc", "TAB\tNEW\nLINE\\"}});
    put("invt_guns", {{u"item", 120}, {u"gunnum", 90}, {u"serial", "S\r1"}});
    const CliResult r = ffl_run({QStringLiteral("ad"), QStringLiteral("search"),
                                 QStringLiteral("--order"), QStringLiteral("gun")});
    ASSERT_FALSE(r.lines.isEmpty());
    QString line;
    for (const QString& l : r.lines) {
        if (l.startsWith(QStringLiteral("90\t"))) {
            line = l;
        }
    }
    const QStringList cells = line.split(u'\t');
    ASSERT_EQ(cells.size(), 10) << line.toStdString();
    EXPECT_EQ(cells[1], QStringLiteral("120"));
    EXPECT_EQ(cells[2], QStringLiteral("TAB\\tNEW\\nLINE\\\\"));
    EXPECT_EQ(cells[3], QStringLiteral("S\\r1"));
    // Every firearm is one line of ten cells.
    for (const QString& l : r.lines.mid(0, r.lines.size() - 1)) {
        EXPECT_EQ(l.split(u'\t').size(), 10) << l.toStdString();
    }
}

TEST_P(AdBrowserTest, TheCalendarButtonFillsTheFieldAndApplies) {
    AdBrowser b = open_browser();
    RecordingHost host;
    host.today = QDate(2023, 12, 31); // confirming at once gives today's date
    b.pick_date(AdDateField::dis1, host);
    // The field was empty, so the picker was handed an invalid date and the host answered with its
    // today.
    EXPECT_EQ(host.picked_from, QList<QDate>{QDate()});
    EXPECT_EQ(b.criteria().msearch_dis1, QDate(2023, 12, 31));
    EXPECT_EQ(guns(b), (std::vector<int>{0, 3, 4}));
    EXPECT_EQ(host.waits, QStringList{refreshing_firearms_text});
    host.answer = QDate(2023, 2, 1);
    b.pick_date(AdDateField::acq1, host);
    b.pick_date(AdDateField::dis1, host); // the picker opens on the field's date
    // The third call passes the date that the first one stored, not the one just picked for the
    // acquisition field.
    EXPECT_EQ(host.picked_from.last(), QDate(2023, 12, 31));
}

TEST_P(AdBrowserTest, ViewingRefreshesTheRowFromTheStore) {
    AdBrowser b = open_browser();
    highlight_gun(b, 4);
    // Changed in the store while the browser still holds the old copy of gun 4, in house and
    // without a serial number.
    ASSERT_TRUE(folder.db().update(
        store::table(u"invt"),
        {{QStringLiteral("status"), QStringLiteral("S")}, {QStringLiteral("sellpawn"), 99}},
        QStringLiteral("item = ?"), {104}));
    ASSERT_TRUE(folder.db().update(store::table(u"invt_guns"),
                                   {{QStringLiteral("serial"), QStringLiteral("NEW1")},
                                    {QStringLiteral("gunlast"), QStringLiteral("BUYER")}},
                                   QStringLiteral("item = ?"), {104}));
    RecordingHost host;
    b.view_highlighted(folder.db(), host);
    ASSERT_EQ(host.viewed.size(), 1u);
    // Looked up by record number in the book. The row now has the new serial number, reads as Sale
    // 99 and is no longer in house.
    const AdRow row = b.book().row(host.viewed[0]);
    EXPECT_EQ(row.text(T::serial), QStringLiteral("NEW1"));
    EXPECT_EQ(say_log_status(row), QStringLiteral("Sale 99"));
    EXPECT_FALSE(row.flag(L::in_house));
    // The comma after the last name stays although no first name is stored.
    EXPECT_EQ(row.text(T::dis_to), QStringLiteral("BUYER,"));
}

// The screen and `ffl ad search` load the list's fields only. Through every reader (the engine's
// in several parts, QtSql) such a list lists, sorts, counts and shows what the whole book does;
// the outputs then read the other fields from the store, and a viewed row is whole again.
TEST_P(AdBrowserTest, AListOfTheListsFieldsIsTheListOfTheWholeBook) {
    QString out;
    QTextStream log(&out);
    ASSERT_TRUE(ffl::seed_firearms(folder.db(), 3000, log)); // forms, police records, addresses
    const AdBrowser whole = open_browser();
    const AdSettings& s = whole.settings();
    ASSERT_GT(whole.book().police.size(), 0u);
    for (const AdReader reader : {AdReader::engine, AdReader::qtsql}) {
        SCOPED_TRACE(reader == AdReader::engine ? "engine" : "qtsql");
        AdBrowser list(load_ad_book(folder.db(), s, {}, reader, 300, AdColumns::list), s,
                       folder.path());
        list.set_filter();
        ASSERT_EQ(list.book().columns, AdColumns::list);
        EXPECT_TRUE(list.book().cold.empty());
        EXPECT_TRUE(list.book().police.empty());
        EXPECT_EQ(list.counts(), whole.counts());
        AdBrowser whole_sorted(load_ad_book(folder.db(), s), s, folder.path());
        whole_sorted.set_filter();
        for (const AdColumn& c : ad_columns()) {
            list.set_headers(c.order);
            whole_sorted.set_headers(c.order);
            ASSERT_EQ(list.selection(), whole_sorted.selection()) << c.name;
        }
        for (size_t pos = 0; pos < list.size(); ++pos) {
            for (size_t c = 0; c < ad_columns().size(); ++c) {
                ASSERT_EQ(list.cell_text(pos, c), whole_sorted.cell_text(pos, c))
                    << pos << " " << c;
            }
            list.set_highlighted(pos);
            whole_sorted.set_highlighted(pos);
            ASSERT_EQ(list.controls().lbl_stats, whole_sorted.controls().lbl_stats) << pos;
            ASSERT_EQ(list.tagged(pos), whole_sorted.tagged(pos)) << pos;
        }
        // A search of every kind of text finds the same rows.
        for (QString AdCriteria::*field :
             {&AdCriteria::msearch_acq_from, &AdCriteria::msearch_dis_to,
              &AdCriteria::msearch_serial, &AdCriteria::msearch_man}) {
            list.set_text_criterion(field, QStringLiteral("a"));
            whole_sorted.set_text_criterion(field, QStringLiteral("a"));
            EXPECT_EQ(list.selection(), whole_sorted.selection());
            EXPECT_EQ(list.counts(), whole_sorted.counts());
            list.reset_search();
            whole_sorted.reset_search();
        }
        // The list holds no address; the outputs read them before they write.
        size_t with_address = 0;
        for (size_t rec = 0; rec < whole.book().size(); ++rec) {
            with_address += whole.book().row(rec).text(T::gunaadd).isEmpty() ? 0 : 1;
            ASSERT_TRUE(list.book().row(rec).text(T::gunaadd).isEmpty());
        }
        ASSERT_GT(with_address, 0u);
        ASSERT_TRUE(list.complete_book(folder.db()));
        EXPECT_EQ(list.book().columns, AdColumns::all);
        for (size_t rec = 0; rec < whole.book().size(); ++rec) {
            QByteArray a, b;
            append_ad_csv_line(a, list.book().row(rec), s);
            append_ad_csv_line(b, whole.book().row(rec), s);
            ASSERT_EQ(a.toStdString(), b.toStdString()) << rec;
        }
    }
    // A viewed row of a list is read whole from the store.
    AdBrowser list(load_ad_book(folder.db(), s, {}, AdReader::engine, 16384, AdColumns::list), s,
                   folder.path());
    list.set_filter();
    highlight_gun(list, 4);
    ASSERT_TRUE(folder.db().update(store::table(u"invt_guns"),
                                   {{QStringLiteral("gunadd"), QStringLiteral("1 NEW ST")}},
                                   QStringLiteral("item = ?"), {104}));
    RecordingHost host;
    list.view_highlighted(folder.db(), host);
    ASSERT_EQ(host.viewed.size(), 1u);
    const AdRow row = list.book().row(host.viewed[0]);
    EXPECT_EQ(row.text(T::gunadd), QStringLiteral("1 NEW ST"));
    EXPECT_EQ(row.text(T::status), QStringLiteral("I"));
    EXPECT_EQ(list.record_text(host.viewed[0], AdOrder::status), say_log_status(row));
}

// Runs the whole set once for each engine that engines() returns, with a new data folder for each
// test.
INSTANTIATE_TEST_SUITE_P(Engines, AdBrowserTest, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

} // namespace
