// The one table description creates every table on both engines, and records round-trip
// through the storage contract (trimmed text, 0/1 or BOOLEAN, ISO dates, NULL for no date).
#include "store/database.h"
#include "tests/support/data_folder.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace store;
using testing_support::DataFolder;

// The parameter is the database engine, so each test body below runs once for every engine that
// testing_support::engines() returns.
class Schema : public ::testing::TestWithParam<Engine> {};

TEST_P(Schema, CreatesEveryTableWithItsVersion) {
    DataFolder folder(GetParam());
    Database& db = folder.db();
    for (const Table& t : all_tables()) {
        EXPECT_TRUE(db.table_exists(t.name)) << t.name.toStdString();
    }
    EXPECT_EQ(db.stored_schema_version(), schema_version);
}

TEST_P(Schema, RecordRoundTripKeepsTheStorageContract) {
    DataFolder folder(GetParam());
    Database& db = folder.db();
    const Table& forms = table(u"tavix_forms");
    Record r(forms);
    r.set(u"event", 42);
    r.set(u"e9_last", QStringLiteral("  Smith  "));
    r.set(u"e14_male", true);
    r.set(u"e15_dob", QDate(1980, 2, 29));
    r.set(u"nics_fee", 2.5);
    ASSERT_TRUE(db.insert(r));

    auto back = db.find(forms, u"event", 42);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->text(u"e9_last"), QStringLiteral("Smith"));
    EXPECT_TRUE(back->logical(u"e14_male"));
    EXPECT_FALSE(back->logical(u"e14_fema"));
    EXPECT_EQ(back->date(u"e15_dob"), QDate(1980, 2, 29));
    EXPECT_FALSE(back->date(u"eb_date").isValid());
    EXPECT_DOUBLE_EQ(back->number(u"nics_fee"), 2.5);

    // What the store's own program reads: ISO text / DATE, and NULL for an empty date.
    auto raw =
        db.exec(QStringLiteral("SELECT e15_dob, eb_date IS NULL, e14_male FROM tavix_forms"));
    ASSERT_TRUE(raw && raw->next());
    EXPECT_EQ(raw->value(0).toString().left(10), QStringLiteral("1980-02-29"));
    EXPECT_TRUE(raw->value(1).toBool());
    EXPECT_EQ(raw->value(2).toString(),
              GetParam() == Engine::sqlite ? QStringLiteral("1") : QStringLiteral("true"));
}

TEST_P(Schema, UpdateAndDeleteBindEveryValue) {
    DataFolder folder(GetParam());
    Database& db = folder.db();
    const Table& machines = table(u"tavix_machines");
    Record r(machines);
    // The quotes would end a string literal if the name were pasted into the SQL text. The row is
    // found, updated and deleted only if the name travels as a bound value.
    r.set(u"machine", QStringLiteral("O'BRIEN\"; DROP TABLE tavix_machines; --"));
    r.set(u"status", QStringLiteral("READY"));
    ASSERT_TRUE(db.insert(r));
    // The condition takes the name from the record rather than repeating the literal, so it
    // matches whatever form set() kept.
    ASSERT_TRUE(db.update(machines, {{QStringLiteral("event"), 7}}, QStringLiteral("machine = ?"),
                          {r.text(u"machine")}));
    auto back = db.find(machines, u"machine", r.text(u"machine"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->integer(u"event"), 7);
    // remove() returns the number of rows deleted: exactly one here, after which the table is
    // empty.
    EXPECT_EQ(db.remove(machines, QStringLiteral("machine = ?"), {r.text(u"machine")}), 1);
    EXPECT_EQ(db.count(machines), 0);
}

// A folder of version 2 has no ready mark: the migration adds the field and the trigger that
// clears it, and leaves the station rows as they were.
TEST_P(Schema, AFolderOfTheVersionBeforeGainsTheReadyMark) {
    DataFolder folder(GetParam());
    Database& db = folder.db();
    ASSERT_TRUE(db.exec(GetParam() == Engine::sqlite
                            ? QStringLiteral("DROP TRIGGER tavix_ready_polled")
                            : QStringLiteral("DROP TRIGGER tavix_ready_polled ON tavix_machines")));
    ASSERT_TRUE(db.exec(QStringLiteral("ALTER TABLE tavix_machines DROP COLUMN ready_polled")));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO tavix_machines(machine, status, event) "
                                       "VALUES ('COUNTER1', 'READY', 0)")));
    // The version before the one that added the mark (the sealing record of the version before
    // it stays in place).
    ASSERT_TRUE(
        db.exec(QStringLiteral("UPDATE schema_info SET version = ?"), {schema_version - 1}));
    QString error;
    ASSERT_EQ(db.migrate(&error), 1) << error.toStdString();
    EXPECT_EQ(db.stored_schema_version(), schema_version);
    auto row = db.find(table(u"tavix_machines"), u"machine", QStringLiteral("COUNTER1"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(u"status"), QStringLiteral("READY"));
    EXPECT_FALSE(row->logical(u"ready_polled"));
    ASSERT_TRUE(
        db.update(table(u"tavix_machines"), {{QStringLiteral("ready_polled"), true}}, {}, {}));
    ASSERT_TRUE(db.update(table(u"tavix_machines"), {{QStringLiteral("event"), 4}}, {}, {}));
    row = db.find(table(u"tavix_machines"), u"machine", QStringLiteral("COUNTER1"));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->logical(u"ready_polled")) << "the trigger came with the migration";
}

INSTANTIATE_TEST_SUITE_P(Engines, Schema, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());
