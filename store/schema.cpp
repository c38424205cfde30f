// The shared tables of the data folder. Field names and index orders are the ones the store's
// FFL application and both stations use; widths are the entry widths.
#include "store/table.h"

#include "store/database.h"

namespace store {
namespace {

// Gives the two tick boxes of one question: "21b" becomes e21b_y and e21b_n. As a blank logical is
// false, both false means not answered, which a single field could not tell from a no.
std::vector<Field> yes_no(const char* question) {
    const QString q = QString::fromLatin1(question);
    return {{QStringLiteral("e") + q + QStringLiteral("_y"), FieldType::logical, 1, 0},
            {QStringLiteral("e") + q + QStringLiteral("_n"), FieldType::logical, 1, 0}};
}

void append(std::vector<Field>& to, const std::vector<Field>& from) {
    // `from` must be another vector than `to`: inserting a vector's own range into itself is
    // undefined.
    to.insert(to.end(), from.begin(), from.end());
}

Table tavix_forms_table() {
    // The order of this list counts: a Record keeps its values by position in it, and
    // Table::column_list names the columns in the same order. Code that reaches values through
    // Record::at() depends on it too.
    std::vector<Field> f = {
        number("event", 8), number("tavix_num", 8), number("tavix_sub", 3), text("type", 1),
        // Section A
        text("e6_qty", 60), logical("e7_redm"), text("e7_list", 40), logical("e8_ppt"),
        // Section B
        logical("e8_4biz"), text("e8_name", 60), text("e8_add", 40), text("e8_zip", 10),
        text("e8_city", 30), text("e8_stat", 2), text("e9_last", 18), text("e9_frst", 16),
        text("e9_mid", 16), text("e10_add1", 40), text("e10_zip1", 10), text("e10_cit1", 30),
        logical("e10_resy"), logical("e10_resn"), logical("e10_resu"), text("e10_sta1", 2),
        text("e10_cou1", 25), text("e10_add2", 40), text("e10_zip2", 10), text("e10_cit2", 30),
        text("e10_sta2", 2), text("e10_cou2", 25), logical("e11_usa"), logical("e11_fore"),
        text("e11_stat", 30), text("e11_city", 30), text("e11_ctry", 60), number("e12_feet", 1),
        number("e12_inch", 2), number("e13_wght", 3), logical("e14_male"), logical("e14_fema"),
        logical("e14_nonb"), date("e15_dob"), text("e16_ssn", 11), text("e17_upin", 25),
        logical("e18a_hl"), logical("e18a_nhl"), logical("e18b_aian"), logical("e18b_asia"),
        logical("e18b_boaa"), logical("e18b_nhpi"), logical("e18b_whit"), logical("e19_usa"),
        logical("e19_othr"), text("e19_ocl", 80), logical("e20_ar"), logical("e20_usc"),
        logical("e20_i94"), text("e20_num", 25), logical("e21a_y"), logical("e21a_n"),
        logical("e21a_nrr")};
    // Adds 28 logicals, a pair for each of the 14 questions, in the order of the list. Question
    // 21a is written out above because it has a third box, e21a_nrr.
    for (const char* q : {"21b", "21c", "21d", "21e", "21f", "21g", "21h", "21i", "21j", "21k",
                          "21l", "21m1", "21m2", "21n"}) {
        append(f, yes_no(q));
    }
    // These follow the question pairs, so a question added to the loop above moves each of them
    // two positions on.
    append(f, {logical("eb_rw_y"), logical("eb_rw_n"), logical("eb_cert"), date("eb_date"),
               logical("ed_cert"), date("ed_date"),
               // Written by the FFL application, read by the examiner station.
               date("date"), text("time", 8), text("user", 8), text("ss", 11),
               text("e26a_type", 40), text("e26a_num", 40), date("e26a_exp"), text("e26a_ia", 40),
               date("e27a_date"), text("e27b_num", 20), logical("e27c_pro"), logical("e27c_den"),
               logical("e27c_can"), logical("e27c_del"), logical("e28_nfa"), text("e29_exem", 40),
               date("e36_dot"), number("nics_fee", 8, 2), logical("void"), logical("eprinted"),
               logical("epaperless"), number("estatus", 2), number("exstatus", 2)});
    // Each index is a name followed by its fields in sort order. The one on tavix_num leaves out
    // tavix_sub, so it finds all rows of a number together. The one on date has the date first,
    // which lets a range of days be read from it, with the time ordering the rows inside a day.
    return {QStringLiteral("tavix_forms"),
            f,
            {{QStringLiteral("event"), {QStringLiteral("event")}},
             {QStringLiteral("tavix_num"), {QStringLiteral("tavix_num")}},
             // the examiner's form browser opens on the last 90 days
             {QStringLiteral("date"), {QStringLiteral("date"), QStringLiteral("time")}}}};
}

Table tavix_control_table() {
    std::vector<Field> f = {number("event", 8),     text("status", 10),   text("type", 1),
                            number("tavix_num", 8), text("custpage", 20), text("fflmach", 30)};
    // One logical per entry, 22 in all, with the prefix put before the text: "18a" gives edit_18a
    // and "brw" gives edit_brw.
    for (const char* flag :
         {"9",   "10",  "10a", "10b", "11",  "12",  "13",  "14",  "15",  "16",  "17",
          "18a", "18b", "19",  "20",  "21a", "21b", "brw", "bct", "bsg", "dct", "dsg"}) {
        f.push_back(
            {QStringLiteral("edit_") + QString::fromLatin1(flag), FieldType::logical, 1, 0});
    }
    // Two loops rather than one keep the four _add fields together ahead of the four _del fields:
    // ec_add, er_add, e1_add, e2_add, then ec_del and so on. Merging them would change the
    // positions.
    for (const char* kind : {"ec", "er", "e1", "e2"}) {
        f.push_back({QString::fromLatin1(kind) + QStringLiteral("_add"), FieldType::logical, 1, 0});
    }
    for (const char* kind : {"ec", "er", "e1", "e2"}) {
        f.push_back({QString::fromLatin1(kind) + QStringLiteral("_del"), FieldType::logical, 1, 0});
    }
    return {
        QStringLiteral("tavix_control"), f, {{QStringLiteral("event"), {QStringLiteral("event")}}}};
}

// Fields an inventory item carries in `invt` and `invt_history`.
std::vector<Field> item_fields() {
    // invt_master begins with these fields as well, so a change here reaches three tables.
    return {number("item", 9),   number("catid", 2), text("desc", 60),      date("itemdate"),
            text("origtype", 1), number("pawn", 8),  number("sellpawn", 8), number("lay", 8),
            text("ss", 11),      text("status", 1),  number("substat", 2),  logical("open"),
            logical("consign"),  logical("noninvt"), number("bundle", 8),   date("disposed")};
}

// Fields of a firearm's details in `invt_guns`.
std::vector<Field> gun_fields() {
    // invt_master takes these fields over too, except those whose name it already has. The widths
    // describe the entry only: normalised() trims text but does not cut it to the width.
    return {number("item", 9),       number("gunnum", 8),    number("tavix_num", 8),
            number("gun4473", 8),    text("serial", 25),     text("gunman", 45),
            text("gunmod", 35),      text("guncal", 25),     text("gunimport", 45),
            text("gunimportc", 45),  text("guntype", 4),     logical("gunnew"),
            logical("gun3310"),      text("gunbarrel", 12),  text("gunaction", 12),
            text("gunfinish", 30),   text("gunmanncic", 3),  text("gunlength", 6),
            text("initials", 10),    text("other", 25),      text("gunnote", 120),
            date("gunadate"),        text("gunafirst", 16),  text("gunamid", 16),
            text("gunalast", 18),    text("gunaadd", 35),    text("gunacsz", 30),
            number("gunaidtype", 1), text("gunadln", 24),    text("gunadlnsta", 2),
            date("gunadlnexp"),      logical("gunadlnnev"),  text("gunass", 11),
            logical("vendoritem"),   date("gundate"),        text("gunfirst", 16),
            text("gunmid", 16),      text("gunlast", 18),    text("gunadd", 40),
            text("guncsz", 45),      number("gunidtype", 1), text("gundln", 24),
            text("gundlnsta", 2),    date("gundlnexp"),      logical("gundlnnev"),
            text("gunss", 11),       logical("atf_review")};
}

std::vector<Table> make_tables() {
    const Index by_item{QStringLiteral("item"), {QStringLiteral("item")}};
    std::vector<Table> t;
    t.push_back({QStringLiteral("schema_info"), {number("version", 4)}, {}});
    t.push_back(
        {QStringLiteral("tavix_machines"),
         // Version 4: `ready_polled`, set by a customer station's own poll once it
         // has seen itself READY without an event; any write of `status` or `event`
         // clears it (a trigger), so it always speaks of the READY that is there now.
         {text("machine", 40), text("status", 12), number("event", 8), logical("ready_polled")},
         {}});
    t.push_back(tavix_control_table());
    t.push_back(tavix_forms_table());
    t.push_back({QStringLiteral("tavix_guns"),
                 {number("event", 8), number("tavix_num", 8), number("gunline", 3),
                  text("gunman", 45), text("gunmod", 35), text("serial", 25), text("guntype", 20),
                  text("guncal", 25), number("item", 9), text("guntype2", 20)},
                 {{QStringLiteral("event"), {QStringLiteral("event")}},
                  {QStringLiteral("tavix_num"), {QStringLiteral("tavix_num")}},
                  by_item}});
    t.push_back({QStringLiteral("tavix_help"),
                 {text("topic", 30), memo("help_text")},
                 {{QStringLiteral("topic"), {QStringLiteral("topic")}}}});
    t.push_back({QStringLiteral("tavix_edits"),
                 {number("tavix_num", 8), number("tavix_sub", 3), date("date"), text("time", 8),
                  text("user", 8), number("estatus", 2), memo("edits")},
                 {{QStringLiteral("tavix_num"),
                   {QStringLiteral("tavix_num"), QStringLiteral("tavix_sub")}}}});
    t.push_back({QStringLiteral("next4473"), {number("next4473", 8)}, {}});
    t.push_back({QStringLiteral("errorlog"),
                 {date("date"), text("time", 8), text("version", 10), memo("log")},
                 {}});
    t.push_back(
        {QStringLiteral("form_preferences"),
         {text("formname", 60), text("machine", 40), number("width", 6), number("height", 6),
          number("left", 6), number("top", 6), number("windowstat", 1), number("owidth", 6),
          number("oheight", 6)},
         {{QStringLiteral("formname"), {QStringLiteral("formname"), QStringLiteral("machine")}}}});
    t.push_back(
        {QStringLiteral("zipcode"),
         {text("zipcode", 5), text("city", 30), text("state", 2), text("county", 25)},
         {{QStringLiteral("zipcode"), {QStringLiteral("zipcode")}},
          // one order serves both the state list and every state's city list
          {QStringLiteral("states_usa"), {QStringLiteral("state"), QStringLiteral("city")}}}});
    t.push_back({QStringLiteral("zipcode_canada"),
                 {text("zipcode", 6), text("city", 30), text("state", 2)},
                 {{QStringLiteral("zipcode"), {QStringLiteral("zipcode")}}}});
    t.push_back({QStringLiteral("countries"),
                 {text("country", 60)},
                 {{QStringLiteral("country"), {QStringLiteral("country")}}}});

    std::vector<Field> item = item_fields();
    t.push_back({QStringLiteral("invt"), item, {by_item}});
    t.push_back({QStringLiteral("invt_history"), item, {by_item}});
    std::vector<Field> master = item;
    for (const Field& g : gun_fields()) {
        bool dup = false;
        for (const Field& m : master) {
            dup = dup || m.name == g.name;
        }
        if (!dup) {
            master.push_back(g);
        }
    }
    for (const Field& w :
         {date("dis"), text("dis_to", 120), logical("in_house"), logical("tagmove")}) {
        master.push_back(w);
    }
    t.push_back({QStringLiteral("invt_master"), master, {}});
    t.push_back({QStringLiteral("invt_guns"), gun_fields(), {by_item}});
    t.push_back({QStringLiteral("invt_titles"),
                 {number("item", 9), text("title_num", 30), text("vin", 25), text("make", 30),
                  text("model", 30), number("year", 4)},
                 {by_item}});
    t.push_back({QStringLiteral("invt_jewelry"),
                 {number("item", 9), text("metal", 20), text("karat", 10), number("weight", 8, 2),
                  text("stones", 60)},
                 {by_item}});
    t.push_back({QStringLiteral("polcinvt"),
                 {number("item", 9), number("status", 1), text("complaint", 30),
                  text("department", 40), text("pofficer", 40), date("shoplift"), date("pickup")},
                 {by_item}});
    t.push_back(
        {QStringLiteral("incklog"),
         {number("item", 9), date("date"), text("time", 8), text("user", 8), number("fee", 8, 2),
          text("approval", 20), logical("decline"), text("origtype", 1)},
         {by_item}});
    t.push_back({QStringLiteral("gun_edits"),
                 {number("event", 8), number("item", 9), date("date"), text("time", 8),
                  text("user", 8), memo("changes")},
                 {{QStringLiteral("event"), {QStringLiteral("event")}}, by_item}});
    t.push_back({QStringLiteral("cust"),
                 {text("ss", 11), text("first", 16), text("middle", 16), text("last", 18),
                  logical("vendor"), text("address", 40), text("city", 30), text("state", 2),
                  text("zip", 10)},
                 {{QStringLiteral("ss"), {QStringLiteral("ss")}}}});
    t.push_back({QStringLiteral("gunman"), {text("gunman", 45), text("ncic", 3)}, {}});
    t.push_back({QStringLiteral("pawn"),
                 {number("tavix_num", 8), number("pawn", 8), text("origtype", 1), text("ss", 11),
                  date("date"), number("amount", 10, 2)},
                 {{QStringLiteral("tavix_num"), {QStringLiteral("tavix_num")}}}});
    // Version 2: the seals of certified forms, written by the customer station.
    t.push_back(
        {QStringLiteral("tavix_seals"),
         {number("seal_id", 10), number("tavix_num", 8), number("tavix_sub", 3), text("kind", 12),
          date("date"), text("time", 8), text("machine", 40), text("answers_sha256", 64),
          memo("items"), memo("images"), text("prev_sha256", 64), text("seal_sha256", 64)},
         {{QStringLiteral("seal_id"), {QStringLiteral("seal_id")}},
          {QStringLiteral("tavix_num"), {QStringLiteral("tavix_num")}}}});
    // Version 3: when sealing began, one row. Forms numbered up to `after_num` were certified
    // before it; the seals up to `after_seal` cover Section B and D only (the store's seals of
    // version 2). The chain runs through this row, so it cannot be changed unnoticed either.
    t.push_back({QStringLiteral("tavix_sealing"),
                 {date("began"), text("time", 8), number("after_num", 8), number("after_seal", 10),
                  text("how", 20)},
                 {}});
    return t;
}

} // namespace

// Built on the first call and then kept for the life of the program. C++ lets only one thread run
// the initialisation while others wait. Records hold pointers to these tables, so the vector must
// not change or be rebuilt later.
const std::vector<Table>& all_tables() {
    static const std::vector<Table> tables = [] {
        std::vector<Table> all = make_tables();
        // The lookups are built once the field lists are final, because each one stores positions
        // and views of the field names. Fields added after this would be missing from the stored
        // column list.
        for (Table& t : all) {
            t.build_lookup();
        }
        return all;
    }();
    return tables;
}

const std::vector<Migration>& migrations() {
    static const std::vector<Migration> steps = {
        {2, {QStringLiteral("tavix_seals")}},
        {3, {QStringLiteral("tavix_sealing")}, {}, nullptr, true},
        {4,
         {},
         {{QStringLiteral("tavix_machines"), QStringLiteral("ready_polled")}},
         ready_polled_trigger_sql},
    };
    return steps;
}

} // namespace store
