// A certified form comes back to the station: recertified on the day of a delayed transfer
// (NICSCUST to NICSFFL, with its signature), or reopened by the store so the buyer can withdraw
// and renew the certification (EDITCUST), keeping its number.
#include "tests/certify/certify_fixture.h"

#include <QListView>

using namespace certify_support;

namespace {

class Recertify : public CertifyFixture {};

TEST_P(Recertify, ADelayedTransferIsRecertifiedAndSignedToNICSFFL) {
    pad = true;
    const qint64 number = certified_sale();
    ASSERT_GT(number, 0);
    const QString n = QString::number(number);
    store_ends_the_event();
    today = today.addDays(3);
    const qint64 e = store_reopens({s("recertify"), s("--form"), n});
    ASSERT_EQ(state.form_state, s("NICSCUST"));
    EXPECT_EQ(current_page(), s("page_recertify"));

    // An empty date keeps the box closed; "Fill In Today's Date" opens it at once.
    EXPECT_TRUE(enabled(s("txt_d_date")));
    EXPECT_FALSE(enabled(s("chk_d_cert")));
    EXPECT_FALSE(shows(s("cmd_recertify_signature")));
    for (const char* b : {"cmd_d_today", "cmd_d_clear", "cmd_recertify_signature"}) {
        EXPECT_EQ(control<QWidget>(s(b))->focusPolicy(), Qt::NoFocus) << b;
    }
    click(s("cmd_d_today"));
    EXPECT_EQ(form_numbered(number).date(u"ed_date"), today);
    EXPECT_EQ(control<QLineEdit>(s("txt_d_date"))->text(), today.toString(s("MM/dd/yyyy")));
    EXPECT_TRUE(enabled(s("chk_d_cert")));

    // Refusing the question leaves box and date as they were.
    answers.push_back(false);
    click(s("chk_d_cert"));
    ASSERT_EQ(questions.size(), 2u); // the first was the certification's
    EXPECT_EQ(questions.back(), tavix::question_recertify);
    EXPECT_FALSE(form_numbered(number).logical(u"ed_cert"));
    EXPECT_EQ(form_numbered(number).date(u"ed_date"), today);

    click(s("cmd_d_clear"));
    EXPECT_FALSE(form_numbered(number).date(u"ed_date").isValid());
    EXPECT_FALSE(enabled(s("chk_d_cert")));
    // A date typed by hand is kept.
    const QDate typed = today.addDays(-1);
    type(s("txt_d_date"), typed.toString(s("MMddyyyy")));
    EXPECT_EQ(form_numbered(number).date(u"ed_date"), typed);
    ASSERT_TRUE(enabled(s("chk_d_cert")));

    answers.push_back(true);
    signers.push_back(signs());
    click(s("chk_d_cert"));
    EXPECT_EQ(questions.back(), tavix::question_recertify);
    const store::Record f = form_numbered(number);
    EXPECT_TRUE(f.logical(u"ed_cert"));
    EXPECT_EQ(f.date(u"ed_date"), typed);
    ASSERT_EQ(signings.size(), 2u);
    EXPECT_EQ(signings[1].request, n + s("-er"));
    EXPECT_EQ(signings[1].caption, tavix::signature::caption_recertify);
    EXPECT_FALSE(signings[1].main_visible);
    expect_signature_image(n + s("-er"));

    const auto c = db->find(store::table(u"tavix_control"), u"event", e);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->text(u"status").trimmed(), s("NICSFFL"));
    EXPECT_TRUE(c->logical(u"er_add"));
    EXPECT_FALSE(c->logical(u"er_del"));
    EXPECT_EQ(station_status(), s("FFL Review"));
    EXPECT_EQ(state.form_state, s("NICSFFL"));

    main->tick();
    EXPECT_EQ(current_page(), s("page_recertify"));
    for (const char* off : {"txt_d_date", "cmd_d_today", "cmd_d_clear", "chk_d_cert"}) {
        EXPECT_FALSE(enabled(s(off))) << off;
    }
    EXPECT_TRUE(shows(s("cmd_recertify_signature")));
    EXPECT_TRUE(shows(s("img_recertify_signature")));
    screenshot(s("recertify"));
}

TEST_P(Recertify, WithoutAPadRecertificationWritesNoImageAndOffersNoSignature) {
    pad = false;
    const qint64 number = certified_sale();
    ASSERT_GT(number, 0);
    store_ends_the_event();
    const qint64 e = store_reopens({s("recertify"), s("--form"), QString::number(number)});
    ASSERT_EQ(state.form_state, s("NICSCUST"));
    click(s("cmd_d_today"));
    answers.push_back(true);
    click(s("chk_d_cert"));
    EXPECT_TRUE(form_numbered(number).logical(u"ed_cert"));
    EXPECT_EQ(db->find(store::table(u"tavix_control"), u"event", e)->text(u"status").trimmed(),
              s("NICSFFL"));
    EXPECT_FALSE(db->find(store::table(u"tavix_control"), u"event", e)->logical(u"er_add"));
    main->tick();
    EXPECT_FALSE(shows(s("cmd_recertify_signature")));
    EXPECT_TRUE(signings.empty());
    EXPECT_TRUE(signature_files().isEmpty());
}

TEST_P(Recertify, AnEditWithdrawsAndRenewsTheCertificationKeepingTheNumber) {
    const QString n = signed_sale();
    ASSERT_FALSE(HasFatalFailure());
    const qint64 number = n.toLongLong();
    store_ends_the_event();
    const qint64 e = store_reopens({s("edit"), s("--form"), n, s("--allow"), s("bct")});
    ASSERT_EQ(state.form_state, s("EDITCUST"));
    EXPECT_EQ(current_page(), s("page_b_2"));
    EXPECT_FALSE(enabled(s("txt_9_last"))); // only the certification is open
    to_certify_page();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(error_line().isEmpty());
    EXPECT_TRUE(enabled(s("chk_b_cert")));
    EXPECT_FALSE(enabled(s("chk_b_rw_y")));
    EXPECT_FALSE(shows(s("cmd_cust_signature"))); // signing again needs bsg
    EXPECT_TRUE(shows(s("img_cust_signature")));

    const auto control_of_edit = [&] {
        auto c = db->find(store::table(u"tavix_control"), u"event", e);
        EXPECT_TRUE(c.has_value());
        return c ? *c : store::Record(store::table(u"tavix_control"));
    };

    // Withdrawn: the date empties and the signature is gone, with the store told so.
    answers.push_back(true);
    click(s("chk_b_cert"));
    EXPECT_EQ(questions.back(), tavix::question_uncertify);
    store::Record f = form_numbered(number);
    EXPECT_FALSE(f.logical(u"eb_cert"));
    EXPECT_FALSE(f.date(u"eb_date").isValid());
    EXPECT_FALSE(QFile::exists(image(n + s("-ec"))));
    EXPECT_TRUE(control_of_edit().logical(u"ec_del"));
    main->tick();
    EXPECT_FALSE(shows(s("img_cust_signature")));

    // Renewed on another day: that day's date, the same number, no signature screen.
    today = today.addDays(1);
    certify();
    EXPECT_EQ(questions.back(), tavix::question_certify);
    f = form_numbered(number);
    EXPECT_TRUE(f.logical(u"eb_cert"));
    EXPECT_EQ(f.date(u"eb_date"), today);
    EXPECT_EQ(f.integer(u"tavix_num"), number);
    EXPECT_EQ(db->select(store::table(u"tavix_forms"), s("tavix_num = ?"), {number}).size(), 1u);
    EXPECT_EQ(signings.size(), 1u); // only the sale's
    const store::Record c = control_of_edit();
    EXPECT_EQ(c.text(u"status").trimmed(), s("EDITCUST"));
    EXPECT_EQ(c.integer(u"tavix_num"), number);
    EXPECT_FALSE(c.logical(u"ec_add"));
    EXPECT_EQ(state.form_state, s("EDITCUST"));
}

// Keys pressed before the buyer reaches a date, or before a certification question, are
// dropped: they neither type into the date nor answer the question.
TEST_P(Recertify, KeysPressedEarlyAreDroppedBeforeDatesAndQuestions) {
    pad = false;
    modal_questions = true;
    station_support::StrayKeys stray;
    qApp->installEventFilter(&stray);
    answered_sale();
    ASSERT_FALSE(HasFatalFailure());
    const auto dropped_on_entry = [&](const char* box) {
        press_early();
        control<QWidget>(s(box))->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(stray.seen, 0) << box;
    };
    press_nav(s("page_cert"), s("cmd_back"));
    while (current_page() != u"page_b_3") {
        press_nav(current_page(), s("cmd_back"));
    }
    dropped_on_entry("txt_15_dob");
    to_certify_page();
    click(s("chk_b_rw_n"));
    press_early();
    certify();
    EXPECT_EQ(stray.seen, 0) << "certify question";
    const qint64 number = form_record().integer(u"tavix_num");
    ASSERT_GT(number, 0);
    store_ends_the_event();

    store_reopens({s("recertify"), s("--form"), QString::number(number)});
    dropped_on_entry("txt_d_date");
    click(s("cmd_d_today"));
    press_early();
    answers.push_back(true);
    click(s("chk_d_cert"));
    EXPECT_EQ(stray.seen, 0) << "recertify question";
    EXPECT_EQ(state.form_state, s("NICSFFL"));
    // What the test posted is gone for good, not only late.
    QApplication::processEvents();
    EXPECT_EQ(stray.seen, 0);
    qApp->removeEventFilter(&stray);
}

// A station that starts again while the store reviews a certified or recertified form shows
// the form's signatures and takes a new one under the form's number, never a temporary name.
TEST_P(Recertify, AStationStartedAgainSignsUnderTheFormsNumber) {
    const QString n = signed_sale();
    ASSERT_FALSE(HasFatalFailure());
    // Started again in `st`: the picture shows, and signing again writes the numbered image.
    const auto restarted_signs_again = [&](const char* st, const char* picture, const char* button,
                                           const char* kind) {
        restart_station();
        ASSERT_EQ(state.form_state, s(st));
        EXPECT_TRUE(shows(s(picture))) << st;
        expect_screen_follows_rules(std::string("restarted in ") + st);
        const size_t before = signings.size();
        signers.push_back(signs(false));
        click(s(button));
        ASSERT_EQ(signings.size(), before + 1) << st;
        EXPECT_EQ(signings.back().request, n + u'-' + s(kind)) << st;
    };

    restarted_signs_again("FFL2", "img_cust_signature", "cmd_cust_signature", "ec");
    EXPECT_TRUE(control_record().logical(u"ec_add"));
    EXPECT_EQ(signature_files(), QStringList{n + s("-ec.jpg")});
    store_ends_the_event();

    store_reopens({s("recertify"), s("--form"), n});
    click(s("cmd_d_today"));
    answers.push_back(true);
    signers.push_back(signs());
    click(s("chk_d_cert"));
    ASSERT_EQ(state.form_state, s("NICSFFL"));
    restarted_signs_again("NICSFFL", "img_recertify_signature", "cmd_recertify_signature", "er");
    EXPECT_EQ(signature_files(), (QStringList{n + s("-ec.jpg"), n + s("-er.jpg")}));
}

// A station started again while the store reviews the form shows the buyer's stored answers (not
// blank pages), and showing them never writes the certified record.
TEST_P(Recertify, AStationStartedAgainShowsTheStoredAnswersAndNeverWritesThem) {
    pad = false;
    const qint64 number = certified_sale();
    ASSERT_GT(number, 0);
    const auto shows_answers_of = [&](const store::Record& stored, const char* st) {
        EXPECT_EQ(control<QLineEdit>(s("txt_9_last"))->text().trimmed().toStdString(),
                  stored.text(u"e9_last").trimmed().toStdString())
            << st;
        EXPECT_FALSE(stored.text(u"e9_last").trimmed().isEmpty());
        EXPECT_EQ(control<QLineEdit>(s("txt_10_add1"))->text().trimmed().toStdString(),
                  stored.text(u"e10_add1").trimmed().toStdString())
            << st;
        EXPECT_TRUE(control<QLineEdit>(s("txt_15_dob"))->text().contains(u"1980")) << st;
        EXPECT_TRUE(control<QAbstractButton>(s("chk_21a_y"))->isChecked()) << st;
        EXPECT_TRUE(control<QAbstractButton>(s("chk_b_cert"))->isChecked()) << st;
        EXPECT_EQ(state.guns.size(), 2u) << st;
    };
    // Started again in `st`; a few ticks and a look at each page leave the record as it was.
    const auto restarted = [&](const char* st) {
        const store::Record before = form_numbered(number);
        restart_station();
        ASSERT_EQ(state.form_state, s(st));
        shows_answers_of(before, st);
        for (const char* page : {"page_b_2", "page_b_3", "page_cert", "page_recertify"}) {
            main->pageframe()->setCurrentWidget(main->page(s(page)));
            QApplication::processEvents();
            main->tick();
        }
        shows_answers_of(before, st);
        EXPECT_TRUE(form_numbered(number) == before) << st << ": the certified record changed";
    };

    restarted("FFL2");
    store_ends_the_event();
    store_reopens({s("recertify"), s("--form"), QString::number(number)});
    click(s("cmd_d_today"));
    answers.push_back(true);
    click(s("chk_d_cert"));
    ASSERT_EQ(state.form_state, s("NICSFFL"));
    restarted("NICSFFL");
    EXPECT_FALSE(control<QLineEdit>(s("txt_d_date"))->text().remove(u'/').trimmed().isEmpty());
    EXPECT_TRUE(control<QAbstractButton>(s("chk_d_cert"))->isChecked());
}

// Once the buyer certifies (or recertifies) the form is the store's: the cancel button goes in
// the same step, and a click that still arrives writes nothing.
TEST_P(Recertify, NothingCancelsACertifiedOrRecertifiedForm) {
    pad = false;
    const qint64 number = certified_sale();
    ASSERT_GT(number, 0);
    EXPECT_FALSE(shows_exit()) << "right after certifying";
    logic->cancel_clicked();
    EXPECT_EQ(control_record().text(u"status").trimmed(), s("FFL2"));
    EXPECT_EQ(station_status(), s("FFL Review"));
    main->tick();
    EXPECT_EQ(state.form_state, s("FFL2"));
    EXPECT_FALSE(shows_exit());
    store_ends_the_event();

    const qint64 e = store_reopens({s("recertify"), s("--form"), QString::number(number)});
    EXPECT_TRUE(shows_exit());
    click(s("cmd_d_today"));
    answers.push_back(true);
    click(s("chk_d_cert"));
    ASSERT_EQ(state.form_state, s("NICSFFL"));
    EXPECT_FALSE(shows_exit()) << "right after recertifying";
    logic->cancel_clicked();
    const auto c = db->find(store::table(u"tavix_control"), u"event", e);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->text(u"status").trimmed(), s("NICSFFL"));
    EXPECT_EQ(station_status(), s("FFL Review"));
    EXPECT_TRUE(questions.size() == 2u); // the two certifications' own
}

// The city list once shut by leaving the city (the typed city is the list's top row) stays
// shut on a certified form: only the rules open it, and a shut answer never reaches the form.
TEST_P(Recertify, ACertifiedBirthCityCannotBeChangedWhereItIsNotOpened) {
    pad = false;
    const qint64 number = certified_sale();
    ASSERT_GT(number, 0);
    const QString n = QString::number(number);
    const store::Record certified = form_numbered(number);
    ASSERT_EQ(certified.text(u"e11_city"), s("Austin"));
    store_ends_the_event();

    const QStringList reopen[] = {{s("recertify"), s("--form"), n},
                                  {s("edit"), s("--form"), n, s("--allow"), s("15")}};
    for (const QStringList& command : reopen) {
        store_reopens(command);
        const std::string when = command.join(u' ').toStdString();
        main->tick();
        auto* list = control<QListView>(s("grd_11_lcity"));
        EXPECT_FALSE(list->isEnabled()) << when;
        expect_screen_follows_rules(when);
        // What a click on a row would save is refused all the same.
        auto* city = control<QLineEdit>(s("txt_11_city"));
        city->setText(s("Addison"));
        screen->save_control(city);
        EXPECT_EQ(form_numbered(number).text(u"e11_city"), s("Austin")) << when;
        EXPECT_EQ(city->text(), s("Austin")) << when;
        EXPECT_EQ(state.form.text(u"e11_city"), s("Austin")) << when;
        if (command.first() == u"recertify") {
            answers.push_back(true);
        }
        click_exit();
        main->tick();
        ASSERT_EQ(state.form_state, s("READY"));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, Recertify, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

} // namespace
