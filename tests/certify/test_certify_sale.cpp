// A sale from the store's start to FFL2 on the real screens: the Certify page leads the buyer to
// every missing answer, the buyer certifies and signs on the real signature screen, and the form's
// number reaches the form, the control record and every firearm line.
#include "tests/certify/certify_fixture.h"

#include <QAccessible>

using namespace certify_support;

namespace {

class CertifySale : public CertifyFixture {};

TEST_P(CertifySale, FromTheStoresStartToFFL2WithTheBuyersSignature) {
    pad = true;
    event =
        ffl({s("event"), s("start"), s("--station"), station, s("--type"), s("S"), s("--status"),
             s("CUST"), s("--qty"), s("two"), s("--gun"), s("Acme Arms|M1|SN100|Pistol|9mm|4411"),
             s("--gun"), s("Brook & Sons|R7|SN200|Rifle|.308|4412")})
            .toLongLong();
    main->tick();
    to_certify_page();
    ASSERT_FALSE(HasFatalFailure());

    // Nothing answered yet: the first rule that fails is shown, with the red way back to it.
    EXPECT_EQ(error_line(), s("Last name cannot be blank."));
    EXPECT_EQ(state.cert_object, s("page_b_2.txt_9_last"));
    ASSERT_TRUE(go_to_button()->isVisible());
    EXPECT_EQ(go_to_button()->label(), s("GO TO ITEM WITH THIS ERROR"));
    EXPECT_EQ(go_to_button()->fill(), tavix::ui::mbutton_red);
    EXPECT_FALSE(enabled(s("chk_b_cert")));
    screenshot(s("certify_error"));

    press_go_to();
    EXPECT_EQ(current_page(), s("page_b_2"));
    EXPECT_TRUE(has_focus(s("page_b_2.txt_9_last")));
    to_certify_page();

    // The buyer answers whatever the line names next, in the order of the rules.
    const std::vector<QString> shown = answer_what_the_error_line_asks();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GE(shown.size(), 20u);
    // The first name is left with Tab, through the middle name: leaving it empty is the
    // answer "no middle name".
    const std::vector<QString> first = {s("Last name cannot be blank."),
                                        s("First name cannot be blank."),
                                        s("Address cannot be blank."),
                                        s("Zip code cannot be blank."),
                                        s("Residing in city limits has not been answered."),
                                        s("Place of birth USA or foreign country has not been "
                                          "selected."),
                                        s("State of birth cannot be blank.")};
    EXPECT_EQ(std::vector<QString>(shown.begin(), shown.begin() + 7), first);
    EXPECT_EQ(form_record().text(u"e9_mid"), s("NMN"));
    EXPECT_EQ(shown.back(),
              s("Do you intend to sell or dispose to a prohibited person has not been answered."));
    EXPECT_FALSE(go_to_button()->isVisible());

    // The helped question opens the certify box; in CUST no signature button shows.
    EXPECT_FALSE(enabled(s("chk_b_cert")));
    click(s("chk_b_rw_n"));
    EXPECT_TRUE(enabled(s("chk_b_cert")));
    for (const char* b :
         {"cmd_cust_signature", "cmd_witness1_signature", "cmd_witness2_signature"}) {
        EXPECT_FALSE(shows(s(b))) << b;
    }

    // Refusing the certification question leaves box and record as they were.
    answers.push_back(false);
    click(s("chk_b_cert"));
    EXPECT_FALSE(control<QAbstractButton>(s("chk_b_cert"))->isChecked());
    EXPECT_FALSE(form_record().logical(u"eb_cert"));
    EXPECT_EQ(form_record().integer(u"tavix_num"), 0);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions.back(), tavix::question_certify);

    signers.push_back(signs());
    certify();
    EXPECT_EQ(questions.back(), tavix::question_certify);

    const store::Record f = form_record();
    const qint64 number = f.integer(u"tavix_num");
    ASSERT_GT(number, 0);
    EXPECT_TRUE(f.logical(u"eb_cert"));
    EXPECT_EQ(f.date(u"eb_date"), today);

    // The signature screen opened for the numbered form, with the main screen out of the way.
    ASSERT_EQ(signings.size(), 1u);
    EXPECT_EQ(signings[0].request, QString::number(number) + s("-ec"));
    EXPECT_EQ(signings[0].caption, tavix::signature::caption_certify);
    EXPECT_FALSE(signings[0].main_visible);
    EXPECT_TRUE(main->isVisible());
    expect_signature_image(QString::number(number) + s("-ec"));
    EXPECT_EQ(signature_files(), QStringList{QString::number(number) + s("-ec.jpg")});

    const store::Record c = control_record();
    EXPECT_EQ(c.text(u"status").trimmed(), s("FFL2"));
    EXPECT_EQ(c.integer(u"tavix_num"), number);
    EXPECT_TRUE(c.logical(u"ec_add"));
    for (const char* flag : {"ec_del", "e1_add", "e1_del", "e2_add", "e2_del"}) {
        EXPECT_FALSE(c.logical(s(flag))) << flag;
    }
    const auto lines = db->select(store::table(u"tavix_guns"), s("event = ?"), {event});
    ASSERT_EQ(lines.size(), 2u);
    for (const store::Record& line : lines) {
        EXPECT_EQ(line.integer(u"tavix_num"), number) << line.text(u"serial").toStdString();
    }
    EXPECT_EQ(station_status(), s("FFL Review"));
    EXPECT_EQ(state.form_state, s("FFL2"));

    // In FFL2 the page shows the signature and lets the buyer sign again; nothing can change.
    main->tick();
    EXPECT_EQ(current_page(), s("page_cert"));
    EXPECT_TRUE(shows(s("img_cust_signature")));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(control(s("img_cust_signature")))
                  ->text(QAccessible::Name),
              s("Customer Signature, as signed"));
    EXPECT_TRUE(shows(s("cmd_cust_signature")));
    EXPECT_EQ(control<QWidget>(s("cmd_cust_signature"))->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(enabled(s("chk_b_cert")));
    EXPECT_FALSE(enabled(s("chk_b_rw_y")));
    const QImage picture = screenshot(s("certify_signed"));
    EXPECT_FALSE(picture.isNull());
}

TEST_P(CertifySale, SigningAgainInFFL2ReplacesTheImageAndACancelledCaptureKeepsIt) {
    pad = true;
    answered_sale();
    ASSERT_FALSE(HasFatalFailure());
    click(s("chk_b_rw_n"));
    signers.push_back(cancels()); // the buyer cancels the signature screen
    certify();
    const qint64 number = form_record().integer(u"tavix_num");
    ASSERT_GT(number, 0);
    // Certification is not undone; no image, no flag.
    EXPECT_EQ(control_record().text(u"status").trimmed(), s("FFL2"));
    EXPECT_FALSE(control_record().logical(u"ec_add"));
    EXPECT_TRUE(signature_files().isEmpty());
    main->tick();
    EXPECT_FALSE(shows(s("img_cust_signature")));

    const QString ec = QString::number(number) + s("-ec");
    signers.push_back(signs(false));
    click(s("cmd_cust_signature"));
    ASSERT_EQ(signings.size(), 2u);
    EXPECT_EQ(signings[1].request, ec);
    EXPECT_FALSE(signings[1].main_visible);
    expect_signature_image(ec);
    EXPECT_TRUE(control_record().logical(u"ec_add"));
    main->tick();
    EXPECT_TRUE(shows(s("img_cust_signature")));
    const QImage first = QImage(image(ec));

    // A new signature replaces the file, and the page shows the new one.
    signers.push_back([](tavix::ui::FrmSignatureScanTopaz& screen) {
        press(screen, "cmd_clear");
        const int w = screen.pad()->width(), h = screen.pad()->height();
        mouse_stroke(screen.pad(), {{w / 5, h / 5}, {w * 4 / 5, h * 4 / 5}});
        press(screen, "cmd_save");
    });
    click(s("cmd_cust_signature"));
    const QImage second = QImage(image(ec));
    ASSERT_FALSE(second.isNull());
    EXPECT_NE(second, first);
    main->tick();
    const QImage shown = control<QLabel>(s("img_cust_signature"))->pixmap().toImage();
    EXPECT_EQ(shown, second.convertToFormat(shown.format()));
}

TEST_P(CertifySale, WitnessImagesGoWhenTheHelpedAnswerBecomesNo) {
    pad = true;
    first_witness_signed();
    ASSERT_FALSE(HasFatalFailure());
    click(s("chk_b_rw_n"));
    EXPECT_FALSE(form_record().logical(u"eb_rw_y"));
    EXPECT_FALSE(QFile::exists(image(s("temp-ffl-e1"))));
    const store::Record c = control_record();
    EXPECT_TRUE(c.logical(u"e1_add"));
    EXPECT_TRUE(c.logical(u"e1_del"));
    EXPECT_FALSE(c.logical(u"e2_del")); // there was no second image to delete
    EXPECT_FALSE(shows(s("cmd_witness1_signature")));
    EXPECT_FALSE(shows(s("img_witness1_signature")));
}

// Temporary witness images carry the FFL station's name, which its other customer stations
// share: an event that ends without a number removes the ones it took, never another's.
TEST_P(CertifySale, AnEventEndingWithoutANumberRemovesOnlyItsOwnWitnessImages) {
    pad = true;
    const auto other_station_takes = [this](const char* kind) {
        const QString path = image(s("temp-ffl-") + s(kind));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage picture(20, 10, QImage::Format_RGB32);
        picture.fill(Qt::white);
        ASSERT_TRUE(picture.save(path, "JPG"));
    };
    other_station_takes("e2");
    first_witness_signed();
    ASSERT_FALSE(HasFatalFailure());
    answers.push_back(true);
    click_exit(); // the buyer cancels
    main->tick();
    ASSERT_EQ(state.form_state, s("READY"));
    EXPECT_FALSE(QFile::exists(image(s("temp-ffl-e1"))));
    EXPECT_TRUE(QFile::exists(image(s("temp-ffl-e2"))));
    EXPECT_TRUE(control_record().logical(u"e1_del"));
    EXPECT_FALSE(control_record().logical(u"e2_del"));

    // An event that never reached the buyer, then the station's shut-down: still not another's.
    other_station_takes("e1");
    event = start_event(s("FFL1"));
    main->tick();
    ffl({s("event"), s("end"), s("--station"), station});
    main->tick();
    logic->shutdown();
    EXPECT_TRUE(QFile::exists(image(s("temp-ffl-e1"))));
    EXPECT_TRUE(QFile::exists(image(s("temp-ffl-e2"))));
}

TEST_P(CertifySale, AHelpedBuyersWitnessImagesMoveToTheNumberedNames) {
    pad = true;
    answered_sale();
    ASSERT_FALSE(HasFatalFailure());
    click(s("chk_b_rw_y"));
    EXPECT_TRUE(form_record().logical(u"eb_rw_y"));
    ASSERT_TRUE(shows(s("cmd_witness1_signature")));
    ASSERT_TRUE(shows(s("cmd_witness2_signature")));
    EXPECT_FALSE(shows(s("cmd_cust_signature")));
    const QString temp = s("temp-ffl");

    signers.push_back(signs(false));
    click(s("cmd_witness1_signature"));
    ASSERT_EQ(signings.size(), 1u);
    EXPECT_EQ(signings[0].request, temp + s("-e1"));
    EXPECT_EQ(signings[0].caption, tavix::signature::caption_default);
    EXPECT_FALSE(signings[0].main_visible);
    expect_signature_image(temp + s("-e1"));
    EXPECT_TRUE(control_record().logical(u"e1_add"));
    EXPECT_TRUE(shows(s("img_witness1_signature")));
    EXPECT_FALSE(shows(s("img_witness2_signature")));

    // One witness short: the buyer is warned and goes back for the second signature.
    answers.push_back(true);
    click(s("chk_b_cert"));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], tavix::question_witness_warning);
    EXPECT_FALSE(control<QAbstractButton>(s("chk_b_cert"))->isChecked());
    EXPECT_FALSE(form_record().logical(u"eb_cert"));
    EXPECT_EQ(form_record().integer(u"tavix_num"), 0);

    signers.push_back(signs(false));
    click(s("cmd_witness2_signature"));
    EXPECT_TRUE(control_record().logical(u"e2_add"));
    EXPECT_TRUE(shows(s("img_witness2_signature")));
    screenshot(s("certify_witnesses"));

    // Both witnesses signed: no warning, only the certification question.
    signers.push_back(signs());
    certify();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[1], tavix::question_certify);
    const qint64 number = form_record().integer(u"tavix_num");
    ASSERT_GT(number, 0);
    const QString n = QString::number(number);
    ASSERT_EQ(signings.size(), 3u);
    EXPECT_EQ(signings[2].request, n + s("-ec"));
    EXPECT_EQ(signature_files(),
              (QStringList{n + s("-e1.jpg"), n + s("-e2.jpg"), n + s("-ec.jpg")}));
    for (const char* kind : {"-e1", "-e2", "-ec"}) {
        expect_signature_image(n + s(kind));
    }
    const store::Record c = control_record();
    for (const char* flag : {"ec_add", "e1_add", "e2_add"}) {
        EXPECT_TRUE(c.logical(s(flag))) << flag;
    }
    main->tick();
    for (const char* img :
         {"img_cust_signature", "img_witness1_signature", "img_witness2_signature"}) {
        EXPECT_TRUE(shows(s(img))) << img;
    }
}

TEST_P(CertifySale, AStationWithoutAPadCertifiesWithoutImagesOrSignatureButtons) {
    pad = false;
    answered_sale();
    ASSERT_FALSE(HasFatalFailure());
    click(s("chk_b_rw_y")); // helped, yet no witness buttons and no warning without a pad
    const QStringList buttons = {s("cmd_cust_signature"), s("cmd_witness1_signature"),
                                 s("cmd_witness2_signature"), s("cmd_recertify_signature")};
    for (const QString& b : buttons) {
        EXPECT_FALSE(shows(b)) << b.toStdString();
    }
    certify();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], tavix::question_certify);
    const qint64 number = form_record().integer(u"tavix_num");
    EXPECT_GT(number, 0);
    EXPECT_TRUE(signings.empty());
    EXPECT_TRUE(signature_files().isEmpty());
    const store::Record c = control_record();
    EXPECT_EQ(c.text(u"status").trimmed(), s("FFL2"));
    EXPECT_EQ(c.integer(u"tavix_num"), number);
    EXPECT_FALSE(c.logical(u"ec_add"));
    EXPECT_EQ(station_status(), s("FFL Review"));
    main->tick();
    for (const QString& b : buttons) {
        EXPECT_FALSE(shows(b)) << b.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, CertifySale, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

} // namespace
