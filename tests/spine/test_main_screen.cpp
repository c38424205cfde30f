// The customer station's main screen applies the station logic: pages, status line, the
// cancel button's caption and visibility, the page activation reported to the store.
#include "spine_fixture.h"
#include "tavix/enabling.h"
#include "tavix/ui/frm_tavix_main.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

using namespace coordination;
using namespace spine_support;
using tavix::ui::FrmTavixMain;

class MainScreen : public StationLogicFixture {};

TEST_P(MainScreen, FollowsTheEventAndTheCancelButton) {
    start();
    // The hook set next replaces the fixture's counter and refers to this screen, so the logic may
    // be ticked only while the screen lives.
    FrmTavixMain screen(logic, {});
    // The enabling rules decide the cancel button with everything else.
    logic.hooks().set_controls = [&] { screen.apply_enabling(tavix::set_controls(state, {})); };
    EXPECT_EQ(screen.windowTitle(), QStringLiteral("Orvanta Software Tavix"));
    ASSERT_EQ(screen.pageframe()->count(), 11);
    const auto& pages = tavix::station_pages();
    // Tabs stand in the order of station_pages(). The fixed indexes used in these tests, such as 3
    // for page_b_2 and 10 for page_recertify, depend on it.
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(screen.pageframe()->widget(i)->objectName(), pages[i].name);
        EXPECT_EQ(screen.pageframe()->tabText(i), pages[i].caption);
    }
    auto* status = screen.findChild<QLabel*>(QStringLiteral("lbl_status"));
    auto* exit = screen.findChild<QPushButton*>(QStringLiteral("cmd_exit"));
    ASSERT_TRUE(status && exit);
    EXPECT_EQ(status->text(), QStringLiteral("Status:"));
    EXPECT_EQ(exit->text(), QStringLiteral("Cancel 4473"));
    // Building the screen does not start the polling; showing it does.
    EXPECT_FALSE(screen.timer()->isActive());

    screen.show();
    EXPECT_TRUE(screen.timer()->isActive());
    screen.tick();
    // The fixture's clock stands at 15:07:42, which the status line gives as 3:07 pm, without the
    // seconds.
    EXPECT_EQ(status->text(), QStringLiteral("COUNTER2 3:07 pm - READY"));

    // Type L selects the layaway caption checked below. The event number is 4, and the later reads
    // of the control record use it.
    ffl.start_event(4, control_cust, QStringLiteral("L"));
    screen.tick();
    EXPECT_EQ(screen.pageframe()->currentWidget()->objectName(), QStringLiteral("page_b_1"));
    EXPECT_TRUE(exit->isVisible());
    EXPECT_EQ(exit->text(), QStringLiteral("Cancel Firearm Layaway Tavix"));
    EXPECT_EQ(ffl.control.read(4)->text(u"custpage"), QStringLiteral("PAGE_B_1"));

    // Changing the index takes the same path as a tap. The new page reaches the control record at
    // once, without a tick.
    screen.pageframe()->setCurrentIndex(3); // the buyer taps the "9-10" tab
    EXPECT_EQ(ffl.control.read(4)->text(u"custpage"), QStringLiteral("PAGE_B_2"));

    // The answer has to be ready before the click, since the question is asked and answered inside
    // it.
    dialogs.answer(true);
    exit->click();
    // The click writes the cancel status straight away, but the button and the page follow only at
    // the next tick.
    EXPECT_EQ(ffl.control.read(4)->text(u"status"), control_cancel);
    screen.tick();
    EXPECT_FALSE(exit->isVisible());
    EXPECT_EQ(screen.pageframe()->currentWidget()->objectName(), QStringLiteral("page_start"));
    EXPECT_TRUE(screen.timer()->isActive());
}

TEST_P(MainScreen, ShutdownClosesTheScreen) {
    start();
    FrmTavixMain screen(logic, {});
    screen.show();
    // No event is open, so the shutdown is carried out at the very next tick: the screen closes,
    // polling stops and the station's row is removed.
    ASSERT_TRUE(ffl.registry.set_status(station, status_shutdown));
    screen.tick();
    EXPECT_FALSE(screen.isVisible());
    EXPECT_FALSE(screen.timer()->isActive());
    EXPECT_FALSE(row().found);
}

TEST_P(MainScreen, KioskOnlyWithoutALaunchArgument) {
    start();
    // With false the screen must be a maximized, frameless kiosk with a backdrop; with true it
    // must be an ordinary window of the designed size without one.
    for (bool ignore : {false, true}) {
        FrmTavixMain screen(logic, {ignore, true, {}});
        screen.show();
        EXPECT_EQ(screen.isMaximized(), !ignore);
        EXPECT_EQ(bool(screen.windowFlags() & Qt::FramelessWindowHint), !ignore);
        // The kiosk covers its display whatever its designed size, with the backdrop behind.
        const QRect display = screen.screen()->geometry();
        if (!ignore) {
            EXPECT_EQ(screen.geometry(), display);
            ASSERT_NE(screen.backdrop(), nullptr);
            EXPECT_TRUE(screen.backdrop()->isVisible());
            EXPECT_EQ(screen.backdrop()->geometry(), display);
            // A box steps the main screen aside: the backdrop stays.
            screen.QWidget::setVisible(false);
            // The qualified call above goes past any override of setVisible, so the window is
            // hidden without being closed.
            EXPECT_TRUE(screen.backdrop()->isVisible());
            screen.show();
            // The display changes its size: the kiosk follows it.
            screen.setGeometry(QRect(10, 10, 1100, 800));
            // The signal is emitted by hand because a test cannot resize a real display. The
            // window was first moved to 10,10 at 1100 by 800, so only the handler can bring it
            // back to the display's geometry.
            Q_EMIT screen.screen()->geometryChanged(display);
            EXPECT_EQ(screen.geometry(), display);
        } else {
            EXPECT_EQ(screen.backdrop(), nullptr);
            EXPECT_EQ(screen.size(), FrmTavixMain::designed_size);
        }
    }
}

TEST_P(MainScreen, EnablingIsAppliedByPageAndControlName) {
    start();
    // Every page made here holds a button named cmd_next, so the control name alone is ambiguous
    // and only the page in front of the dot tells the buttons apart.
    FrmTavixMain::Options options;
    options.pages = [](const QString&, const QString&) {
        auto* page = new QWidget;
        (new QPushButton(page))->setObjectName(QStringLiteral("cmd_next"));
        return page;
    };
    FrmTavixMain screen(logic, options);
    // Each pair is enabled, then visible. A key without a dot is a page and acts on its tab; a key
    // with one is a control on that page.
    tavix::Enabling e;
    e.controls[QStringLiteral("page_b_2")] = {false, true};
    e.controls[QStringLiteral("page_recertify")] = {false, false};
    e.controls[QStringLiteral("page_a.cmd_next")] = {false, true};
    e.controls[QStringLiteral("page_b_1.cmd_next")] = {true, true};
    screen.apply_enabling(e);
    EXPECT_FALSE(screen.pageframe()->isTabEnabled(3));
    // This tab has no entry and stays enabled: pages that are not named are left as they were.
    EXPECT_TRUE(screen.pageframe()->isTabEnabled(2));
    EXPECT_FALSE(screen.pageframe()->isTabVisible(10));
    auto next_of = [&](const char* page) {
        return screen.page(QString::fromLatin1(page))
            ->findChild<QPushButton*>(QStringLiteral("cmd_next"));
    };
    EXPECT_FALSE(next_of("page_a")->isEnabled());
    EXPECT_TRUE(next_of("page_b_1")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Engines, MainScreen, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());
