// The Certify and Recertify pages: the error line and its button follow the check, pictures come
// from their files only when the files exist, and the signature buttons stay out of the tab order.
#include "tavix/ui/certification_pages.h"
#include "tavix/ui/nav_button.h"
#include "tavix/ui/page_host.h"
#include "tests/pages/recording_host.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavix::ui;

using page_support::key_text;
using page_support::RecordingHost;

// Each test drives a real page against a recording host, finds controls by object name and reads
// the outcome from widget state or signal spies. The Certify tests cover the error line and the
// signature pictures, and the Recertify test covers its date and signature buttons. The pages only
// announce a click through their own signals, so a spy on the page shows that a button is wired
// through to it. The host is declared before the page in every test and so outlives it.
TEST(CertifyPage, ErrorLineTextAndButtonWhileTheRulesShowThem) {
    RecordingHost host;
    CertifyPage page(host, key_text);
    // A child of a hidden window reports isVisible() as false whatever its own state, so without
    // this call the checks below would prove nothing.
    page.show();
    auto* line = page.findChild<QLabel*>(QStringLiteral("lbl_cert_error"));
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isVisible());
    EXPECT_FALSE(page.go_to_error_button()->isVisible());
    // The page sets the text; showing the line and its button is the enabling rules' alone.
    page.set_error_text(QStringLiteral("Last name cannot be blank."));
    EXPECT_EQ(line->text(), QStringLiteral("Last name cannot be blank."));
    EXPECT_FALSE(line->isVisible());
    EXPECT_FALSE(page.go_to_error_button()->isVisible());
    EXPECT_EQ(page.go_to_error_button()->objectName(), QStringLiteral("cmd_goto_error"));
    EXPECT_EQ(page.go_to_error_button()->label(), QStringLiteral("GO TO ITEM WITH THIS ERROR"));
    QSignalSpy go(&page, &CertifyPage::go_to_error);
    // The button is still hidden at this point, so its signal is emitted directly; this tests the
    // link to go_to_error, not the mouse handling.
    Q_EMIT page.go_to_error_button()->clicked();
    EXPECT_EQ(go.count(), 1);
}

TEST(CertifyPage, PicturesShowOnlyStoredFilesAndButtonsAskForTheirKind) {
    RecordingHost host;
    CertifyPage page(host, key_text);
    page.show();
    QTemporaryDir dir;
    const QString ec = dir.filePath(QStringLiteral("12-ec.jpg"));
    QImage img(500, 150, QImage::Format_RGB32);
    img.fill(Qt::white);
    ASSERT_TRUE(img.save(ec, "JPG"));
    // Three cases in one call: a stored file, a path with no file behind it, and an empty path.
    // Only the first may show a picture.
    page.set_images(ec, dir.filePath(QStringLiteral("missing-e1.jpg")), QString());
    EXPECT_TRUE(page.findChild<QLabel*>(QStringLiteral("img_cust_signature"))->isVisible());
    EXPECT_FALSE(page.findChild<QLabel*>(QStringLiteral("img_witness1_signature"))->isVisible());
    EXPECT_FALSE(page.findChild<QLabel*>(QStringLiteral("img_witness2_signature"))->isVisible());

    QSignalSpy asked(&page, &CertifyPage::signature_requested);
    const std::pair<const char*, const char*> buttons[] = {{"cmd_cust_signature", "ec"},
                                                           {"cmd_witness1_signature", "e1"},
                                                           {"cmd_witness2_signature", "e2"}};
    for (const auto& [name, kind] : buttons) {
        auto* b = page.findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << name;
        b->click();
        // takeFirst removes the emission it reads, so each pass of the loop sees the kind sent by
        // its own click.
        EXPECT_EQ(asked.takeFirst().at(0).toString(), QString::fromLatin1(kind));
    }
}

TEST(RecertifyPage, DateButtonsAndSignature) {
    RecordingHost host;
    RecertifyPage page(host, key_text);
    QSignalSpy today(&page, &RecertifyPage::fill_in_today);
    QSignalSpy clear(&page, &RecertifyPage::clear_date);
    QSignalSpy sig(&page, &RecertifyPage::signature_requested);
    // click() works on an enabled button without the page being shown, so this test never calls
    // show().
    page.findChild<QPushButton*>(QStringLiteral("cmd_d_today"))->click();
    page.findChild<QPushButton*>(QStringLiteral("cmd_d_clear"))->click();
    page.findChild<QPushButton*>(QStringLiteral("cmd_recertify_signature"))->click();
    EXPECT_EQ(today.count(), 1);
    EXPECT_EQ(clear.count(), 1);
    ASSERT_EQ(sig.count(), 1);
    EXPECT_EQ(sig.at(0).at(0).toString(), QStringLiteral("er"));
    EXPECT_NE(page.findChild<QWidget*>(QStringLiteral("txt_d_date")), nullptr);
    EXPECT_NE(page.findChild<QWidget*>(QStringLiteral("chk_d_cert")), nullptr);
}
