/*
 * Asks the user for one of the installed printers and returns its row. The combo box passes each
 * change to the logic object, which holds the choice, and pick_printer() reads it back after the
 * modal loop ends. The logic counts from 1 and the combo box and the caller from 0, so every
 * crossing shifts by one.
 */
#include "scrutor/ui/frm_select_printer.h"

#include "runtime/ui/form_preferences_ui.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace scrutor {

FrmSelectPrinter::FrmSelectPrinter(const std::vector<InstalledPrinter>& installed, QWidget* parent)
    : QDialog(parent), logic_(installed) {
    setObjectName(QStringLiteral("frm_select_printer"));
    setWindowTitle(SelectPrinterLogic::caption());
    setModal(true);
    // No close or minimise box: the screen is left through "Proceed".
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    const QStringList& lines = SelectPrinterLogic::lines();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto* label = new QLabel(lines.at(i), this);
        label->setObjectName(QStringLiteral("lbl_line_%1").arg(i + 1));
        layout->addWidget(label);
        // The combo box sits below the second text line. lines() must hold at least two entries,
        // since the connect() below uses the box.
        if (i == 1) {
            cmb_printer_ = new QComboBox(this);
            cmb_printer_->setObjectName(QStringLiteral("cmb_printer"));
            cmb_printer_->setEditable(false);
            for (const InstalledPrinter& p : logic_.rows()) {
                cmb_printer_->addItem(
                    p.port.isEmpty() ? p.name : p.name + QStringLiteral("  (") + p.port + u')');
            }
            // Choice 3 selects index 2. This runs before the signal is connected, so filling the
            // box does not call choose().
            cmb_printer_->setCurrentIndex(logic_.printer_choice() - 1);
            layout->addWidget(cmb_printer_);
        }
    }
    auto* proceed = new QPushButton(SelectPrinterLogic::proceed_caption(), this);
    proceed->setObjectName(QStringLiteral("cmd_proceed"));
    proceed->setDefault(true);
    layout->addWidget(proceed);
    connect(cmb_printer_, &QComboBox::currentIndexChanged, this,
            [this](int index) { logic_.choose(index + 1); });
    connect(proceed, &QPushButton::clicked, this, &QDialog::accept);
}

void FrmSelectPrinter::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!activated_) {
        activated_ = true;
        runtime_ui::load_form_preferences(this);
    }
}

// Both accept() and reject() end here, so the preferences are saved however the dialog is closed.
void FrmSelectPrinter::done(int result) {
    runtime_ui::save_form_preferences(this);
    QDialog::done(result);
}

int DialogPrinterPicker::pick_printer(const std::vector<InstalledPrinter>& rows) {
    FrmSelectPrinter screen(rows, parent_);
    screen.exec();
    // The result of exec() is not consulted; the row comes from the logic alone.
    return screen.logic().printer_choice() - 1;
}

} // namespace scrutor
