// The examiner's grids on the demo store follow their window's scale: at 1920 x 1080 each
// column is its designed width times the scale, back at 1024 x 768 it is the designed width
// again, a header or cell text that fitted its column at the designed size still fits, and a
// column the examiner widened by hand keeps that width through the rescales.
#include "ffl/demo_store.h"
#include "runtime/form_preferences.h"
#include "runtime/ui/form_preferences_ui.h"
#include "runtime/ui/form_resizer.h"
#include "runtime/ui/test_seam.h"
#include "scrutor/examiner_logic.h"
#include "scrutor/printers.h"
#include "scrutor/ui/atf_gun_log_browser.h"
#include "scrutor/ui/atf_tavix_browser.h"
#include "scrutor/ui/examiner_browsers.h"
#include "scrutor/ui/frm_scrutor_main.h"
#include "tests/scrutor/one_printer.h"
#include "tests/support/data_folder.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLayout>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <cmath>
#include <gtest/gtest.h>

namespace seam = runtime_ui::test_seam;
using namespace scrutor;

namespace {

using scrutor_tests::OnePrinter;

// Opens a screen from the examiner's main menu, resizes it between 1024 x 768 and 1920 x 1080 and
// compares the column widths of one grid at each step. A GridCase names the menu button, the
// screen and the grid, with the widths expected at scale 1. The checks run in an action queued for
// the screen, while the helpers pick the columns to compare and work out the room their texts
// need. The order of the resizes matters: the designed widths are measured first, and the later
// steps are held against them.
struct GridCase {
    const char* menu_button;
    const char* screen;
    const char* grid;
    std::vector<int> designed; // the widths the screen gives its columns, the stretched last aside
};

// googletest calls this to describe the parameter in its messages; without it the struct would be
// printed as raw bytes.
void PrintTo(const GridCase& c, std::ostream* out) {
    *out << c.screen << " " << c.grid;
}

const GridCase grid_cases[] = {
    {"cmd_ad_book", "atf_gun_log_browser", "grid_invt", {60, 70, 210, 100, 70, 185, 70, 185, 65}},
    {"cmd_tavix_browser", "atf_tavix_browser", "grd_nics_list", {110, 80, 80, 90, 80}},
    {"cmd_tavix_browser", "atf_tavix_browser", "grd_tavix_edits", {50, 70, 70, 60}},
    {"cmd_tavix_browser", "atf_tavix_browser", "grd_nics_guns", {80, 60, 120}},
};

// The columns whose width the screen sets (a stretched last column follows the window).
std::vector<int> set_columns(const QHeaderView* header) {
    std::vector<int> out;
    // The stretched column is the last by position, while the loop runs over logical indexes, so
    // the position is translated first. grd_nics_list thus has six columns but five widths in its
    // case.
    const int last = header->logicalIndex(header->count() - 1);
    for (int c = 0; c < header->count(); ++c) {
        if (!header->isSectionHidden(c) && !(header->stretchLastSection() && c == last)) {
            out.push_back(c);
        }
    }
    return out;
}

// Room a header or a cell needs for its text beside the style's margins.
int header_needs(const QHeaderView* header, int c) {
    const QAbstractItemModel* model = header->model();
    QFont font = header->font();
    const QVariant role = model->headerData(c, Qt::Horizontal, Qt::FontRole);
    if (role.canConvert<QFont>()) {
        // The model's font may set just some attributes; resolve takes the rest from the header's
        // font, as the header does when it paints.
        font = role.value<QFont>().resolve(header->font());
    }
    const QString text = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return QFontMetrics(font).horizontalAdvance(text) +
           2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
}

int cell_needs(const QTableView* grid, int c) {
    const QFontMetrics metrics(grid->font());
    int most = 0;
    // Looks at no more than the first 60 rows, which bounds the work on a long list. With no rows
    // the result is the margins alone.
    for (int r = 0; r < std::min(grid->model()->rowCount(), 60); ++r) {
        most =
            std::max(most, metrics.horizontalAdvance(grid->model()->index(r, c).data().toString()));
    }
    // The same margin Qt's item delegate leaves beside a cell's text.
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    return most + 2 * margin;
}

// Parallel lists: entry i of each belongs to columns[i], not to column i.
struct Sizes {
    std::vector<int> width, header, cell;
};

Sizes measure(const QTableView* grid, const std::vector<int>& columns) {
    Sizes s;
    for (int c : columns) {
        s.width.push_back(grid->horizontalHeader()->sectionSize(c));
        s.header.push_back(header_needs(grid->horizontalHeader(), c));
        s.cell.push_back(cell_needs(grid, c));
    }
    return s;
}

class GridScaling : public ::testing::TestWithParam<GridCase> {
protected:
    void SetUp() override {
        seam::reset();
        QString log_text;
        QTextStream log(&log_text);
        ASSERT_TRUE(ffl::seed_demo_store(folder.db(), folder.path(), log, today));
        env->db = &folder.db();
        env->data_dir = folder.path();
        env->today = [this] { return today; };
        env->printers = &printers;
        printer_state = initial_printer_state(printers);
        env->printer_state = &printer_state;
        env->opener = [](const QUrl&) { return true; };
        ad_book.db = &folder.db();
        ad_book.data_dir = folder.path();
        ad_book.today = [this] { return today; };
        ad_book.opener = [](const QUrl&) { return true; };
        // As the program runs: a screen keeps at least its designed size.
        runtime_ui::set_form_preferences_store(
            std::make_shared<runtime::FormPreferences>(folder.db(), QStringLiteral("TESTPC")));
    }
    // The preferences store is shared by the whole process and was built on this fixture's
    // database, so it is taken away here, before the members are destroyed.
    void TearDown() override {
        runtime_ui::set_form_preferences_store(nullptr);
        seam::reset();
    }

    // Resizes the screen and checks that its contents still fit it at the new scale. With
    // SCREENSHOT_DIR set, the screen at that size is written there.
    static void resize_to(QWidget* screen, QSize size) {
        screen->resize(size);
        // Lets pending layout and resize events run, so the sizes read next are the settled ones.
        QApplication::processEvents();
        const QString at = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        const QSize needs = screen->layout()->minimumSize();
        EXPECT_LE(needs.width(), screen->width()) << at.toStdString();
        EXPECT_LE(needs.height(), screen->height()) << at.toStdString();
        const QString dir = qEnvironmentVariable("SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            screen->grab().save(dir + u'/' + screen->objectName() + u'_' + at +
                                QStringLiteral(".png"));
        }
    }

    // The demo store is seeded for this day and the screens are told the same day, so the grids
    // hold the same data whenever the test runs.
    const QDate today{2026, 3, 18};
    // Declared ahead of the objects that point to its database, so it is destroyed after them.
    testing_support::DataFolder folder{store::Engine::sqlite};
    OnePrinter printers;
    PrinterState printer_state;
    std::shared_ptr<ui::TavixBrowserEnvironment> env =
        std::make_shared<ui::TavixBrowserEnvironment>();
    ui::AdBrowserServices ad_book;
};

TEST_P(GridScaling, ColumnsFollowTheWindowsScaleAndKeepAHandSetWidth) {
    const GridCase& the = GetParam();
    ExaminerLogic examiner(folder.db(), QStringLiteral("ATF-TEST"), true);
    ASSERT_TRUE(examiner.start());
    ui::FrmScrutorMain menu(examiner, ui::examiner_browsers(ad_book, env));
    menu.show();
    menu.tick();
    bool checked = false;
    // Queued before the button is pressed, because the screen opens inside click() and the checks
    // run while it is up. An ASSERT in here ends the action and not the test.
    seam::queue_action(QString::fromLatin1(the.screen), [&](QDialog* d) {
        auto* grid = d->findChild<QTableView*>(QString::fromLatin1(the.grid));
        ASSERT_NE(grid, nullptr) << the.grid;
        const runtime_ui::FormResizer* resizer = runtime_ui::FormResizer::of(d);
        ASSERT_NE(resizer, nullptr);
        QHeaderView* header = grid->horizontalHeader();
        const std::vector<int> columns = set_columns(header);
        ASSERT_FALSE(columns.empty());

        resize_to(d, QSize(1024, 768));
        ASSERT_DOUBLE_EQ(resizer->scale(), 1.0);
        const Sizes designed = measure(grid, columns);
        EXPECT_EQ(designed.width, the.designed) << the.grid;
        resize_to(d, QSize(1920, 1080));
        const double scale = resizer->scale();
        // The window grows by 1.875 in width and 1.406 in height; the bound lies below both.
        ASSERT_GT(scale, 1.3);
        const Sizes big = measure(grid, columns);
        // Nor cut off below: the header and the lines are as high as their text.
        EXPECT_GE(header->height(), QFontMetrics(header->font()).height()) << the.grid;
        if (grid->model()->rowCount() > 0) {
            EXPECT_GE(grid->rowHeight(0), QFontMetrics(grid->font()).height()) << the.grid;
        }
        for (size_t i = 0; i < columns.size(); ++i) {
            const std::string at = std::string(the.grid) + " column " + std::to_string(columns[i]);
            // Sections are whole pixels, so a width may be off by rounding: at a scale of 1.406, a
            // column of 210 comes to about 295.3.
            EXPECT_NEAR(big.width[i], designed.width[i] * scale, 1.0) << at;
            // A text too wide for its column at the designed size is not held to fit at the larger
            // one.
            if (designed.header[i] <= designed.width[i]) {
                EXPECT_LE(big.header[i], big.width[i]) << at << ": header clipped";
            }
            if (designed.cell[i] <= designed.width[i]) {
                EXPECT_LE(big.cell[i], big.width[i]) << at << ": cell clipped";
            }
        }
        resize_to(d, QSize(1024, 768));
        // Exact this time, with no tolerance: after a round trip the rounding of the large size
        // must not have crept into the widths.
        EXPECT_EQ(measure(grid, columns).width, designed.width) << the.grid;

        // Widened by hand at 1920 x 1080: the same share of the window at every size.
        const int first = columns.front();
        resize_to(d, QSize(1920, 1080));
        // With a first column of 60 and a scale of 1.406, 84 plus 60 makes 144 by hand, which
        // should come to about 102 at 1024 x 768 and to 144 again after that.
        const int by_hand = header->sectionSize(first) + 60;
        header->resizeSection(first, by_hand);
        resize_to(d, QSize(1024, 768));
        EXPECT_NEAR(header->sectionSize(first), by_hand / scale, 1.0);
        resize_to(d, QSize(1920, 1080));
        EXPECT_NEAR(header->sectionSize(first), by_hand, 1.0);
        // Starts at 1 to skip the widened column; its neighbours must keep their own scaled
        // widths.
        for (size_t i = 1; i < columns.size(); ++i) {
            EXPECT_NEAR(header->sectionSize(columns[i]), big.width[i], 1.0);
        }
        std::printf("measured: %s %s widths at 1024x768 and at 1920x1080 (scale %.3f):", the.screen,
                    the.grid, scale);
        for (size_t i = 0; i < columns.size(); ++i) {
            std::printf(" %d/%d", designed.width[i], big.width[i]);
        }
        std::printf("\n");
        // Reached when no ASSERT above has ended the action early, so the check after the click
        // also fails if the screen never opened.
        checked = true;
        d->findChild<QPushButton*>(QStringLiteral("cmd_exit"))->click();
    });
    auto* button = menu.findChild<QPushButton*>(QString::fromLatin1(the.menu_button));
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_TRUE(checked);
    menu.done(QDialog::Accepted);
}

// Named by the grid, because test names must be unique and one screen appears in three cases.
INSTANTIATE_TEST_SUITE_P(Grids, GridScaling, ::testing::ValuesIn(grid_cases),
                         [](const ::testing::TestParamInfo<GridCase>& info) {
                             return std::string(info.param.grid);
                         });

} // namespace
