#pragma once
// The report printer: the printer named (or partly named) by d_reports among the installed
// printers, else one the user picks on the selection screen for this one report.

#include "runtime/settings.h"

#include <QString>
#include <vector>

namespace scrutor {

struct InstalledPrinter {
    QString name; // full name, for a network printer with its server path
    QString port;
};

// The printers the system reports, in its order, and its default printer.
class PrinterSystem {
public:
    virtual ~PrinterSystem() = default;
    virtual std::vector<InstalledPrinter> installed_printers() const = 0;
    virtual QString default_printer() const = 0;
};

// The selection screen: shows the rows and returns the chosen row (0-based).
class PrinterPicker {
public:
    virtual ~PrinterPicker() = default;
    virtual int pick_printer(const std::vector<InstalledPrinter>& rows) = 0;
};

// The program's printers: `preview_printer` is the last selected name, `output_printer` where
// reports printed without a dialog go (empty: the system's default printer).
struct PrinterState {
    QString preview_printer;
    QString output_printer;
};

// At start-up preview_printer is the current default printer.
PrinterState initial_printer_state(const PrinterSystem& system);

void printer_selector(const QString& wanted, const runtime::DefaultSettings& d,
                      const PrinterSystem& system, PrinterPicker& picker, PrinterState& state);

// The selection screen's rows: names without their path (everything up to the last backslash),
// fax printers included; the single row NONE when there is no printer.
std::vector<InstalledPrinter> printer_list(const std::vector<InstalledPrinter>& installed);

// The selection screen's state: the rows, their count and the chosen row (1-based, 1 at start).
class SelectPrinterLogic {
public:
    explicit SelectPrinterLogic(const std::vector<InstalledPrinter>& installed)
        : printer_list_(printer_list(installed)) {}

    const std::vector<InstalledPrinter>& rows() const { return printer_list_; }
    int printer_count() const { return static_cast<int>(printer_list_.size()); }
    int printer_choice() const { return printer_choice_; }
    void choose(int row) {
        if (row >= 1 && row <= printer_count()) {
            printer_choice_ = row;
        }
    }

    static QString caption();
    static const QStringList& lines();
    static QString proceed_caption();

private:
    std::vector<InstalledPrinter> printer_list_;
    int printer_choice_ = 1;
};

} // namespace scrutor
