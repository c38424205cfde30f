// Certified forms prove they were not changed: the station seals a form when the buyer
// certifies, renews the certification or finishes an edit; `ffl verify` names the form and the
// item changed behind the station's back, and any break in the chain of seals.
#include "coordination/seals.h"
#include "scrutor/tavix_browser.h"
#include "store/open.h"
#include "tests/form_logic/form_fixture.h"
#include "tests/trust/trust_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <thread>

namespace {

using form_testing::s;
using trust_testing::console;
using trust_testing::Result;

class Seals : public form_testing::FormLogicTest {
protected:
    // A sale certified and signed on the pad: form number 1, image 1-ec.jpg.
    void certify_sale() {
        start_event(s("CUST"));
        form_testing::fill_complete(state.form);
        state.form.set(u"eb_rw_n", true);
        store_working_copy();
        requests.pad = true;
        requests.answers = {true};
        ASSERT_TRUE(logic.change_cert_box(true));
        ASSERT_EQ(state.form.integer(u"tavix_num"), 1);
        ASSERT_TRUE(has_image(s("1"), tavix::kind_ec));
    }
    Result verify(bool json = false) {
        QStringList args{s("verify"), s("--data"), folder.path()};
        if (json) {
            args << s("--json");
        }
        return console(args);
    }
    void tamper(const char* field, const QVariant& value) {
        ASSERT_TRUE(
            db.update(store::table(u"tavix_forms"), {{s(field), value}}, s("tavix_num = ?"), {1}));
    }
    coordination::SealState mark() {
        return coordination::seal_state(db, folder.path(), stored_form());
    }
};

TEST_P(Seals, AnAnswerChangedBehindTheStationsBackIsNamed) {
    certify_sale();
    Result r = verify();
    EXPECT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(s("1 seals of 1 forms: every seal holds"))) << r.out.toStdString();
    EXPECT_EQ(mark(), coordination::SealState::holds);
    EXPECT_EQ(coordination::seal_holds(db, folder.path(), 1, 0), coordination::SealState::holds);

    // Fields the store writes later are not sealed.
    tamper("e27b_num", s("NTN123"));
    tamper("estatus", 3);
    EXPECT_EQ(verify().rc, 0);

    tamper("e9_last", s("Smyth"));
    r = verify();
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.out.contains(s("form 1 changed after seal 1 (certify"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(s(": e9_last\n"))) << r.out.toStdString();
    EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
    EXPECT_EQ(mark(), coordination::SealState::changed);

    const QJsonObject json = QJsonDocument::fromJson(verify(true).out.toUtf8()).object();
    EXPECT_FALSE(json.value(u"holds").toBool());
    const QJsonObject fault = json.value(u"faults").toArray().at(0).toObject();
    EXPECT_EQ(fault.value(u"form").toInt(), 1);
    EXPECT_EQ(fault.value(u"items").toArray().at(0).toString(), s("e9_last"));
}

TEST_P(Seals, TheFormBrowserAndTheConsoleMarkAFormChangedAfterCertification) {
    certify_sale();
    scrutor::TavixBrowserLogic browser({db, folder.path(), runtime::DefaultSettings{},
                                        s("DEMO PAWN & GUN"),
                                        [] { return form_testing::fixed_today; }});
    browser.state().tick_all();
    browser.state().msearch_number = 1;
    auto customer_line = [&] {
        browser.fill();
        EXPECT_EQ(browser.list().size(), 1u);
        return browser.customer();
    };
    auto listed = [&](const QStringList& extra) {
        const Result r = console(QStringList{s("forms"), s("list"), s("--data"), folder.path(),
                                             s("--number"), s("1"), s("--status"), s("all")} +
                                 extra);
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        return r.out;
    };
    const QString intact = customer_line();
    ASSERT_FALSE(intact.isEmpty());
    EXPECT_FALSE(intact.contains(s("SEAL"))) << intact.toStdString();
    EXPECT_FALSE(listed({s("--seals")}).contains(s("SEAL")));

    tamper("e9_frst", s("JOHNNY"));
    const QString broken = customer_line();
    EXPECT_TRUE(broken.endsWith(s("  [SEAL BROKEN: changed after certification]")))
        << broken.toStdString();
    EXPECT_TRUE(listed({s("--seals")}).contains(broken)) << "the console prints the same line";
    EXPECT_FALSE(listed({}).contains(s("SEAL"))) << "seals are checked on request only";
    const QJsonArray rows =
        QJsonDocument::fromJson(listed({s("--seals"), s("--json")}).toUtf8()).array();
    EXPECT_EQ(rows.at(0).toObject().value(u"customer").toString(), broken);
    const Result r = console({s("forms"), s("report"), s("--data"), folder.path(), s("--seals"),
                              s("--pdf"), folder.path() + s("/r.pdf")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(s("--seals belongs to list"))) << r.err.toStdString();
}

TEST_P(Seals, AReplacedSignatureImageIsNamed) {
    certify_sale();
    const auto path = tavix::signature_image_path(folder.path(), s("1"), tavix::kind_ec);
    QFile f(*path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("another hand");
    f.close();
    const Result r = verify();
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.out.contains(s("form 1 changed after seal 1")) && r.out.contains(s("image ec")))
        << r.out.toStdString();
}

TEST_P(Seals, ARenewedCertificationAfterAnEditIsSealedAgain) {
    certify_sale();
    // The store lets the buyer correct the name and renew the certification.
    state.form_state = s("EDITCUST");
    state.control.set(u"status", s("EDITCUST"));
    state.control.set(u"edit_9", true);
    state.control.set(u"edit_bct", true);
    requests.answers = {true};
    ASSERT_TRUE(logic.change_cert_box(false));
    answer("txt_9_last", s("Smyth"));
    EXPECT_EQ(verify().rc, 1) << "an edit in progress is not what was certified";
    requests.answers = {true};
    ASSERT_TRUE(logic.change_cert_box(true));
    const Result r = verify();
    EXPECT_EQ(r.rc, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(s("2 seals of 1 forms: every seal holds"))) << r.out.toStdString();
    EXPECT_EQ(db.count(store::table(u"tavix_seals"), s("kind = ?"), {s("renew")}), 1);
}

TEST_P(Seals, ABreakInTheChainIsReported) {
    certify_sale();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(coordination::write_seal(db, folder.path(), 1, coordination::seal_signature,
                                             s("COUNTER1"), {}));
    }
    ASSERT_EQ(verify().rc, 0);
    const store::Table& seals = store::table(u"tavix_seals");

    ASSERT_TRUE(db.update(seals, {{s("machine"), s("ELSEWHERE")}}, s("seal_id = ?"), {1}));
    Result r = verify();
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.out.contains(s("form 1: seal 1 (certify"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(s("was altered"))) << r.out.toStdString();

    ASSERT_EQ(db.remove(seals, s("seal_id = ?"), {1}), 1);
    ASSERT_EQ(db.remove(seals, s("seal_id = ?"), {2}), 1);
    r = verify();
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.out.contains(s("the chain is broken: seals 1 to 2 are missing")))
        << r.out.toStdString();
}

TEST_P(Seals, StationsSealingAtOnceMakeOneChain) {
    for (qint64 n = 1; n <= 4; ++n) {
        store::Record form(store::table(u"tavix_forms"));
        form.set(u"event", n);
        form.set(u"tavix_num", n);
        form.set(u"eb_cert", true);
        ASSERT_TRUE(db.insert(form));
    }
    std::vector<std::thread> stations;
    for (qint64 n = 1; n <= 4; ++n) {
        stations.emplace_back([this, n] {
            auto own = folder.open();
            for (int i = 0; i < 10; ++i) {
                EXPECT_TRUE(coordination::write_seal(*own, folder.path(), n,
                                                     coordination::seal_certify,
                                                     QStringLiteral("COUNTER%1").arg(n), {}));
            }
        });
    }
    for (std::thread& t : stations) {
        t.join();
    }
    const coordination::SealReport report = coordination::verify_seals(db, folder.path());
    EXPECT_EQ(report.seals, 40);
    EXPECT_EQ(report.forms, 4);
    EXPECT_TRUE(report.holds()) << (report.faults.empty() ? ""
                                                          : report.faults[0].what.toStdString());
}

TEST_P(Seals, FormsCertifiedBeforeSealsAreListedNotFailed) {
    start_event(s("CUST"), s("S"), 57);
    ASSERT_TRUE(
        db.update(store::table(u"tavix_forms"), {{s("eb_cert"), true}}, s("event = ?"), {41}));
    const Result r = verify();
    EXPECT_EQ(r.rc, 0);
    EXPECT_TRUE(r.out.contains(s("1 certified forms have no seal"))) << r.out.toStdString();
    EXPECT_EQ(mark(), coordination::SealState::unsealed);
    EXPECT_TRUE(scrutor::seal_mark(db, folder.path(), stored_form()).isEmpty())
        << "the browser marks no form for want of a seal";
    EXPECT_EQ(coordination::seal_holds(db, folder.path(), 57, 1), std::nullopt)
        << "another version than the record's";
}

TEST_P(Seals, AFolderOfTheFirstVersionIsMigrated) {
    ASSERT_TRUE(db.exec(s("DROP TABLE tavix_seals")));
    // Nor had version 1 the later versions' ready mark of the station rows.
    ASSERT_TRUE(db.exec(GetParam() == store::Engine::sqlite
                            ? s("DROP TRIGGER tavix_ready_polled")
                            : s("DROP TRIGGER tavix_ready_polled ON tavix_machines")));
    ASSERT_TRUE(db.exec(s("ALTER TABLE tavix_machines DROP COLUMN ready_polled")));
    ASSERT_TRUE(db.exec(s("UPDATE schema_info SET version = ?"), {1}));
    QString error;
    EXPECT_FALSE(store::open_data_folder(folder.path(), &error));
    EXPECT_TRUE(error.contains(s("ffl migrate"))) << error.toStdString();
    Result r = console({s("migrate"), s("--data"), folder.path()});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("schema version 1 brought to %1\n").arg(store::schema_version));
    auto migrated = store::open_data_folder(folder.path(), &error);
    ASSERT_TRUE(migrated) << error.toStdString();
    EXPECT_TRUE(migrated->table_exists(s("tavix_seals")));
    r = console({s("migrate"), s("--data"), folder.path()});
    EXPECT_TRUE(r.out.contains(s("is current"))) << r.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, Seals, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName{});

} // namespace
