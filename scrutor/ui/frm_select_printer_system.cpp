#include "scrutor/ui/frm_select_printer_system.h"

#include <QPrinterInfo>

namespace scrutor {

std::vector<InstalledPrinter> SystemPrinters::installed_printers() const {
    std::vector<InstalledPrinter> out;
    for (const QPrinterInfo& p : QPrinterInfo::availablePrinters()) {
        // CUPS reports no port; its location is the nearest thing to one.
        out.push_back({p.printerName(), p.location()});
    }
    return out;
}

QString SystemPrinters::default_printer() const {
    return QPrinterInfo::defaultPrinterName();
}

} // namespace scrutor
