// What a screen reader finds on the customer station, read through Qt's accessibility interface
// (what the desktop's accessibility bus serves): a page or control the state shuts is exposed as
// shut and its actions change nothing, buttons are buttons, and every control a person can reach
// is named.
#include "tavix/ui/nav_button.h"
#include "tests/pages/station_fixture.h"
#include "tests/support/accessibility_walk.h"
#include "tests/support/legibility.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTableView>
#include <string_view>

using namespace station_support;

namespace {

class Accessibility : public StationFixture {
protected:
    QAccessibleInterface* tab(int index) {
        QAccessibleInterface* bar =
            QAccessible::queryAccessibleInterface(main->pageframe()->tabBar());
        return bar == nullptr ? nullptr : bar->child(index);
    }
    // Every accessible object under the main screen, hidden ones too: a screen reader's tree
    // holds them all.
    static void collect(QAccessibleInterface* iface, std::vector<QAccessibleInterface*>& out) {
        if (iface == nullptr) {
            return;
        }
        out.push_back(iface);
        for (int i = 0; i < iface->childCount(); ++i) {
            collect(iface->child(i), out);
        }
    }
    std::vector<QAccessibleInterface*> everything() {
        std::vector<QAccessibleInterface*> all;
        collect(QAccessible::queryAccessibleInterface(main.get()), all);
        return all;
    }
};

// Each tab the state shuts is exposed disabled with no action, and pressing it anyway (as a
// client may) neither turns the page nor tells the store of one.
TEST_P(Accessibility, AShutTabIsShutToAScreenReader) {
    for (const char* status : {"FFL1", "CUST"}) {
        SCOPED_TRACE(status);
        event = start_event(s(status));
        main->tick();
        const QString front = current_page();
        const QString custpage = control_record().text(u"custpage");
        const tavix::Enabling rules = screen->form_logic().decide_controls();
        int shut = 0;
        for (int i = 0; i < main->pageframe()->count(); ++i) {
            const QString page = main->pageframe()->widget(i)->objectName();
            QAccessibleInterface* t = tab(i);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->role(), QAccessible::PageTab);
            EXPECT_FALSE(t->text(QAccessible::Name).isEmpty());
            const bool open = rules.at(page).enabled;
            EXPECT_EQ(t->state().disabled, !open) << page.toStdString();
            if (open) {
                continue;
            }
            ++shut;
            EXPECT_TRUE(t->actionInterface()->actionNames().isEmpty()) << page.toStdString();
            t->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            QApplication::processEvents();
            main->tick();
            EXPECT_EQ(current_page().toStdString(), front.toStdString())
                << "pressed " << page.toStdString();
            EXPECT_EQ(control_record().text(u"custpage").toStdString(), custpage.toStdString())
                << "pressed " << page.toStdString();
        }
        EXPECT_GE(shut, 2);
        expect_screen_follows_rules(status);
        ffl({s("event"), s("end"), s("--station"), station});
        main->tick();
    }
}

// In FFL1 the buyer only reads: whatever a client presses, on whatever page, the form and the
// store's view of the station stay as they were.
TEST_P(Accessibility, NoActionChangesAnythingInFFL1) {
    event = start_event(s("FFL1"));
    main->tick();
    const store::Record form = form_record();
    const store::Record before = control_record();
    int pressed = 0;
    for (QAccessibleInterface* iface : everything()) {
        QAccessibleActionInterface* actions = iface->actionInterface();
        QObject* o = iface->object();
        if (actions == nullptr || (o != nullptr && o->objectName() == u"cmd_exit")) {
            continue;
        }
        for (const QString& action : actions->actionNames()) {
            actions->doAction(action);
            ++pressed;
        }
    }
    QTest::qWait(300); // a pressed button shows its press a moment before it clicks
    main->tick();
    EXPECT_GT(pressed, 0);
    EXPECT_EQ(current_page(), s("page_a"));
    EXPECT_EQ(control_record().text(u"custpage"), before.text(u"custpage"));
    EXPECT_EQ(form_record().values(), form.values());
    EXPECT_TRUE(messages.empty());
}

// NEXT and BACK are push buttons a screen reader can press; shut (hidden) ones offer nothing.
TEST_P(Accessibility, NavigationButtonsArePushButtons) {
    event = start_event(s("CUST"));
    main->tick();
    ASSERT_EQ(current_page(), s("page_b_1"));
    QAccessibleInterface* next =
        QAccessible::queryAccessibleInterface(page_control(s("page_b_1"), s("cmd_next")));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->role(), QAccessible::Button);
    EXPECT_EQ(next->text(QAccessible::Name), s("NEXT"));
    ASSERT_NE(next->actionInterface(), nullptr);
    EXPECT_TRUE(
        next->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    next->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(current_page(), s("page_b_2")); // a pressed button shows its press a moment
    QAccessibleInterface* back =
        QAccessible::queryAccessibleInterface(page_control(s("page_b_2"), s("cmd_back")));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->role(), QAccessible::Button);
    EXPECT_EQ(back->text(QAccessible::Name), s("BACK"));
}

// A tap as the window system delivers it: a press and a release at one time stamp (ms); the
// second press of a double tap comes as a double click.
void tap(QWidget* w, quint64 at, bool second_of_double = false) {
    const QPointF p(10, 10), g = w->mapToGlobal(p);
    QMouseEvent press(second_of_double ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, p,
                      g, Qt::LeftButton, Qt::LeftButton, {});
    press.setTimestamp(at);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, g, Qt::LeftButton, Qt::NoButton, {});
    release.setTimestamp(at + 40);
    QApplication::sendEvent(w, &release);
    QApplication::processEvents();
}

// A double tap on NEXT turns one page: the second tap lands on the next page's NEXT, at the
// same place, within the double-click time. A later tap turns the next.
TEST_P(Accessibility, ADoubleTapOnNextTurnsOnePage) {
    event = start_event(s("CUST"));
    main->tick();
    ASSERT_EQ(current_page(), s("page_b_1"));
    const quint64 t = 1'000'000;
    tap(page_control(s("page_b_1"), s("cmd_next")), t);
    ASSERT_EQ(current_page(), s("page_b_2"));
    tap(page_control(s("page_b_2"), s("cmd_next")), t + 150, true);
    EXPECT_EQ(current_page(), s("page_b_2"));
    // Taps further apart than the double-click time are two.
    tap(page_control(s("page_b_2"), s("cmd_next")),
        t + 150 + static_cast<quint64>(QApplication::doubleClickInterval()) + 1);
    EXPECT_EQ(current_page(), s("page_b_3"));
}

// Each page a buyer can open, read as a screen reader reads it: every control named by what it
// asks, no two controls of a page under one name, buttons as buttons.
TEST_P(Accessibility, EveryReachableControlIsNamedOnEveryPage) {
    for (const char* status : {"FFL1", "CUST"}) {
        event = start_event(s(status));
        main->tick();
        if (QLatin1String(status) == u"CUST") {
            // A chosen state must not become the drop-down's name.
            auto* usa = control<QAbstractButton>(s("chk_11_usa"));
            main->pageframe()->setCurrentWidget(main->page(s("page_b_3")));
            usa->click();
            main->tick();
            auto* state_box = control<QComboBox>(s("cmb_11_stat"));
            if (state_box->count() == 0) {
                state_box->addItem(s("Texas")); // the fixture seeds no state names
            }
            state_box->setCurrentIndex(state_box->count() - 1);
            ASSERT_FALSE(state_box->currentText().isEmpty());
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(state_box);
            EXPECT_EQ(iface->text(QAccessible::Name).toStdString(),
                      state_box->accessibleName().toStdString());
            EXPECT_EQ(iface->text(QAccessible::Value), state_box->currentText());
        }
        for (int i = 0; i < main->pageframe()->count(); ++i) {
            if (!main->pageframe()->isTabEnabled(i)) {
                continue;
            }
            main->pageframe()->setCurrentIndex(i);
            QApplication::processEvents();
            const QString page = main->pageframe()->widget(i)->objectName();
            const std::vector<testing_support::Reached> all =
                testing_support::reachable(main.get());
            EXPECT_GT(all.size(), 3u) << page.toStdString();
            for (const std::string& fault : testing_support::reader_faults(all)) {
                ADD_FAILURE() << status << " " << page.toStdString() << ": " << fault;
            }
            for (const testing_support::Reached& r : all) {
                if (r.object_name == u"cmd_next" || r.object_name == u"cmd_back") {
                    EXPECT_EQ(r.role, QAccessible::Button) << page.toStdString();
                }
                // The states heard are the states shown.
                auto* w = qobject_cast<QWidget*>(r.iface->object());
                if (w == nullptr) {
                    continue;
                }
                EXPECT_EQ(r.state.disabled, !w->isEnabled()) << r.object_name.toStdString();
                if (auto* box = qobject_cast<QCheckBox*>(w)) {
                    EXPECT_EQ(r.state.checked, box->isChecked()) << r.object_name.toStdString();
                }
                if (auto* edit = qobject_cast<QLineEdit*>(w)) {
                    EXPECT_EQ(r.state.readOnly, edit->isReadOnly()) << r.object_name.toStdString();
                    // Offered for editing only where typing goes in.
                    EXPECT_EQ(r.state.editable, edit->isEnabled() && !edit->isReadOnly())
                        << r.object_name.toStdString();
                    EXPECT_TRUE(edit->isEnabled() || edit->isReadOnly())
                        << r.object_name.toStdString() << " is shut but not read-only";
                }
            }
        }
        ffl({s("event"), s("end"), s("--station"), station});
        main->tick();
    }
}

// What a reader types through a box's text interface (as dictation does) is the buyer's typing:
// kept when the box is left, as typed text is.
TEST_P(Accessibility, TextTypedThroughTheReaderIsKept) {
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    event = start_event(s("CUST"));
    main->tick();
    press_nav(s("page_b_1"), s("cmd_next"));
    ASSERT_EQ(current_page(), s("page_b_2"));
    auto* last = control<QLineEdit>(s("txt_9_last"));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(last);
    ASSERT_NE(iface, nullptr);
    ASSERT_NE(iface->editableTextInterface(), nullptr);
    iface->editableTextInterface()->insertText(0, s("Smith"));
    EXPECT_EQ(last->text(), s("Smith"));
    control(s("txt_9_frst"))->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(form_record().text(u"e9_last").trimmed(), s("Smith"));
}

// A box ticked through the reader's action is the buyer's tap: the record holds the answer and
// the rules that follow it apply (the state of birth opens with the U.S. place of birth).
TEST_P(Accessibility, ABoxTickedThroughTheReaderIsKept) {
    event = start_event(s("CUST"));
    main->tick();
    const struct {
        const char* page;
        const char* box;
        const char16_t* field;
    } ticks[] = {{"page_b_2", "chk_10_resy", u"e10_resy"},
                 {"page_b_3", "chk_11_usa", u"e11_usa"},
                 {"page_b_3", "chk_14_male", u"e14_male"},
                 {"page_b_5", "chk_21b_n", u"e21b_n"},
                 {"page_cert", "chk_b_rw_n", u"eb_rw_n"}};
    for (const auto& t : ticks) {
        SCOPED_TRACE(t.box);
        main->pageframe()->setCurrentWidget(main->page(s(t.page)));
        QApplication::processEvents();
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control(s(t.box)));
        ASSERT_NE(iface, nullptr);
        ASSERT_NE(iface->actionInterface(), nullptr);
        const QStringList actions = iface->actionInterface()->actionNames();
        ASSERT_FALSE(actions.isEmpty());
        iface->actionInterface()->doAction(actions.first());
        QApplication::processEvents();
        EXPECT_TRUE(iface->state().checked);
        EXPECT_TRUE(form_record().logical(t.field));
    }
    main->tick();
    EXPECT_TRUE(control(s("cmb_11_stat"))->isEnabled());
    EXPECT_FALSE(control(s("cmb_11_stat"))->isHidden());
}

// Typed, then a box ticked, both through the reader (which moves no focus by itself): the
// typing is kept, as when the buyer taps the box after typing; it was lost when the answer's
// rules redrew the page under the box still being typed in.
TEST_P(Accessibility, TypingThenTickingThroughTheReaderKeepsBoth) {
    event = start_event(s("CUST"));
    main->tick();
    main->pageframe()->setCurrentWidget(main->page(s("page_b_3")));
    QApplication::processEvents();
    QAccessibleInterface* weight = QAccessible::queryAccessibleInterface(control(s("txt_13_wght")));
    ASSERT_NE(weight->editableTextInterface(), nullptr);
    weight->editableTextInterface()->insertText(0, s("180"));
    QAccessibleInterface* male = QAccessible::queryAccessibleInterface(control(s("chk_14_male")));
    male->actionInterface()->doAction(male->actionInterface()->actionNames().first());
    QApplication::processEvents();
    main->tick();
    EXPECT_EQ(control<QLineEdit>(s("txt_13_wght"))->text(), s("180"));
    EXPECT_EQ(form_record().integer(u"e13_wght"), 180);
    EXPECT_TRUE(form_record().logical(u"e14_male"));
}

// A check box is tapped anywhere on its square or its caption: that whole target is at least a
// finger high and wide, the square inside it is drawn smaller (what the README states).
TEST_P(Accessibility, ACheckBoxIsAFingerSizedTarget) {
    event = start_event(s("CUST"));
    main->tick();
    // The README's figure is the tablet's; on a 1024x768 display the form is drawn at its
    // designed size, where a target is still a finger's.
    const struct {
        QSize window;
        int least;
    } sizes[] = {{QSize(1280, 800), 46}, {QSize(1024, 768), 44}};
    for (const auto& at : sizes) {
        main->resize(at.window);
        QApplication::processEvents();
        QSize least_target(1000, 1000), least_square(1000, 1000);
        for (QCheckBox* box : main->pageframe()->findChildren<QCheckBox*>()) {
            if (box->isHidden()) {
                continue;
            }
            least_target = least_target.boundedTo(box->size());
            QStyleOptionButton option;
            option.initFrom(box);
            least_square = least_square.boundedTo(
                box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).size());
        }
        EXPECT_GE(least_target.height(), at.least) << at.window.width();
        EXPECT_GE(least_target.width(), at.least) << at.window.width();
        std::printf("measured at %dx%d: check box target at least %dx%d px, its square %dx%d px\n",
                    at.window.width(), at.window.height(), least_target.width(),
                    least_target.height(), least_square.width(), least_square.height());
    }
}

// The kiosk's lists a finger must hit: the city list, the state list, the firearms grid and the
// scroll bars of lists and pages, each at least a target's size.
class KioskLists : public Accessibility {
protected:
    KioskLists() { kiosk = true; }
};

TEST_P(KioskLists, ListRowsAndScrollBarsAreFingerSized) {
    event = start_event(s("CUST"));
    main->tick();
    auto* cities = control<QListView>(s("grd_11_lcity"));
    auto* model = qobject_cast<QStringListModel*>(cities->model());
    ASSERT_NE(model, nullptr);
    model->setStringList({s("Addison"), s("Austin")});
    auto* states = control<QComboBox>(s("cmb_11_stat"));
    if (states->count() == 0) {
        states->addItem(s("Texas")); // the fixture seeds no state names
    }
    auto* firearms = main->pageframe()->findChild<QTableView*>(s("grid_firearms"));
    ASSERT_NE(firearms, nullptr);
    QScrollArea* page = nullptr;
    for (QScrollArea* a : main->page(s("page_b_3"))->findChildren<QScrollArea*>()) {
        page = a;
    }
    ASSERT_NE(page, nullptr);
    for (const QSize window : {QSize(1280, 800), QSize(1024, 768)}) {
        main->resize(window);
        QApplication::processEvents();
        const struct {
            const char* what;
            int px;
        } sizes[] = {
            {"city list row", cities->sizeHintForRow(0)},
            {"state list row", states->view()->sizeHintForRow(0)},
            {"firearms grid row", firearms->rowHeight(0)},
            {"city list scroll bar", cities->verticalScrollBar()->sizeHint().width()},
            {"state list scroll bar", states->view()->verticalScrollBar()->sizeHint().width()},
            {"page scroll bar", page->verticalScrollBar()->sizeHint().width()},
        };
        for (const auto& m : sizes) {
            EXPECT_GE(m.px, 44) << m.what << " at " << window.width();
            std::printf("measured in the kiosk at %dx%d: %s %d px\n", window.width(),
                        window.height(), m.what, m.px);
        }
    }
}

// Question 21.a asks about every firearm of the transaction: page 21A shows all six of a
// six-firearm sale whole, none scrolled out of sight.
TEST_P(KioskLists, Page21AShowsEveryFirearm) {
    QStringList args = {s("event"),  s("start"), s("--station"), station,
                        s("--type"), s("S"),     s("--status"),  s("CUST")};
    for (int i = 1; i <= 6; ++i) {
        args << s("--gun") << s("Privately Made Firearm|Model %1|SN%1|Pistol|9mm|44%1").arg(i);
    }
    event = ffl(args).toLongLong();
    main->tick();
    main->pageframe()->setCurrentWidget(main->page(s("page_b_4")));
    QApplication::processEvents();
    auto* grid = main->pageframe()->findChild<QTableView*>(s("grid_firearms_21a"));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->model()->rowCount(), 6);
    EXPECT_EQ(grid->verticalScrollBar()->maximum(), 0) << "firearms scrolled out of sight";
    const int last = grid->rowViewportPosition(5) + grid->rowHeight(5);
    EXPECT_LE(last, grid->viewport()->height());
    for (int r = 0; r < 6; ++r) {
        EXPECT_GE(grid->rowHeight(r), static_cast<QAbstractItemView*>(grid)->sizeHintForRow(r))
            << "row " << r << " cut";
    }
}

// The firearms grid of page 1-8 and page 21A shows every column title and every value whole
// on the tablet and on a 1024x768 kiosk: the long title of question 1 and a privately made
// firearm's long manufacturer among them.
TEST_P(KioskLists, TheFirearmsGridShowsEveryTitleAndValueWhole) {
    QStringList args = {s("event"),  s("start"), s("--station"), station,
                        s("--type"), s("S"),     s("--status"),  s("CUST")};
    for (int i = 1; i <= 6; ++i) {
        args << s("--gun")
             << s("Privately Made Firearm (PMF)|Model %1 Compact|PMF-2026-00012345%1|Pistol|.45 "
                  "ACP|44%1")
                    .arg(i);
    }
    event = ffl(args).toLongLong();
    main->tick();
    for (const QSize size : {QSize(1280, 800), QSize(1024, 768)}) {
        main->resize(size);
        QApplication::processEvents();
        ASSERT_EQ(main->size(), size);
        for (const char* page : {"page_a", "page_b_4"}) {
            main->pageframe()->setCurrentWidget(main->page(s(page)));
            QApplication::processEvents();
            QTableView* grid = main->page(s(page))->findChild<QTableView*>();
            ASSERT_NE(grid, nullptr) << page;
            ASSERT_EQ(grid->model()->rowCount(), 6);
            for (const std::string& fault : testing_support::grid_text_faults(grid)) {
                ADD_FAILURE() << page << " at " << size.width() << "x" << size.height() << ": "
                              << fault;
            }
            std::printf("measured at %dx%d on %s: firearms grid columns", size.width(),
                        size.height(), page);
            for (int c = 0; c < grid->model()->columnCount(); ++c) {
                std::printf(" %d", grid->columnWidth(c));
            }
            std::printf(" px, header %d px, rows %d px\n", grid->horizontalHeader()->height(),
                        grid->rowHeight(0));
            // The README's picture of a six-firearm sale on page 21A at both sizes.
            const QString dir = qEnvironmentVariable("SCREENSHOT_DIR");
            if (!dir.isEmpty() && std::string_view(page) == "page_b_4") {
                const QString tag = size.width() == 1280 ? s("1280x800") : s("desktop");
                EXPECT_TRUE(
                    main->grab().save(dir + s("/page_b_4_six_firearms_") + tag + s(".png")));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, KioskLists, ::testing::Values(store::Engine::sqlite),
                         testing_support::EngineName());

INSTANTIATE_TEST_SUITE_P(Engines, Accessibility, ::testing::Values(store::Engine::sqlite),
                         testing_support::EngineName());

} // namespace
