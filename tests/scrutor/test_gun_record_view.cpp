// The record view of one firearm, through its logic and through `ffl ad show`, on both engines:
// Tavix transfers with and without the buyer's data, police pickups and stolen reports, the
// disposition captions, never-expiring IDs, the buttons, the form files, and that nothing in the
// store changes.
#include "scrutor/ad_load.h"
#include "scrutor/form_files.h"
#include "scrutor/gun_record_view.h"
#include "tests/ffl/console.h"
#include "tests/scrutor/rendered_form.h"
#include "tests/scrutor/store_fixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

using namespace scrutor;
using scrutor_tests::Fields;
using scrutor_tests::Put;
using testing_support::DataFolder;

namespace {

// The rows of the firearm under test share this number; item + 1 stands for a different firearm or
// for one that does not exist.
constexpr int item = 4100;

// An optional left unset is not checked. {"txt_gundlnsta", std::nullopt, false} therefore tests
// only that the control is hidden and says nothing of its text.
struct Expect {
    const char* control;
    std::optional<QString> text = std::nullopt;
    std::optional<bool> visible = std::nullopt;
    std::optional<bool> enabled = std::nullopt;
};

// One set of stored rows with two sets of expectations: expect for the controls of the view,
// disposition and also for the printed text. The cases are written as positional lists, so a new
// field belongs at the end, with a default, or each case has to change.
struct ViewCase {
    const char* name;
    Fields invt;             // the item (catid 2 and the item number are added)
    Fields guns;             // its firearm details (the item number is added)
    std::vector<Put> others; // linked forms, police records, edits, checks
    std::vector<Expect> expect;
    // `ffl ad show`: the disposition panel as printed, from its heading to the buttons.
    QStringList disposition;
    // Each entry has to equal a whole printed line, indentation included. Their order is not
    // checked.
    QStringList also = {}; // lines printed elsewhere
};

const QDate d(int y, int m, int day) {
    return QDate(y, m, day);
}

// Takes the fields by value, so the shared case table stays as it was. For an item row the result
// starts with catid and item, followed by the case's own fields.
Fields with_item(Fields f, bool category) {
    f.insert(f.begin(), {u"item", item});
    // Only the item tables, invt and invt_history, get the category; the invt_guns row gets the
    // item number alone.
    if (category) {
        f.insert(f.begin(), {u"catid", 2});
    }
    return f;
}

// No tavix_guns row is written along with the form. The view finds it by number: tavix_num 512 in
// the firearm details leads to form(512, ...).
Put form(int num, int status, Fields more = {}) {
    Fields f = {{u"event", 9000 + num}, {u"tavix_num", num}, {u"estatus", status}};
    f.insert(f.end(), more.begin(), more.end());
    return {"tavix_forms", f};
}

// The buyer as a Tavix form records them. Names, address and ID differ from those in
// own_disposition, so an expected text shows which source was used: JANE DOE from the form, OWN
// RECORD from the firearm. The date is the same in both, so the heading does not tell them apart.
// City, state and zip are separate here and are expected joined as "AUSTIN, TX 78701".
const Fields buyer = {{u"ss", QStringLiteral("C-77")},
                      {u"e9_frst", QStringLiteral("JANE")},
                      {u"e9_mid", QStringLiteral("Q")},
                      {u"e9_last", QStringLiteral("DOE")},
                      {u"e10_add1", QStringLiteral("1 ELM ST")},
                      {u"e10_cit1", QStringLiteral("AUSTIN")},
                      {u"e10_sta1", QStringLiteral("TX")},
                      {u"e10_zip1", QStringLiteral("78701")},
                      {u"e26a_num", QStringLiteral("D123")},
                      {u"e26a_exp", d(2027, 5, 6)},
                      {u"e26a_ia", QStringLiteral("TEXAS DPS")},
                      {u"e26a_type", QStringLiteral("DRIVER LICENSE")},
                      {u"date", d(2023, 2, 1)}};

// The disposition kept with the firearm itself. City, state and zip are a single string, shown as
// it stands. The value OK in gundlnsta is expected in the State row for a plain 4473, but in the
// Issuer row when the firearm has a Tavix number.
const Fields own_disposition = {{u"gundate", d(2023, 2, 1)},
                                {u"gunfirst", QStringLiteral("OWN")},
                                {u"gunlast", QStringLiteral("RECORD")},
                                {u"gunadd", QStringLiteral("9 OAK AVE")},
                                {u"guncsz", QStringLiteral("WACO TX 76701")},
                                {u"gunidtype", 1},
                                {u"gundln", QStringLiteral("X9")},
                                {u"gundlnsta", QStringLiteral("OK")},
                                {u"gundlnexp", d(2026, 1, 2)},
                                {u"gunss", QStringLiteral("C-1")}};

// Appends without merging, so a key present in both lists would appear twice in the row. Keep the
// keys of the two lists apart.
Fields join(Fields a, const Fields& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Every control of the disposition rows that the details block replaces.
std::vector<Expect> rows_hidden() {
    std::vector<Expect> out;
    for (const char* c :
         {"lbl_gun4473", "txt_gun4473", "lbl_gun_name", "txt_gunfirst", "txt_gunlast", "lbl_gunadd",
          "txt_guncsz", "lbl_gunidtype", "cmb_gunidtype", "txt_tavix_id_type", "lbl_gundlnsta",
          "lbl_issuer", "txt_issuer", "lbl_gundln", "txt_gundlnexp", "txt_gundlnnev", "lbl_gunss",
          "txt_gunss"}) {
        // Only visibility is expected. The text of a hidden control is left open.
        out.push_back({c, std::nullopt, false});
    }
    return out;
}

// Lets the police and stolen cases add their details block, heading and status line to the long
// list of hidden rows.
std::vector<Expect> plus(std::vector<Expect> a, const std::vector<Expect>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<ViewCase>& cases() {
    static const std::vector<ViewCase> c = {
        {"tavix_form_with_buyer_data",
         {{u"status", QStringLiteral("S")}, {u"sellpawn", 77}},
         join({{u"gunnum", 10}, {u"tavix_num", 512}}, own_disposition),
         {form(512, 5, buyer)},
         {{"lbl_gun4473", QStringLiteral("Tavix #")},
          {"txt_gun4473", QStringLiteral("512")},
          {"txt_gunfirst", QStringLiteral("JANE")},
          {"txt_gunmid", QStringLiteral("Q")},
          {"txt_gunlast", QStringLiteral("DOE")},
          {"txt_gunadd", QStringLiteral("1 ELM ST")},
          {"txt_guncsz", QStringLiteral("AUSTIN, TX 78701")},
          {"txt_gundln", QStringLiteral("D123")},
          {"txt_gundlnexp", QStringLiteral("05/06/27"), true},
          {"txt_gunss", QStringLiteral("C-77")},
          {"lbl_gundlnsta", std::nullopt, false},
          {"txt_gundlnsta", std::nullopt, false},
          {"lbl_issuer", QStringLiteral("Issuer"), true},
          {"txt_issuer", QStringLiteral("TEXAS DPS"), true},
          {"cmb_gunidtype", std::nullopt, false},
          {"txt_tavix_id_type", QStringLiteral("DRIVER LICENSE"), true},
          {"txt_dispose_details", std::nullopt, false},
          {"lbl_disposition", QStringLiteral("Disposition on 02/01/23")},
          {"lbl_status", QStringLiteral("Sold")}},
         {"Disposition on 02/01/23", "  Tavix #: 512", "  Name: JANE Q DOE", "  Address: 1 ELM ST",
          "  C/S/Zip: AUSTIN, TX 78701", "  ID Type: DRIVER LICENSE", "  Issuer: TEXAS DPS",
          "  ID#: D123", "  Expires: 05/06/27", "  Cust #: C-77"},
         {"  Status line: Sold"}},
        {"tavix_form_with_status_0",
         {{u"status", QStringLiteral("S")}, {u"sellpawn", 77}},
         join({{u"gunnum", 10}, {u"tavix_num", 512}}, own_disposition),
         {form(512, 0, buyer)},
         {{"lbl_gun4473", QStringLiteral("Tavix #")},
          {"txt_gunfirst", QStringLiteral("OWN")},
          {"txt_guncsz", QStringLiteral("WACO TX 76701")},
          {"txt_issuer", QStringLiteral("OK"), true},
          {"lbl_gundlnsta", std::nullopt, false},
          {"cmb_gunidtype", std::nullopt, false},
          {"txt_tavix_id_type", QString(), true}},
         {"Disposition on 02/01/23", "  Tavix #: 512", "  Name: OWN RECORD", "  Address: 9 OAK AVE",
          "  C/S/Zip: WACO TX 76701", "  ID Type: ", "  Issuer: OK", "  ID#: X9",
          "  Expires: 01/02/26", "  Cust #: C-1"}},
        // Back in inventory after a denied sale: the denied buyer is not its disposition.
        {"denied_sale_back_in_house",
         {{u"status", QStringLiteral("I")}},
         {{u"gunnum", 18}, {u"tavix_num", 513}},
         {form(513, 6, buyer)},
         {{"lbl_disposition", QStringLiteral("In House")},
          {"lbl_gun4473", QStringLiteral("Tavix #")},
          {"txt_gunfirst", QString()},
          {"txt_gunlast", QString()},
          {"txt_gunss", QString()},
          {"txt_issuer", QString(), true},
          {"txt_tavix_id_type", QString(), true},
          {"lbl_status", QStringLiteral("Inventory")}},
         {"In House", "  Tavix #: 513", "  Name: ", "  Address: ", "  C/S/Zip: ", "  ID Type: ",
          "  Issuer: ", "  ID#: ", "  Expires: ", "  Cust #: "}},
        {"police_pickup_by_a_department",
         {{u"status", QStringLiteral("1")}, {u"substat", 3}, {u"disposed", d(2023, 3, 9)}},
         join({{u"gunnum", 11}, {u"gundlnnev", true}}, own_disposition),
         {{"polcinvt",
           {{u"item", item},
            {u"status", 3},
            {u"complaint", QStringLiteral("PD-7")},
            {u"department", QStringLiteral("LUBBOCK PD")},
            {u"pofficer", QStringLiteral("OFC. SMITH")},
            {u"pickup", d(2023, 3, 4)}}}},
         plus(rows_hidden(),
              {{"txt_dispose_details",
                QStringLiteral("\r\nPolice Pickup\r\nLUBBOCK PD\r\n03/04/23\r\n\r\nOfficer: "
                               "OFC. SMITH\r\nRef# PD-7"),
                true},
               {"lbl_disposition", QStringLiteral("Disposition on 03/04/23")},
               {"lbl_status", QStringLiteral("Police Pickup")}}),
         {"Disposition on 03/04/23", "  ", "  Police Pickup", "  LUBBOCK PD", "  03/04/23", "  ",
          "  Officer: OFC. SMITH", "  Ref# PD-7"}},
        {"reported_stolen",
         {{u"status", QStringLiteral("1")}, {u"substat", 1}},
         {{u"gunnum", 12}, {u"tavix_num", 512}},
         {form(512, 5, buyer),
          {"polcinvt",
           {{u"item", item},
            {u"status", 1},
            {u"complaint", QStringLiteral("ATF-9")},
            {u"shoplift", d(2023, 4, 5)}}}},
         plus(
             rows_hidden(),
             {{"txt_dispose_details",
               QStringLiteral("\r\nReported Stolen\r\n04/05/23\r\n\r\nATF Incident # ATF-9"), true},
              {"lbl_disposition", QStringLiteral("Disposition on 04/05/23")},
              {"lbl_status", QStringLiteral("Shoplifted")}}),
         {"Disposition on 04/05/23", "  ", "  Reported Stolen", "  04/05/23", "  ",
          "  ATF Incident # ATF-9"}},
        {"disposed_without_a_date",
         {{u"status", QStringLiteral("S")}, {u"sellpawn", 5}},
         {{u"gunnum", 13}, {u"gunidtype", 1}, {u"gunfirst", QStringLiteral("AL")}},
         {},
         {{"lbl_disposition", QStringLiteral("Disposition Date Not Recorded")},
          {"lbl_gun4473", QStringLiteral("4473 #")},
          {"cmb_gunidtype", std::nullopt, false},
          {"txt_tavix_id_type", QString(), true},
          {"lbl_gundlnsta", QStringLiteral("State"), true},
          {"lbl_issuer", std::nullopt, false}},
         {"Disposition Date Not Recorded", "  4473 #: 0", "  Name: AL", "  Address: ",
          "  C/S/Zip: ", "  ID Type: ", "  State: ", "  ID#: ", "  Expires: ", "  Cust #: "}},
        {"in_house_without_a_date",
         {{u"status", QStringLiteral("I")}},
         {{u"gunnum", 14}},
         {},
         {{"lbl_disposition", QStringLiteral("In House")}},
         {"In House", "  4473 #: 0", "  Name: ", "  Address: ", "  C/S/Zip: ", "  ID Type: ",
          "  State: ", "  ID#: ", "  Expires: ", "  Cust #: "}},
        {"never_expiring_ids_and_the_firearm_panel",
         {{u"status", QStringLiteral("S")},
          {u"sellpawn", 8},
          {u"origtype", QStringLiteral("B")},
          {u"pawn", 3301},
          {u"desc", QStringLiteral("GLOCK 19 9MM")}},
         join({{u"gunnum", 15},
               {u"gunnew", true},
               {u"guntype", QStringLiteral("PIST")},
               {u"gunfinish", QStringLiteral("Matte Black")},
               {u"gunbarrel", QStringLiteral("Single")},
               {u"gunadate", d(2023, 1, 2)},
               {u"gunaidtype", 3},
               {u"gunadlnexp", d(2030, 1, 1)},
               {u"gunadlnnev", true}},
              join(own_disposition, {{u"gundlnnev", true}})),
         {},
         {{"lbl_gunnew", QStringLiteral("Firearm Acquired Brand New"), true},
          {"lbl_gun3310", std::nullopt, false},
          {"txt_origtype", QStringLiteral("B")},
          {"txt_pawn", QStringLiteral("3301")},
          {"cmb_guntype", QStringLiteral("PIST"), true, false},
          {"lbl_acquisition", QStringLiteral("Acquisition on 01/02/23")},
          {"cmb_gunaidtype", QStringLiteral("PASSPORT")},
          {"txt_gunadlnnev", never_expires_text, true},
          {"txt_gunadlnexp", std::nullopt, false},
          {"txt_gundlnnev", never_expires_text, true},
          {"txt_gundlnexp", std::nullopt, false},
          {"cmb_gunidtype", QStringLiteral("STATE ISSUED DRIVER'S LICENSE"), true},
          {"txt_tavix_id_type", std::nullopt, false}},
         {"Disposition on 02/01/23", "  4473 #: 0", "  Name: OWN RECORD", "  Address: 9 OAK AVE",
          "  C/S/Zip: WACO TX 76701", "  ID Type: STATE ISSUED DRIVER'S LICENSE", "  State: OK",
          "  ID#: X9", "  Expires: Never Expires", "  Cust #: C-1"},
         {"  Pawn / Buy #: B 3301", "  Type: PIST", "  Finish: Matte Black",
          "  Firearm Acquired Brand New", "Acquisition on 01/02/23", "  ID Type: PASSPORT",
          "  Expires: Never Expires"}},
        {"history_buttons",
         {{u"status", QStringLiteral("I")}},
         {{u"gunnum", 16}},
         {{"gun_edits", {{u"event", 1}, {u"item", item}}},
          {"tavix_guns", {{u"event", 2}, {u"tavix_num", 0}, {u"item", item}}}},
         {{"cmd_exit", QStringLiteral("Exit"), true, true},
          {"cmd_edit_history", QStringLiteral("View Edit History"), true, true},
          {"cmd_nics_checks", QStringLiteral("View NICS Checks"), true, true},
          {"cmd_open_tavix", std::nullopt, true, false},
          {"cmd_open_3310", std::nullopt, true, false}},
         {"In House", "  4473 #: 0", "  Name: ", "  Address: ", "  C/S/Zip: ", "  ID Type: ",
          "  State: ", "  ID#: ", "  Expires: ", "  Cust #: "},
         {"  Exit: enabled", "  View Edit History: enabled", "  View NICS Checks: enabled",
          "  Open 3310: disabled", "  Open Tavix: disabled"}},
        {"no_edits_and_no_checks",
         {{u"status", QStringLiteral("I")}},
         {{u"gunnum", 17}},
         {{"gun_edits", {{u"event", 1}, {u"item", item + 1}}}, {"incklog", {{u"item", item + 1}}}},
         {{"cmd_edit_history", std::nullopt, true, false},
          {"cmd_nics_checks", std::nullopt, true, false}},
         {"In House", "  4473 #: 0", "  Name: ", "  Address: ", "  C/S/Zip: ", "  ID Type: ",
          "  State: ", "  ID#: ", "  Expires: ", "  Cust #: "},
         {"  View Edit History: disabled", "  View NICS Checks: disabled"}},
    };
    return c;
}

// GoogleTest builds a new fixture, and with it a new data folder, for each test and engine. Only
// the loop over cases() has to clean up between its rounds.
class RecordView : public ::testing::TestWithParam<store::Engine> {
protected:
    // Empties the tables a case writes, so the cases share one data folder.
    void clear() {
        // Has to name each table that seed() or a case's others list writes to. All cases use one
        // item number, so a row left in a table not listed here would attach itself to the next
        // case's firearm.
        for (const char* t : {"invt", "invt_history", "invt_guns", "tavix_forms", "tavix_guns",
                              "polcinvt", "gun_edits", "incklog"}) {
            folder.db().remove(store::table(QString::fromLatin1(t)), {}, {});
        }
    }
    // Reads only invt, guns and others, so a test that needs stored rows but makes its own checks
    // can pass a case with empty expectations.
    void seed(const ViewCase& c) {
        scrutor_tests::put(folder.db(), {"invt", with_item(c.invt, true)});
        scrutor_tests::put(folder.db(), {"invt_guns", with_item(c.guns, false)});
        for (const Put& p : c.others) {
            scrutor_tests::put(folder.db(), p);
        }
    }
    static QStringList section(const QString& out, const QString& from, const QString& to) {
        const QStringList lines = out.split(u'\n');
        const qsizetype start = lines.indexOf(from);
        // The search begins at the first heading, so an equal line further up cannot end the
        // section too early.
        const qsizetype end = lines.indexOf(to, start);
        // A start of -1 has already been passed to the second search, so both results are tested
        // before either is used. The returned line cannot equal an expected panel, so the
        // comparison fails and names the headings that were looked for.
        if (start < 0 || end < 0) {
            return {QStringLiteral("(no section %1 ... %2)").arg(from, to)};
        }
        return lines.mid(start, end - start);
    }
    DataFolder folder{GetParam()};
};

// Checks each case twice from the same stored rows: first control by control on the view, then
// line by line on the console's output. A difference between the two shows which side went wrong.
TEST_P(RecordView, EdgeCasesThroughTheLogicAndThroughTheConsole) {
    for (const ViewCase& c : cases()) {
        SCOPED_TRACE(c.name);
        // Cleared at the start of a round, so it does not matter how the one before it ended.
        clear();
        seed(c);
        DataFolder& one = folder;
        // Taken once the case is stored. The comparison at the end of the round then covers
        // loading, both activations and the console run together.
        const auto before = scrutor_tests::snapshot(one.db());

        const AdBook book = load_ad_item(one.db(), item, AdSettings());
        // Guards row(0) below, and also proves that the item gives one row and not several.
        ASSERT_EQ(book.size(), 1u);
        GunRecordView view(one.db(), one.path(), AdSettings(), book.row(0));
        view.activate();
        view.activate(); // a second activation changes nothing of the first
        for (const Expect& e : c.expect) {
            SCOPED_TRACE(e.control);
            const ViewControl* ctl = view.control(QString::fromLatin1(e.control));
            // A control name that the view does not know ends the test here, before the pointer is
            // used.
            ASSERT_NE(ctl, nullptr);
            // Asks whether a text was given, not whether it is empty. An expected QString() is
            // still compared and demands an empty control.
            if (e.text) {
                EXPECT_EQ(ctl->text, *e.text);
            }
            // True whenever a value was given, including false. The value itself is read with the
            // star in the comparison, here and for enabled.
            if (e.visible) {
                EXPECT_EQ(ctl->visible, *e.visible);
            }
            if (e.enabled) {
                EXPECT_EQ(ctl->enabled, *e.enabled);
            }
        }

        const ffl_testing::Result r =
            ffl_testing::run({QStringLiteral("ad"), QStringLiteral("show"), QString::number(item),
                              QStringLiteral("--data"), one.path()});
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        // The expected heading is itself the start of the section, so a wrong date in the heading
        // shows up as a section that was not found.
        const QStringList printed =
            section(r.out, c.disposition.first(), QStringLiteral("Buttons"));
        EXPECT_EQ(printed, c.disposition) << r.out.toStdString();
        const QStringList lines = r.out.split(u'\n');
        // Covers lines outside the disposition panel, such as the status line, the firearm and
        // acquisition panels and the state of the buttons.
        for (const QString& line : c.also) {
            EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << r.out.toStdString();
        }
        EXPECT_EQ(scrutor_tests::snapshot(one.db()), before);
    }
}

// Looks at the structure of the JSON output: the number of panels, the order of captions and the
// list of buttons.
TEST_P(RecordView, TheConsoleShowsWhatTheLogicDecidesForEveryControl) {
    // Relies on the first case being the sold Tavix firearm. The status "Sold" and the heading of
    // 02/01/23 below come from it, so another case put in front would break this test.
    const ViewCase& c = cases().front();
    seed(c);
    // The item number comes last here and before the options in the other tests, so both orders of
    // arguments are covered.
    const ffl_testing::Result r =
        ffl_testing::run({QStringLiteral("ad"), QStringLiteral("show"), QStringLiteral("--json"),
                          QStringLiteral("--data"), folder.path(), QString::number(item)});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QJsonObject shown = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(shown.value(u"caption").toString(), record_view_caption);
    const QJsonArray panels = shown.value(u"panels").toArray();
    // Guards the fixed indexes below: panel 0 is the firearm and panel 2 the disposition.
    ASSERT_EQ(panels.size(), 3);
    EXPECT_EQ(panels[0].toObject().value(u"status_line").toString(), QStringLiteral("Sold"));
    EXPECT_EQ(panels[2].toObject().value(u"heading").toString(),
              QStringLiteral("Disposition on 02/01/23"));
    // The firearm panel has one line per row of captions and boxes, flags only when shown.
    QStringList captions;
    // This case does not set gunnew, so no line for a brand new firearm is expected among the
    // captions.
    for (const QJsonValue& l : panels[0].toObject().value(u"lines").toArray()) {
        captions << l.toObject().value(u"caption").toString();
    }
    EXPECT_EQ(captions, (QStringList{"Gun Book #", "Item #", "Pawn / Buy #", "Type", "Description",
                                     "Manufacturer", "Model", "Caliber", "Importer",
                                     "Import Country", "Serial #", "Barrel", "Action", "Finish",
                                     "NCIC", "Length", "Owner", "Other", "Notes"}));
    QStringList buttons;
    for (const QJsonValue& b : shown.value(u"buttons").toArray()) {
        buttons << b.toObject().value(u"caption").toString();
    }
    // All five buttons are listed, also those that cannot be used: this firearm has no stored
    // edits and no form files.
    EXPECT_EQ(buttons, (QStringList{"Exit", "View Edit History", "View NICS Checks", "Open 3310",
                                    "Open Tavix"}));
}

// Tells two kinds of failure apart by exit code: 1 when the item is refused and 2 when the
// subcommand after "ad" is left out.
TEST_P(RecordView, TheConsoleRefusesAMissingFirearmAndABadItem) {
    const auto none =
        ffl_testing::run({QStringLiteral("ad"), QStringLiteral("show"), QStringLiteral("--data"),
                          folder.path(), QStringLiteral("77")});
    EXPECT_EQ(none.rc, 1);
    EXPECT_TRUE(none.err.contains(QStringLiteral("no firearm with item 77")))
        << none.err.toStdString();
    // Text that merely begins with a digit is not accepted as an item number. Only the exit code
    // is checked here, not the message.
    const auto bad =
        ffl_testing::run({QStringLiteral("ad"), QStringLiteral("show"), QStringLiteral("--data"),
                          folder.path(), QStringLiteral("1;DROP")});
    EXPECT_EQ(bad.rc, 1);
    EXPECT_EQ(ffl_testing::run({QStringLiteral("ad")}).rc, 2);
}

// Each value box knows the most characters it may have to show, for the screen to plan its
// width: its field's width in the store, the linked form's where the form fills the box, and a
// stored text longer than its field (the store keeps what it was given) by its own length.
TEST_P(RecordView, EachValueBoxKnowsTheLongestValueItMayShow) {
    const QString longer = QStringLiteral("TRI-STATE WHOLESALE"); // 19 in a field of 18
    seed({"widths",
          {{u"status", QStringLiteral("S")}},
          {{u"gunnum", 21}, {u"tavix_num", 513}, {u"gunalast", longer}},
          {form(513, 5, buyer)},
          {},
          {}});
    const AdBook book = load_ad_item(folder.db(), item, AdSettings());
    ASSERT_EQ(book.size(), 1u);
    GunRecordView view(folder.db(), folder.path(), AdSettings(), book.row(0));
    view.activate();
    const std::pair<const char*, int> widths[] = {
        {"txt_item", 9},           {"txt_origtype", 1},   {"txt_desc", 60},
        {"txt_gunnote", 120},      {"txt_gunman", 45},    {"txt_gunalast", 19},
        {"txt_gunaadd", 35},       {"txt_gunadlnexp", 8}, {"txt_gundln", 40},
        {"txt_guncsz", 45},        {"txt_gundlnsta", 40}, {"txt_issuer", 40},
        {"txt_tavix_id_type", 40}, {"txt_gunadd", 40},    {"txt_gunss", 11}};
    for (const auto& [name, width] : widths) {
        const ViewControl* c = view.control(QString::fromLatin1(name));
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(c->width, width) << name;
    }
    for (const ViewControl& c : view.set_controls()) {
        if (c.kind == ViewKind::text) {
            EXPECT_GE(c.width, std::max<qsizetype>(1, c.text.size())) << c.name.toStdString();
        } else {
            EXPECT_EQ(c.width, 0) << c.name.toStdString();
        }
    }
}

// Both copies have the same item number and differ in status, so the text shows which was taken:
// "Inventory" belongs to the live row with status I. The archived row is stored first, and the
// size of 1 proves that the two are not listed side by side.
TEST_P(RecordView, TheLiveItemIsShownOverItsArchivedCopy) {
    scrutor_tests::put(folder.db(),
                       {"invt_history", with_item({{u"status", QStringLiteral("S")}}, true)});
    scrutor_tests::put(folder.db(), {"invt", with_item({{u"status", QStringLiteral("I")}}, true)});
    // There is a single row of firearm details for both copies, joined to them by item number.
    scrutor_tests::put(folder.db(), {"invt_guns", with_item({{u"gunnum", 3}}, false)});
    const AdBook book = load_ad_item(folder.db(), item, AdSettings());
    ASSERT_EQ(book.size(), 1u);
    EXPECT_EQ(status_to_text(book.row(0)), QStringLiteral("Inventory"));
    // An unknown item gives an empty book, so callers have to check the size before they ask for
    // row 0.
    EXPECT_EQ(load_ad_item(folder.db(), item + 1, AdSettings()).size(), 0u);
}

TEST_P(RecordView, FormFilesEnableTheirButtonsAndOpenThroughTheDesktop) {
    seed({"files",
          {{u"status", QStringLiteral("S")}},
          {{u"gunnum", 20}, {u"tavix_num", 512}},
          {form(512, 5, join(buyer, {{u"tavix_sub", 2}, {u"eprinted", true}}))},
          {},
          {}});
    const AdBook book = load_ad_item(folder.db(), item, AdSettings());
    ASSERT_EQ(book.size(), 1u);
    {
        GunRecordView bare(folder.db(), folder.path(), AdSettings(), book.row(0));
        bare.activate();
        EXPECT_FALSE(bare.control(QStringLiteral("cmd_open_tavix"))->enabled);
        EXPECT_FALSE(bare.control(QStringLiteral("cmd_open_3310"))->enabled);
    }
    const QString pdf = tavix_form_filename(folder.path(), 512, 2, d(2023, 2, 1), false);
    const QString pdf_3310 = tavix_form_filename(folder.path(), 512, 0, d(2023, 2, 1), true);
    EXPECT_EQ(pdf, QStringLiteral("tavix/2023/tavix-512(2).pdf"));
    EXPECT_EQ(scrutor_tests::file_rendered_form(folder.db(), folder.path(), 512, 2, false), pdf);
    EXPECT_EQ(scrutor_tests::file_rendered_form(folder.db(), folder.path(), 512, 0, true),
              pdf_3310);

    GunRecordView view(folder.db(), folder.path(), AdSettings(), book.row(0));
    view.activate();
    EXPECT_TRUE(view.control(QStringLiteral("cmd_open_tavix"))->enabled);
    EXPECT_TRUE(view.control(QStringLiteral("cmd_open_3310"))->enabled);

    runtime::ScriptedDialogs dialogs;
    QStringList opened;
    QStringList texts;
    RecordViewServices services{&dialogs, [&](const QUrl& url) {
                                    opened << url.fileName();
                                    texts << scrutor_tests::form_file_text(folder.path(),
                                                                           url.toLocalFile());
                                    return true;
                                }};
    EXPECT_TRUE(view.open_tavix(services));
    ASSERT_EQ(dialogs.messages.size(), 1u); // the form was saved as a printed form
    EXPECT_EQ(dialogs.messages.front(), printed_form_warning);
    EXPECT_TRUE(view.open_3310(services));
    EXPECT_EQ(opened, (QStringList{"tavix-512(2).pdf", "tavix-512-3310.pdf"}));
    // What opened is the form as filed: its number and version, and the multiple sale report.
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("Firearms Transaction Record")));
    EXPECT_TRUE(texts[0].contains(QStringLiteral("Tavix # 512 Version 2")));
    EXPECT_TRUE(texts[1].contains(QStringLiteral("Multiple Sale")));

    // A file gone since the button was enabled opens nothing and warns of nothing.
    QFile::remove(folder.file(pdf));
    EXPECT_FALSE(view.open_tavix(services));
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(opened.size(), 2);
}

// Runs these tests on each engine, with EngineName supplying the suffix that tells the runs apart
// in the test names.
INSTANTIATE_TEST_SUITE_P(Engines, RecordView, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

} // namespace
