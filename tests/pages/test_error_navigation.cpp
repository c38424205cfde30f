// GO TO ITEM WITH THIS ERROR on a desktop window, where the item lies below the fold of its page:
// the item is scrolled into view, focused and outlined in red, and the outline goes once the item
// is answered. While answers are missing the error line speaks, not the certify box's note.
#include "tavix/ui/nav_button.h"
#include "tests/pages/station_fixture.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

using namespace station_support;

namespace {

class ErrorNavigation : public StationFixture {
protected:
    // Whether the whole of `w` is inside the visible part of its page's scroll area.
    static bool in_view(QWidget* w) {
        for (QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
            if (auto* sa = qobject_cast<QScrollArea*>(p)) {
                const QRect at(w->mapTo(sa->viewport(), QPoint()), w->size());
                return sa->viewport()->rect().contains(at);
            }
        }
        return w->isVisible();
    }
    void scroll_page_to_top(const QString& page) {
        for (QScrollArea* sa : main->page(page)->findChildren<QScrollArea*>()) {
            sa->verticalScrollBar()->setValue(0);
        }
        QApplication::processEvents();
    }
    void go_to_error() {
        auto* go = page_control(s("page_cert"), s("cmd_goto_error"));
        ASSERT_NE(go, nullptr);
        ASSERT_TRUE(go->isVisible());
        QTest::mouseClick(go, Qt::LeftButton, {}, QPoint(10, 10));
        QApplication::processEvents();
    }
};

TEST_P(ErrorNavigation, TheItemBelowTheFoldIsScrolledToAndOutlinedUntilAnswered) {
    main->resize(tavix::ui::FrmTavixMain::designed_size);
    event = start_event(s("CUST"));
    main->tick();
    press_nav(s("page_b_1"), s("cmd_next"));
    for (const auto& [box, text] : {std::pair{"txt_9_last", "Doe"},
                                    {"txt_9_frst", "Jane"},
                                    {"txt_9_mid", "Ann"},
                                    {"txt_10_add1", "12 Main St"},
                                    {"txt_10_zip1", "10001"},
                                    {"txt_10_add2", "1 Base Rd"}}) {
        type(s(box), s(text));
    }
    click(s("chk_10_resy"));
    main->tick();
    // Only the second residence's street: its first missing part is the street itself, at the
    // foot of the page.
    main->pageframe()->setCurrentWidget(main->page(s("page_cert")));
    main->tick();
    EXPECT_EQ(state.cert_object, s("page_b_2.txt_10_add2"));
    scroll_page_to_top(s("page_b_2"));
    auto* street = control<QLineEdit>(s("txt_10_add2"));
    ASSERT_FALSE(in_view(street)) << "the page fits without scrolling: nothing to test";

    go_to_error();
    EXPECT_EQ(current_page(), s("page_b_2"));
    EXPECT_TRUE(street->hasFocus());
    EXPECT_TRUE(in_view(street));
    QWidget* mark = main->mark();
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(main->marked_control(), s("page_b_2.txt_10_add2"));
    EXPECT_TRUE(mark->isVisible());
    EXPECT_TRUE(mark->geometry().contains(street->geometry()));
    // The outline never takes the buyer's tap.
    EXPECT_TRUE(mark->testAttribute(Qt::WA_TransparentForMouseEvents));

    // Answered (the street taken back out): the check moves on and the outline goes.
    street->setFocus();
    street->selectAll();
    QTest::keyClick(street, Qt::Key_Delete);
    QTest::keyClick(street, Qt::Key_Tab);
    QApplication::processEvents();
    main->tick();
    EXPECT_NE(state.cert_object, s("page_b_2.txt_10_add2"));
    EXPECT_EQ(main->mark(), nullptr);
}

TEST_P(ErrorNavigation, TheCertifyBoxNoteLeavesMissingAnswersToTheErrorLine) {
    event = start_event(s("CUST"));
    main->tick();
    main->pageframe()->setCurrentWidget(main->page(s("page_cert")));
    main->tick();
    auto* note = control<QLabel>(s("lbl_cert_note"));
    // Answers are missing: the error line speaks, not the note.
    EXPECT_FALSE(note->isVisible());
    EXPECT_FALSE(control<QWidget>(s("lbl_cert_complete"))->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Engines, ErrorNavigation, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

} // namespace
