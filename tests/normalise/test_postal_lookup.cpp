// Places from postal codes on both engines: one match fills at once, several go to the picker,
// Canadian codes are found in any case, codes of the wrong shape are not looked up at all.
#include "runtime/ui/boxes.h"
#include "runtime/ui/test_seam.h"
#include "tavix/postal_lookup.h"
#include "tavix/ui/select_zipcode_picker.h"
#include "tests/normalise/print_qstring.h"
#include "tests/support/data_folder.h"

#include <QKeyEvent>
#include <QTableView>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Takes the queued row and remembers what it was offered.
struct ScriptedPicker : tavix::PostalPicker {
    // The rows are copied, so a test can still inspect them after the lookup has returned.
    int pick(const std::vector<store::Record>& rows, bool canada) override {
        offered = rows;
        offered_canada = canada;
        ++calls;
        return row;
    }
    // Zero-based index handed back as it stands, with no check against the rows offered, so a test
    // can also answer outside the list.
    int row = 0;
    int calls = 0;
    bool offered_canada = false;
    std::vector<store::Record> offered;
};

// Builds the expected fixed-width text: the city padded to 30 characters, the state as given, the
// county padded to 25. With a two-letter state that makes 57 characters; "Knoxville" gets 21
// blanks before "TN". Padding does not cut, so a longer city would shift the state and county.
QString us_result(const char* city, const char* state, const char* county) {
    return QString::fromLatin1(city).leftJustified(30) + QString::fromLatin1(state) +
           QString::fromLatin1(county).leftJustified(25);
}

// Each test runs once per engine on a fresh fixture, so rows added by one test, picker calls and
// collected messages do not carry over to the next.
class PostalLookup : public ::testing::TestWithParam<store::Engine> {
protected:
    void SetUp() override {
        folder = std::make_unique<testing_support::DataFolder>(GetParam());
        zip("37902", "Knoxville", "TN", "Knox");
        // The three places of 12345 go in out of alphabetical order, so a result in the order
        // Alpha, Mid, Zeta cannot come from the order of insertion.
        zip("12345", "Zeta", "NY", "Schenectady");
        zip("12345", "Alpha", "NY", "Schenectady");
        zip("12345", "Mid", "NY", "Albany");
        zip("09001", "APO", "AE", "");
        // Canadian codes are stored in upper case and without a blank; the lower-case lookups
        // below depend on that.
        canada("K1A0B1", "Ottawa", "ON");
        canada("H0H0H0", "North Pole", "QC");
        canada("H0H0H0", "Lapland", "QC");
    }
    store::Database& db() { return folder->db(); }
    // A failed insert ends only this helper: the failure is recorded, but the calling test or
    // SetUp runs on without the row.
    void zip(const char* code, const char* city, const char* state, const char* county) {
        store::Record r(store::table(u"zipcode"));
        r.set(u"zipcode", QString::fromLatin1(code));
        r.set(u"city", QString::fromLatin1(city));
        r.set(u"state", QString::fromLatin1(state));
        r.set(u"county", QString::fromLatin1(county));
        ASSERT_TRUE(db().insert(r));
    }
    // The province goes into the state column, and no county is set, which is why Canadian results
    // are expected with a blank one.
    void canada(const char* code, const char* city, const char* province) {
        store::Record r(store::table(u"zipcode_canada"));
        r.set(u"zipcode", QString::fromLatin1(code));
        r.set(u"city", QString::fromLatin1(city));
        r.set(u"state", QString::fromLatin1(province));
        ASSERT_TRUE(db().insert(r));
    }
    // Takes a QVariant so that tests can also pass a number or no value at all. The picker and
    // dialogs are the fixture's, so calls and messages add up over several lookups in one test.
    QString lookup(const QVariant& code) {
        return tavix::select_zipcode(db(), code, picker, dialogs);
    }

    std::unique_ptr<testing_support::DataFolder> folder;
    ScriptedPicker picker;
    runtime::ScriptedDialogs dialogs;
};

TEST_P(PostalLookup, OneMatchFillsCityStateAndCountyWithoutThePicker) {
    // The blanks around the code must not prevent the match.
    const QString result = lookup(QStringLiteral(" 37902 "));
    EXPECT_EQ(result, us_result("Knoxville", "TN", "Knox"));
    EXPECT_EQ(result.size(), tavix::zip_result_width);
    const tavix::PostalPlace place = tavix::place_of(result);
    EXPECT_EQ(place.city, QStringLiteral("Knoxville"));
    EXPECT_EQ(place.state, QStringLiteral("TN"));
    EXPECT_EQ(place.county, QStringLiteral("Knox"));
    EXPECT_EQ(picker.calls, 0);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_P(PostalLookup, SeveralMatchesGoToThePickerInCityOrder) {
    // Row 2 is the third place in city order: Alpha, Mid, Zeta.
    picker.row = 2;
    EXPECT_EQ(lookup(QStringLiteral("12345")), us_result("Zeta", "NY", "Schenectady"));
    ASSERT_EQ(picker.calls, 1);
    EXPECT_FALSE(picker.offered_canada);
    // Stops the test here if the count is wrong, since the lines below index into the rows.
    ASSERT_EQ(picker.offered.size(), 3u);
    EXPECT_EQ(picker.offered[0].text(u"city"), QStringLiteral("Alpha"));
    EXPECT_EQ(picker.offered[1].text(u"city"), QStringLiteral("Mid"));
    // Albany belongs to Mid alone, so this shows that city and county stay together when the rows
    // are sorted.
    EXPECT_EQ(picker.offered[1].text(u"county"), QStringLiteral("Albany"));

    picker.row = 1;
    EXPECT_EQ(lookup(QStringLiteral("12345")), us_result("Mid", "NY", "Albany"));
    // A picker answering outside the list still leaves a place.
    picker.row = 7;
    // Index 7 with three rows is expected to give Zeta, the last in city order.
    EXPECT_EQ(tavix::place_of(lookup(QStringLiteral("12345"))).city, QStringLiteral("Zeta"));
}

TEST_P(PostalLookup, EscapeOnThePickerScreenTakesTheFirstRow) {
    runtime_ui::test_seam::reset();
    bool caller_hidden = false;
    // The action is queued before the lookup that opens the screen. It captures a local by
    // reference, so it has to run within this test.
    runtime_ui::test_seam::queue_action(QStringLiteral("frm_select_zipcode"), [&](QDialog* screen) {
        caller_hidden = !screen->parentWidget()->isVisible();
        QTest::keyClick(screen->findChild<QTableView*>(QStringLiteral("grd_zipcode")),
                        Qt::Key_Escape);
    });
    QWidget window;
    // The window must be visible first; otherwise the check that the picker hides its caller would
    // pass without proving anything.
    window.show();
    const QString result = tavix::ui::select_zipcode(db(), QStringLiteral("12345"), &window);
    // Escape does not cancel the lookup: the buyer still gets Alpha, the first place in city
    // order.
    EXPECT_EQ(result, us_result("Alpha", "NY", "Schenectady"));
    EXPECT_TRUE(caller_hidden);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(runtime_ui::test_seam::unanswered().empty());
}

TEST_P(PostalLookup, CanadianCodeInLowerCaseIsFoundWithABlankCounty) {
    const QString result = lookup(QStringLiteral("k1a0b1"));
    EXPECT_EQ(result, QStringLiteral("Ottawa").leftJustified(30) + QStringLiteral("ON") +
                          QString(25, u' '));
    EXPECT_TRUE(tavix::place_of(result).county.isEmpty());

    runtime_ui::test_seam::reset();
    // North Pole is stored before Lapland but comes second by city, and the answer 2 is expected
    // to land on it.
    runtime_ui::test_seam::queue_answer(QStringLiteral("frm_select_zipcode_canada"),
                                        QStringLiteral("2"));
    QWidget window;
    EXPECT_EQ(
        tavix::place_of(tavix::ui::select_zipcode(db(), QStringLiteral("h0h0h0"), &window)).city,
        QStringLiteral("North Pole"));
    ASSERT_EQ(runtime_ui::test_seam::shown().size(), 1u);
    EXPECT_EQ(runtime_ui::test_seam::shown()[0].caption,
              QStringLiteral("Select Location From Postal Code"));
    // Covers only the first lookup, as the call through tavix::ui is not given this object.
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_P(PostalLookup, CodesOfTheWrongShapeAreNotLookedUp) {
    // 37902 is a stored code, yet neither its longer form nor the number 37902 may find it. Six
    // blanks have the length of a Canadian code but still do not count as one.
    for (const QVariant& code :
         {QVariant(QStringLiteral("37902-1234")), QVariant(QStringLiteral("K1A 0B1")),
          QVariant(QStringLiteral("3790")), QVariant(QStringLiteral("")),
          QVariant(QStringLiteral("      ")), QVariant(37902), QVariant()}) {
        EXPECT_TRUE(lookup(code).isEmpty()) << code.toString().toStdString();
    }
    // Unlike a well-formed code without a match, a wrong shape gives no message.
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(picker.calls, 0);
}

TEST_P(PostalLookup, NoMatchTellsTheBuyerAndGivesNothing) {
    EXPECT_TRUE(lookup(QStringLiteral("99999")).isEmpty());
    EXPECT_TRUE(lookup(QStringLiteral("a1b2c3")).isEmpty());
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0], QStringLiteral("No matches for 99999 found."));
    // The message shows the code in upper case, although it was typed as a1b2c3.
    EXPECT_EQ(dialogs.messages[1], QStringLiteral("No matches for A1B2C3 found."));
    EXPECT_TRUE(tavix::place_of(QString()).city.isEmpty());

    // The station's message box, over the calling screen.
    runtime_ui::test_seam::reset();
    runtime_ui::test_seam::queue_answer(runtime_ui::message_box_name, QStringLiteral("Continue"));
    QWidget window;
    EXPECT_TRUE(tavix::ui::select_zipcode(db(), QStringLiteral("99999"), &window).isEmpty());
    ASSERT_EQ(runtime_ui::test_seam::shown().size(), 1u);
    EXPECT_EQ(runtime_ui::test_seam::shown()[0].text,
              QStringLiteral("No matches for 99999 found."));
    EXPECT_TRUE(runtime_ui::test_seam::unanswered().empty());
}

TEST_P(PostalLookup, StateListAndEachStatesCitiesInOrder) {
    zip("37201", "Nashville", "TN", "Davidson");
    zip("37501", "Memphis", "TN", "Shelby");
    zip("37901", "Knoxville", "TN", "Knox");
    // A row with a blank state must not add an empty entry to the state list.
    zip("00000", "Nowhere", "", "");
    EXPECT_EQ(tavix::states_usa(db()),
              (QStringList{QStringLiteral("AE"), QStringLiteral("NY"), QStringLiteral("TN")}));
    // Nashville now has two codes, as Knoxville does with 37901 here and 37902 from SetUp.
    zip("37202", "Nashville", "TN", "Davidson");
    // Each city once, however many ZIP codes it has, as the city list of the birth state offers
    // them.
    EXPECT_EQ(tavix::cities_of_state(db(), QStringLiteral(" tn")),
              (QStringList{QStringLiteral("Knoxville"), QStringLiteral("Memphis"),
                           QStringLiteral("Nashville")}));
    // ON exists only in the Canadian table, which the city list does not draw on.
    EXPECT_TRUE(tavix::cities_of_state(db(), QStringLiteral("ON")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, PostalLookup, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

TEST(StateAbbrToFull, NamesStatesTerritoriesAndMilitaryCodesOnly) {
    // Case and outer blanks are ignored, but the code must match whole: neither T nor TNX may pass
    // for a state. Canadian provinces give an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"ae", "Armed Forces Eu, Can, Mid East"},
        {" tn ", "Tennessee"},
        {"DC", "District of Columbia"},
        {"vi", "U.S. Virgin Islands"},
        {"FM", "Federated States of Micronesia"},
        {"ON", ""},
        {"QC", ""},
        {"", ""},
        {"T", ""},
        {"TNX", ""},
    };
    for (const auto& [code, name] : cases) {
        EXPECT_EQ(tavix::state_abbr_to_full(QString::fromLatin1(code)), QString::fromLatin1(name))
            << code;
    }
    QStringList names;
    for (const char* code :
         {"AK", "AL", "AR", "AZ", "CA", "CO", "CT", "DC", "DE", "FL", "GA", "HI", "IA",
          "ID", "IL", "IN", "KS", "KY", "LA", "MA", "MD", "ME", "MI", "MN", "MO", "MS",
          "MT", "NC", "ND", "NE", "NH", "NJ", "NM", "NV", "NY", "OH", "OK", "OR", "PA",
          "RI", "SC", "SD", "TN", "TX", "UT", "VA", "VT", "WA", "WI", "WV", "WY", "AA",
          "AE", "AP", "AS", "FM", "GU", "MH", "MP", "PR", "PW", "VI"}) {
        const QString name = tavix::state_abbr_to_full(QString::fromLatin1(code));
        EXPECT_FALSE(name.isEmpty()) << code;
        names << name;
    }
    names.removeDuplicates();
    // The list holds 62 codes, so two codes sharing one name would leave fewer than 62 after the
    // duplicates are removed.
    EXPECT_EQ(names.size(), 62);
}

} // namespace
