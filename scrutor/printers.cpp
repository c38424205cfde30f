#include "scrutor/printers.h"

#include "runtime/text.h"

#include <QStringList>

namespace scrutor {
namespace {

// Without a backslash lastIndexOf gives -1, so mid(0) keeps the whole name; "\\srv\Desk" becomes
// "Desk".
QString without_path(const QString& name) {
    return name.mid(name.lastIndexOf(u'\\') + 1);
}

} // namespace

PrinterState initial_printer_state(const PrinterSystem& system) {
    return {system.default_printer(), {}};
}

// Rows keep the order and count of `installed`, because printer_selector uses the picked row as an
// index into its own list; dropping or sorting rows here would select the wrong printer.
std::vector<InstalledPrinter> printer_list(const std::vector<InstalledPrinter>& installed) {
    std::vector<InstalledPrinter> rows;
    for (const InstalledPrinter& p : installed) {
        rows.push_back({without_path(p.name), p.port});
    }
    if (rows.empty()) {
        rows.push_back({QStringLiteral("NONE"), {}});
    }
    return rows;
}

void printer_selector(const QString& wanted_in, const runtime::DefaultSettings& d,
                      const PrinterSystem& system, PrinterPicker& picker, PrinterState& state) {
    const std::vector<InstalledPrinter> printers = system.installed_printers();
    QString wanted = wanted_in;
    if (printers.empty() || runtime::text_equals(wanted, u"NONE")) {
        // Read output_printer before it is cleared below, so the preview keeps the last explicit
        // choice.
        state.preview_printer =
            state.output_printer.isEmpty() ? system.default_printer() : state.output_printer;
        state.output_printer.clear();
        return;
    }
    bool matched = false;
    const QString key = wanted.trimmed().toUpper();
    for (const InstalledPrinter& p : printers) {
        const QString name = p.name.trimmed();
        if (d.d_ignore_fax && name.toUpper().contains(QStringLiteral("FAX"))) {
            continue;
        }
        // Loose matching takes the first name containing the key, so "laser" finds "Office Laser
        // 2"; a blank key is kept out because every string contains it.
        if (d.d_strict_printer_naming) {
            matched = runtime::text_equals_exactly(name, wanted);
        } else if (!key.isEmpty() && name.toUpper().contains(key)) {
            matched = true;
            wanted = p.name;
        }
        if (matched) {
            break;
        }
    }
    if (!matched) {
        const int row = picker.pick_printer(printer_list(printers));
        // A row outside the list falls back to the first printer, which exists because an empty
        // list returned earlier.
        const size_t i =
            row >= 0 && static_cast<size_t>(row) < printers.size() ? static_cast<size_t>(row) : 0;
        wanted = printers[i].name;
    }
    state.preview_printer = wanted.trimmed();
    state.output_printer = state.preview_printer;
}

QString SelectPrinterLogic::caption() {
    return QStringLiteral("Select Printer");
}

const QStringList& SelectPrinterLogic::lines() {
    static const QStringList text = {
        QStringLiteral("The printer specified for this printing does not exist"),
        QStringLiteral("Please select a printer from the list below:"),
        QStringLiteral("If you do not wish to see this selection screen in the"),
        QStringLiteral("future you will need to choose PRINTERS from the"),
        QStringLiteral("SETUP menu to correct this printer choice."),
    };
    return text;
}

QString SelectPrinterLogic::proceed_caption() {
    return QStringLiteral("Proceed");
}

} // namespace scrutor
