// The station as a kiosk on a bare X server (1280x800, no window manager): while a box, the help
// box, a postal picker or the signature screen is open, the display shows the station's windows
// and the open screen only, never the desktop behind them, and the screen opens in the middle.
// With SCREENSHOT_DIR set each open screen is also written there as the buyer sees the display
// (docs/screens/kiosk/ holds the committed ones).
#include "runtime/error_handler.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/form_preferences_ui.h"
#include "tavix/ui/help_icon.h"
#include "tests/pages/bare_x_station.h"

#include <QDir>
#include <functional>

using namespace station_support;

namespace {

class KioskBoxes : public BareXStation {
protected:
    KioskBoxes() {
        kiosk = true;
        real_screens = true;
    }

    // The display while `screen` is open: nothing but the station's windows, the screen whole
    // and centred on it.
    void look_at(QDialog* screen, const QString& picture) {
        const QImage display = grab_display();
        const std::string at = picture.toStdString();
        const Exposure e = exposure(display, screen);
        EXPECT_EQ(e.desktop, 0) << at << ": " << e.desktop << " pixels show the desktop ("
                                << e.bare_alike << " of them the bare server's own), the first at "
                                << e.first.x() << "," << e.first.y();
        EXPECT_EQ(e.other, 0) << at << ": " << e.other
                              << " pixels differ from the station's windows, the first at "
                              << e.first.x() << "," << e.first.y();
        const QRect whole(QPoint(), testing_support::kiosk_display);
        const QRect at_rect = screen->frameGeometry();
        EXPECT_TRUE(whole.contains(at_rect)) << at;
        EXPECT_LE((at_rect.center() - whole.center()).manhattanLength(), 4)
            << at << " at " << at_rect.x() << "," << at_rect.y() << " " << at_rect.width() << "x"
            << at_rect.height();
        const QString dir = qEnvironmentVariable("SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            EXPECT_TRUE(display.save(dir + u'/' + picture + QStringLiteral(".png"))) << at;
        }
    }

    static std::vector<store::Record> places(const char* table,
                                             std::initializer_list<const char*> cities) {
        std::vector<store::Record> rows;
        for (const char* city : cities) {
            store::Record r(store::table(QString::fromLatin1(table)));
            r.set(u"zipcode", s(table == std::string_view("zipcode") ? "77001" : "K1A0B1"));
            r.set(u"city", s(city));
            r.set(u"state", s(table == std::string_view("zipcode") ? "TX" : "ON"));
            if (table == std::string_view("zipcode")) {
                r.set(u"county", s("Harris"));
            }
            rows.push_back(r);
        }
        return rows;
    }
};

TEST_P(KioskBoxes, NoScreenOverTheStationShowsTheDesktop) {
    if (ran_elsewhere()) {
        return;
    }
    runtime_ui::load_form_preferences(main.get()); // coloured as the program colours it
    const QRect whole(QPoint(), testing_support::kiosk_display);
    ASSERT_EQ(main->geometry(), whole);
    ASSERT_NE(main->backdrop(), nullptr);
    EXPECT_EQ(main->backdrop()->geometry(), whole);
    event = start_event(s("CUST"));
    main->tick();
    press_nav(s("page_b_1"), s("cmd_next"));
    ASSERT_EQ(current_page(), s("page_b_2"));

    runtime::ErrorHandler errors({});
    const struct {
        const char* screen;
        const char* picture;
        std::function<void()> open;
    } openings[] = {
        {"frm_message_box", "message_box",
         [this] { screen->message(s("No matches for 99999 found.")); }},
        {"frm_question_box", "question_box",
         [this] {
             screen->question(s("Are you sure you want to certify this 4473 as true and "
                                "accurate?"));
         }},
        {"frm_error_box", "error_box",
         [&errors] {
             const QString log = runtime::error_log_text(s("database is locked"),
                                                         s("UPDATE tavix_forms SET e9_last = ?"), 1,
                                                         s("field_binder.cpp"));
             runtime_ui::ErrorBoxScreen().show_error(1, errors.box_text(1, log));
         }},
        {"frm_help_box", "help_box",
         [this] { control<tavix::ui::HelpIcon>(s("help_9"))->click(); }},
        {"frm_select_zipcode", "select_zipcode",
         [this] {
             screen->pick(places("zipcode", {"Houston", "Pasadena"}), false);
         }},
        {"frm_select_zipcode_canada", "select_zipcode_canada",
         [this] {
             screen->pick(places("zipcode_canada", {"Ottawa", "Vanier"}), true);
         }},
        {"frm_signature_scan_topaz", "signature",
         [this] { screen->capture_signature(s("ec-57"), folder->path()); }},
        {"frm_signature_scan_topaz", "signature_witness",
         [this] { screen->capture_signature(s("e1-temp-ffl1"), folder->path()); }},
    };
    for (const auto& o : openings) {
        while_open(s(o.screen), o.open, [this, &o](QDialog* open) { look_at(open, s(o.picture)); });
        QTest::qWait(20);
        // Back in front, over its backdrop.
        EXPECT_TRUE(main->isVisible()) << o.picture;
        EXPECT_TRUE(main->backdrop()->isVisible()) << o.picture;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, KioskBoxes, ::testing::Values(store::Engine::sqlite),
                         testing_support::EngineName());

} // namespace
