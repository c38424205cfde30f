// Both programs' main screens open first at their designed size, and the first record of their
// window preferences carries it, whatever size Qt gives a window not yet shown.
#include "runtime/form_preferences.h"
#include "runtime/ui/form_preferences_ui.h"
#include "scrutor/examiner_logic.h"
#include "scrutor/ui/frm_scrutor_main.h"
#include "spine_fixture.h"
#include "tavix/ui/frm_tavix_main.h"

using spine_support::StationLogicFixture;

namespace {

class DesignedSize : public StationLogicFixture {
protected:
    void TearDown() override { runtime_ui::set_form_preferences_store({}); }

    // Opens and closes the screen as the programs do: preferences before it is first shown.
    void open_and_close(QWidget& screen) {
        runtime_ui::set_form_preferences_store(
            std::make_shared<runtime::FormPreferences>(folder.db(), QStringLiteral("COUNTER2")));
        runtime_ui::load_form_preferences(&screen);
        runtime_ui::save_form_preferences(&screen);
    }
    QSize stored(const char* formname) {
        const auto r = folder.db().select_first(store::table(u"form_preferences"),
                                                QStringLiteral("formname = ?"),
                                                {QString::fromLatin1(formname)});
        return r ? QSize(int(r->integer(u"owidth")), int(r->integer(u"oheight"))) : QSize();
    }
};

TEST_P(DesignedSize, TheFirstRecordOfEachMainScreenCarriesItsDesignedSize) {
    start();
    {
        tavix::ui::FrmTavixMain screen(logic, {});
        open_and_close(screen);
    }
    EXPECT_EQ(stored("FRM_TAVIX_MAIN"), tavix::ui::FrmTavixMain::designed_size);
    scrutor::ExaminerLogic examiner(folder.db(), QStringLiteral("ATF-COUNTER2"), false);
    ASSERT_TRUE(examiner.start());
    {
        scrutor::ui::FrmScrutorMain screen(examiner);
        open_and_close(screen);
    }
    EXPECT_EQ(stored("FRM_SCRUTOR_MAIN"), scrutor::ui::FrmScrutorMain::designed_size);
}

INSTANTIATE_TEST_SUITE_P(Engines, DesignedSize, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

} // namespace
