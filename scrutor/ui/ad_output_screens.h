#pragma once
// The screens of the A & D outputs over the browser: the standard boxes, the folder picker, the
// wait message with its progress, the report preview and printing without a dialog.

#include "runtime/ui/boxes.h"
#include "scrutor/ad_export.h"
#include "scrutor/ad_report_output.h"
#include "scrutor/ui/atf_gun_log_browser.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <memory>

class QProgressDialog;
class QWidget;

namespace scrutor::ui {

// Names of the screens, for the test seam.
inline const QString folder_picker_name = QStringLiteral("frm_select_folder");
inline const QString output_wait_name = QStringLiteral("frm_output_wait");
inline const QString report_preview_name = QStringLiteral("frm_report_preview");

// The standard boxes over the browser, which each hides while it is open.
template <class Requests> class BrowserBoxes : public Requests {
public:
    explicit BrowserBoxes(QWidget* browser) : browser_(browser) {}
    void message(const QString& text) override { runtime_ui::message_box(text, browser_); }
    bool question(const QString& text) override { return runtime_ui::response_box(text, browser_); }
    void help(const QString& text) override { runtime_ui::help_box(text, browser_); }

protected:
    QPointer<QWidget> browser_;
};

class AdExportScreens : public BrowserBoxes<AdOutputUser> {
public:
    explicit AdExportScreens(QWidget* browser);
    ~AdExportScreens() override;

    // The seam's answer is the folder's path, or "Cancel".
    std::optional<QString> pick_folder(const QString& title, const QString& start) override;
    void wait_begin(const QString& text, qint64 total) override;
    void wait_progress(qint64 done, qint64 total) override;
    void wait_end() override;

private:
    std::unique_ptr<QProgressDialog> wait_;
};

class AdReportScreens : public BrowserBoxes<AdReportUser> {
public:
    using BrowserBoxes::BrowserBoxes;

    void hide_browser() override;
    void show_browser() override;
    void preview_report(reports::Report& report, const QString& caption,
                        const QString& printer) override;
    void print_report(reports::Report& report, const QString& printer) override;
};

// What the outputs need from the program.
struct AdOutputServices {
    store::Database* db = nullptr;
    runtime::Settings settings;
    const PrinterSystem* printers = nullptr;
    // The program's `preview_printer` and output printer, shared with the form browser.
    PrinterState* printer_state = nullptr;
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    UrlOpener opener = desktop_opener();
};

// The browser's outputs ("Export Data", "View A & D", "Print A & D") over these services.
std::function<void(AdOutput, AdBrowser&, QWidget*)> ad_outputs(AdOutputServices services);

} // namespace scrutor::ui
