// Choosing the report printer among the printers the system reports, and the selection screen.
#include "scrutor/printers.h"
#include "scrutor/ui/frm_select_printer.h"
#include "tests/support/shown_texts.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace scrutor;

namespace {

// Drives printer_selector with a fake printer system and a scripted picker, so both the match by
// name and the fall back to the selection screen run without real printers or a window. Each case
// builds its own system, picker and PrinterState, calls the selector, then reads how often the
// picker was asked and which printers were left in the state. The last two tests turn to
// printer_list, whose rows lose the server path as the picker's do, and to the real dialog filled
// from the same office list.
class FakePrinters : public PrinterSystem {
public:
    std::vector<InstalledPrinter> printers;
    // Differs from the names in office, so a preview printer still reading Front Desk after a
    // selection can only be the starting value.
    QString default_name = QStringLiteral("Front Desk");
    std::vector<InstalledPrinter> installed_printers() const override { return printers; }
    QString default_printer() const override { return default_name; }
};

// Answers at once with the preset row and keeps what it was asked, so a test can tell a silent
// match from a question.
class ScriptedPicker : public PrinterPicker {
public:
    // Index into the rows offered, counted from 0: with office, 3 takes Receipt.
    int answer = 0;
    int shown = 0;
    std::vector<InstalledPrinter> rows;
    int pick_printer(const std::vector<InstalledPrinter>& r) override {
        ++shown;
        rows = r;
        return answer;
    }
};

// The order matters. Three names contain "laser" in some case, and loose naming has to take the
// first one allowed: row 0 when faxes count, row 1 when they are ignored, ahead of the closer name
// in row 2.
const std::vector<InstalledPrinter> office = {
    {QStringLiteral("Fax LaserJet"), QStringLiteral("FAX1")},
    {QStringLiteral("\\\\SERVER01\\Office LaserJet"), QStringLiteral("IP_10.0.0.9")},
    {QStringLiteral("laser"), QStringLiteral("USB001")},
    {QStringLiteral("Receipt"), QStringLiteral("USB002")},
};

// One call of the selector: wanted, strict and ignore_fax go in, screen_shown and selected must
// come out. The pick matters only where screen_shown is true; the other cases leave it at 0.
struct SelectCase {
    const char* name;
    QString wanted;
    bool strict;
    bool ignore_fax;
    int pick; // row chosen if the selection screen is shown
    bool screen_shown;
    QString selected;
};

// The last case shows that ignore_fax limits the lookup but not the person: PLOTTER matches
// nothing, the screen comes up, and pick 0 still selects Fax LaserJet. Spaces around a name do not
// count, as " LASER " and "laser " show, but under strict naming the case of the letters does.
const std::vector<SelectCase> select_cases = {
    {"loose naming finds the network printer", QStringLiteral(" LASER "), false, true, 0, false,
     QStringLiteral("\\\\SERVER01\\Office LaserJet")},
    {"loose naming takes the fax printer when faxes count", QStringLiteral("LASER"), false, false,
     0, false, QStringLiteral("Fax LaserJet")},
    {"strict naming: case differs", QStringLiteral("LASER"), true, true, 3, true,
     QStringLiteral("Receipt")},
    {"strict naming: exact name", QStringLiteral("laser "), true, true, 0, false,
     QStringLiteral("laser")},
    {"a fax printer is never taken by name", QStringLiteral("Fax LaserJet"), true, true, 1, true,
     QStringLiteral("\\\\SERVER01\\Office LaserJet")},
    {"empty name matches nothing", QString(), false, true, 2, true, QStringLiteral("laser")},
    {"unknown name", QStringLiteral("PLOTTER"), false, true, 0, true,
     QStringLiteral("Fax LaserJet")},
};

TEST(PrinterSelector, FindsOrAsksForThePrinter) {
    for (const SelectCase& c : select_cases) {
        FakePrinters system;
        system.printers = office;
        ScriptedPicker picker;
        picker.answer = c.pick;
        runtime::DefaultSettings d;
        d.d_strict_printer_naming = c.strict;
        d.d_ignore_fax = c.ignore_fax;
        // Takes the preview printer from default_printer(); the next check pins that before the
        // selector overwrites it.
        PrinterState state = initial_printer_state(system);
        EXPECT_EQ(state.preview_printer, QStringLiteral("Front Desk"));
        printer_selector(c.wanted, d, system, picker, state);
        EXPECT_EQ(picker.shown, c.screen_shown ? 1 : 0) << c.name;
        // The state gets the full name although the screen offers a short one: row 1 is listed as
        // Office LaserJet and selected with its server path.
        EXPECT_EQ(state.preview_printer, c.selected) << c.name;
        EXPECT_EQ(state.output_printer, c.selected) << c.name;
        if (c.screen_shown) {
            // The screen lists every printer, faxes too, without the server path.
            ASSERT_EQ(picker.rows.size(), office.size()) << c.name;
            EXPECT_EQ(picker.rows[1].name, QStringLiteral("Office LaserJet")) << c.name;
            EXPECT_EQ(picker.rows[0].name, QStringLiteral("Fax LaserJet")) << c.name;
        }
    }
}

// Two ways to end without a chosen printer: an empty system list, where even LASER brings up no
// screen, and the word NONE while printers are installed.
TEST(PrinterSelector, NoPrintersOrNoneGoToTheDefaultPrinter) {
    for (const auto& [printers, wanted] :
         {std::pair{std::vector<InstalledPrinter>{}, QStringLiteral("LASER")},
          std::pair{office, QStringLiteral("NONE")}}) {
        FakePrinters system;
        system.printers = printers;
        ScriptedPicker picker;
        // Both members start filled, so an empty output printer afterwards must have been cleared
        // by the selector.
        PrinterState state{QStringLiteral("old"), QStringLiteral("Receipt")};
        printer_selector(wanted, runtime::DefaultSettings(), system, picker, state);
        EXPECT_EQ(picker.shown, 0);
        EXPECT_EQ(state.preview_printer, QStringLiteral("Receipt"));
        EXPECT_TRUE(state.output_printer.isEmpty()); // the system's default printer
    }
}

// A wanted name counts as NONE when it begins with those four capitals, so NONEXISTENT does too,
// while a leading space, small letters or the shorter NON do not.
TEST(PrinterSelector, NoneIsTheWordAsFarAsItReaches) {
    const struct {
        const char* wanted;
        bool none;
    } cases[] = {{"NONE", true},   {"NONE ", true}, {"NONEXISTENT", true},
                 {" NONE", false}, {"none", false}, {"NON", false}};
    for (const auto& c : cases) {
        FakePrinters system;
        system.printers = office;
        ScriptedPicker picker;
        PrinterState state{QStringLiteral("old"), QStringLiteral("Receipt")};
        printer_selector(QString::fromLatin1(c.wanted), runtime::DefaultSettings(), system, picker,
                         state);
        // A name that is not NONE is looked up, and matching nothing it brings up the screen.
        EXPECT_EQ(picker.shown, c.none ? 0 : 1) << c.wanted;
        // The picker's answer stays 0 here, so each name that is looked up ends on the first row
        // and leaves the output printer filled.
        EXPECT_EQ(state.output_printer.isEmpty(), c.none) << c.wanted;
    }
}

TEST(PrinterList, StripsPathsAndOffersNoneWhenEmpty) {
    const auto rows = printer_list(office);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].name, QStringLiteral("Office LaserJet"));
    EXPECT_EQ(rows[1].port, QStringLiteral("IP_10.0.0.9"));
    const auto none = printer_list({});
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].name, QStringLiteral("NONE"));
    EXPECT_TRUE(none[0].port.isEmpty());
}

TEST(FrmSelectPrinter, ShowsItsLinesAndReturnsTheChosenRow) {
    FrmSelectPrinter screen(office);
    EXPECT_EQ(screen.windowTitle(), QStringLiteral("Select Printer"));
    EXPECT_FALSE(screen.windowFlags() & Qt::WindowCloseButtonHint);
    QStringList lines;
    for (int i = 1; i <= 5; ++i) {
        auto* label = screen.findChild<QLabel*>(QStringLiteral("lbl_line_%1").arg(i));
        ASSERT_NE(label, nullptr);
        lines << label->text();
    }
    EXPECT_EQ(lines, SelectPrinterLogic::lines());
    EXPECT_EQ(lines.first(),
              QStringLiteral("The printer specified for this printing does not exist"));
    auto* combo = screen.findChild<QComboBox*>(QStringLiteral("cmb_printer"));
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_TRUE(combo->itemText(1).startsWith(QStringLiteral("Office LaserJet")));
    combo->setCurrentIndex(2);
    // The logic counts printers from 1 and the combo box from 0, so index 2 reads back as choice
    // 3.
    EXPECT_EQ(screen.logic().printer_choice(), 3);
    auto* proceed = screen.findChild<QPushButton*>(QStringLiteral("cmd_proceed"));
    ASSERT_NE(proceed, nullptr);
    EXPECT_EQ(proceed->text(), QStringLiteral("Proceed"));
    EXPECT_TRUE(testing_support::eaten_ampersands(&screen).empty())
        << testing_support::joined(testing_support::eaten_ampersands(&screen));
    screen.reject(); // Escape does not leave the screen
    EXPECT_EQ(screen.result(), 0);
    // Has to be queued before exec(), which blocks in its own event loop: the timer fires inside
    // that loop and the click on Proceed ends it.
    QTimer::singleShot(0, proceed, &QPushButton::click);
    EXPECT_EQ(screen.exec(), QDialog::Accepted);
}

} // namespace
