// The edit history and the NICS check history of one firearm, through their logic and through
// `ffl ad show`, on both engines: order, columns, the status of each kind of check, the rows
// taken from Tavix forms.
#include "scrutor/gun_histories.h"
#include "tests/ffl/console.h"
#include "tests/scrutor/store_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace scrutor;
using scrutor_tests::Fields;
using scrutor_tests::Put;
using testing_support::DataFolder;

namespace {

// Rows that belong to the firearm under test carry this number. The edit test also writes item +
// 1, to prove that another firearm's rows stay out.
constexpr int item = 5200;

// Builds an incklog row for a check made outside Tavix. The default user BOB differs from the AMY
// of form(), so the User column of an expected row tells which table it came from.
Put check(QDate date, const char* time, const char* approval, bool decline = false, double fee = 0,
          const char* user = "BOB") {
    return {"incklog",
            {{u"item", item},
             {u"date", date},
             {u"time", QString::fromLatin1(time)},
             {u"user", QString::fromLatin1(user)},
             {u"fee", fee},
             {u"approval", QString::fromLatin1(approval)},
             {u"decline", decline},
             {u"origtype", QStringLiteral("P")}}};
}

// Links a form to the firearm. The default event follows the same 9000 + number rule as form(), so
// line(512) and form(512, ...) agree on event 9512 as well as on the number. An explicit event is
// needed when the number is 0 and cannot tell two forms apart.
Put line(int form, int event = 0) {
    return {"tavix_guns",
            {{u"event", event == 0 ? 9000 + form : event}, {u"tavix_num", form}, {u"item", item}}};
}

// The form row holds no item number, so it reaches the firearm's history only through a row built
// by line().
Put form(int num, int status, Fields more, int event = 0) {
    Fields f = {{u"event", event == 0 ? 9000 + num : event},
                {u"tavix_num", num},
                {u"estatus", status},
                {u"user", QStringLiteral("AMY")}};
    f.insert(f.end(), more.begin(), more.end());
    return {"tavix_forms", f};
}

struct NicsCase {
    const char* name;
    std::vector<Put> puts;
    // Expected values are display text: 13:05:09 becomes "1:05 pm", 00:30:00 becomes "12:30 am", a
    // fee of 7.5 becomes "7.50" and a fee of 0 an empty cell.
    std::vector<QStringList> rows; // the six columns as shown
};

// Expected rows run by date and then time, whatever order the puts have. Form 512 shows its
// e27a_date of 02/01/23 with an empty time, not its own date of 01/31/23 at 09:00. An outside
// check marked as declined shows "Declined" even if its code is *PENDING*, and the pending code
// matches in either case and with spaces around it. A line whose form does not exist, as 999,
// still gives a row: blank cells and "Error".
const std::vector<NicsCase>& nics_cases() {
    const QDate feb1(2023, 2, 1);
    static const std::vector<NicsCase> c = {
        {"an_outside_check_and_a_tavix_form",
         {check(feb1, "13:05:09", "NTN1", false, 2),
          form(512, 5,
               {{u"e27a_date", feb1},
                {u"date", QDate(2023, 1, 31)},
                {u"time", QStringLiteral("09:00:00")},
                {u"nics_fee", 0},
                {u"e27b_num", QStringLiteral(" NTN2 ")}}),
          line(512)},
         // The form has a check date: no time, so it comes first on that date.
         {{"02/01/23", "", "AMY", "", "NTN2", "NICS Proceed"},
          {"02/01/23", "1:05 pm", "BOB", "2.00", "NTN1", "Approved"}}},
        {"pending_and_declined_outside_checks",
         {check(feb1, "12:00:00", " *pending* "), check(feb1, "00:30:00", "NTN3", true, 7.5),
          check(QDate(2023, 1, 5), "23:59:00", "*PENDING*", true)},
         {{"01/05/23", "11:59 pm", "BOB", "", "*PENDING*", "Declined"},
          {"02/01/23", "12:30 am", "BOB", "7.50", "NTN3", "Declined"},
          {"02/01/23", "12:00 pm", "BOB", "", "*pending*", "Pending"}}},
        {"two_tavix_forms_for_one_firearm",
         {form(601, 5, {{u"e27a_date", QDate(2023, 1, 20)}, {u"date", QDate(2023, 1, 20)}}),
          form(600, 6, {{u"date", QDate(2023, 1, 10)}, {u"time", QStringLiteral("08:15:00")}}),
          line(601), line(600)},
         {{"01/10/23", "8:15 am", "AMY", "", "", "NICS Denied"},
          {"01/20/23", "", "AMY", "", "", "NICS Proceed"}}},
        {"an_uncertified_form_and_a_missing_one",
         // The line of a form without a number finds its form by event, not another form 0.
         {form(0, 0, {{u"date", QDate(2023, 3, 3)}, {u"time", QStringLiteral("10:00:00")}}, 77),
          form(0, 4, {{u"date", QDate(2023, 3, 1)}}, 76), line(0, 77), line(999)},
         {{"", "", "", "", "", "Error"}, {"03/03/23", "10:00 am", "AMY", "", "", "Error"}}},
    };
    return c;
}

class Histories : public ::testing::TestWithParam<store::Engine> {
protected:
    void clear() {
        for (const char* t : {"tavix_forms", "tavix_guns", "gun_edits", "incklog"}) {
            folder.db().remove(store::table(QString::fromLatin1(t)), {}, {});
        }
    }
    QJsonObject shown() {
        scrutor_tests::put(folder.db(), {"invt", {{u"item", item}, {u"catid", 2}}});
        const ffl_testing::Result r =
            ffl_testing::run({QStringLiteral("ad"), QStringLiteral("show"), QString::number(item),
                              QStringLiteral("--json"), QStringLiteral("--data"), folder.path()});
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        folder.db().remove(store::table(u"invt"), {}, {});
        return QJsonDocument::fromJson(r.out.toUtf8()).object();
    }
    QString shown_text() {
        scrutor_tests::put(folder.db(), {"invt", {{u"item", item}, {u"catid", 2}}});
        const ffl_testing::Result r =
            ffl_testing::run({QStringLiteral("ad"), QStringLiteral("show"), QString::number(item),
                              QStringLiteral("--data"), folder.path()});
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        folder.db().remove(store::table(u"invt"), {}, {});
        return r.out;
    }
    DataFolder folder{GetParam()};
};

TEST_P(Histories, NicsChecksThroughTheLogicAndThroughTheConsole) {
    EXPECT_EQ(GunNicsHistory::headers(),
              (QStringList{"Date", "Time", "User", "Fee", "Transaction Code", "Status"}));
    for (const NicsCase& c : nics_cases()) {
        SCOPED_TRACE(c.name);
        clear();
        for (const Put& p : c.puts) {
            scrutor_tests::put(folder.db(), p);
        }
        const auto before = scrutor_tests::snapshot(folder.db());
        const GunNicsHistory history(folder.db(), item);
        std::vector<QStringList> rows;
        for (size_t r = 0; r < history.rows().size(); ++r) {
            QStringList cells;
            for (int col = 0; col < GunNicsHistory::headers().size(); ++col) {
                cells << history.cell(r, col);
            }
            rows.push_back(cells);
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(history.current(), c.rows.empty() ? -1 : 0);
        EXPECT_EQ(scrutor_tests::snapshot(folder.db()), before);

        std::vector<QStringList> printed;
        const QJsonObject checks = shown().value(u"nics_checks").toObject();
        EXPECT_EQ(checks.value(u"caption").toString(), nics_history_caption);
        for (const QJsonValue& v : checks.value(u"rows").toArray()) {
            QStringList cells;
            for (const QString& h : GunNicsHistory::headers()) {
                cells << v.toObject().value(h).toString();
            }
            printed.push_back(cells);
        }
        EXPECT_EQ(printed, c.rows);

        // The text output: each cell under its heading, an empty date included.
        const QStringList lines = shown_text().split(u'\n');
        const qsizetype caption = lines.indexOf(nics_history_caption);
        ASSERT_GE(caption, 0);
        if (c.rows.empty()) {
            continue;
        }
        const QString& heading = lines.value(caption + 1);
        for (size_t r = 0; r < c.rows.size(); ++r) {
            const QString& row = lines.value(caption + 2 + static_cast<qsizetype>(r));
            for (int col = 0; col < GunNicsHistory::headers().size(); ++col) {
                const qsizetype at = heading.indexOf(GunNicsHistory::headers().at(col));
                ASSERT_GE(at, 0);
                EXPECT_TRUE(row.mid(at).startsWith(c.rows[r][col]) &&
                            (at == 0 || row.at(at - 1) == u' '))
                    << "row " << r << " column " << col << ": " << row.toStdString();
            }
        }
    }
}

TEST(SayLogBrowseStatus, EveryKindOfRow) {
    NicsCheck tavix;
    tavix.origtype = QStringLiteral("E");
    tavix.estatus = 8;
    EXPECT_EQ(say_log_browse_status(tavix), QStringLiteral("NICS Delayed"));
    tavix.estatus = 0;
    tavix.decline = true; // a form's row reads its form's status only
    EXPECT_EQ(say_log_browse_status(tavix), QStringLiteral("Error"));
    NicsCheck outside;
    outside.approval = QStringLiteral("*PENDING* 2");
    EXPECT_EQ(say_log_browse_status(outside), QStringLiteral("Approved")); // not exactly pending
}

// The edits are stored as events 9, 3 and 5, so the order 3, 5, 9 has to come from the history and
// not from insertion.
TEST_P(Histories, EditsInEventOrderWithTheChangesOfTheHighlightedEdit) {
    for (const auto& [event, changes] :
         {std::pair{9, "third"}, std::pair{3, "first"}, std::pair{5, "second\r\nline two"}}) {
        scrutor_tests::put(folder.db(), {"gun_edits",
                                         {{u"event", event},
                                          {u"item", item},
                                          {u"date", QDate(2023, 6, event)},
                                          {u"time", QStringLiteral("10:15:00")},
                                          {u"user", QStringLiteral("TOM")},
                                          {u"changes", QString::fromLatin1(changes)}}});
    }
    // Event 4 would fall between 3 and 5 if the history did not select by item.
    scrutor_tests::put(folder.db(), {"gun_edits", {{u"event", 4}, {u"item", item + 1}}});

    GunEditHistory history(folder.db(), item);
    EXPECT_EQ(GunEditHistory::headers(), (QStringList{"Date", "Time", "User"}));
    ASSERT_EQ(history.rows().size(), 3u);
    EXPECT_EQ(history.cell(0, 0), QStringLiteral("06/03/23"));
    EXPECT_EQ(history.cell(0, 1), QStringLiteral("10:15:00")); // as stored
    EXPECT_EQ(history.cell(2, 0), QStringLiteral("06/09/23"));
    EXPECT_EQ(history.current(), 0);
    // The highlight is already on row 0, but the changes text stays empty until the list gets the
    // focus.
    EXPECT_TRUE(history.mhistory_changes().isEmpty());
    history.focus();
    EXPECT_EQ(history.mhistory_changes(), QStringLiteral("first"));
    // Once the list has had the focus, moving the highlight is enough to change the text.
    history.set_current(1);
    EXPECT_EQ(history.mhistory_changes(), QStringLiteral("second\r\nline two"));
    history.set_current(7); // past the end: the highlight stays
    EXPECT_EQ(history.current(), 1);

    const QJsonObject edits = shown().value(u"edit_history").toObject();
    EXPECT_EQ(edits.value(u"caption").toString(), edit_history_caption);
    const QJsonArray rows = edits.value(u"rows").toArray();
    // Stops the test before rows[1] is read from a list that is too short.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1].toObject().value(u"Date").toString(), QStringLiteral("06/05/23"));
    EXPECT_EQ(rows[1].toObject().value(u"changes").toString(),
              QStringLiteral("second\r\nline two"));
}

// Runs each TEST_P of this fixture once per engine. The status test is a plain TEST because it
// needs no store.
INSTANTIATE_TEST_SUITE_P(Engines, Histories, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

} // namespace
