// The customer station killed (SIGKILL) at the awkward moments of a sale, on its real screens,
// and started again: inside the certification while the buyer signs, inside a recertification,
// and while the postal-code picker is open. What the buyer confirmed or typed is what the record
// keeps, and a confirmed certification is finished under the one number it drew.
#include "coordination/seals.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/support/bare_x.h"

#include <QJsonObject>

namespace e2e {
namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

const QString gun = s("Acme|M1|SN7|PISTOL|9MM|1001");

class CutShort : public Programs {
protected:
    // Every answer the certification asks for, as a buyer left them before the certify page.
    static void answer_everything(store::Record& f) {
        const std::pair<const char*, QVariant> texts[] = {
            {"e9_last", s("Smith")},  {"e9_frst", s("Anna")},
            {"e9_mid", s("Lee")},     {"e10_add1", s("12 Main St")},
            {"e10_zip1", s("77001")}, {"e10_cit1", s("Houston")},
            {"e10_sta1", s("TX")},    {"e10_cou1", s("Harris")},
            {"e11_stat", s("Texas")}, {"e11_city", s("Houston")},
            {"e12_feet", 5},          {"e12_inch", 7},
            {"e13_wght", 150},        {"e15_dob", QDate(1980, 5, 17)}};
        for (const auto& [field, value] : texts) {
            f.set(QString::fromLatin1(field), value);
        }
        for (const char* box : {"e10_resy", "e11_usa", "e14_fema", "e18a_nhl", "e18b_whit",
                                "e19_usa", "e21m1_n", "e21a_y", "eb_rw_n"}) {
            f.set(QString::fromLatin1(box), true);
        }
        for (const char* q :
             {"21b", "21c", "21d", "21e", "21f", "21g", "21h", "21i", "21j", "21k", "21l", "21n"}) {
            f.set(QStringLiteral("e") + QLatin1String(q) + QStringLiteral("_n"), true);
        }
    }

    store::Record form(qint64 ev) {
        const auto db = folder().open();
        const auto r = db->find(store::table(u"tavix_forms"), u"event", ev);
        EXPECT_TRUE(r.has_value());
        return r ? *r : store::Record(store::table(u"tavix_forms"));
    }
    QString status(qint64 ev) {
        return event(QString::number(ev))
            .value(s("control"))
            .toObject()
            .value(s("status"))
            .toString();
    }
    qint64 counter() {
        const auto db = folder().open();
        auto q = db->exec(s("SELECT next4473 FROM next4473"));
        return q && q->next() ? q->value(0).toLongLong() : 0;
    }

    // A sale in CUST whose buyer has answered everything: started with the station READY, the
    // answers in the record before the station enters CUST (it loads them there).
    qint64 sale_answered() {
        const qint64 ev = ffl_ok({s("event"), s("start"), s("--station"), station, s("--type"),
                                  s("S"), s("--status"), s("FFL1"), s("--gun"), gun})
                              .toLongLong();
        auto db = folder().open();
        store::Record f = *db->find(store::table(u"tavix_forms"), u"event", ev);
        answer_everything(f);
        QVariantMap changes;
        for (const store::Field& field : f.table().fields) {
            if (field.name.startsWith(u'e') && field.name != u"event") {
                changes.insert(field.name, f.value(field.name));
            }
        }
        EXPECT_TRUE(db->update(store::table(u"tavix_forms"), changes, s("event = ?"), {ev}));
        ffl_ok({s("event"), s("status"), QString::number(ev), s("CUST")});
        return ev;
    }

    // The buyer's station on its real screens, run until it prints `line`; empty when it never
    // did within 20 s.
    QByteArray run_until(QProcess* p, const QByteArray& line) {
        QByteArray out;
        wait_until(
            [&] {
                p->waitForReadyRead(20);
                out += p->readAllStandardOutput();
                return out.contains(line) || p->state() == QProcess::NotRunning;
            },
            20000);
        const qsizetype at = out.indexOf(line);
        if (at < 0) {
            ADD_FAILURE() << "the station never printed " << line.toStdString() << "; it said "
                          << out.toStdString() << p->readAllStandardError().toStdString();
            return {};
        }
        return out.mid(at).split('\n').value(0);
    }
    void kill_and_wait(QProcess* p) {
        kill(p);
        ASSERT_TRUE(p->waitForFinished(5000));
    }
    QProcess* restart_station() {
        // Without a pad the finished certification hands over at once.
        qputenv("TAVIX_SIGNATURE_PAD", "off");
        last_ = launch(s("tavix"), {s("counter")});
        qunsetenv("TAVIX_SIGNATURE_PAD");
        return last_;
    }
    QProcess* processes_running_last() const { return last_; }
    store::Record form_by_number(qint64 number) {
        const auto db = folder().open();
        const auto r = db->find(store::table(u"tavix_forms"), u"tavix_num", number);
        EXPECT_TRUE(r.has_value());
        return r ? *r : store::Record(store::table(u"tavix_forms"));
    }
    // Killed while the picker of a shared postal code is open: the code typed is in the
    // record, and no city of the old code stands beside it.
    void zip_killed_while_the_picker_is_open() {
        {
            auto db = folder().open();
            for (const char* city : {"Knoxville", "Fountain City"}) {
                store::Record z(store::table(u"zipcode"));
                z.set(u"zipcode", s("37902"));
                z.set(u"city", s(city));
                z.set(u"state", s("TN"));
                z.set(u"county", s("Knox"));
                ASSERT_TRUE(db->insert(z));
            }
        }
        QProcess* buyer = launch(s("screen_station"), {station, s("zip"), s("37902")});
        ASSERT_TRUE(wait_until([&] { return status_of(station) == u"READY"; }, 10000));
        const qint64 ev = sale_answered(); // lived at 77001 Houston so far
        ASSERT_FALSE(run_until(buyer, "picking").isEmpty());
        kill_and_wait(buyer);
        store::Record f = form(ev);
        EXPECT_EQ(f.text(u"e10_zip1"), s("37902")) << "the code typed was lost";
        EXPECT_NE(f.text(u"e10_cit1"), s("Houston")) << "the old code's city stands beside the new";

        restart_station();
        EXPECT_TRUE(
            wait_until([&] { return custpage(QString::number(ev)) == u"PAGE_B_1"; }, 10000));
        EXPECT_EQ(form(ev).text(u"e10_zip1"), s("37902"));
    }

    QProcess* last_ = nullptr;
    void expect_same_answers(const store::Record& before, const store::Record& after) {
        for (const QString& f : coordination::sealed_fields()) {
            if (!f.startsWith(u"eb_") && !f.startsWith(u"ed_")) {
                EXPECT_EQ(after.value(f), before.value(f)) << f.toStdString();
            }
        }
    }
};

TEST_P(CutShort, CertificationAndRecertificationKilledWhileTheBuyerSignsAreFinishedOnRestart) {
    QProcess* buyer = launch(s("screen_station"), {station, s("certify")});
    ASSERT_TRUE(wait_until([&] { return status_of(station) == u"READY"; }, 10000));
    const qint64 ev = sale_answered();
    const QByteArray signing = run_until(buyer, "signing ");
    ASSERT_FALSE(signing.isEmpty());
    const qint64 number = signing.mid(8).toLongLong();
    ASSERT_GT(number, 0);
    kill_and_wait(buyer);

    // Cut short: the buyer's Yes and the number are in the record, the hand-over is not.
    const store::Record confirmed = form(ev);
    ASSERT_TRUE(confirmed.logical(u"eb_cert"));
    ASSERT_EQ(confirmed.integer(u"tavix_num"), number);
    ASSERT_EQ(status(ev), s("CUST"));
    const qint64 drawn = counter();

    // Started again with the pad, the station goes straight back to the signature under the
    // same number; killed there once more.
    QProcess* resumed = launch(s("screen_station"), {station, s("certify")});
    EXPECT_EQ(run_until(resumed, "signing "), QByteArray("signing ") + QByteArray::number(number));
    kill_and_wait(resumed);
    EXPECT_EQ(counter(), drawn) << "the second start drew another number";
    expect_same_answers(confirmed, form(ev));

    restart_station();
    EXPECT_TRUE(wait_until([&] { return status(ev) == u"FFL2"; }, 15000))
        << "the restarted station did not finish the certification; the control record is "
        << status(ev).toStdString();
    const store::Record certified = form(ev);
    EXPECT_EQ(certified.integer(u"tavix_num"), number) << "a second number for one form";
    EXPECT_EQ(counter(), drawn) << "the restart drew another number";
    expect_same_answers(confirmed, certified);
    EXPECT_EQ(
        event(QString::number(ev)).value(s("control")).toObject().value(s("tavix_num")).toInteger(),
        number);
    const Result verified = ffl({s("verify")});
    EXPECT_EQ(verified.rc, 0) << verified.out.toStdString() << verified.err.toStdString();

    // The recertification of the same form, cut short the same way.
    QProcess* restarted = processes_running_last();
    ffl_ok({s("event"), s("end"), s("--station"), station});
    kill_and_wait(restarted);
    QProcess* again = launch(s("screen_station"), {station, s("recertify")});
    ASSERT_TRUE(wait_until([&] { return status_of(station) == u"READY"; }, 10000));
    const qint64 recert =
        ffl_ok({s("recertify"), s("--station"), station, s("--form"), QString::number(number)})
            .toLongLong();
    ASSERT_FALSE(run_until(again, "signing ").isEmpty());
    kill_and_wait(again);
    ASSERT_EQ(status(recert), s("NICSCUST"));
    ASSERT_TRUE(form_by_number(number).logical(u"ed_cert"));

    restart_station();
    EXPECT_TRUE(wait_until([&] { return status(recert) == u"NICSFFL"; }, 15000))
        << "the restarted station left the recertification at " << status(recert).toStdString();
    EXPECT_TRUE(form_by_number(number).logical(u"ed_cert"));
    const Result reverified = ffl({s("verify")});
    EXPECT_EQ(reverified.rc, 0) << reverified.out.toStdString() << reverified.err.toStdString();
}

TEST_P(CutShort, TheCodeTypedSurvivesAKillWhileThePickerIsOpen) {
    zip_killed_while_the_picker_is_open();
}

INSTANTIATE_TEST_SUITE_P(Engines, CutShort, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

// The same kills with the station on a bare X server, as a kiosk runs it.
class CutShortOnBareX : public CutShort {
protected:
    void SetUp() override {
        CutShort::SetUp();
        if (IsSkipped()) {
            return;
        }
        if (!testing_support::BareXServer::available()) {
            GTEST_SKIP() << "Xvfb (package xvfb) is needed";
        }
        QString why;
        ASSERT_TRUE(server_.start(&why)) << why.toStdString();
        use_display(server_.display());
    }
    testing_support::BareXServer server_;
};

TEST_P(CutShortOnBareX, ACertificationKilledWhileTheBuyerSignsIsFinishedOnRestart) {
    QProcess* buyer = launch(s("screen_station"), {station, s("certify")});
    ASSERT_TRUE(wait_until([&] { return status_of(station) == u"READY"; }, 10000));
    const qint64 ev = sale_answered();
    const QByteArray signing = run_until(buyer, "signing ");
    ASSERT_FALSE(signing.isEmpty());
    const qint64 number = signing.mid(8).toLongLong();
    kill_and_wait(buyer);
    ASSERT_EQ(status(ev), s("CUST"));
    restart_station();
    EXPECT_TRUE(wait_until([&] { return status(ev) == u"FFL2"; }, 15000));
    EXPECT_EQ(form(ev).integer(u"tavix_num"), number);
}

TEST_P(CutShortOnBareX, TheCodeTypedSurvivesAKillWhileThePickerIsOpen) {
    zip_killed_while_the_picker_is_open();
}

INSTANTIATE_TEST_SUITE_P(Engines, CutShortOnBareX, ::testing::Values(store::Engine::sqlite),
                         testing_support::EngineName());

} // namespace
} // namespace e2e
