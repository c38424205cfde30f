// The stored codes the station acts on (control statuses, transaction types) are compared by the
// store's text equality: a value equals any text it begins with, and case counts.
#include "coordination/registry.h"
#include "tavix/file_names.h"
#include "tavix/station_logic.h"

#include <gtest/gtest.h>

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

TEST(StoredCodes, AreComparedByTheStoresTextEquality) {
    const struct {
        const char* what;
        const char* value;
        bool expected;
    } cases[] = {
        // The form of a recertification or edit is found by its number.
        {"by number", "NICSCUST", true},
        {"by number", "EDITCUST  ", true},
        {"by number", "NICSFFL", true},
        {"by number", "FFL2", false},
        // As the state is derived from it: trimmed, in upper case.
        {"by number", "nicscust", true},
        {"by number", "", false},
        // A training event.
        {"training", "T", true},
        {"training", "T ", true},
        {"training", "t", false}, // case counts
        {"training", "S", false},
        {"training", "", false},
        // The cancel button's caption of a type.
        {"caption", "S", true},
        {"caption", "S ", true},
        {"caption", "s", false},
        {"caption", "X", false},
    };
    for (const auto& c : cases) {
        const QString value = s(c.value);
        bool got = false;
        if (s(c.what) == u"by number") {
            got = coordination::found_by_tavix_num(value);
        } else if (s(c.what) == u"training") {
            // A training form's images are named after the FFL station alone.
            tavix::StationState state;
            state.control.set(u"type", value);
            state.control.set(u"fflmach", s("Front Desk"));
            state.form_number = 57;
            got = tavix::tavix_filename(state, false) == s("frontdesk");
        } else {
            got = tavix::exit_caption_for_type(value) == s("Cancel Firearm Sale");
        }
        EXPECT_EQ(got, c.expected) << c.what << " '" << c.value << "'";
    }
}

} // namespace
