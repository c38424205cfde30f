// The examiner station's registration, authorization poll and shut-down, and its main window.
#include "runtime/product_info.h"
#include "scrutor/examiner_logic.h"
#include "scrutor/ui/frm_scrutor_main.h"
#include "tests/support/data_folder.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

using namespace coordination;
using scrutor::ExaminerLogic;

namespace {
// The logic and the store's registry calls must use this one name, because the tests find the
// station's row by it.
const QString examiner = QStringLiteral("ATF-FRONTDESK2");
}

// Plays both sides of the station table. The logic under test works through folder.db(), while ffl
// writes and reads the same tables through store_db as the store's program would.
class Examiner : public ::testing::TestWithParam<store::Engine> {
protected:
    // Members are built in declaration order, so the folder exists before open() is called on it
    // and the database exists before ffl takes it.
    Examiner() : folder(GetParam()), store_db(folder.open()), ffl(*store_db) {}
    testing_support::DataFolder folder;
    std::unique_ptr<store::Database> store_db;
    Registry ffl;
};

// The launch text is matched by its beginning: "authorized-now" passes because its first ten
// letters are the word, while "author" stops short of it. No text at all counts as not authorized.
TEST(ExaminerLaunch, OnlyTextBeginningWithAuthorizedAuthorizes) {
    EXPECT_TRUE(scrutor::mauthorized_from(QStringLiteral("authorized")));
    EXPECT_TRUE(scrutor::mauthorized_from(QStringLiteral("authorized-now")));
    EXPECT_FALSE(scrutor::mauthorized_from(std::nullopt));
    EXPECT_FALSE(scrutor::mauthorized_from(QStringLiteral("author")));
    EXPECT_FALSE(scrutor::mauthorized_from(QStringLiteral("yes")));
}

TEST_P(Examiner, LaunchedAuthorizedUnlocksAtTheFirstTickOverAStaleShutdown) {
    // The row is left at SHUTDOWN before start(). If start() did not overwrite it with AUTHORIZED,
    // the first poll would read the old command and end the station.
    ASSERT_TRUE(ffl.register_station(examiner, status_shutdown));
    ExaminerLogic logic(folder.db(), examiner, true);
    ASSERT_TRUE(logic.start());
    EXPECT_EQ(ffl.poll(examiner).status, status_authorized);
    // The poll interval is one second until authorization is seen and five seconds from then on.
    EXPECT_EQ(logic.interval_ms(), 1000);
    EXPECT_EQ(logic.poll(), ExaminerLogic::Tick::authorized);
    EXPECT_TRUE(logic.menu_enabled());
    EXPECT_EQ(logic.interval_ms(), 5000);
    // The row still says AUTHORIZED, yet the tick reports nothing: authorization is announced
    // once, when it is first seen.
    EXPECT_EQ(logic.poll(), ExaminerLogic::Tick::nothing);
}

TEST_P(Examiner, WaitsForTheStoreAndNeverGoesBack) {
    ExaminerLogic logic(folder.db(), examiner, false);
    ASSERT_TRUE(logic.start());
    EXPECT_EQ(ffl.poll(examiner).status, status_examiner);
    EXPECT_EQ(logic.poll(), ExaminerLogic::Tick::nothing);
    ASSERT_TRUE(ffl.set_status(examiner, status_authorized));
    EXPECT_EQ(logic.poll(), ExaminerLogic::Tick::authorized);
    // Writing the waiting status back does not lock the menu again; after authorization, SHUTDOWN
    // is the command that still has an effect.
    ASSERT_TRUE(ffl.set_status(examiner, status_examiner));
    EXPECT_EQ(logic.poll(), ExaminerLogic::Tick::nothing);
    EXPECT_TRUE(logic.menu_enabled());
    ASSERT_TRUE(ffl.set_status(examiner, status_shutdown));
    EXPECT_EQ(logic.poll(), ExaminerLogic::Tick::shutdown);
    // The shutdown tick just tells the caller to end. Removing the station's row is the job of
    // exit(), which the caller runs afterwards.
    logic.exit();
    EXPECT_FALSE(ffl.poll(examiner).found);
}

TEST_P(Examiner, OnlyTheStoresUpperCaseWordsAreCommands) {
    ExaminerLogic logic(folder.db(), examiner, false);
    ASSERT_TRUE(logic.start());
    // Matching is case-sensitive and needs the whole word: "AUTHORIZE" is one letter short of
    // AUTHORIZED and so changes nothing.
    for (const char* ignored : {"shutdown", "authorized", "Authorized", "AUTHORIZE"}) {
        ASSERT_TRUE(ffl.set_status(examiner, QString::fromLatin1(ignored)));
        EXPECT_EQ(logic.poll(), ExaminerLogic::Tick::nothing) << ignored;
    }
    EXPECT_FALSE(logic.menu_enabled());
    // Compared after trimming, and as far as the word reaches.
    ASSERT_TRUE(ffl.set_status(examiner, QStringLiteral(" AUTHORIZED")));
    EXPECT_EQ(logic.poll(), ExaminerLogic::Tick::authorized);
    ASSERT_TRUE(ffl.set_status(examiner, QStringLiteral("SHUTDOWNX")));
    EXPECT_EQ(logic.poll(), ExaminerLogic::Tick::shutdown);
}

TEST_P(Examiner, AMissingRowChangesNothing) {
    ExaminerLogic logic(folder.db(), examiner, false);
    ASSERT_TRUE(logic.start());
    // The row disappears while the station runs. The poll must neither take this for a shutdown
    // nor write the row again.
    ASSERT_TRUE(ffl.unregister(examiner));
    EXPECT_EQ(logic.poll(), ExaminerLogic::Tick::nothing);
    EXPECT_FALSE(ffl.poll(examiner).found);
}

TEST_P(Examiner, TheWindowUnlocksItsMenuAndHidesWhileABrowserIsOpen) {
    ExaminerLogic logic(folder.db(), examiner, false);
    ASSERT_TRUE(logic.start());
    std::vector<std::pair<scrutor::ui::FrmScrutorMain::Browser, bool>> opened;
    // The callback needs the window that is being constructed with it, so it goes through this
    // pointer. It is set right after construction, before any click can run the callback.
    scrutor::ui::FrmScrutorMain* window = nullptr;
    scrutor::ui::FrmScrutorMain w(logic, [&](scrutor::ui::FrmScrutorMain::Browser b, QWidget*) {
        // The flag is true if the window is still visible or its timer still runs, so a single
        // false proves that both have stopped.
        opened.push_back({b, window->isVisible() || window->timer()->isActive()});
    });
    window = &w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Orvanta Software Tavix Scrutor App"));
    ASSERT_EQ(w.pageframe()->count(), 2);
    EXPECT_EQ(w.pageframe()->tabText(0), QStringLiteral("Authorize"));
    EXPECT_EQ(w.pageframe()->tabText(1), QStringLiteral("Menu"));
    EXPECT_FALSE(w.pageframe()->isTabEnabled(1));
    auto* waiting = w.findChild<QLabel*>(QStringLiteral("lbl_waiting"));
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->text(), QStringLiteral("Scrutor App - Waiting For Authorization"));
    // The About text carries the one version number of the programs.
    auto* about = w.findChild<QLabel*>(QStringLiteral("lbl_about"));
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text(), QStringLiteral("Scrutor (Firearms Transaction Record) ") +
                                 QString::fromLatin1(runtime::product_version));
    const auto* ad = w.findChild<QLabel*>(QStringLiteral("cmd_ad_book_description"));
    const auto* tx = w.findChild<QLabel*>(QStringLiteral("cmd_tavix_browser_description"));
    ASSERT_TRUE(ad && tx);
    EXPECT_EQ(ad->text().split(u'\n').size(), 13);
    EXPECT_EQ(tx->text().split(u'\n').size(), 9);
    EXPECT_TRUE(ad->text().endsWith(u"12. Save A & D, Tavix or 3310 forms as PDF"));
    // The caption's "&" is shown, not taken for an access key.
    const auto* ad_button = w.findChild<QPushButton*>(QStringLiteral("cmd_ad_book"));
    ASSERT_NE(ad_button, nullptr);
    EXPECT_EQ(ad_button->text(), QStringLiteral("A && D Book Browser"));

    w.show();
    EXPECT_TRUE(w.timer()->isActive());
    // Ticks are called directly, so the test does not depend on the timer firing. This one comes
    // before the store has authorized, and the menu must stay locked.
    w.tick();
    EXPECT_FALSE(w.pageframe()->isTabEnabled(1));
    ASSERT_TRUE(ffl.set_status(examiner, status_authorized));
    w.tick();
    EXPECT_TRUE(w.pageframe()->isTabEnabled(1));
    // Authorization swaps the two pages: the first locks as the second unlocks, and the menu is
    // brought to the front so that the user is not left on a disabled tab.
    EXPECT_FALSE(w.pageframe()->isTabEnabled(0));
    EXPECT_EQ(w.pageframe()->currentIndex(), 1);
    EXPECT_EQ(w.timer()->interval(), 5000);

    auto* browse = w.findChild<QPushButton*>(QStringLiteral("cmd_tavix_browser"));
    ASSERT_NE(browse, nullptr);
    // click() runs its handler before it returns, so the callback has finished by the next line
    // and the window must already be visible and polling again.
    browse->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, scrutor::ui::FrmScrutorMain::Browser::tavix_forms);
    EXPECT_FALSE(opened[0].second); // hidden and not polling while browsing
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.timer()->isActive());

    ASSERT_TRUE(ffl.set_status(examiner, status_shutdown));
    // A shutdown seen by tick() closes the dialog with Accepted, the result the caller of exec()
    // gets.
    w.tick();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

// A tab the window shuts (the Menu while waiting, the Authorize page once authorized) is shut to
// a screen reader too: exposed disabled, with no action, and pressing it anyway turns nothing.
TEST_P(Examiner, AShutTabIsShutToAScreenReader) {
    ExaminerLogic logic(folder.db(), examiner, false);
    ASSERT_TRUE(logic.start());
    scrutor::ui::FrmScrutorMain w(logic, [](scrutor::ui::FrmScrutorMain::Browser, QWidget*) {});
    w.show();
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(w.pageframe()->tabBar());
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->childCount(), 2);
    auto press = [&](int tab) {
        bar->child(tab)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    };
    w.tick();
    EXPECT_TRUE(bar->child(1)->state().disabled);
    EXPECT_TRUE(bar->child(1)->actionInterface()->actionNames().isEmpty());
    press(1);
    EXPECT_EQ(w.pageframe()->currentIndex(), 0);
    ASSERT_TRUE(ffl.set_status(examiner, status_authorized));
    w.tick();
    EXPECT_EQ(bar->child(0)->text(QAccessible::Name), QStringLiteral("Authorize"));
    EXPECT_TRUE(bar->child(0)->state().disabled);
    EXPECT_FALSE(bar->child(1)->state().disabled);
    press(0);
    EXPECT_EQ(w.pageframe()->currentIndex(), 1);
}

TEST_P(Examiner, TheAuthorizePageShowsTheProductPicture) {
    ExaminerLogic logic(folder.db(), examiner, false);
    ASSERT_TRUE(logic.start());
    // Without a second argument there is no browser callback. The size is checked before the
    // window is shown, when no window manager has had a chance to alter it.
    scrutor::ui::FrmScrutorMain w(logic);
    EXPECT_EQ(w.size(), scrutor::ui::FrmScrutorMain::designed_size);
    const auto* picture =
        w.pageframe()->widget(0)->findChild<QLabel*>(QStringLiteral("img_product"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixmap().size(), QSize(520, 170));
}

// The program runs the main screen with exec(): stepping aside for a browser must not end it.
TEST_P(Examiner, TheMainScreenKeepsRunningAfterABrowserCloses) {
    // Launched as authorized, so that the first tick unlocks the menu. Qt ignores click() on a
    // disabled button, and the browser would otherwise never open.
    ExaminerLogic logic(folder.db(), examiner, true);
    ASSERT_TRUE(logic.start());
    bool hidden_while_browsing = false;
    bool running_after = false;
    scrutor::ui::FrmScrutorMain* window = nullptr;
    scrutor::ui::FrmScrutorMain w(logic, [&](scrutor::ui::FrmScrutorMain::Browser, QWidget*) {
        hidden_while_browsing = !window->isVisible();
    });
    window = &w;
    // A zero delay runs this as soon as exec() starts its event loop; the steps have to happen
    // inside that loop to show whether hiding the window ends it.
    QTimer::singleShot(0, &w, [&] {
        w.tick();
        auto* browse = w.findChild<QPushButton*>(QStringLiteral("cmd_ad_book"));
        // A failed assertion returns from this lambda only, not from the test. The screen then
        // stays up until the three-second bound below ends it.
        ASSERT_NE(browse, nullptr);
        browse->click();
        // The pause gives exec() time to return if the hiding had ended it. In that case this step
        // would not run before exec() returns, and running_after would stay false.
        QTimer::singleShot(50, &w, [&] {
            running_after = w.isVisible();
            w.accept();
        });
    });
    // A bound on the wait: the screen closes itself within a second in every case.
    QTimer::singleShot(3000, &w, [&] { w.done(QDialog::Rejected); });
    w.exec();
    EXPECT_TRUE(hidden_while_browsing);
    EXPECT_TRUE(running_after);
}

// The Examiner tests run once for each engine in engines(). ExaminerLaunch is a plain TEST and
// runs once, as it touches no database.
INSTANTIATE_TEST_SUITE_P(Engines, Examiner, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());
