// The customer station killed (SIGKILL) at random moments of scripted sales and started again
// each time: the event resumes, every answer it reported saved is in the form record, SQLite's
// integrity check passes, no form number is handed out twice and every seal holds. Every third
// kill lands inside a certification, while the buyer signs: started again, the station finishes
// it under the number it drew, and the certified answers are those the buyer confirmed.
// SOAK_KILLS sets the number of kills (5 unless told, so CI stays short); SOAK_SEED the moments.
#include "coordination/registry.h"
#include "store/open.h"
#include "tests/trust/trust_fixture.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <csignal>
#include <map>
#include <random>
#include <set>

using testing_support::DataFolder;
using trust_testing::console;

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

const QString machine = s("SOAK1");

class KillSoak : public ::testing::TestWithParam<store::Engine> {
protected:
    KillSoak() : folder(GetParam()) {
        EXPECT_TRUE(coordination::Registry(folder.db()).register_station(machine, s("READY")));
        start_event();
    }
    ~KillSoak() override { stop_station(); }

    void start_event() {
        const trust_testing::Result r = console(
            {s("event"), s("start"), s("--station"), machine, s("--type"), s("S"), s("--status"),
             s("CUST"), s("--gun"), s("Glock|19|ABC|PISTOL|9MM|1001"), s("--data"), folder.path()});
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        event = r.out.trimmed().toLongLong();
    }
    // The store takes over a certified form and hands the station the next sale.
    void store_side() {
        const auto control = event != 0 ? coordination::Control(folder.db()).read(event)
                                        : std::optional<store::Record>();
        if (control && control->text(u"status") == u"FFL2") {
            const trust_testing::Result r = console(
                {s("event"), s("end"), s("--station"), machine, s("--data"), folder.path()});
            ASSERT_EQ(r.rc, 0) << r.err.toStdString();
            // The store lets the station be seen READY before the next event, as it must: a
            // station never seen READY carries the last working copy on (no transition loads).
            ended.start();
            event = 0;
        } else if (event == 0 && ended.elapsed() > 200) {
            start_event();
        }
    }
    void start_station() {
        station.start(qEnvironmentVariable("TEST_BIN_DIR") + s("/scripted_station"),
                      {folder.path(), machine});
        ASSERT_TRUE(station.waitForStarted(5000));
    }
    void read_lines() {
        pending += station.readAllStandardOutput();
        qsizetype cut;
        while ((cut = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> w = pending.left(cut).split(' ');
            pending.remove(0, cut + 1);
            if (w.size() == 3 && w[0] == "saved") {
                saved[w[1].toLongLong()].insert(QString::fromLatin1(w[2]));
                ++saves;
                last_answer_given = last_answer_given || w[2] == "eb_rw_n";
            } else if (w.size() == 3 && w[0] == "certified") {
                certified.insert(w[1].toLongLong());
            } else if (w.size() == 3 && w[0] == "confirmed") {
                confirmed[w[1].toLongLong()] =
                    QJsonDocument::fromJson(QByteArray::fromHex(w[2])).object();
            } else if (w.size() == 3 && w[0] == "signing") {
                signing = true;
                signed_number[w[1].toLongLong()] = w[2].toLongLong();
            }
        }
        errors += station.readAllStandardError();
    }
    void stop_station() {
        if (station.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(station.processId()), SIGKILL);
            station.waitForFinished(5000);
        }
        read_lines();
        pending.clear();
    }
    void check_store() {
        auto db = folder.open();
        for (const auto& [ev, fields] : saved) {
            const auto form = db->find(store::table(u"tavix_forms"), u"event", ev);
            ASSERT_TRUE(form) << "event " << ev;
            for (const QString& f : fields) {
                const QVariant v = form->value(f);
                EXPECT_TRUE(!v.toString().trimmed().isEmpty() && v.toString() != u"0" &&
                            v.toString() != u"false")
                    << "event " << ev << " lost its saved answer " << f.toStdString();
            }
        }
        std::set<qint64> numbers;
        for (const store::Record& f :
             db->select(store::table(u"tavix_forms"), s("tavix_num > 0"))) {
            EXPECT_TRUE(numbers.insert(f.integer(u"tavix_num")).second)
                << "form number " << f.integer(u"tavix_num") << " twice";
        }
        // A certified form holds the answers its buyer confirmed, under the number drawn when
        // the buyer said Yes, however often the certification was cut short.
        for (const auto& [ev, answers] : confirmed) {
            const auto form = db->find(store::table(u"tavix_forms"), u"event", ev);
            if (!form || form->integer(u"tavix_num") == 0) {
                continue;
            }
            for (auto a = answers.begin(); a != answers.end(); ++a) {
                EXPECT_EQ(form->value(a.key()).toString(), a.value().toString())
                    << "event " << ev << ": certified " << a.key().toStdString()
                    << " differs from the answer confirmed";
            }
            const auto drawn = signed_number.find(ev);
            if (drawn != signed_number.end()) {
                EXPECT_EQ(form->integer(u"tavix_num"), drawn->second)
                    << "event " << ev << " was certified under a second number";
            }
        }
        if (GetParam() == store::Engine::sqlite) {
            QSqlQuery q(db->connection());
            ASSERT_TRUE(q.exec(s("PRAGMA integrity_check")) && q.next());
            EXPECT_EQ(q.value(0).toString(), s("ok"));
        }
        EXPECT_FALSE(errors.contains("error:")) << errors.toStdString();
    }

    DataFolder folder;
    QProcess station;
    qint64 event = 0;
    QElapsedTimer ended;
    QByteArray pending;
    QByteArray errors;
    std::map<qint64, std::set<QString>> saved;
    std::set<qint64> certified;
    std::map<qint64, QJsonObject> confirmed; // the answers each buyer said Yes to
    std::map<qint64, qint64> signed_number;  // the number a form had when its buyer signed
    bool signing = false;                    // the signature screen opened in this run
    int saves = 0;
    int cut_in_certification = 0;   // killed between the certify box and the hand-over
    int killed_signing = 0;         // rounds killed while the buyer signed
    bool last_answer_given = false; // this run saw the answer before the certification
};

TEST_P(KillSoak, TheStationSurvivesBeingKilledAtAnyMoment) {
    const int kills =
        qEnvironmentVariableIsSet("SOAK_KILLS") ? qEnvironmentVariableIntValue("SOAK_KILLS") : 5;
    const unsigned seed = qEnvironmentVariableIsSet("SOAK_SEED")
                              ? static_cast<unsigned>(qEnvironmentVariableIntValue("SOAK_SEED"))
                              : 4473u;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> moment(100, 1400);
    // Every other kill aims at the certification: a few milliseconds after the last answer.
    std::uniform_int_distribution<int> soon(0, 40);
    QElapsedTimer took;
    took.start();
    for (int k = 0; k < kills; ++k) {
        start_station();
        const bool in_signature = k % 3 == 2;
        const bool aimed = !in_signature && k % 2 == 1;
        int at = moment(rng);
        const int after_last = soon(rng);
        last_answer_given = false;
        signing = false;
        QElapsedTimer t;
        t.start();
        while (in_signature ? !signing && t.elapsed() < 30000 : t.elapsed() < at) {
            station.waitForReadyRead(aimed && last_answer_given ? 1 : 20);
            read_lines();
            store_side();
            if (aimed && last_answer_given && at > t.elapsed() + after_last) {
                at = static_cast<int>(t.elapsed()) + after_last;
            }
            if (aimed && !last_answer_given && t.elapsed() + 50 > at) {
                at += 50; // an aimed kill waits for the last answer
            }
        }
        stop_station();
        if (in_signature) {
            ++killed_signing;
            EXPECT_TRUE(signing)
                << "the round meant to kill inside a certification never got there";
        }
        if (event != 0) {
            const auto form = folder.db().find(store::table(u"tavix_forms"), u"event", event);
            const auto control = coordination::Control(folder.db()).read(event);
            if (form && control && form->logical(u"eb_cert") &&
                control->text(u"status") == u"CUST") {
                ++cut_in_certification;
            }
        }
        check_store();
        if (HasFatalFailure()) {
            return;
        }
    }
    // Started once more, the station finishes the sale it was killed in.
    start_station();
    while (event == 0) {
        station.waitForReadyRead(20);
        store_side();
    }
    const qint64 last = event;
    QElapsedTimer t;
    t.start();
    while (certified.count(last) == 0 && t.elapsed() < 20000) {
        station.waitForReadyRead(50);
        read_lines();
    }
    stop_station();
    EXPECT_EQ(certified.count(last), 1u) << "the last sale did not resume to its certification";
    check_store();
    const trust_testing::Result verified = console({s("verify"), s("--data"), folder.path()});
    EXPECT_EQ(verified.rc, 0) << verified.out.toStdString();
    std::printf("[ kill soak ] %s: %d kills (seed %u), %d answers saved, %zu sales certified, "
                "%d kills inside a certification (%d while signing), %.1f s\n",
                testing_support::engine_name(GetParam()).c_str(), kills, seed, saves,
                certified.size(), cut_in_certification, killed_signing, took.elapsed() / 1000.0);
    EXPECT_TRUE(kills < 3 || killed_signing > 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, KillSoak, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName{});

} // namespace
