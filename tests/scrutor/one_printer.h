#pragma once
// A printer system with one installed printer, its default: for screens that print.

#include "scrutor/printers.h"

namespace scrutor_tests {

class OnePrinter : public scrutor::PrinterSystem {
public:
    std::vector<scrutor::InstalledPrinter> installed_printers() const override {
        return {{QStringLiteral("Office Laser"), QStringLiteral("ipp://laser")}};
    }
    QString default_printer() const override { return QStringLiteral("Office Laser"); }
};

} // namespace scrutor_tests
