// Certified forms prove they were not changed: the station seals a form when the buyer
// certifies, renews the certification or finishes an edit; `ffl verify` names the form and the
// item changed behind the station's back, and any break in the chain of seals.
#include "coordination/seals.h"
#include "scrutor/audit_report.h"
#include "scrutor/tavix_browser.h"
#include "store/open.h"
#include "tests/form_logic/form_fixture.h"
#include "tests/trust/older_store.h"
#include "tests/trust/trust_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <set>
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
    // A form certified, handed over and sealed as the station leaves it: number `n`, one
    // firearm line.
    void sealed_form(qint64 n) {
        store::Record form(store::table(u"tavix_forms"));
        form.set(u"event", 100 + n);
        form.set(u"tavix_num", n);
        form.set(u"e9_last", QStringLiteral("Buyer%1").arg(n));
        form.set(u"eb_cert", true);
        form.set(u"eb_date", form_testing::fixed_today);
        ASSERT_TRUE(db.insert(form));
        store::Record gun(store::table(u"tavix_guns"));
        gun.set(u"event", 100 + n);
        gun.set(u"tavix_num", n);
        gun.set(u"gunline", 1);
        gun.set(u"serial", QStringLiteral("SN%1").arg(n));
        ASSERT_TRUE(db.insert(gun));
        ASSERT_TRUE(coordination::write_seal(db, folder.path(), n, coordination::seal_certify,
                                             s("COUNTER1"), {}));
    }
    void fresh_forms(int count) {
        for (const char* t : {"tavix_seals", "tavix_forms", "tavix_guns"}) {
            ASSERT_TRUE(db.exec(s("DELETE FROM ") + s(t)));
        }
        for (qint64 n = 1; n <= count; ++n) {
            sealed_form(n);
        }
    }
    // The forms verify names (its faults of a form); verify's exit code agrees with it.
    std::set<qint64> named_by_verify(const QStringList& extra = {}) {
        const Result r =
            console(QStringList{s("verify"), s("--data"), folder.path(), s("--json")} + extra);
        const QJsonObject json = QJsonDocument::fromJson(r.out.toUtf8()).object();
        EXPECT_EQ(r.rc == 0, json.value(u"holds").toBool()) << r.out.toStdString();
        std::set<qint64> forms;
        for (const QJsonValue f : json.value(u"faults").toArray()) {
            if (f.toObject().value(u"form").toInteger() != 0) {
                forms.insert(f.toObject().value(u"form").toInteger());
            }
        }
        return forms;
    }
    // The forms among `numbers` the form browser marks.
    std::set<qint64> marked_by_browser(const std::vector<qint64>& numbers) {
        std::set<qint64> marked;
        for (const qint64 n : numbers) {
            const auto form =
                db.select_first(store::table(u"tavix_forms"), s("tavix_num = ?"), {n}, s("event"));
            if (form && !scrutor::seal_mark(db, folder.path(), *form).isEmpty()) {
                marked.insert(n);
            }
        }
        return marked;
    }
    QString head_now() {
        const Result r = verify();
        const qsizetype at = r.out.indexOf(s("chain head: "));
        EXPECT_GE(at, 0) << r.out.toStdString();
        return r.out.mid(at + 12).trimmed();
    }
};

TEST_P(Seals, AnAnswerChangedBehindTheStationsBackIsNamed) {
    certify_sale();
    Result r = verify();
    EXPECT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(s("1 seals of 1 forms: every seal holds"))) << r.out.toStdString();
    EXPECT_EQ(mark(), coordination::SealState::holds);
    // The same question asked by form number and version: a form not edited since its
    // certification is version 0.
    EXPECT_EQ(coordination::seal_holds(db, folder.path(), 1, 0), coordination::SealState::holds);

    // Fields the store writes later are not sealed.
    tamper("e27b_num", s("NTN123"));
    tamper("estatus", 3);
    EXPECT_EQ(verify().rc, 0);

    tamper("e9_last", s("Smyth"));
    r = verify();
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.out.contains(s("form 1 changed after seal 1 (certify"))) << r.out.toStdString();
    // The colon before and the line end after the name require e9_last to be the one item listed,
    // so the two unsealed fields changed above must not appear beside it.
    EXPECT_TRUE(r.out.contains(s(": e9_last\n"))) << r.out.toStdString();
    EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
    EXPECT_EQ(mark(), coordination::SealState::changed);

    const QJsonObject json = QJsonDocument::fromJson(verify(true).out.toUtf8()).object();
    // Output that is no JSON would give an empty object, whose "holds" also reads as false; the
    // form and item checked next rule that out.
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
    const QString mark = rows.at(0).toObject().value(u"seal").toString();
    EXPECT_TRUE(mark.contains(s("SEAL BROKEN")) && broken.endsWith(mark)) << mark.toStdString();
    const Result r = console({s("forms"), s("report"), s("--data"), folder.path(), s("--seals"),
                              s("--pdf"), folder.path() + s("/r.pdf")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(s("--seals belongs to list"))) << r.err.toStdString();
}

TEST_P(Seals, AReplacedSignatureImageIsNamed) {
    certify_sale();
    // The file keeps its name and place and just its content is replaced, so the seal must cover
    // the image's bytes. certify_sale() has already made sure that the image exists.
    const auto path = tavix::signature_image_path(folder.path(), s("1"), tavix::kind_ec);
    QFile f(*path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("another hand");
    // Closing writes out the buffered bytes before the console reads the file.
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
    // Puts the working control record into the state of an edit that opens the name and the
    // certification. The box is then cleared, the name changed and the box ticked again, in that
    // order.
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
    // The first seal was made over the old name and still counts as holding, so an earlier seal is
    // not compared with the form as it stands now; the renewed one is.
    EXPECT_TRUE(r.out.contains(s("2 seals of 1 forms: every seal holds"))) << r.out.toStdString();
    EXPECT_EQ(db.count(store::table(u"tavix_seals"), s("kind = ?"), {s("renew")}), 1);
}

TEST_P(Seals, ABreakInTheChainIsReported) {
    certify_sale();
    // Two further seals of the same unchanged form make a chain of three, numbered 1 to 3.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(coordination::write_seal(db, folder.path(), 1, coordination::seal_signature,
                                             s("COUNTER1"), {}));
    }
    ASSERT_EQ(verify().rc, 0);
    const store::Table& seals = store::table(u"tavix_seals");

    // Changes the seal's own row and not the form, so the report must say that the seal was
    // altered and not that the form changed.
    ASSERT_TRUE(db.update(seals, {{s("machine"), s("ELSEWHERE")}}, s("seal_id = ?"), {1}));
    Result r = verify();
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.out.contains(s("form 1: seal 1 (certify"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(s("was altered"))) << r.out.toStdString();

    // Seal 3 stays, and its place in the chain shows the gap: with 1 and 2 gone, the report names
    // exactly those two.
    ASSERT_EQ(db.remove(seals, s("seal_id = ?"), {1}), 1);
    ASSERT_EQ(db.remove(seals, s("seal_id = ?"), {2}), 1);
    r = verify();
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.out.contains(s("the chain is broken: seals 1 to 2 are missing")))
        << r.out.toStdString();
}

TEST_P(Seals, StationsSealingAtOnceMakeOneChain) {
    // Forms 1 to 4 are inserted as certified without going through the form logic, so the chain
    // starts empty and holds just the seals the threads write.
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
            // Each thread opens its own connection, because a Qt database connection may be used
            // only in the thread that created it.
            auto own = folder.open();
            for (int i = 0; i < 10; ++i) {
                EXPECT_TRUE(coordination::write_seal(*own, folder.path(), n,
                                                     coordination::seal_certify,
                                                     QStringLiteral("COUNTER%1").arg(n), {}));
            }
        });
    }
    // All threads must be done before the count: 4 stations with 10 seals each make 40. Two
    // stations taking the same place in the chain would show as a fault.
    for (std::thread& t : stations) {
        t.join();
    }
    const coordination::SealReport report = coordination::verify_seals(db, folder.path());
    EXPECT_EQ(report.seals, 40);
    EXPECT_EQ(report.forms, 4);
    EXPECT_TRUE(report.holds()) << (report.faults.empty() ? ""
                                                          : report.faults[0].what.toStdString());
}

TEST_P(Seals, ACertifiedFormWithoutASealFailsUnlessSealingBeganAfterIt) {
    // Form 57 certified with no seal: handed over, its event ended, still at the buyer's
    // station, and in a store whose sealing began (by migration) after it was certified.
    struct Case {
        const char* control; // its event's status; "" for an ended event
        bool migrated;
        int rc;
        const char* says;
        coordination::SealState mark;
    };
    const Case cases[] = {
        {"FFL2", false, 1, "form 57 was certified but has no seal",
         coordination::SealState::missing},
        {"", false, 1, "form 57 was certified but has no seal", coordination::SealState::missing},
        {"CUST", false, 0,
         "1 certified forms are not handed over yet (still at the buyer's station): 57",
         coordination::SealState::unsealed},
        {"FFL2", true, 0, "1 certified forms have no seal (certified before sealing began on ",
         coordination::SealState::unsealed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + (c.migrated ? " migrated" : ""));
        testing_support::DataFolder other(GetParam());
        store::Database& odb = other.db();
        if (c.migrated) {
            ASSERT_TRUE(trust_testing::make_older_store(odb, 2));
        }
        store::Record form(store::table(u"tavix_forms"));
        form.set(u"event", 41);
        form.set(u"tavix_num", 57);
        form.set(u"eb_cert", true);
        ASSERT_TRUE(odb.insert(form));
        if (*c.control != 0) {
            store::Record control(store::table(u"tavix_control"));
            control.set(u"event", 41);
            control.set(u"tavix_num", 57);
            control.set(u"status", s(c.control));
            ASSERT_TRUE(odb.insert(control));
        }
        if (c.migrated) {
            ASSERT_EQ(console({s("migrate"), s("--data"), other.path()}).rc, 0);
        }
        const Result r = console({s("verify"), s("--data"), other.path()});
        EXPECT_EQ(r.rc, c.rc) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(s(c.says))) << r.out.toStdString();
        const auto stored = odb.find(store::table(u"tavix_forms"), u"event", 41);
        ASSERT_TRUE(stored);
        EXPECT_EQ(coordination::seal_state(odb, other.path(), *stored), c.mark);
        EXPECT_EQ(scrutor::seal_mark(odb, other.path(), *stored).isEmpty(),
                  c.mark != coordination::SealState::missing);
    }
    start_event(s("FFL2"), s("S"), 57);
    EXPECT_EQ(coordination::seal_holds(db, folder.path(), 57, 1), std::nullopt)
        << "another version than the record's";
}

TEST_P(Seals, TheNewestSealOrEverySealDeletedNamesTheForms) {
    const store::Table& seals = store::table(u"tavix_seals");
    for (const bool every : {false, true}) {
        SCOPED_TRACE(every ? "every seal" : "the newest seal");
        fresh_forms(3);
        ASSERT_EQ(named_by_verify(), std::set<qint64>{});
        if (every) {
            ASSERT_EQ(db.remove(seals, {}, {}), 3);
        } else {
            ASSERT_EQ(db.remove(seals, s("seal_id = ?"), {3}), 1);
            ASSERT_TRUE(db.update(store::table(u"tavix_forms"), {{s("e21b_y"), true}},
                                  s("tavix_num = ?"), {3}));
        }
        const auto expected = every ? std::set<qint64>{1, 2, 3} : std::set<qint64>{3};
        EXPECT_EQ(named_by_verify(), expected);
        EXPECT_EQ(marked_by_browser({1, 2, 3}), expected);
    }
}

TEST_P(Seals, ASealedFirearmLineOrSectionAAnswerChangedIsNamed) {
    certify_sale();
    const store::Table& guns = store::table(u"tavix_guns");
    ASSERT_EQ(db.count(guns, s("tavix_num = ?"), {1}), 2);
    // The store fills in a line's inventory item later: not sealed.
    ASSERT_TRUE(db.update(guns, {{s("item"), 4711}}, s("gunline = ?"), {1}));
    ASSERT_EQ(verify().rc, 0) << verify().out.toStdString();
    struct Case {
        const char* table;
        const char* field;
        QVariant value;
        const char* item;
    };
    const Case cases[] = {
        {"tavix_guns", "serial", s("XYZ999"), "gun1_serial"},
        {"tavix_guns", "gunman", s("Other Maker"), "gun1_gunman"},
        {"tavix_guns", "guncal", s("45"), "gun1_guncal"},
        {"tavix_forms", "e6_qty", s("2"), "e6_qty"},
        {"tavix_forms", "e7_redm", true, "e7_redm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const store::Table& t = store::table(QString::fromLatin1(c.table));
        const QString where =
            t.has_field(u"gunline") ? s("tavix_num = ? AND gunline = 1") : s("tavix_num = ?");
        const auto before = db.select_first(t, where, {1});
        ASSERT_TRUE(before);
        ASSERT_TRUE(db.update(t, {{s(c.field), c.value}}, where, {1}));
        const Result r = verify();
        EXPECT_EQ(r.rc, 1);
        EXPECT_TRUE(r.out.contains(s("form 1 changed after seal 1")) && r.out.contains(s(c.item)))
            << r.out.toStdString();
        EXPECT_EQ(mark(), coordination::SealState::changed);
        ASSERT_TRUE(db.update(t, {{s(c.field), before->value(s(c.field))}}, where, {1}));
        ASSERT_EQ(verify().rc, 0);
    }
    // A line added to a certified form.
    store::Record extra(guns);
    extra.set(u"event", 41);
    extra.set(u"tavix_num", 1);
    extra.set(u"gunline", 3);
    ASSERT_TRUE(db.insert(extra));
    const Result r = verify();
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.out.contains(s("gun3_serial"))) << r.out.toStdString();
}

TEST_P(Seals, AnEarlierHeadProvesTheChainUpToItWasNotRewrittenOrCut) {
    sealed_form(1);
    sealed_form(2);
    const QString head = head_now();
    ASSERT_TRUE(head.startsWith(s("2:"))) << head.toStdString();
    ASSERT_EQ(head.size(), 2 + 64);
    sealed_form(3);
    Result r = console({s("verify"), s("--data"), folder.path(), s("--since"), head.left(2 + 16)});
    EXPECT_EQ(r.rc, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(s("is part of today's chain"))) << r.out.toStdString();

    // The head on the audit report's last page is the one verify prints.
    scrutor::TavixBrowserLogic browser({db, folder.path(), runtime::DefaultSettings{},
                                        s("DEMO PAWN & GUN"),
                                        [] { return form_testing::fixed_today; }});
    browser.state().tick_all();
    browser.fill();
    scrutor::AuditReportSource report(db, browser.list(), browser.ages());
    const std::vector<reports::Band> summary = report.summary();
    ASSERT_FALSE(summary.empty());
    EXPECT_EQ(summary.back().cells.join(u' '), s("Seal chain head: ") + head_now());

    // Someone with write access changes form 2, drops its seal and the next, and seals both
    // again with the same algorithm: the chain holds, the earlier head does not.
    const store::Table& seals = store::table(u"tavix_seals");
    ASSERT_EQ(db.remove(seals, s("seal_id >= ?"), {2}), 2);
    ASSERT_TRUE(
        db.update(store::table(u"tavix_forms"), {{s("e21b_y"), true}}, s("tavix_num = ?"), {2}));
    for (const qint64 n : {2, 3}) {
        ASSERT_TRUE(coordination::write_seal(db, folder.path(), n, coordination::seal_certify,
                                             s("COUNTER1"), {}));
    }
    EXPECT_EQ(verify().rc, 0) << "without a head from outside, a rewrite cannot be told";
    r = console({s("verify"), s("--data"), folder.path(), s("--since"), head});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.out.contains(s("the chain was rewritten after head ") + head))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(s("they seal forms 1, 2"))) << r.out.toStdString();

    // Cut short: the newest seal removed.
    const QString three = head_now();
    ASSERT_EQ(db.remove(seals, s("seal_id = ?"), {3}), 1);
    r = console({s("verify"), s("--data"), folder.path(), s("--since"), three});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.out.contains(s("the chain was cut short: it ends at seal 2")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(s("form 3 was certified on 12/22/26 but has no seal")))
        << r.out.toStdString();

    for (const char* bad : {"12", "x:abc", "3:abcdef", "3:zzzzzzzzzzzzzzzzzz"}) {
        r = console({s("verify"), s("--data"), folder.path(), s("--since"), s(bad)});
        EXPECT_EQ(r.rc, 1) << bad;
        EXPECT_TRUE(r.err.contains(s("--since takes a head"))) << r.err.toStdString();
    }
}

TEST_P(Seals, TheBrowserMarksTheFormsVerifyNames) {
    struct Case {
        const char* what;
        const char* sql;
        std::set<qint64> named;
    };
    const Case cases[] = {
        {"the middle seal deleted", "DELETE FROM tavix_seals WHERE seal_id = 2", {2}},
        {"a seal re-pointed to another form",
         "UPDATE tavix_seals SET tavix_num = 3 WHERE seal_id = 2",
         {2, 3}},
        {"a seal's answers hash replaced",
         "UPDATE tavix_seals SET answers_sha256 = prev_sha256 WHERE seal_id = 1",
         {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_forms(3);
        ASSERT_TRUE(db.exec(s(c.sql)));
        EXPECT_EQ(named_by_verify(), c.named);
        EXPECT_EQ(marked_by_browser({1, 2, 3}), c.named);
    }
}

TEST_P(Seals, ARecertificationIsSealedWithItsHandOver) {
    certify_sale();
    state.form_state = s("NICSCUST");
    state.control.set(u"status", s("NICSCUST"));
    ASSERT_TRUE(db.update(store::table(u"tavix_control"), {{s("status"), s("NICSCUST")}},
                          s("event = ?"), {41}));
    state.form.set(u"ed_date", form_testing::fixed_today);
    requests.answers = {true};
    ASSERT_TRUE(logic.change_recert_box(true));
    ASSERT_EQ(state.form_state, s("NICSFFL"));
    EXPECT_EQ(stored_control().text(u"status"), s("NICSFFL"));
    const Result r = verify();
    EXPECT_EQ(r.rc, 0) << r.out.toStdString();
    EXPECT_EQ(db.count(store::table(u"tavix_seals"), s("kind = ?"), {s("recertify")}), 1);
    // Without the recertification's seal the form no longer matches its latest seal.
    ASSERT_EQ(db.remove(store::table(u"tavix_seals"), s("kind = ?"), {s("recertify")}), 1);
    EXPECT_EQ(named_by_verify(), std::set<qint64>{1});
}

TEST_P(Seals, StoresOfEarlierVersionsAreMigratedAndVerify) {
    // Version 1: no seals at all.
    {
        testing_support::DataFolder old(GetParam());
        ASSERT_TRUE(trust_testing::make_older_store(old.db(), 1));
        QString error;
        EXPECT_FALSE(store::open_data_folder(old.path(), &error));
        EXPECT_TRUE(error.contains(s("ffl migrate"))) << error.toStdString();
        Result r = console({s("migrate"), s("--data"), old.path()});
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        EXPECT_EQ(r.out,
                  QStringLiteral("schema version 1 brought to %1\n").arg(store::schema_version));
        auto migrated = store::open_data_folder(old.path(), &error);
        ASSERT_TRUE(migrated) << error.toStdString();
        EXPECT_TRUE(migrated->table_exists(s("tavix_seals")));
        EXPECT_EQ(migrated->count(store::table(u"tavix_sealing")), 1);
        r = console({s("migrate"), s("--data"), old.path()});
        EXPECT_TRUE(r.out.contains(s("is current"))) << r.out.toStdString();
        r = console({s("verify"), s("--data"), old.path()});
        EXPECT_EQ(r.rc, 0) << r.out.toStdString();
    }
    // Version 2: form 5 sealed by that version, form 6 certified but left unsealed by a
    // station stopped between its hand-over and its seal.
    ASSERT_TRUE(trust_testing::make_older_store(db, 2));
    for (const qint64 n : {5, 6}) {
        store::Record form(store::table(u"tavix_forms"));
        form.set(u"event", 100 + n);
        form.set(u"tavix_num", n);
        form.set(u"e9_last", s("Early"));
        form.set(u"eb_cert", true);
        form.set(u"eb_date", QDate(2026, 12, 1));
        ASSERT_TRUE(db.insert(form));
    }
    ASSERT_TRUE(trust_testing::write_version2_seal(db, 5, coordination::seal_certify));
    Result r = console({s("migrate"), s("--data"), folder.path()});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, s("schema version 2 brought to %1\n").arg(store::schema_version));
    r = verify();
    EXPECT_EQ(r.rc, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(s("1 certified forms have no seal (certified before sealing began")))
        << r.out.toStdString();
    const QString anchored = head_now();
    EXPECT_TRUE(anchored.startsWith(s("1:"))) << anchored.toStdString();

    // A sale certified after the migration chains on from where sealing began.
    certify_sale();
    r = verify();
    EXPECT_EQ(r.rc, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(s("2 seals of 2 forms: every seal holds"))) << r.out.toStdString();
    EXPECT_EQ(console({s("verify"), s("--data"), folder.path(), s("--since"), anchored}).rc, 0);

    // The seal of version 2 still holds its form's Section B to account.
    const store::Table& forms = store::table(u"tavix_forms");
    ASSERT_TRUE(db.update(forms, {{s("e9_last"), s("Later")}}, s("tavix_num = ?"), {5}));
    EXPECT_EQ(named_by_verify(), std::set<qint64>{5});
    ASSERT_TRUE(db.update(forms, {{s("e9_last"), s("Early")}}, s("tavix_num = ?"), {5}));
    // The record of when sealing began is part of the chain: moved, it breaks it.
    ASSERT_TRUE(db.update(store::table(u"tavix_sealing"), {{s("after_num"), 1000}}, {}, {}));
    r = verify();
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.out.contains(s("does not follow the record of when sealing began")))
        << r.out.toStdString();
    ASSERT_TRUE(db.exec(s("DELETE FROM tavix_sealing")));
    r = verify();
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.out.contains(s("the record of when sealing began is missing")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(s("form 6 was certified on 12/01/26 but has no seal")))
        << r.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, Seals, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName{});

} // namespace
