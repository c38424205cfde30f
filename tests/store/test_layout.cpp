// The layouts the store's FFL application shares with the stations: the fields both sides name
// exist with their kind, text fields take the longest value written into them, and a field
// filled from another table is at least as wide as its source.
#include "store/table.h"

#include <gtest/gtest.h>

using namespace store;

namespace {

struct Expected {
    const char* table;
    const char* field;
    FieldType type;
    int min_width; // text: the longest value stored; number: its digits
};

const Field* field_of(const char* table_name, const char* field_name) {
    const Table* t = find_table(QString::fromLatin1(table_name));
    return t != nullptr ? t->field(QString::fromLatin1(field_name)) : nullptr;
}

} // namespace

TEST(Layout, SharedFieldsHoldTheValuesWrittenIntoThem) {
    const Expected cases[] = {
        // "ATF-" and a 15-character computer name; "FFL Review", "AUTHORIZED"
        {"tavix_machines", "machine", FieldType::text, 19},
        {"tavix_machines", "status", FieldType::text, 10},
        {"tavix_machines", "event", FieldType::number, 8},
        {"tavix_control", "event", FieldType::number, 8},
        // "NICSCUST", "PAGE_RECERTIFY"
        {"tavix_control", "status", FieldType::text, 8},
        {"tavix_control", "type", FieldType::text, 1},
        {"tavix_control", "tavix_num", FieldType::number, 8},
        {"tavix_control", "custpage", FieldType::text, 14},
        {"tavix_control", "fflmach", FieldType::text, 15},
        {"tavix_control", "edit_dsg", FieldType::logical, 1},
        {"tavix_control", "e2_del", FieldType::logical, 1},
        {"tavix_forms", "tavix_sub", FieldType::number, 3},
        {"tavix_forms", "e16_ssn", FieldType::text, 11},
        {"tavix_forms", "e12_feet", FieldType::number, 1},
        {"tavix_forms", "e13_wght", FieldType::number, 3},
        {"tavix_forms", "nics_fee", FieldType::number, 8},
        {"tavix_forms", "estatus", FieldType::number, 2},
        {"next4473", "next4473", FieldType::number, 8},
        {"errorlog", "time", FieldType::text, 8},
        {"errorlog", "version", FieldType::text, 4},
        {"errorlog", "log", FieldType::memo, 0},
        {"form_preferences", "windowstat", FieldType::number, 1},
        {"zipcode_canada", "zipcode", FieldType::text, 6},
        {"invt_guns", "gunnote", FieldType::text, 120},
        {"polcinvt", "status", FieldType::number, 1},
        {"incklog", "approval", FieldType::text, 9}, // "*PENDING*"
    };
    for (const Expected& e : cases) {
        SCOPED_TRACE(std::string(e.table) + "." + e.field);
        const Field* f = field_of(e.table, e.field);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->type, e.type);
        EXPECT_GE(f->width, e.min_width);
    }
}

TEST(Layout, FieldsFilledFromAListAreAsWideAsTheList) {
    struct Copy {
        const char* to_table;
        const char* to_field;
        const char* from_table;
        const char* from_field;
    };
    const Copy cases[] = {
        // The country of birth is picked from the countries table.
        {"tavix_forms", "e11_ctry", "countries", "country"},
        // Postal-code lookups fill the cities and counties; the city of birth comes from the list.
        {"tavix_forms", "e8_city", "zipcode", "city"},
        {"tavix_forms", "e10_cit1", "zipcode", "city"},
        {"tavix_forms", "e10_cit2", "zipcode_canada", "city"},
        {"tavix_forms", "e10_cou1", "zipcode", "county"},
        {"tavix_forms", "e10_cou2", "zipcode", "county"},
        {"tavix_forms", "e11_city", "zipcode", "city"},
        {"tavix_forms", "e10_sta1", "zipcode", "state"},
        // A firearm line is copied from the store's firearm details.
        {"tavix_guns", "gunman", "invt_guns", "gunman"},
        {"tavix_guns", "gunmod", "invt_guns", "gunmod"},
        {"tavix_guns", "serial", "invt_guns", "serial"},
        {"tavix_guns", "guntype", "invt_guns", "guntype"},
        {"tavix_guns", "guncal", "invt_guns", "guncal"},
        {"tavix_guns", "item", "invt_guns", "item"},
        {"tavix_forms", "ss", "cust", "ss"},
    };
    for (const Copy& c : cases) {
        SCOPED_TRACE(std::string(c.to_table) + "." + c.to_field + " <- " + c.from_table + "." +
                     c.from_field);
        const Field* to = field_of(c.to_table, c.to_field);
        const Field* from = field_of(c.from_table, c.from_field);
        ASSERT_NE(to, nullptr);
        ASSERT_NE(from, nullptr);
        EXPECT_EQ(to->type, from->type);
        EXPECT_GE(to->width, from->width);
    }
}
