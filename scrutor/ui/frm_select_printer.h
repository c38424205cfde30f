#pragma once
// The printer selection screen: shown when the configured report printer is not installed; the
// user picks a printer for this one report and presses "Proceed".

#include "scrutor/printers.h"

#include <QDialog>

class QComboBox;

namespace scrutor {

class FrmSelectPrinter : public QDialog {
    Q_OBJECT
public:
    explicit FrmSelectPrinter(const std::vector<InstalledPrinter>& installed,
                              QWidget* parent = nullptr);

    const SelectPrinterLogic& logic() const { return logic_; }
    void reject() override {} // Escape does nothing: the screen is left only through "Proceed"
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    SelectPrinterLogic logic_;
    QComboBox* cmb_printer_ = nullptr;
    bool activated_ = false;
};

// The selection screen as the picker of printer_selector.
class DialogPrinterPicker : public PrinterPicker {
public:
    explicit DialogPrinterPicker(QWidget* parent = nullptr) : parent_(parent) {}
    int pick_printer(const std::vector<InstalledPrinter>& rows) override;

private:
    QWidget* parent_;
};

} // namespace scrutor
