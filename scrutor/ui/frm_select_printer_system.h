#pragma once
// The printers the system reports (CUPS through Qt print support).

#include "scrutor/printers.h"

namespace scrutor {

class SystemPrinters : public PrinterSystem {
public:
    std::vector<InstalledPrinter> installed_printers() const override;
    QString default_printer() const override;
};

} // namespace scrutor
