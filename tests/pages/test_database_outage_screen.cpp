// The customer station's real screen while the store's PostgreSQL server is down: the buyer's
// answer stays on the screen, the kiosk says it waits for the store's database (no box), and
// the answer is saved once the server is back. The server is the test's own.
#include "ffl/cli.h"
#include "runtime/dialogs.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/waiting_notice.h"
#include "tavix/form_texts.h"
#include "tavix/station_logic.h"
#include "tavix/ui/frm_tavix_main.h"
#include "tavix/ui/station_screen.h"
#include "tests/support/data_folder.h"
#include "tests/support/own_server.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

int ffl(const QStringList& args, QString* out = nullptr) {
    QString o, e;
    QTextStream os(&o), es(&e);
    const int rc = ffl::run(args, os, es);
    os.flush();
    es.flush();
    EXPECT_EQ(rc, 0) << e.toStdString();
    if (out != nullptr) {
        *out = o;
    }
    return rc;
}

class CountingBox : public runtime::ErrorBox {
public:
    int shown = 0;
    runtime::ErrorChoice show_error(int, const QString&) override {
        ++shown;
        return runtime::ErrorChoice::retry;
    }
};

struct Seen {
    bool waiting = false;
    bool notice_visible = false;
    QString notice_text;
    QRgb top_pixel = 0;
};

TEST(DatabaseOutageScreen, TheKioskWaitsWithTheAnswerOnScreenAndSavesItOnceBack) {
    if (testing_support::engines().size() < 2) {
        GTEST_SKIP() << "PostgreSQL is not part of this run";
    }
    testing_support::OwnServer server;
    ASSERT_TRUE(server.ok());
    QTemporaryDir dir;
    ASSERT_EQ(ffl({s("init"), s("--data"), dir.path(), s("--postgres"), server.argument()}), 0);
    QString error;
    auto db = store::Database::open(dir.path(), &error);
    ASSERT_TRUE(db) << error.toStdString();

    CountingBox box;
    runtime::ErrorHandlerSettings errors;
    errors.data_dir = dir.path();
    errors.box = &box;
    errors.end_program = [] {};
    const auto handler = runtime_ui::install_error_hook(errors);

    const QString machine = s("KIOSK1");
    runtime_ui::BoxDialogs dialogs;
    tavix::StationState state;
    tavix::StationLogic logic(*db, dialogs, state, dir.path(), machine);
    ASSERT_TRUE(logic.start());
    auto texts = tavix::FormTexts::load(tavix::FormTexts::find_file(), &error);
    ASSERT_TRUE(texts) << error.toStdString();
    tavix::ui::StationScreen screen(*db, state, logic, dir.path(), *texts);
    tavix::ui::FrmTavixMain::Options options;
    options.mignore_fullscreen = true;
    options.pages = screen.page_factory();
    tavix::ui::FrmTavixMain main(logic, options);
    screen.attach(main);
    logic.set_dialogs(screen);
    main.resize(tavix::ui::FrmTavixMain::designed_size);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    main.timer()->stop(); // ticks run when the test says so
    runtime_ui::install_waiting_display(*handler, &main, runtime_ui::waiting_text_station);

    // What the screen showed at each end of the outage, looked at as it happened (the
    // station waits inside the store then, with no event loop turning).
    std::vector<Seen> seen;
    store::set_outage_hook([&](const store::Outage& outage) {
        handler->outage(outage);
        auto* notice = main.findChild<QLabel*>(s("lbl_waiting_for_database"));
        Seen now;
        now.waiting = !outage.back;
        now.notice_visible = notice != nullptr && notice->isVisible();
        now.notice_text = notice != nullptr ? notice->text() : QString();
        now.top_pixel = main.grab().toImage().pixel(main.width() / 2, 4);
        seen.push_back(now);
    });

    QString event_text;
    ffl({s("event"), s("start"), s("--station"), machine, s("--type"), s("S"), s("--status"),
         s("CUST"), s("--gun"), s("Acme Arms|M1|SN100|Pistol|9mm|4411"), s("--data"), dir.path()},
        &event_text);
    const qint64 event = event_text.trimmed().toLongLong();
    main.tick();
    main.pageframe()->setCurrentWidget(main.page(s("page_b_2")));
    QApplication::processEvents();
    auto* last = main.pageframe()->findChild<QLineEdit*>(s("txt_9_last"));
    ASSERT_NE(last, nullptr);
    ASSERT_TRUE(last->isEnabled() && last->isVisible());

    // The server goes away for four seconds while the buyer types the last name.
    ASSERT_TRUE(server.halt());
    using clock = std::chrono::steady_clock;
    std::atomic<clock::rep> resumed{0};
    std::atomic<bool> resumed_ok{false};
    std::thread comes_back([&] {
        std::this_thread::sleep_for(std::chrono::seconds(4));
        resumed = clock::now().time_since_epoch().count();
        resumed_ok = server.resume();
    });
    last->setFocus();
    QTest::keyClicks(last, s("Doe"));
    QTest::keyClick(last, Qt::Key_Tab);
    const auto saved_at = clock::now().time_since_epoch().count();
    comes_back.join();
    EXPECT_TRUE(resumed_ok);
    const long long saved_after = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      clock::duration(saved_at - resumed.load()))
                                      .count();
    QApplication::processEvents();

    ASSERT_GE(seen.size(), 2u) << "the outage was not told to the screen";
    EXPECT_TRUE(seen.front().waiting);
    EXPECT_TRUE(seen.front().notice_visible) << "the kiosk did not say it waits";
    EXPECT_EQ(seen.front().notice_text, runtime_ui::waiting_text_station);
    EXPECT_EQ(QColor(seen.front().top_pixel), QColor(0xff, 0xf4, 0xb8))
        << "the notice was not painted while the station waited";
    EXPECT_FALSE(seen.back().waiting);
    EXPECT_FALSE(seen.back().notice_visible) << "the notice stayed after the server came back";
    EXPECT_EQ(box.shown, 0) << "a four-second outage opened the error box";
    EXPECT_EQ(last->text(), s("Doe")) << "the answer left the screen";

    auto fresh = store::Database::open(dir.path(), &error);
    ASSERT_TRUE(fresh) << error.toStdString();
    const auto form = fresh->find(store::table(u"tavix_forms"), u"event", event);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->text(u"e9_last"), s("Doe")) << "the answer was not saved once back";
    const auto log = fresh->select(store::table(u"errorlog"));
    EXPECT_EQ(log.size(), 2u) << "one line when the wait began, one when it ended";
    std::printf("[ outage screen ] the answer was saved %lld ms after the server was started "
                "again\n",
                saved_after);

    store::set_outage_hook({});
    runtime::install_error_hook(nullptr);
    logic.shutdown();
}

} // namespace
