// Form numbers, image names, and the certification and recertification sequences.
#include "form_fixture.h"

#include "tavix/numbering.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <future>

namespace {

using form_testing::FormLogicTest;
using store::Record;

QString s(const char* text) {
    return QString::fromUtf8(text);
}

class Numbering : public FormLogicTest {
protected:
    void add_form(qint64 event, qint64 number) {
        testing_support::write_store_form(db, event, number, {}, 0);
    }
    void set_counter(qint64 value) {
        Record c(store::table(u"next4473"));
        c.set(u"next4473", value);
        ASSERT_TRUE(db.insert(c));
    }
    qint64 counter() {
        const auto rows = db.select(store::table(u"next4473"));
        return rows.size() == 1 ? rows.front().integer(u"next4473") : -1;
    }
    Record control_of_type(const char* type) {
        Record c(store::table(u"tavix_control"));
        c.set(u"type", s(type));
        return c;
    }
};

// The counter holds the next number to hand out, not the last: after drawing 1 it reads 2. Types S
// and D draw from the same series.
TEST_P(Numbering, FirstDrawingCreatesTheCounter) {
    EXPECT_EQ(tavix::next4473(db, control_of_type("S")), 1);
    EXPECT_EQ(counter(), 2);
    EXPECT_EQ(tavix::next4473(db, control_of_type("D")), 2);
    EXPECT_EQ(counter(), 3);
}

// The counter says 7, but forms carry 7 and 8, so 9 is drawn and the counter moves to 10, past the
// whole gap.
TEST_P(Numbering, NumbersFormsAlreadyCarryAreSkipped) {
    set_counter(7);
    add_form(1, 7);
    add_form(2, 8);
    EXPECT_EQ(tavix::next4473(db, control_of_type("S")), 9);
    EXPECT_EQ(counter(), 10);
}

// Drawing writes no form, so the test adds each number itself before drawing again. The positive
// 12 does not count for training: the first number is -1, and with -1 on a form the next is -2.
// The last drawing gives 1, since no form carries it and training left no counter behind.
TEST_P(Numbering, TrainingCountsDownWithoutTheCounter) {
    add_form(1, 12);
    EXPECT_EQ(tavix::next4473(db, control_of_type("T")), -1);
    add_form(2, -1);
    EXPECT_EQ(tavix::next4473(db, control_of_type("T")), -2);
    add_form(3, -2);
    EXPECT_EQ(tavix::next4473(db, control_of_type("T")), -3);
    EXPECT_EQ(db.count(store::table(u"next4473")), 0) << "training never touches the counter";
    EXPECT_EQ(tavix::next4473(db, control_of_type("S")), 1);
}

// Zero marks a form that has no number yet, so it must not be drawn. A counter of 0 gives 1 and is
// then stored as 2.
TEST_P(Numbering, ADamagedCounterNeverHandsOutZero) {
    set_counter(0);
    EXPECT_EQ(tavix::next4473(db, control_of_type("S")), 1);
    EXPECT_EQ(counter(), 2);
}

// The very first drawing finds no counter record to lock: it must wait all the same while
// another station is creating the counter (here: has inserted it and not yet committed).
TEST_P(Numbering, FirstDrawingWaitsForAStationCreatingTheCounter) {
    ASSERT_TRUE(db.begin_exclusive());
    set_counter(5);
    // The drawing needs a connection of its own, because this one holds the open transaction. The
    // async policy forces a real thread; a deferred call would not start until get() and would
    // prove no waiting.
    auto drawing = std::async(std::launch::async, [this] {
        auto station = folder.open();
        Record control(store::table(u"tavix_control"));
        control.set(u"type", s("S"));
        return tavix::next4473(*station, control);
    });
    // A timeout here is the wanted result: the drawing is still held back. Had it not waited, it
    // would have finished without seeing the uncommitted 5.
    EXPECT_EQ(drawing.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    ASSERT_TRUE(db.commit());
    // The 5 shows that the drawing read the counter after the commit and did not start a series of
    // its own at 1.
    EXPECT_EQ(drawing.get(), 5);
    EXPECT_EQ(counter(), 6);
}

// A numbered sale uses its number and an unnumbered one "temp-" with the station name. Passing
// true asks for the temporary name even when a number exists, which is where images signed before
// numbering lie. Training forms use the bare station name in both cases.
TEST(FileNames, NamePartsByTypeAndNumber) {
    tavix::StationState st;
    st.mdemo_pc = s("ffl1");
    st.control.set(u"type", s("S"));
    EXPECT_EQ(tavix::tavix_filename(st), s("temp-ffl1"));
    st.form_number = 57;
    EXPECT_EQ(tavix::tavix_filename(st), s("57"));
    EXPECT_EQ(tavix::tavix_filename(st, true), s("temp-ffl1"));
    // The record's number, not the working copy's (blank after a restart).
    st.form.set(u"tavix_num", 12);
    // The form now says 12 and the state still says 57; the name follows the state.
    EXPECT_EQ(tavix::tavix_filename(st), s("57"));
    st.control.set(u"type", s("T"));
    st.form_number = -4;
    EXPECT_EQ(tavix::tavix_filename(st), s("ffl1"));
    EXPECT_EQ(tavix::tavix_filename(st, true), s("ffl1"));
    // The FFL station of the control record, also when the station never saw the event start.
    st.mdemo_pc.clear();
    // With no station name in the state, the control record's is used, put in lower case and
    // stripped of spaces.
    st.control.set(u"fflmach", s("Back Office 2"));
    EXPECT_EQ(tavix::tavix_filename(st), s("backoffice2"));
}

// Type T is used because its image name comes from the station name alone, without a number or
// "temp-" in front. Each odd name must still give a path, and that path must lie directly in the
// signature folder.
TEST(FileNames, StoredStationNamesCannotLeaveTheSignatureFolder) {
    tavix::StationState st;
    st.control.set(u"type", s("T"));
    for (const char* hostile : {"../../etc", "..", "a/b", "c:\\x", ".hidden"}) {
        st.mdemo_pc = s(hostile);
        const QString name = tavix::tavix_filename(st);
        const auto path = tavix::signature_image_path(s("/data"), name, tavix::kind_ec);
        ASSERT_TRUE(path) << hostile;
        EXPECT_EQ(QFileInfo(*path).absolutePath(), s("/data/photos/tavix/signatures")) << hostile;
    }
}

class Certification : public FormLogicTest {
protected:
    // Leaves a form that passes the completeness rules, with the no-help box ticked so that no
    // witness is needed. It is stored as well, so a later comparison with the stored form shows
    // only what certifying changed.
    void ready_to_certify(const QString& type = s("S")) {
        start_event(s("CUST"), type);
        form_testing::fill_complete(state.form);
        state.form.set(u"eb_rw_n", true);
        store_working_copy();
    }
    // The buyer was helped, and the station has a pad for the witnesses.
    void helped_with_pad() {
        // Call after ready_to_certify, which ticks the no box: the two boxes are one answer, so
        // both are switched.
        state.form.set(u"eb_rw_n", false);
        state.form.set(u"eb_rw_y", true);
        store_working_copy();
        requests.pad = true;
    }
    // Read from the database in line order, so the result shows each stored line and not the
    // copies in the state.
    std::vector<qint64> gun_numbers() {
        std::vector<qint64> out;
        for (const Record& g :
             db.select(store::table(u"tavix_guns"), s("event = ?"), {state.event}, s("gunline"))) {
            out.push_back(g.integer(u"tavix_num"));
        }
        return out;
    }
};

TEST_P(Certification, OneNumberForFormControlAndEveryFirearmLine) {
    // A firearm line of another event; its number must still be 0 afterwards, which shows that
    // numbering is limited to the event being certified.
    Record other(store::table(u"tavix_guns"));
    other.set(u"event", 99);
    ASSERT_TRUE(db.insert(other));
    ready_to_certify();
    requests.answers = {true};
    ASSERT_TRUE(logic.change_cert_box(true));

    EXPECT_EQ(requests.questions, std::vector<QString>{tavix::question_certify});
    const Record form = stored_form();
    EXPECT_EQ(form.integer(u"tavix_num"), 1);
    EXPECT_TRUE(form.logical(u"eb_cert"));
    EXPECT_EQ(form.date(u"eb_date"), form_testing::fixed_today);
    EXPECT_EQ(stored_control().integer(u"tavix_num"), 1);
    EXPECT_EQ(stored_control().text(u"status"), s("FFL2"));
    EXPECT_EQ(gun_numbers(), (std::vector<qint64>{1, 1}));
    EXPECT_EQ(db.find(store::table(u"tavix_guns"), u"event", 99)->integer(u"tavix_num"), 0);
    // The station's own copies must follow the database, or a later save could work from the old
    // number.
    EXPECT_EQ(state.guns.at(1).integer(u"tavix_num"), 1);
    EXPECT_EQ(station_status(), s("FFL Review"));
    EXPECT_EQ(state.form_state, s("FFL2"));
    EXPECT_EQ(state.form_previous, s("CUST"));
    EXPECT_TRUE(requests.signature_requests.empty()) << "no pad, no signature screen";
    EXPECT_FALSE(stored_control().logical(u"ec_add"));
}

// The buyer said Yes, then the station died: the record says certified in CUST. Nothing but
// the station's resumption finishes it, under the number already drawn, signing only if the
// buyer has not signed yet; no other answer can change or certify meanwhile.
TEST_P(Certification, ACutShortCertificationIsFinishedUnderTheNumberItDrew) {
    const struct {
        const char* label;
        qint64 drawn; // the number in the record when the station died (0: none yet)
        bool signed_before;
        qint64 number;
        std::vector<QString> signatures;
    } cases[] = {
        {"killed while signing", 7, false, 7, {s("ec-7")}},
        {"killed after the signature was saved", 7, true, 7, {}},
        {"killed before the number was drawn", 0, false, 1, {s("ec-1")}},
    };
    qint64 event = 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        start_event(s("CUST"), s("S"), 0, ++event);
        form_testing::fill_complete(state.form);
        state.form.set(u"eb_rw_n", true);
        state.form.set(u"eb_cert", true);
        state.form.set(u"eb_date", form_testing::fixed_today);
        state.form.set(u"tavix_num", c.drawn);
        store_working_copy();
        requests.pad = true;
        requests.signature_requests.clear();
        if (c.signed_before) {
            make_image(QString::number(c.drawn), tavix::kind_ec);
        }

        // A buyer's answer now is refused, and certifies nothing.
        answer("chk_21b_y", true);
        EXPECT_FALSE(stored_form().logical(u"e21b_y"));
        EXPECT_EQ(state.form_state, s("CUST"));
        EXPECT_EQ(stored_form().integer(u"tavix_num"), c.drawn);

        ASSERT_TRUE(logic.resume_cut_short());
        EXPECT_EQ(stored_form().integer(u"tavix_num"), c.number);
        EXPECT_EQ(stored_control().integer(u"tavix_num"), c.number);
        EXPECT_EQ(stored_control().text(u"status"), s("FFL2"));
        EXPECT_EQ(gun_numbers(), (std::vector<qint64>{c.number, c.number}));
        EXPECT_EQ(requests.signature_requests, c.signatures);
        EXPECT_TRUE(stored_control().logical(u"ec_add"));
        EXPECT_FALSE(logic.resume_cut_short()) << "finished once";
    }
}

// Witnesses sign before a number exists, so their images start under temp-ffl1. Certifying draws
// 1, moves both images to that name and only then asks the buyer to sign, as the request "ec-1"
// shows.
TEST_P(Certification, WithThePadTheBuyerSignsUnderTheNumberAndWitnessesMove) {
    ready_to_certify();
    helped_with_pad();
    make_image(s("temp-ffl1"), tavix::kind_e1);
    make_image(s("temp-ffl1"), tavix::kind_e2);
    requests.answers = {true};
    ASSERT_TRUE(logic.change_cert_box(true));

    EXPECT_EQ(requests.questions.size(), 1u) << "both witnesses signed: no warning";
    EXPECT_EQ(requests.signature_requests, std::vector<QString>{s("ec-1")});
    EXPECT_TRUE(has_image(s("1"), tavix::kind_ec));
    EXPECT_TRUE(stored_control().logical(u"ec_add"));
    EXPECT_TRUE(has_image(s("1"), tavix::kind_e1));
    EXPECT_TRUE(has_image(s("1"), tavix::kind_e2));
    EXPECT_FALSE(has_image(s("temp-ffl1"), tavix::kind_e1));
}

// By the time the signature screen opens the certification stands. Cancelling leaves only the
// ec_add flag unset; the status still moves to FFL2.
TEST_P(Certification, CancelledSignatureScreenStillCertifies) {
    ready_to_certify();
    requests.pad = true;
    requests.signs = false;
    requests.answers = {true};
    ASSERT_TRUE(logic.change_cert_box(true));
    EXPECT_EQ(stored_control().text(u"status"), s("FFL2"));
    EXPECT_FALSE(stored_control().logical(u"ec_add"));
}

// The number drawn is -1, but the image is named ffl1 after the station, so the request reads
// "ec-ffl1" without any number.
TEST_P(Certification, TrainingFormsCountDownAndKeepTheStationName) {
    ready_to_certify(s("T"));
    requests.pad = true;
    requests.answers = {true};
    ASSERT_TRUE(logic.change_cert_box(true));
    EXPECT_EQ(stored_form().integer(u"tavix_num"), -1);
    EXPECT_EQ(requests.signature_requests, std::vector<QString>{s("ec-ffl1")});
    EXPECT_TRUE(has_image(s("ffl1"), tavix::kind_ec));
    EXPECT_EQ(db.count(store::table(u"next4473")), 0);
}

// One of two witness images is enough to bring the warning. Yes means going back to the form, so
// the single scripted answer also proves that the certify question does not follow.
TEST_P(Certification, MissingWitnessesWarnAndYesReturnsToTheForm) {
    ready_to_certify();
    helped_with_pad();
    make_image(s("temp-ffl1"), tavix::kind_e1);
    requests.answers = {true};
    EXPECT_FALSE(logic.change_cert_box(true));
    EXPECT_EQ(requests.questions, std::vector<QString>{tavix::question_witness_warning});
    EXPECT_FALSE(state.form.logical(u"eb_cert"));
    EXPECT_FALSE(stored_form().logical(u"eb_cert"));
    EXPECT_EQ(stored_form().integer(u"tavix_num"), 0);
}

// Here neither witness has signed. No to the warning means carrying on, so the second answer goes
// to the certify question, and the order of the two is checked.
TEST_P(Certification, MissingWitnessesNoGoesOnToTheConfirmation) {
    ready_to_certify();
    helped_with_pad();
    requests.answers = {false, true};
    EXPECT_TRUE(logic.change_cert_box(true));
    EXPECT_EQ(requests.questions,
              (std::vector<QString>{tavix::question_witness_warning, tavix::question_certify}));
    EXPECT_EQ(stored_control().text(u"status"), s("FFL2"));
}

TEST_P(Certification, NoNumberLeavesTheFormUncertified) {
    ready_to_certify();
    // Without its table the drawing must fail. The hook answers ignore, so the failure returns to
    // the certification code, which has to leave box, date, number and status as they were.
    ASSERT_TRUE(db.exec(s("DROP TABLE next4473")));
    store::set_error_hook([](const store::Failure&) { return store::Reply::ignore; });
    requests.answers = {true};
    logic.change_cert_box(true);
    // The hook is set for the store as a whole and not for this database alone, so it is taken off
    // again before other tests run.
    store::set_error_hook({});
    EXPECT_FALSE(state.form.logical(u"eb_cert"));
    EXPECT_FALSE(stored_form().logical(u"eb_cert"));
    EXPECT_FALSE(stored_form().date(u"eb_date").isValid());
    EXPECT_EQ(stored_form().integer(u"tavix_num"), 0);
    EXPECT_EQ(stored_control().text(u"status"), s("CUST"));
    EXPECT_EQ(state.form_state, s("CUST"));
}

TEST_P(Certification, RefusingTheConfirmationChangesNothing) {
    ready_to_certify();
    // Taken from the database before the question, so the comparison covers every stored field and
    // not just the box.
    const Record before = stored_form();
    requests.answers = {false};
    EXPECT_FALSE(logic.change_cert_box(true));
    EXPECT_EQ(requests.discards, 1); // keys pressed before the question answer nothing
    EXPECT_FALSE(state.form.logical(u"eb_cert"));
    EXPECT_EQ(stored_form(), before);
    EXPECT_EQ(state.form_state, s("CUST"));
}

// Follows a numbered form through taking back the certification and giving it again. Taking it
// back clears the date, deletes the buyer's image and sets ec_del. Certifying again puts in
// today's date but keeps 57, opens no signature screen although there is a pad, and leaves the
// status at EDITCUST.
TEST_P(Certification, EditingRenewsWithoutANewNumberOrSignatureScreen) {
    start_event(s("EDITCUST"), s("S"), 57);
    state.control.set(u"edit_bct", true); // the store opened the certification
    form_testing::fill_complete(state.form);
    state.form.set(u"eb_cert", true);
    state.form.set(u"eb_date", QDate(2026, 11, 2));
    store_working_copy();
    requests.pad = true;
    make_image(s("57"), tavix::kind_ec);

    requests.answers = {true};
    ASSERT_TRUE(logic.change_cert_box(false));
    // Looks at the latest question only, because the list keeps growing through both steps.
    EXPECT_EQ(requests.questions.back(), tavix::question_uncertify);
    EXPECT_FALSE(stored_form().date(u"eb_date").isValid());
    EXPECT_FALSE(has_image(s("57"), tavix::kind_ec));
    EXPECT_TRUE(stored_control().logical(u"ec_del"));

    requests.answers = {true};
    ASSERT_TRUE(logic.change_cert_box(true));
    EXPECT_EQ(stored_form().integer(u"tavix_num"), 57);
    EXPECT_EQ(stored_form().date(u"eb_date"), form_testing::fixed_today);
    EXPECT_TRUE(requests.signature_requests.empty());
    EXPECT_EQ(state.form_state, s("EDITCUST"));
    // Still no counter table row, so no number was drawn along the way.
    EXPECT_EQ(db.count(store::table(u"next4473")), 0);
}

TEST_P(Certification, RecertificationSignsAndHandsBack) {
    start_event(s("NICSCUST"), s("S"), 57);
    requests.pad = true;
    // Comes before the box is ticked, since a recertification box without its date stays shut.
    logic.fill_in_today();
    EXPECT_EQ(stored_form().date(u"ed_date"), form_testing::fixed_today);
    requests.answers = {true};
    ASSERT_TRUE(logic.change_recert_box(true));
    EXPECT_EQ(requests.questions, std::vector<QString>{tavix::question_recertify});
    // The form already has its number, so the image goes under 57 at once. The status then passes
    // from NICSCUST to NICSFFL, handing the form back to the store.
    EXPECT_EQ(requests.signature_requests, std::vector<QString>{s("er-57")});
    EXPECT_TRUE(stored_control().logical(u"er_add"));
    EXPECT_EQ(stored_control().text(u"status"), s("NICSFFL"));
    EXPECT_EQ(station_status(), s("FFL Review"));
    EXPECT_EQ(state.form_state, s("NICSFFL"));
    EXPECT_EQ(state.form_previous, s("NICSCUST"));
    EXPECT_TRUE(stored_form().logical(u"ed_cert"));
}

TEST_P(Certification, RefusedRecertificationKeepsBoxAndDate) {
    start_event(s("NICSCUST"), s("S"), 57);
    // A date two days before the fixed today, so a refusal that cleared it or filled in today
    // would be noticed.
    state.form.set(u"ed_date", QDate(2026, 12, 20));
    store_working_copy();
    requests.answers = {false};
    EXPECT_FALSE(logic.change_recert_box(true));
    EXPECT_FALSE(stored_form().logical(u"ed_cert"));
    EXPECT_EQ(stored_form().date(u"ed_date"), QDate(2026, 12, 20));
    EXPECT_EQ(state.form_state, s("NICSCUST"));
}

// A box the rules keep shut (after certifying, or a recertification without its date) asks
// nothing and changes nothing, whatever reaches it.
TEST_P(Certification, ShutCertificationBoxesAskNothing) {
    start_event(s("FFL2"), s("S"), 57);
    form_testing::fill_complete(state.form);
    state.form.set(u"eb_cert", true);
    store_working_copy();
    const Record before = stored_form();
    // False means the change was not taken up, and the working copy must keep its tick too, not
    // just the stored form. No answers are scripted, so any question would fail the test by
    // itself.
    EXPECT_FALSE(logic.change_cert_box(false));
    EXPECT_TRUE(state.form.logical(u"eb_cert"));
    EXPECT_FALSE(logic.change_recert_box(true));
    EXPECT_FALSE(state.form.logical(u"ed_cert"));
    EXPECT_TRUE(requests.questions.empty());
    EXPECT_EQ(stored_form(), before);
}

TEST_P(Certification, SignatureButtonsSetTheirAddFlags) {
    start_event(s("FFL2"), s("S"), 12);
    requests.pad = true;
    logic.signature_button(tavix::kind_ec);
    // A witness signs only while the helped answer is open to the buyer: not after certifying.
    logic.signature_button(tavix::kind_e2);
    EXPECT_EQ(requests.signature_requests, (std::vector<QString>{s("ec-12")}));
    EXPECT_TRUE(stored_control().logical(u"ec_add"));
    EXPECT_FALSE(stored_control().logical(u"e2_add"));
    EXPECT_FALSE(stored_control().logical(u"e1_add"));

    // A second event, unnumbered and still with the buyer. The same witness button now works, and
    // the image gets the temporary name. The helped answer is set only in the working copy, so
    // that is where the rule reads it.
    start_event(s("CUST"), s("S"), 0, 42);
    state.form.set(u"eb_rw_y", true);
    logic.signature_button(tavix::kind_e2);
    EXPECT_EQ(requests.signature_requests.back(), s("e2-temp-ffl1"));
    EXPECT_TRUE(stored_control().logical(u"e2_add"));
}

// Real processes drawing at once, as several customer stations certifying together.
TEST_P(Certification, ConcurrentStationsNeverShareANumber) {
    // Test programs and the driver share the build's program folder.
    const QString bin = QProcessEnvironment::systemEnvironment().value(
        s("TEST_BIN_DIR"), QCoreApplication::applicationDirPath());
    // The driver is a separate program because threads in one process would not compete for the
    // database as stations do. TEST_BIN_DIR, when set, takes the place of this program's own
    // folder.
    const QString driver = bin + s("/form_number_contention");
    if (!QFileInfo::exists(driver)) {
        GTEST_FAIL() << "build form_number_contention first: " << driver.toStdString();
    }
    QProcess p;
    // Error output is merged in, so a failing driver's messages appear in the test's text as well.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Eight stations drawing 500 numbers each make the 4000 records expected below.
    p.start(driver, {s("--data"), folder.path(), s("--stations"), s("8"), s("--draws"), s("500")});
    // Waits up to four minutes, in milliseconds; the default of 30 seconds could cut off a slow
    // engine.
    ASSERT_TRUE(p.waitForFinished(240000));
    const QString out = QString::fromUtf8(p.readAll());
    std::printf("%s", qPrintable(out));
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(s("0 duplicate numbers, 4000 form records written")))
        << out.toStdString();
    // Counts the rows independently of the driver's own report. No event was started here, so they
    // are all the driver's.
    EXPECT_EQ(db.count(store::table(u"tavix_forms"), s("tavix_num > 0")), 4000);
}

// Each parameterized fixture needs its own instantiation to run on the engines; the FileNames
// tests use no database and run once.
INSTANTIATE_TEST_SUITE_P(Engines, Numbering, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());
INSTANTIATE_TEST_SUITE_P(Engines, Certification, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

} // namespace
