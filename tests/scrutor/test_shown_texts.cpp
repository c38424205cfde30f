// Every text of the examiner's screens shows as written: the menu's "A & D Book Browser", the
// browser's buttons, option buttons, check boxes and group titles, none losing an "&" to Qt's
// access keys.
#include "ffl/demo_store.h"
#include "runtime/settings.h"
#include "runtime/ui/test_seam.h"
#include "scrutor/ad_load.h"
#include "scrutor/examiner_logic.h"
#include "scrutor/ui/atf_gun_log_browser.h"
#include "scrutor/ui/examiner_browsers.h"
#include "scrutor/ui/frm_scrutor_main.h"
#include "tests/support/data_folder.h"
#include "tests/support/shown_texts.h"

#include <QPushButton>
#include <QTextStream>
#include <gtest/gtest.h>

namespace seam = runtime_ui::test_seam;
using namespace scrutor;
using testing_support::eaten_ampersands;
using testing_support::shown_texts;

namespace {

// Compares the texts drawn on the examiner's menu and A & D browser with the wording they should
// have, once for each store engine that engines() returns. The fixture seeds a demo store and
// fills the services the browser needs; the test queues the browser's action, shows the menu and
// clicks through to the browser. One fixed date serves both the seed and the browser's idea of
// today, so the two agree on any day of the run.
const QDate today(2026, 3, 18);

// Each text starts with a line break and an indent, so the list begins below the failure message;
// no texts give an empty string.
std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) {
        all += "\n  " + l;
    }
    return all;
}

// The first entry recorded under that name wins. An unknown name gives an empty string, which then
// fails against the expected wording.
QString shown_of(QWidget* root, const char* name) {
    for (const auto& t : shown_texts(root)) {
        if (t.where == name) {
            return t.shown;
        }
    }
    return {};
}

class ExaminerTexts : public ::testing::TestWithParam<store::Engine> {
protected:
    void SetUp() override {
        seam::reset();
        QString out;
        QTextStream log(&out);
        ASSERT_TRUE(ffl::seed_demo_store(folder.db(), folder.path(), log, today));
        std::vector<runtime::MemError> errors;
        services.db = &folder.db();
        services.data_dir = folder.path();
        // Read after the seeding, from the same data folder.
        services.settings = ad_settings_of(
            runtime::read_settings(folder.path(), runtime::Program::scrutor, &errors));
        services.today = [] { return today; };
        // Reports success without starting any program.
        services.opener = [](const QUrl&) { return true; };
    }
    void TearDown() override { seam::reset(); }

    // Declared before services, which points to its database, so it is destroyed after it.
    testing_support::DataFolder folder{GetParam()};
    ui::AdBrowserServices services;
};

TEST_P(ExaminerTexts, MenuAndBrowserShowTheirTextsAsWritten) {
    ExaminerLogic examiner(folder.db(), QStringLiteral("ATF-TEST"), true);
    ASSERT_TRUE(examiner.start());
    ui::FrmScrutorMain main(examiner, ui::examiner_browsers(services));
    bool walked = false;
    seam::queue_action(ui::browser_name, [&](QDialog* d) {
        EXPECT_TRUE(eaten_ampersands(d).empty()) << joined(eaten_ampersands(d));
        EXPECT_EQ(shown_of(d, "cmd_view_ad"), QStringLiteral("View A & D"));
        EXPECT_EQ(shown_of(d, "cmd_print_ad"), QStringLiteral("Print A & D"));
        walked = true;
        d->findChild<QPushButton*>(QStringLiteral("cmd_exit"))->click();
    });
    main.show();
    main.tick();
    EXPECT_TRUE(eaten_ampersands(&main).empty()) << joined(eaten_ampersands(&main));
    EXPECT_EQ(shown_of(&main, "cmd_ad_book"), QStringLiteral("A & D Book Browser"));
    EXPECT_EQ(shown_of(&main, "cmd_tavix_browser"), QStringLiteral("Tavix Form Browser"));
    // The browser runs modally inside this click, so its action has finished, and walked is set,
    // when the click returns.
    main.findChild<QPushButton*>(QStringLiteral("cmd_ad_book"))->click();
    EXPECT_TRUE(walked);
    main.done(QDialog::Accepted);
}

INSTANTIATE_TEST_SUITE_P(Engines, ExaminerTexts, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

} // namespace
