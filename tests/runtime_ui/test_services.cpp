/*
 * Starts the runtime services on a data folder, checks the theme colour, the error handler and the
 * preferences store, then stops them and checks that the last two are gone. A failing SQL
 * statement is the probe: it brings one box and one errorlog row while the services run, and no
 * further box after the stop.
 */
#include "runtime/theme.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/form_preferences_ui.h"
#include "runtime/ui/services.h"
#include "runtime/ui/test_seam.h"
#include "tests/support/data_folder.h"

#include <gtest/gtest.h>

namespace seam = runtime_ui::test_seam;

namespace {

class ServicesTest : public ::testing::TestWithParam<store::Engine> {
protected:
    void SetUp() override { seam::reset(); }
    void TearDown() override {
        // Stopped here too, because a test that ends early leaves the services and the global
        // theme set for the next one.
        runtime_ui::stop_runtime_services();
        runtime::set_theme_colors(runtime::classic_theme);
        seam::reset();
    }
    testing_support::DataFolder folder{GetParam()};
};

TEST_P(ServicesTest, start_sets_the_theme_the_hook_and_the_preferences_and_stop_removes_them) {
    runtime_ui::start_runtime_services(folder.path(), QStringLiteral("Office Red"), folder.db());
    EXPECT_EQ(runtime::theme_globals().colors.mtheme_ovt, (runtime::Rgb{148, 54, 52}));
    EXPECT_NE(runtime_ui::form_preferences_store(), nullptr);

    // Queued before the failing statement, so the box finds its answer waiting.
    seam::queue_answer(runtime_ui::error_box_name, QStringLiteral("Ignore"));
    EXPECT_FALSE(folder.db().exec(QStringLiteral("SELECT nothing FROM nowhere")));
    EXPECT_EQ(seam::shown().size(), 1u);
    EXPECT_EQ(folder.db().count(store::table(u"errorlog")), 1);

    runtime_ui::stop_runtime_services();
    EXPECT_EQ(runtime::installed_error_handler(), nullptr);
    EXPECT_EQ(runtime_ui::form_preferences_store(), nullptr);
    folder.db().exec(QStringLiteral("SELECT nothing FROM nowhere"));
    EXPECT_EQ(seam::shown().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Engines, ServicesTest, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName{});

} // namespace
