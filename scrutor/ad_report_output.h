#pragma once
// `print_report`: the browser's "View A & D" and "Print A & D". No widgets: the screen answers
// AdReportUser (the scope question, hiding the browser, the preview, the printer).

#include "reports/report.h"
#include "runtime/dialogs.h"
#include "runtime/settings.h"
#include "scrutor/ad_browser.h"
#include "scrutor/printers.h"
#include "store/database.h"

#include <QDate>
#include <QString>

namespace scrutor {

enum class ReportMode { view, print };

class AdReportUser : public runtime::Dialogs {
public:
    virtual void hide_browser() = 0;
    virtual void show_browser() = 0;
    // Runs the preview of `report` with its caption until the examiner closes it; `printer`
    // preselects the printer of its print choice.
    virtual void preview_report(reports::Report& report, const QString& caption,
                                const QString& printer) = 0;
    // Prints `report` on `printer` (empty: the system's default) without a dialog.
    virtual void print_report(reports::Report& report, const QString& printer) = 0;
};

// What the report needs besides the browser.
struct AdReportContext {
    store::Database& db;               // `gun_edits`
    const runtime::Settings& settings; // store name, licence number, d_reports, g_ad_type
    const PrinterSystem& printers;
    PrinterPicker& picker;
    PrinterState& printer_state;
    QDate today;
};

void print_report(ReportMode mode, AdBrowser& browser, AdReportUser& user,
                  const AdReportContext& context);

} // namespace scrutor
