// The Certify page holds its layout still under the buyer's finger: the answers below the error
// line stay where they were when the last missing answer is given, and each signature picture
// stands under its own caption in its own place.
#include "tests/certify/certify_fixture.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

using namespace certify_support;

namespace {

class CertifyLayout : public CertifyFixture {
protected:
    // Where a control sits on its page's content (not on the screen, which scrolls).
    int top_on_page(const QString& name) {
        QWidget* w = control<QWidget>(name);
        QWidget* content = w->parentWidget();
        return w->mapTo(content, QPoint(0, 0)).y();
    }
};

TEST_P(CertifyLayout, TheHelpedAnswerStaysInPlaceWhenTheErrorLineGoes) {
    event = start_event(s("CUST"));
    main->tick();
    to_certify_page();
    ASSERT_FALSE(error_line().isEmpty());
    const int before = top_on_page(s("chk_b_rw_n"));
    answer_what_the_error_line_asks();
    ASSERT_TRUE(error_line().isEmpty());
    QApplication::processEvents();
    EXPECT_EQ(top_on_page(s("chk_b_rw_n")), before);
}

TEST_P(CertifyLayout, EachSignatureStandsUnderItsCaption) {
    pad = true;
    answered_sale();
    click(s("chk_b_rw_n"));
    QScrollArea* area = nullptr;
    for (QWidget* p = control<QWidget>(s("lbl_cert_complete")); p != nullptr;
         p = p->parentWidget()) {
        if ((area = qobject_cast<QScrollArea*>(p)) != nullptr) {
            break;
        }
    }
    ASSERT_NE(area, nullptr);
    // The buyer scrolled down to the box and ticks it there.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    ASSERT_GT(area->verticalScrollBar()->value(), 0);
    signers.push_back(signs());
    certify();
    ASSERT_EQ(state.form_state, s("FFL2"));
    QApplication::processEvents();
    // The page is then read from its head.
    EXPECT_EQ(area->verticalScrollBar()->value(), 0);
    auto* picture = control<QLabel>(s("img_cust_signature"));
    auto* caption = control<QLabel>(s("lbl_cust_signature"));
    ASSERT_FALSE(picture->isHidden());
    ASSERT_FALSE(caption->isHidden());
    EXPECT_EQ(caption->text(), s("Customer Signature"));
    EXPECT_LT(caption->geometry().bottom(), picture->geometry().top());
    EXPECT_LE(picture->geometry().top() - caption->geometry().bottom(), 12);
    // No witness signed: their captions stay hidden with their pictures, and keep their room.
    for (const char* w : {"lbl_witness1_signature", "lbl_witness2_signature"}) {
        EXPECT_TRUE(control<QLabel>(s(w))->isHidden()) << w;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, CertifyLayout, ::testing::Values(store::Engine::sqlite),
                         testing_support::EngineName());

} // namespace
