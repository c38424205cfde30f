// Every text of the customer station shows as written: the form's wording with an "&" in every
// text, walked through every page in a sale (and the signature screen over it), keeps its "&" on
// every label, button, check box and tab, in the kiosk presentation on the tablet's bare display
// and in a desktop window.
#include "tests/pages/bare_x_station.h"
#include "tests/support/shown_texts.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>

using namespace station_support;
using testing_support::eaten_ampersands;
using testing_support::joined;
using testing_support::shown_texts;

namespace {

const QString marker = QStringLiteral("A & B: ");

struct Presentation {
    const char* tag;
    bool kiosk;
    QSize size;
};
const Presentation presentations[] = {
    {"the kiosk at 1280x800", true, testing_support::kiosk_display},
    {"a 1024x768 window", false, tavix::ui::FrmTavixMain::designed_size}};

class ShownTexts : public BareXStation {
protected:
    ShownTexts() {
        bare_x_only = false;
        // Opened at once as the first walk needs it.
        kiosk = testing_support::on_bare_x();
        window_size = presentations[kiosk ? 0 : 1].size;
    }

    // Opens the station again in `p`; false when `p` needs the bare X server this run lacks.
    bool present(const Presentation& p) {
        if (p.kiosk && !testing_support::on_bare_x()) {
            std::printf("not walked in %s: no bare X server (Xvfb)\n", p.tag);
            return false;
        }
        if (kiosk != p.kiosk || main->size() != p.size) {
            kiosk = p.kiosk;
            window_size = p.size;
            restart_station();
        }
        EXPECT_EQ(main->size(), p.size) << p.tag;
        EXPECT_EQ(main->backdrop() != nullptr && main->backdrop()->isVisible(), p.kiosk) << p.tag;
        return true;
    }

    // The form's wording, each text beginning with an ampersand phrase.
    void station_opened() override {
        QFile in(tavix::FormTexts::find_file());
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QString toml = QString::fromUtf8(in.readAll());
        toml.replace(
            QRegularExpression(QStringLiteral("^text = \""), QRegularExpression::MultilineOption),
            QStringLiteral("text = \"") + marker);
        const QString path = dir.filePath(QStringLiteral("form4473.toml"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(toml.toUtf8());
        out.close();
        QString error;
        auto marked = tavix::FormTexts::load(path, &error);
        ASSERT_TRUE(marked) << error.toStdString();
        *texts = *marked; // the pages are built from it next
    }

    // Every page's texts as shown, with the faults of those that lost an "&".
    int walk(std::vector<std::string>& faults) {
        int with_marker = 0;
        for (int i = 0; i < main->pageframe()->count(); ++i) {
            QWidget* page = main->pageframe()->widget(i);
            for (const std::string& f : eaten_ampersands(page)) {
                faults.push_back(page->objectName().toStdString() + ": " + f);
            }
            for (const auto& t : shown_texts(page)) {
                with_marker += t.shown.contains(marker) ? 1 : 0;
            }
        }
        return with_marker;
    }

    QTemporaryDir dir;
};

TEST_P(ShownTexts, EveryPageShowsTheFormsWordingAsWritten) {
    if (ran_elsewhere()) {
        return;
    }
    for (const Presentation& p : presentations) {
        if (!present(p)) {
            continue;
        }
        if (event == 0) {
            event = start_event(s("CUST"));
        }
        main->tick();
        std::vector<std::string> faults;
        const int marked = walk(faults);
        EXPECT_TRUE(faults.empty()) << p.tag << joined(faults);
        // The wording reaches the pages: the questions, notes, warnings and headings.
        EXPECT_GE(marked, 40) << p.tag;
        // Outside the pages: the tabs, the status line and the cancel button.
        EXPECT_TRUE(eaten_ampersands(main.get()).empty())
            << p.tag << joined(eaten_ampersands(main.get()));
        QTabBar* tabs = main->pageframe()->tabBar();
        const auto pages = tavix::station_pages();
        ASSERT_EQ(tabs->count(), static_cast<int>(pages.size()));
        for (int i = 0; i < tabs->count(); ++i) {
            EXPECT_EQ(runtime_ui::shown_text(tabs->tabText(i)),
                      pages[static_cast<size_t>(i)].caption)
                << p.tag;
        }
        auto* exit = main->findChild<QAbstractButton*>(s("cmd_exit"));
        ASSERT_NE(exit, nullptr);
        EXPECT_EQ(runtime_ui::shown_text(exit->text()), logic->exit_caption()) << p.tag;
    }
}

TEST_P(ShownTexts, TheSignatureScreenShowsItsTextsAsWritten) {
    if (ran_elsewhere()) {
        return;
    }
    for (const Presentation& p : presentations) {
        if (!present(p)) {
            continue;
        }
        for (const char* request : {"ec-57", "e1-temp-ffl1", "e2-temp-ffl1", "er-57", "Test"}) {
            while_open(
                s("frm_signature_scan_topaz"),
                [&] { screen->capture_signature(s(request), folder->path()); },
                [&](QDialog* open) {
                    EXPECT_TRUE(eaten_ampersands(open).empty())
                        << p.tag << ", " << request << joined(eaten_ampersands(open));
                });
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ShownTexts, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

} // namespace
