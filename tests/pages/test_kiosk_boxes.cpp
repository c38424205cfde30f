// The station as a kiosk on a bare X server (1280x800, no window manager): while a box, the help
// box, a postal picker or the signature screen is open, the display shows the station's windows
// and the open screen only, never the desktop behind them, and the screen opens in the middle.
// Each is as legible and touchable as the pages: its texts of the pages' size and shown whole, its
// buttons and list rows finger-sized, the whole screen within the smallest display.
// With SCREENSHOT_DIR set each open screen is also written there as the buyer sees the display
// (docs/screens/kiosk/ holds the committed ones).
#include "runtime/error_handler.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/form_preferences_ui.h"
#include "runtime/ui/touch_presentation.h"
#include "tavix/ui/help_icon.h"
#include "tests/pages/bare_x_station.h"
#include "tests/support/legibility.h"
#include "tests/support/shown_texts.h"

#include <QDir>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableView>
#include <cstdio>
#include <functional>

using namespace station_support;
using testing_support::least_target;
using testing_support::least_text_px;
using testing_support::text_px;

namespace {

std::string where(const QWidget* w) {
    return (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                      : w->objectName())
        .toStdString();
}

// The smallest text, button and list row a buyer meets on an open screen, and what falls short.
struct Legibility {
    int text_px = 1000;
    QSize button{1000, 1000};
    int row = 1000;
    std::vector<std::string> faults;
};

Legibility legibility(QDialog* screen) {
    Legibility l;
    auto text = [&l](const QWidget* w, int px) {
        l.text_px = std::min(l.text_px, px);
        if (px < least_text_px) {
            l.faults.push_back(where(w) + " shows its text " + std::to_string(px) + " px high");
        }
    };
    for (QWidget* w : screen->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(screen)) {
            continue;
        }
        const auto* label = qobject_cast<QLabel*>(w);
        auto* button = qobject_cast<QAbstractButton*>(w);
        if ((label != nullptr && !label->text().isEmpty()) ||
            (button != nullptr && !button->text().isEmpty())) {
            text(w, text_px(w));
        }
        if (testing_support::text_clipped(w)) {
            l.faults.push_back(where(w) + " shows its text clipped");
        }
        if (button != nullptr) {
            l.button = l.button.boundedTo(button->size());
            if (button->width() < least_target || button->height() < least_target) {
                l.faults.push_back(where(w) + " is " + std::to_string(button->width()) + "x" +
                                   std::to_string(button->height()) + " px, too small to touch");
            }
        }
        if (auto* area = qobject_cast<QPlainTextEdit*>(w)) {
            text(w, text_px(w));
            // No scroll bar shows: text below the area's bottom is cut off.
            if (area->verticalScrollBar()->maximum() > 0) {
                l.faults.push_back(where(w) + " cuts its text off at the bottom");
            }
        }
        if (auto* grid = qobject_cast<QTableView*>(w)) {
            text(w, text_px(grid));
            text(grid->horizontalHeader(), text_px(grid->horizontalHeader()));
            for (int r = 0; r < grid->model()->rowCount(); ++r) {
                l.row = std::min(l.row, grid->rowHeight(r));
                if (grid->rowHeight(r) < least_target) {
                    l.faults.push_back(where(w) + " row " + std::to_string(r + 1) + " is " +
                                       std::to_string(grid->rowHeight(r)) + " px high");
                }
            }
            for (int c = 0; c < grid->model()->columnCount(); ++c) {
                if (grid->columnWidth(c) <
                        static_cast<QAbstractItemView*>(grid)->sizeHintForColumn(c) ||
                    grid->columnWidth(c) < grid->horizontalHeader()->sectionSizeHint(c)) {
                    l.faults.push_back(where(w) + " column " + std::to_string(c + 1) +
                                       " cuts its text off");
                }
            }
        }
    }
    return l;
}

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
        // Whole on the smallest display a station runs on.
        EXPECT_TRUE(QRect(QPoint(), runtime_ui::touch_least_display)
                        .contains(QRect(QPoint(), at_rect.size())))
            << at << " is " << at_rect.width() << "x" << at_rect.height();
        const Legibility l = legibility(screen);
        EXPECT_TRUE(l.faults.empty()) << at << testing_support::joined(l.faults);
        auto px = [](int v) { return v == 1000 ? std::string("none") : std::to_string(v) + " px"; };
        const std::string button = l.button.width() == 1000
                                       ? std::string("none")
                                       : std::to_string(l.button.width()) + "x" +
                                             std::to_string(l.button.height()) + " px";
        std::printf("measured %s at 1280x800: %dx%d px, smallest text %s, smallest button %s, "
                    "smallest row %s\n",
                    at.c_str(), at_rect.width(), at_rect.height(), px(l.text_px).c_str(),
                    button.c_str(), px(l.row).c_str());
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
        // Longer than the longest help the station ships (about 600 characters): the box grows
        // until it shows it whole.
        {"frm_help_box", "help_box_long",
         [this] {
             const QString paragraph = s("Answer this question for yourself only, as the form "
                                         "asks it, before you go on to the next one. ");
             screen->help(paragraph.repeated(4) + u'\n' + paragraph.repeated(3) + u'\n' +
                          paragraph.repeated(2));
         }},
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
