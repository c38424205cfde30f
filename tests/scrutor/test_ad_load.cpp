// Loading the A & D book from the store tables on both engines, and the demo store seen through
// it: every firearm once, details merged, links made, absent links empty, working fields set.
#include "coordination/wake_up.h"
#include "ffl/demo_store.h"
#include "scrutor/ad_browser.h"
#include "scrutor/ad_load.h"
#include "tests/scrutor/ad_fixture.h"
#include "tests/support/cups_queue.h"
#include "tests/support/data_folder.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QThread>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace scrutor;
using testing_support::DataFolder;

namespace {

// Runs each test once per engine. GoogleTest builds a new fixture for every test, so each starts
// with a data folder of its own and can expect exact record counts.
class AdLoad : public ::testing::TestWithParam<store::Engine> {
protected:
    void put(const char* table,
             std::initializer_list<std::pair<const char16_t*, QVariant>> fields) {
        scrutor_tests::put_record(folder.db(), table, fields);
    }
    // Returns a pointer into the book's own vector, so it is valid just as long as that book lives
    // and its records are not moved. An item found in both stock tables has two records, of which
    // this gives the first; a missing item gives null.
    const AdRecord* find(const AdBook& book, int item) {
        for (const AdRecord& r : book.records) {
            if (r.n[static_cast<size_t>(N::item)] == item) {
                return &r;
            }
        }
        return nullptr;
    }
    // Turns the pointer back into an index by subtracting the start of the vector, because links
    // to forms and police records are reached through the row and not through the bare record. A
    // missing item gives a row without a record, so the checks fail instead of reading through
    // null.
    AdRow row_of(const AdBook& book, int item) {
        const AdRecord* r = find(book, item);
        return r == nullptr ? AdRow() : book.row(static_cast<size_t>(r - book.records.data()));
    }
    // GetParam() can be used this early because GoogleTest sets the parameter before it constructs
    // the fixture.
    DataFolder folder{GetParam()};
};

// Five items enter and four come out: 1 from the history table, 2, 3 and 5 from current stock,
// while 4 is dropped for its category. Each of the four has a different mix of details, form and
// police record, so every kind of link is seen both present and absent.
TEST_P(AdLoad, MergesDetailsAndLinksFormsAndPoliceRecords) {
    put("invt_history", {{u"item", 1},
                         {u"catid", 2},
                         {u"status", QStringLiteral("S")},
                         {u"sellpawn", 77},
                         {u"desc", QStringLiteral("GLOCK 19 9MM")}});
    // Joined to the stock record by item. Its tavix_num is what leads on to the form; the stock
    // record itself has no such number.
    put("invt_guns", {{u"item", 1},
                      {u"gunnum", 10},
                      {u"tavix_num", 512},
                      {u"serial", QStringLiteral("AB1")},
                      {u"gunman", QStringLiteral("GLOCK")},
                      {u"gunadate", QDate(2023, 1, 2)},
                      {u"atf_review", true}});
    // Found through tavix_num 512. The event number 5 is also the number of an item below, so a
    // link made by the wrong column would show.
    put("tavix_forms", {{u"event", 5},
                        {u"tavix_num", 512},
                        {u"estatus", 8},
                        {u"e9_last", QStringLiteral("DOE")},
                        {u"date", QDate(2023, 2, 1)}});
    // A form numbered 0 must neither be loaded nor attach itself to a firearm without a form
    // number, which reads as 0 too. The form count of 1 below depends on this.
    put("tavix_forms", {{u"event", 6}, {u"tavix_num", 0}, {u"estatus", 3}});
    put("invt", {{u"item", 2}, {u"catid", 2}, {u"status", QStringLiteral("1")}, {u"substat", 1}});
    put("invt_guns", {{u"item", 2}, {u"gunnum", 11}, {u"tavix_num", 999}});
    // Linked by item. Its status 1 matches the sub-status 1 of the stock record, which is what
    // allows the shoplift date to be used as the disposition date.
    put("polcinvt", {{u"item", 2},
                     {u"status", 1},
                     {u"complaint", QStringLiteral("ATF-9")},
                     {u"shoplift", QDate(2023, 4, 5)}});
    put("invt", {{u"item", 3}, {u"catid", 2}, {u"status", QStringLiteral("I")}}); // no details
    put("invt", {{u"item", 4}, {u"catid", 5}, {u"status", QStringLiteral("I")}}); // jewelry
    put("invt", {{u"item", 5}, {u"catid", 2}, {u"status", QStringLiteral("S")}});
    put("invt_guns", {{u"item", 5}, {u"gunnum", 12}, {u"tavix_num", 512}}); // second gun, same form

    // The loader needs the settings because it works out the disposition while loading and stores
    // it in each record, with this name and date for whatever is still in house.
    AdSettings settings;
    settings.gun.g_first = QStringLiteral("IN");
    settings.gun.g_last = QStringLiteral("HOUSE");
    settings.gun.g_date = QDate(2023, 12, 31);
    const AdBook book = load_ad_book(folder.db(), settings);
    // A fatal check, so that a wrong count stops the test before the checks on single items add
    // their own failures.
    ASSERT_EQ(book.size(), 4u);
    EXPECT_EQ(find(book, 4), nullptr);
    EXPECT_EQ(book.forms.size(), 1u); // one form shared by its two firearms

    const AdRow sold = row_of(book, 1);
    EXPECT_EQ(sold.n(N::gunnum), 10);
    EXPECT_EQ(sold.text(T::desc), QStringLiteral("GLOCK 19 9MM"));
    EXPECT_EQ(sold.text(T::gunman), QStringLiteral("GLOCK"));
    EXPECT_EQ(sold.date(D::gunadate), QDate(2023, 1, 2));
    EXPECT_TRUE(sold.flag(L::atf_review));
    ASSERT_TRUE(sold.has_form());
    EXPECT_EQ(sold.form_text(FT::e9_last), QStringLiteral("DOE"));
    EXPECT_EQ(sold.form_date(FD::date), QDate(2023, 2, 1));
    EXPECT_FALSE(sold.has_police());
    // Working fields: a sale waiting on a delayed check is in house.
    EXPECT_TRUE(sold.flag(L::in_house));
    // The name is the settings' first and last name joined. The in-house flag checked above agrees
    // with in_house_firearm and not with in_house, which is false for a sale on a delayed check.
    EXPECT_EQ(sold.text(T::dis_to), QStringLiteral("IN HOUSE"));
    EXPECT_EQ(sold.date(D::dis), QDate(2023, 12, 31));
    EXPECT_EQ(say_log_status(sold), QStringLiteral("Sale 77 NICS Delayed"));
    // Item 5 reaches the same form as item 1, so sharing a form must not leave the second firearm
    // without its link.
    EXPECT_EQ(row_of(book, 5).has_form(), true);

    const AdRow stolen = row_of(book, 2);
    EXPECT_FALSE(stolen.has_form()); // form 999 does not exist
    ASSERT_TRUE(stolen.has_police());
    // Built from the linked police record, so the links have to be made before the working fields
    // are filled in.
    EXPECT_EQ(stolen.text(T::dis_to), QStringLiteral("ATF Incident # ATF-9"));
    EXPECT_EQ(stolen.date(D::dis), QDate(2023, 4, 5));
    EXPECT_FALSE(stolen.flag(L::in_house));

    const AdRow bare = row_of(book, 3);
    // A firearm without a details record must stay in the book: its numbers read as 0 and its
    // texts as empty. An inner join of the two tables would lose it.
    EXPECT_EQ(bare.n(N::gunnum), 0);
    EXPECT_TRUE(bare.text(T::serial).isEmpty());
    EXPECT_TRUE(bare.flag(L::in_house));
}

// Guards against rows multiplying in the join. Two details records and two police records would
// turn one stock record into 2 x 2 = 4 rows, and the history record for the same item into four
// more.
TEST_P(AdLoad, ARepeatedDetailsOrPoliceRecordKeepsOneRow) {
    put("invt", {{u"item", 7}, {u"catid", 2}, {u"status", QStringLiteral("1")}, {u"substat", 3}});
    put("invt_guns", {{u"item", 7}, {u"gunnum", 1}});
    put("invt_guns", {{u"item", 7}, {u"gunnum", 1}});
    put("polcinvt", {{u"item", 7}, {u"status", 3}, {u"department", QStringLiteral("PD")}});
    put("polcinvt", {{u"item", 7}, {u"status", 3}, {u"department", QStringLiteral("PD")}});
    put("invt_history", {{u"item", 7}, {u"catid", 2}, {u"status", QStringLiteral("S")}});
    const AdBook book = load_ad_book(folder.db(), AdSettings());
    // The item once from each table, as the book appends both.
    EXPECT_EQ(book.size(), 2u);
}

// PostgreSQL hands equal keys back in the order its plan meets them: an UPDATE moves a row to
// the end of its table, a hash join reverses a bucket. Each store below is written so that the
// order of insertion, and the order after the update, both differ from the book's own.
TEST_P(AdLoad, TheBookLoadsInOneOrderWhateverThePlan) {
    for (const int item : {30, 10, 20}) {
        put("invt", {{u"item", item}, {u"catid", 2}, {u"status", QStringLiteral("I")}});
    }
    for (const int item : {25, 5}) {
        put("invt_history", {{u"item", item}, {u"catid", 2}, {u"status", QStringLiteral("S")}});
    }
    ASSERT_TRUE(folder.db().exec(
        QStringLiteral("UPDATE \"invt\" SET \"desc\" = '' WHERE \"item\" IN (10, 30)")));
    ASSERT_TRUE(folder.db().exec(QStringLiteral("ANALYZE")));
    const std::vector<int> load_order = {5, 25, 10, 20, 30}; // history first, then by item
    auto items_of = [](const AdBook& book) {
        std::vector<int> out;
        for (const AdRecord& r : book.records) {
            out.push_back(r.n[static_cast<size_t>(N::item)]);
        }
        return out;
    };
    for (const auto& [reader, piece] :
         {std::pair{AdReader::engine, qint64{16384}}, std::pair{AdReader::engine, qint64{1}},
          std::pair{AdReader::qtsql, qint64{16384}}}) {
        SCOPED_TRACE(reader == AdReader::engine ? piece : -1);
        AdBook book = load_ad_book(folder.db(), AdSettings(), {}, reader, piece);
        EXPECT_EQ(items_of(book), load_order);
        // Every firearm has the same description and gun number 0: both orders tie
        // throughout, and keep the load order.
        AdBrowser browser(std::move(book), AdSettings(), folder.path());
        for (const AdOrder order : {AdOrder::desc, AdOrder::gun}) {
            browser.set_headers(order);
            browser.set_filter();
            std::vector<int> listed;
            for (size_t pos = 0; pos < browser.size(); ++pos) {
                listed.push_back(browser.row_at(pos).n(N::item));
            }
            EXPECT_EQ(listed, load_order);
        }
    }
}

// The linked records of an item with two of each: the first of each in the whole-record order
// (details and police records by their fields after `item`, forms after `tavix_num`), the same in
// the book, through either reader, and in the record view's fresh copy of the firearm.
TEST_P(AdLoad, TheFirstOfRepeatedLinkedRecordsIsLinked) {
    put("invt", {{u"item", 7}, {u"catid", 2}, {u"status", QStringLiteral("1")}, {u"substat", 1}});
    // Inserted last-first, and the first of each then updated (PostgreSQL moves it to the end).
    put("invt_guns",
        {{u"item", 7}, {u"gunnum", 2}, {u"tavix_num", 40}, {u"serial", QStringLiteral("B")}});
    put("invt_guns",
        {{u"item", 7}, {u"gunnum", 1}, {u"tavix_num", 40}, {u"serial", QStringLiteral("A")}});
    put("tavix_forms",
        {{u"event", 101}, {u"tavix_num", 40}, {u"e9_last", QStringLiteral("LATER")}});
    put("tavix_forms",
        {{u"event", 100}, {u"tavix_num", 40}, {u"e9_last", QStringLiteral("FIRST")}});
    // A second firearm of the same transfer links the same first version of the form.
    put("invt", {{u"item", 8}, {u"catid", 2}, {u"status", QStringLiteral("S")}});
    put("invt_guns", {{u"item", 8}, {u"gunnum", 3}, {u"tavix_num", 40}});
    put("polcinvt", {{u"item", 7}, {u"status", 1}, {u"complaint", QStringLiteral("B-2")}});
    put("polcinvt", {{u"item", 7}, {u"status", 1}, {u"complaint", QStringLiteral("A-1")}});
    for (const char* sql :
         {"UPDATE \"invt_guns\" SET \"gunmod\" = 'X' WHERE \"gunnum\" = 1",
          "UPDATE \"tavix_forms\" SET \"user\" = 'X' WHERE \"event\" = 100",
          "UPDATE \"polcinvt\" SET \"pofficer\" = 'X' WHERE \"complaint\" = 'A-1'", "ANALYZE"}) {
        ASSERT_TRUE(folder.db().exec(QString::fromLatin1(sql))) << sql;
    }
    auto expect_first = [](const AdBook& book) {
        ASSERT_EQ(book.size(), 2u);
        EXPECT_EQ(book.row(1).form_text(FT::e9_last), QStringLiteral("FIRST"));
        EXPECT_EQ(book.row(1).text(T::dis_to), QStringLiteral("FIRST,"));
        const AdRow row = book.row(0);
        EXPECT_EQ(row.n(N::gunnum), 1);
        EXPECT_EQ(row.text(T::serial), QStringLiteral("A"));
        ASSERT_TRUE(row.has_form());
        EXPECT_EQ(row.form_text(FT::e9_last), QStringLiteral("FIRST"));
        EXPECT_TRUE(row.has_police() || book.columns == AdColumns::list);
        EXPECT_EQ(row.text(T::dis_to), QStringLiteral("ATF Incident # A-1"));
    };
    {
        SCOPED_TRACE("engine reader");
        expect_first(load_ad_book(folder.db(), AdSettings()));
    }
    for (const AdReader reader : {AdReader::engine, AdReader::qtsql}) {
        SCOPED_TRACE("the list's fields");
        expect_first(load_ad_book(folder.db(), AdSettings(), {}, reader, 1, AdColumns::list));
    }
    {
        SCOPED_TRACE("QtSql reader");
        expect_first(load_ad_book(folder.db(), AdSettings(), {}, AdReader::qtsql));
    }
    {
        SCOPED_TRACE("record view");
        const AdBook item = load_ad_item(folder.db(), 7, AdSettings());
        ASSERT_EQ(item.size(), 1u);
        EXPECT_EQ(item.row(0).text(T::serial), QStringLiteral("A"));
        EXPECT_EQ(item.row(0).form_text(FT::e9_last), QStringLiteral("FIRST"));
        EXPECT_EQ(item.row(0).text(T::dis_to), QStringLiteral("ATF Incident # A-1"));
    }
}

TEST_P(AdLoad, DemoStoreCoversEveryStatusAndIsRepeatable) {
    QString out;
    QTextStream log(&out);
    const QDate today(2026, 3, 18);
    ASSERT_TRUE(ffl::seed_demo_store(folder.db(), folder.path(), log, today)) << out.toStdString();
    const AdBook book = load_ad_book(folder.db(), AdSettings());
    EXPECT_GE(book.size(), 2000u);

    std::set<QString> statuses;
    std::set<QString> details;
    std::set<int> form_statuses;
    std::set<Disposition> cases;
    bool licensee = false, vendor = false, person = false, consigned = false, in_house = false;
    bool delayed_recent = false;
    for (size_t i = 0; i < book.size(); ++i) {
        const AdRow r = book.row(i);
        QString st = say_log_status(r);
        st = st.left(st.indexOf(u' ') < 0 ? st.size() : st.indexOf(u' '));
        statuses.insert(st);
        details.insert(status_to_text(r));
        form_statuses.insert(r.form_n(FN::estatus));
        cases.insert(disposition_case(r));
        licensee = licensee || r.n(N::gunidtype) == 8;
        vendor = vendor || r.flag(L::vendoritem);
        person = person || (!r.flag(L::vendoritem) && r.n(N::gunaidtype) >= 1);
        consigned = consigned || r.flag(L::consign);
        in_house = in_house || r.flag(L::in_house);
        delayed_recent = delayed_recent ||
                         (r.form_n(FN::estatus) == 8 && r.form_date(FD::date).daysTo(today) <= 7);
    }
    for (const char* s : {"Consigned", "Inventory", "Manual", "Sale", "Layaway", "Stolen", "Police",
                          "Damaged", "In", "Redeem"}) {
        EXPECT_TRUE(statuses.count(QString::fromLatin1(s))) << s;
    }
    for (const char* s : {"Shoplifted", "Police Hold", "Police Pickup", "In Collection", "In Pawn",
                          "Redeemed", "Inventory (bundle)", "Consigned", "Sold"}) {
        EXPECT_TRUE(details.count(QString::fromLatin1(s))) << s;
    }
    EXPECT_EQ(cases.size(), 4u);
    EXPECT_TRUE(licensee && vendor && person && consigned && in_house && delayed_recent);

    // Every form status 0..15 among the forms; version histories and edits.
    auto db = folder.open();
    for (int status = 0; status <= 15; ++status) {
        EXPECT_GT(db->count(store::table(u"tavix_forms"), QStringLiteral("estatus = ?"), {status}),
                  0)
            << status;
    }
    EXPECT_GT(db->count(store::table(u"tavix_edits"), QStringLiteral("tavix_sub > 0")), 0);
    EXPECT_GT(db->count(store::table(u"gun_edits")), 0);
    EXPECT_GT(db->count(store::table(u"incklog")), 0);
    EXPECT_GT(
        db->count(store::table(u"tavix_forms"), QStringLiteral("type = ?"), {QStringLiteral("T")}),
        0);

    // PDFs: in year folders and a few still in tavix/ itself, each the completed form rendered
    // from its record, with the number its name gives.
    int filed = 0, loose = 0;
    QDirIterator it(folder.file(QStringLiteral("tavix")), {QStringLiteral("*.pdf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        (f.dir().dirName() == u"tavix" ? loose : filed)++;
        if (filed + loose == 1) {
            const QString number = f.completeBaseName().section(u'-', 1, 1).section(u'(', 0, 0);
            const QString text = testing_support::pdf_text(f.filePath()).simplified();
            EXPECT_TRUE(text.contains(QStringLiteral("Tavix # ") + number)) << number.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("DEMO DOCUMENT")));
        }
    }
    EXPECT_GT(filed, 20);
    EXPECT_GT(loose, 0);

    // The same call on a fresh folder gives the same book.
    DataFolder again(GetParam());
    QString out2;
    QTextStream log2(&out2);
    ASSERT_TRUE(ffl::seed_demo_store(again.db(), again.path(), log2, today));
    EXPECT_EQ(out2, out);
    const AdBook book2 = load_ad_book(again.db(), AdSettings());
    ASSERT_EQ(book2.size(), book.size());
    // The book carries no order of its own (the browser sorts it): compare firearm by firearm.
    std::map<int, QString> first;
    for (size_t i = 0; i < book.size(); ++i) {
        first[book.row(i).n(N::item)] = say_log_disposed_to(book.row(i), AdSettings());
    }
    for (size_t i = 0; i < book2.size(); i += 97) {
        const int item = book2.row(i).n(N::item);
        ASSERT_EQ(first.count(item), 1u) << item;
        EXPECT_EQ(say_log_disposed_to(book2.row(i), AdSettings()), first[item]) << item;
    }
}

// Two calls on the same store must add up. If the second began again at the first number, the set
// of distinct gun numbers would be smaller than 2500.
TEST_P(AdLoad, SeedFirearmsAddsALargeBook) {
    QString out;
    QTextStream log(&out);
    ASSERT_TRUE(ffl::seed_firearms(folder.db(), 2000, log));
    ASSERT_TRUE(ffl::seed_firearms(folder.db(), 500, log)); // continues after the first numbers
    const AdBook book = load_ad_book(folder.db(), AdSettings());
    EXPECT_EQ(book.size(), 2500u);
    std::set<int> gunnums;
    for (const AdRecord& r : book.records) {
        gunnums.insert(r.n[static_cast<size_t>(N::gunnum)]);
    }
    EXPECT_EQ(gunnums.size(), 2500u);
    EXPECT_GT(book.forms.size(), 500u);
    EXPECT_GT(book.police.size(), 0u);
    // An average in whole bytes per firearm. With 2500 firearms the book may take just under 7.5
    // million bytes, which a few more bytes per record will not exceed but a text stored again for
    // each firearm might.
    EXPECT_LT(book.memory_bytes() / book.size(), 3000u); // small books carry the first block
}

// Firearms `first`..`last` in one table, made by the engine itself (a large book in a moment).
void make_firearms(store::Database& db, const char* table, int first, int last) {
    ASSERT_TRUE(
        db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT CAST(? AS INTEGER) UNION ALL "
                               "SELECT i + 1 FROM n WHERE i < ?) "
                               "INSERT INTO \"%1\" (\"item\", \"catid\", \"status\") "
                               "SELECT i, 2, 'I' FROM n")
                    .arg(QLatin1String(table)),
                {first, last}));
}

// Sold while the book loads: the firearm leaves `invt` for `invt_history` in one transaction.
void sell(store::Database& db, int item) {
    ASSERT_TRUE(db.begin_exclusive());
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO \"invt_history\" (\"item\", \"catid\", "
                                       "\"status\") VALUES (?, 2, 'S')"),
                        {item}));
    ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM \"invt\" WHERE \"item\" = ?"), {item}));
    ASSERT_TRUE(db.commit());
}

// The book is one state of the store although its parts are read on several connections: a
// firearm sold half-way through the load is listed once, live or sold, never lost or doubled.
// Parts read at once on several connections arrive interleaved, batch by batch; the book still
// holds them in its load order: history's items, then the live ones, each by item number.
TEST_P(AdLoad, PartsReadAtOnceComeBackInTheLoadOrder) {
    make_firearms(folder.db(), "invt", 1, 24000);
    make_firearms(folder.db(), "invt_history", 24001, 48000);
    const AdBook book = load_ad_book(folder.db(), AdSettings(), {}, AdReader::engine, 1);
    ASSERT_EQ(book.size(), 48000u);
    for (size_t i = 0; i < book.size(); ++i) {
        const int expected = static_cast<int>(i < 24000 ? 24001 + i : i - 24000 + 1);
        ASSERT_EQ(book.row(i).n(N::item), expected) << "firearm " << i;
    }
}

TEST_P(AdLoad, AFirearmSoldWhileTheBookLoadsIsListedOnce) {
    constexpr int per_table = 60000;
    make_firearms(folder.db(), "invt_history", 1, per_table);
    make_firearms(folder.db(), "invt", per_table + 1, 2 * per_table);
    const auto writer = folder.open();
    ASSERT_TRUE(writer);
    // The highest live numbers lie beyond every sold one, in the part read last.
    std::vector<int> sold_meanwhile;
    int calls = 0;
    const AdBook book = load_ad_book(
        folder.db(), AdSettings(),
        [&](qint64, qint64) {
            // The first report comes before the read, the next ones while the parts are read.
            if (++calls >= 2 && sold_meanwhile.size() < 3) {
                const int item = 2 * per_table - static_cast<int>(sold_meanwhile.size());
                sell(*writer, item);
                sold_meanwhile.push_back(item);
            }
        },
        AdReader::engine, 256);
    ASSERT_FALSE(sold_meanwhile.empty()) << "the load reported no progress while reading";
    std::map<int, int> listed;
    for (const AdRecord& r : book.records) {
        ++listed[r.n[static_cast<size_t>(N::item)]];
    }
    EXPECT_EQ(book.size(), static_cast<size_t>(2 * per_table));
    EXPECT_EQ(listed.size(), static_cast<size_t>(2 * per_table));
    for (const int item : sold_meanwhile) {
        EXPECT_EQ(listed[item], 1) << "item " << item;
    }
}

// Covers every test of the AdLoad suite, including the one defined further down, because
// GoogleTest combines tests and parameters at start-up and not at this point.
INSTANTIATE_TEST_SUITE_P(Engines, AdLoad, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

} // namespace

namespace {

// The examiner's connection is subscribed for wake-ups and the screen keeps taking events while
// the book loads: its notifications arrive meanwhile and the book is read whole, because the
// book is read on connections of the loader's own.
TEST(AdLoadPostgresql, WakeUpsDuringTheLoadArriveAndLeaveTheBookWhole) {
    const std::vector<store::Engine> engines = testing_support::engines();
    if (std::find(engines.begin(), engines.end(), store::Engine::postgresql) == engines.end()) {
        GTEST_SKIP() << "no PostgreSQL server for this run";
    }
    DataFolder folder(store::Engine::postgresql);
    constexpr int per_table = 40000;
    make_firearms(folder.db(), "invt_history", 1, per_table);
    make_firearms(folder.db(), "invt", per_table + 1, 2 * per_table);
    coordination::WakeUp wake(folder.db());
    ASSERT_TRUE(wake.listening());
    int woken = 0;
    QObject::connect(&wake, &coordination::WakeUp::woken, [&woken] { ++woken; });
    const auto other = folder.open(); // another party writing the registry meanwhile
    ASSERT_TRUE(other);
    int reports = 0;
    const AdBook book = load_ad_book(
        folder.db(), AdSettings(),
        [&](qint64, qint64) {
            ++reports;
            other->exec(QStringLiteral("UPDATE \"tavix_machines\" SET \"event\" = 0"));
            for (int i = 0; i < 5; ++i) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
                QThread::msleep(1);
            }
        },
        AdReader::engine, 256);
    EXPECT_EQ(book.size(), static_cast<size_t>(2 * per_table));
    std::set<int> items;
    for (const AdRecord& r : book.records) {
        items.insert(r.n[static_cast<size_t>(N::item)]);
    }
    EXPECT_EQ(items.size(), static_cast<size_t>(2 * per_table));
    EXPECT_GE(reports, 3);
    EXPECT_GT(woken, 0) << "no wake-up arrived while the book loaded";
}

} // namespace

namespace {

// Every field of every record with its linked records, as text: the two readers' books compare
// equal when these agree (the engine gives the rows in an order of its own).
std::vector<QString> serialised(const AdBook& book) {
    std::vector<QString> out;
    for (size_t i = 0; i < book.size(); ++i) {
        const AdRow r = book.row(i);
        QStringList f;
        // Runs over the enumeration by count, so a newly added field is compared without a change
        // here. This relies on the values being numbered from 0 without gaps.
        for (size_t k = 0; k < count_of<T>; ++k) {
            f << r.text(static_cast<T>(k));
        }
        for (size_t k = 0; k < count_of<N>; ++k) {
            f << QString::number(r.n(static_cast<N>(k)));
        }
        for (size_t k = 0; k < count_of<D>; ++k) {
            // A missing date gives an empty text, so the field keeps its place in the row.
            f << r.date(static_cast<D>(k)).toString(Qt::ISODate);
        }
        for (size_t k = 0; k < count_of<L>; ++k) {
            f << QString::number(r.flag(static_cast<L>(k)));
        }
        // Without these two marks a firearm with a blank form and one with no form at all could
        // give the same text.
        f << QString::number(r.has_form()) << QString::number(r.has_police());
        for (size_t k = 0; k < count_of<FT>; ++k) {
            f << r.form_text(static_cast<FT>(k));
        }
        for (size_t k = 0; k < count_of<FN>; ++k) {
            f << QString::number(r.form_n(static_cast<FN>(k)));
        }
        for (size_t k = 0; k < count_of<FD>; ++k) {
            f << r.form_date(static_cast<FD>(k)).toString(Qt::ISODate);
        }
        for (size_t k = 0; k < count_of<FL>; ++k) {
            f << QString::number(r.form_flag(static_cast<FL>(k)));
        }
        for (size_t k = 0; k < count_of<PT>; ++k) {
            f << r.police_text(static_cast<PT>(k));
        }
        // Named instead of looped over, so a further police number would need a line of its own
        // here to be compared.
        f << QString::number(r.police_n(PN::status));
        for (size_t k = 0; k < count_of<PD>; ++k) {
            f << r.police_date(static_cast<PD>(k)).toString(Qt::ISODate);
        }
        // The separator is a control character not expected in the data. Joined without one, the
        // fields "AB" and "C" would look the same as "A" and "BC".
        out.push_back(f.join(u'\x1f'));
    }
    // Sorting removes the row order but keeps duplicates, so a firearm that one reader returns
    // twice still makes the books differ.
    std::sort(out.begin(), out.end());
    return out;
}

// Compares the direct reader with the QtSql one on the whole demo store plus one awkward firearm.
// Agreement alone would not reveal a mistake common to both, so the awkward texts are also checked
// against literals at the end.
TEST_P(AdLoad, TheEngineReaderGivesTheBookQtSqlGives) {
    QString out;
    QTextStream log(&out);
    ASSERT_TRUE(ffl::seed_demo_store(folder.db(), folder.path(), log, QDate(2026, 3, 18)));
    // Texts the engines escape or that need trimming: tabs, new lines, backslashes, accents,
    // blanks of other kinds, and a value written untrimmed behind the store's back.
    put("invt", {{u"item", 900001},
                 {u"catid", 2},
                 {u"status", QStringLiteral("I")},
                 {u"desc", QStringLiteral("TAB\tNEW\nLINE\\BACK \u00e9T\u00c9")}});
    // The serial ends in an em space, which trimming must remove although it is not an ASCII
    // blank. The note is a carriage return, a backslash and an N, a text that a reader taking \N
    // for null would damage.
    put("invt_guns", {{u"item", 900001},
                      {u"gunnum", 90001},
                      {u"serial", QStringLiteral("\u00e9\u2003")},
                      {u"gunnote", QStringLiteral("\r\\N")},
                      {u"gunadate", QDate(1999, 12, 31)}});
    // Written with plain SQL so that the blanks reach the table as they are. The no-break space at
    // the end checks that trimming on loading covers more than ordinary spaces.
    ASSERT_TRUE(folder.db().exec(
        QStringLiteral("UPDATE \"invt_guns\" SET \"gunmod\" = ? WHERE \"item\" = ?"),
        {QStringLiteral("  SPACED \u00a0"), 900001}));
    AdSettings settings;
    settings.gun.g_first = QStringLiteral("IN");
    settings.gun.g_date = QDate(2023, 12, 31);
    ASSERT_TRUE(engine_reader_available(folder.db())); // else both loads below are QtSql's
    // The last values start at -1, which no real count can equal, so a callback that never ran
    // fails the checks below.
    int calls = 0;
    qint64 last_read = -1, last_expected = -1;
    const AdBook engine = load_ad_book(folder.db(), settings, [&](qint64 read, qint64 expected) {
        ++calls;
        last_read = read;
        last_expected = expected;
    });
    // An empty callback asks for no progress reports, and the last argument forces the slower path
    // even though the engine's own reader is available.
    const AdBook qtsql = load_ad_book(folder.db(), settings, {}, AdReader::qtsql);
    ASSERT_EQ(engine.size(), qtsql.size());
    EXPECT_EQ(serialised(engine), serialised(qtsql));
    // Counted separately because the serialised text shows which form a firearm sees, not whether
    // firearms share it: a reader that stored one copy for each firearm would pass the text
    // comparison.
    EXPECT_EQ(engine.forms.size(), qtsql.forms.size());
    // Read in small pieces on several threads (SQLite), joined into the same book.
    const AdBook pieces = load_ad_book(folder.db(), settings, {}, AdReader::engine, 300);
    // With 300 as the piece size the demo book of at least 2000 firearms needs several pieces, so
    // this also covers the joining.
    EXPECT_EQ(serialised(pieces), serialised(qtsql));
    // A form used by firearms in different pieces must still be stored once after the join.
    EXPECT_EQ(pieces.forms.size(), qtsql.forms.size());
    // The last report has to be the finished state, with read and expected both equal to the
    // number of firearms; at least two reports must have come in all.
    EXPECT_EQ(last_read, static_cast<qint64>(engine.size()));
    EXPECT_EQ(last_expected, static_cast<qint64>(engine.size()));
    EXPECT_GE(calls, 2);
    for (size_t i = 0; i < engine.size(); ++i) {
        if (engine.row(i).n(N::item) == 900001) {
            EXPECT_EQ(engine.row(i).text(T::desc),
                      QStringLiteral("TAB\tNEW\nLINE\\BACK \u00e9T\u00c9"));
            // Blanks at both ends are gone, while the tab and the line feed inside the description
            // above are kept: trimming touches the ends, not the middle.
            EXPECT_EQ(engine.row(i).text(T::gunmod), QStringLiteral("SPACED"));
            EXPECT_EQ(engine.row(i).text(T::serial), QStringLiteral("\u00e9"));
        }
    }
}

} // namespace
