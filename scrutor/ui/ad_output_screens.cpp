#include "scrutor/ui/ad_output_screens.h"

#include "reports/output.h"
#include "reports/ui/report_preview.h"
#include "runtime/ui/box_screen.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/test_seam.h"
#include "scrutor/ui/frm_select_printer.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QProgressDialog>

namespace scrutor::ui {

AdExportScreens::AdExportScreens(QWidget* browser) : BrowserBoxes(browser) {}
// Defined here because the header only forward-declares QProgressDialog, and destroying the
// unique_ptr needs the complete type.
AdExportScreens::~AdExportScreens() = default;

// Gives the chosen folder, or nullopt when the dialog was not accepted or nothing was selected.
std::optional<QString> AdExportScreens::pick_folder(const QString& title, const QString& start) {
    QFileDialog picker(browser_, title, start);
    picker.setObjectName(folder_picker_name);
    picker.setFileMode(QFileDialog::Directory);
    // Our own dialog: the same under a bare X server as on a desktop, and new folders allowed.
    picker.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    picker.setAcceptMode(QFileDialog::AcceptOpen);
    std::optional<QString> chosen;
    runtime_ui::test_seam::arm(&picker, browser_, [&picker, &chosen](const QString& answer) {
        if (answer != u"Cancel") {
            chosen = answer;
            // done() is protected in QFileDialog but public in QDialog, hence the cast; the call
            // is virtual, so the file dialog's own version still runs.
            static_cast<QDialog&>(picker).done(QDialog::Accepted);
        }
    });
    if (picker.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // The seam's answer was never entered in the dialog, so it takes precedence over
    // selectedFiles().
    if (chosen) {
        return chosen;
    }
    const QStringList files = picker.selectedFiles();
    return files.isEmpty() ? std::nullopt : std::optional<QString>(files.first());
}

void AdExportScreens::wait_begin(const QString& text, qint64 total) {
    // The null button text leaves out the Cancel button.
    wait_ =
        std::make_unique<QProgressDialog>(text, QString(), 0, static_cast<int>(total), browser_);
    wait_->setObjectName(output_wait_name);
    wait_->setWindowTitle(QStringLiteral("System Message"));
    wait_->setWindowModality(Qt::ApplicationModal);
    // A duration of 0 shows the box at once instead of after the dialog's usual delay.
    wait_->setMinimumDuration(0);
    // With closing and resetting turned off, reaching the total leaves the box up until
    // wait_end().
    wait_->setAutoClose(false);
    wait_->setAutoReset(false);
    wait_->setValue(0);
    // Lets the box be painted before the caller goes on with its work on this thread.
    QApplication::processEvents();
}

void AdExportScreens::wait_progress(qint64 done, qint64 total) {
    if (wait_) {
        // The maximum is set before the value, so a total that has grown never leaves the value
        // out of range.
        wait_->setMaximum(static_cast<int>(total));
        wait_->setValue(static_cast<int>(done)); // a modal progress dialog runs the events
    }
}

void AdExportScreens::wait_end() {
    wait_.reset();
}

void AdReportScreens::hide_browser() {
    if (browser_) {
        // The browser is a modal dialog: its own hide() would end its exec() and close it.
        runtime_ui::hide_caller(browser_);
    }
}

void AdReportScreens::show_browser() {
    if (browser_) {
        browser_->show();
    }
}

void AdReportScreens::preview_report(reports::Report& report, const QString& caption,
                                     const QString& printer) {
    reports_ui::ReportPreview preview(report, caption, printer);
    runtime_ui::test_seam::arm(&preview, browser_,
                               [&preview](const QString&) { preview.accept(); });
    preview.exec();
}

void AdReportScreens::print_report(reports::Report& report, const QString& printer) {
    // A printer that is not ready goes through the error hook (Retry tries again).
    reports::print_report(report, printer);
}

// The returned function keeps its own copy of the services, but db, printers and printer_state are
// plain pointers: the two report outputs dereference them, so they have to be set and outlive the
// function. The export uses just the clock and the opener.
std::function<void(AdOutput, AdBrowser&, QWidget*)> ad_outputs(AdOutputServices services) {
    return [s = std::move(services)](AdOutput which, AdBrowser& browser, QWidget* screen) {
        if (which == AdOutput::export_data) {
            AdExportScreens screens(screen);
            export_data(browser, screens, s.clock(), QDir::currentPath(), s.opener);
            return;
        }
        AdReportScreens screens(screen);
        DialogPrinterPicker picker(screen);
        // The clock is read for each output, so a report carries the day it was made even if the
        // program has been open since yesterday.
        const AdReportContext context{*s.db,  s.settings,       *s.printers,
                                      picker, *s.printer_state, s.clock().date()};
        print_report(which == AdOutput::view_ad ? ReportMode::view : ReportMode::print, browser,
                     screens, context);
    };
}

} // namespace scrutor::ui
