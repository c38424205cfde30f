// One form's whole life on the station: the sale certified and signed, the recertification of a
// delayed transfer, and a correction of the birth date alone. After every tick the screen opens
// and shows exactly what the enabling rules decide, and the certified record changes only in
// the items each event opens.
#include "tests/certify/certify_fixture.h"

#include <QCheckBox>
#include <QListView>

using namespace certify_support;

namespace {

class WholeWalk : public CertifyFixture {
protected:
    // Every tick, in the timer's place or at once for a focus request, is checked.
    void watch_ticks() {
        QObject::connect(main.get(), &tavix::ui::FrmTavixMain::ticked, main.get(), [this] {
            ++ticks;
            expect_screen_follows_rules(phase + " tick " + std::to_string(ticks));
        });
    }

    // A buyer tapping every answer of Section B and the Certify page, as if to change it.
    void tap_every_answer() {
        for (const char* page : {"page_b_2", "page_b_3", "page_b_4", "page_b_5", "page_b_6",
                                 "page_b_7", "page_cert"}) {
            main->pageframe()->setCurrentWidget(main->page(s(page)));
            QApplication::processEvents();
            for (QCheckBox* box : main->page(s(page))->findChildren<QCheckBox*>()) {
                if (!box->isHidden() && box->objectName() != u"chk_d_cert") {
                    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
                }
            }
            for (QListView* list : main->page(s(page))->findChildren<QListView*>()) {
                if (list->model() != nullptr && list->model()->rowCount() > 0) {
                    const QRect row = list->visualRect(list->model()->index(0, 0));
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
                }
            }
            QApplication::processEvents();
        }
    }

    void expect_same_except(const store::Record& before, const store::Record& after,
                            const QStringList& opened) {
        for (const store::Field& f : before.table().fields) {
            if (!opened.contains(f.name)) {
                EXPECT_EQ(before.value(f.name), after.value(f.name))
                    << phase << ": " << f.name.toStdString();
            }
        }
    }

    std::string phase = "sale";
    int ticks = 0;
};

TEST_P(WholeWalk, ASaleItsRecertificationAndABirthDateCorrection) {
    pad = true;
    watch_ticks();

    // The sale, from the store's CUST to FFL2 with the buyer's signature.
    const qint64 number = certified_sale();
    ASSERT_GT(number, 0);
    const QString n = QString::number(number);
    main->tick();
    const store::Record certified = form_numbered(number);
    EXPECT_TRUE(certified.logical(u"eb_cert"));
    store_ends_the_event();

    // Recertification: Section B and the Certify page are read only; Section D is the buyer's.
    phase = "recertification";
    store_reopens({s("recertify"), s("--form"), n});
    ASSERT_EQ(state.form_state, s("NICSCUST"));
    tap_every_answer();
    main->tick();
    expect_same_except(certified, form_numbered(number), {});
    main->pageframe()->setCurrentWidget(main->page(s("page_recertify")));
    main->tick();
    click(s("cmd_d_today"));
    answers.push_back(true);
    signers.push_back(signs());
    click(s("chk_d_cert"));
    ASSERT_EQ(state.form_state, s("NICSFFL"));
    main->tick();
    store::Record recertified = form_numbered(number);
    EXPECT_TRUE(recertified.logical(u"ed_cert"));
    EXPECT_EQ(recertified.date(u"ed_date"), today);
    expect_same_except(certified, recertified, {s("ed_cert"), s("ed_date")});
    store_ends_the_event();
    // The store files the recertified form as its next version.
    recertified = form_numbered(number);
    EXPECT_EQ(recertified.integer(u"tavix_sub"), 1);

    // A correction of the birth date only.
    phase = "edit of 15";
    store_reopens({s("edit"), s("--form"), n, s("--allow"), s("15")});
    ASSERT_EQ(state.form_state, s("EDITCUST"));
    tap_every_answer();
    main->pageframe()->setCurrentWidget(main->page(s("page_b_3")));
    main->tick();
    type(s("txt_15_dob"), s("04011981"));
    main->tick();
    click_exit(); // "Finished Editing"
    main->tick();
    ASSERT_EQ(state.form_state, s("READY"));
    const store::Record corrected = form_numbered(number);
    EXPECT_EQ(corrected.date(u"e15_dob"), QDate(1981, 4, 1));
    expect_same_except(recertified, corrected, {s("e15_dob")});

    EXPECT_GT(ticks, 20); // the rules were checked all along
}

INSTANTIATE_TEST_SUITE_P(Engines, WholeWalk, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

} // namespace
