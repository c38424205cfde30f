// Every text of the customer station shows as written: the form's wording with an "&" in every
// text, walked through every page in a sale (and the signature screen), keeps its "&" on every
// label, button, check box and tab.
#include "tavix/ui/frm_signature_scan_topaz.h"
#include "tests/pages/station_fixture.h"
#include "tests/support/shown_texts.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace station_support;
using testing_support::eaten_ampersands;
using testing_support::joined;
using testing_support::shown_texts;

namespace {

const QString marker = QStringLiteral("A & B: ");

class ShownTexts : public StationFixture {
protected:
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
    event = start_event(s("CUST"));
    main->tick();
    std::vector<std::string> faults;
    const int marked = walk(faults);
    EXPECT_TRUE(faults.empty()) << joined(faults);
    // The wording reaches the pages: the questions, notes, warnings and headings.
    EXPECT_GE(marked, 40);
    // Outside the pages: the tabs, the status line and the cancel button.
    EXPECT_TRUE(eaten_ampersands(main.get()).empty()) << joined(eaten_ampersands(main.get()));
    QTabBar* tabs = main->pageframe()->tabBar();
    const auto pages = tavix::station_pages();
    ASSERT_EQ(tabs->count(), static_cast<int>(pages.size()));
    for (int i = 0; i < tabs->count(); ++i) {
        EXPECT_EQ(runtime_ui::shown_text(tabs->tabText(i)), pages[static_cast<size_t>(i)].caption);
    }
    auto* exit = main->findChild<QAbstractButton*>(s("cmd_exit"));
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(runtime_ui::shown_text(exit->text()), logic->exit_caption());
}

TEST_P(ShownTexts, TheSignatureScreenShowsItsTextsAsWritten) {
    for (const char* request : {"ec-57", "e1-temp-ffl1", "e2-temp-ffl1", "er-57", "Test"}) {
        tavix::ui::FrmSignatureScanTopaz screen(QString::fromLatin1(request), folder->path());
        screen.show();
        QApplication::processEvents();
        EXPECT_TRUE(eaten_ampersands(&screen).empty())
            << request << joined(eaten_ampersands(&screen));
        screen.done(QDialog::Rejected);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ShownTexts, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

} // namespace
