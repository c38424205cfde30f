#include "scrutor/ad_report_output.h"

#include "scrutor/ad_export.h"
#include "scrutor/ad_report_layout.h"

namespace scrutor {

void print_report(ReportMode mode, AdBrowser& browser, AdReportUser& user,
                  const AdReportContext& context) {
    const bool just_highlighted = user.question(output_scope_question());
    const AdOutputSource source = output_source(browser);
    const std::vector<uint32_t> scope =
        output_scope(just_highlighted, source.highlighted, source.selection);
    // Each row's corrections are read from `gun_edits` in item order as its page is drawn.
    AdReportRows rows(browser.book(), scope, browser.settings(), &context.db);
    AdReportLayout layout(ad_report_layout(context.settings.gun),
                          ad_report_globals(context.settings, context.today), rows);
    printer_selector(context.settings.defaults.d_reports, context.settings.defaults,
                     context.printers, context.picker, context.printer_state);
    reports::Report report(layout.report_layout(), layout);
    if (mode == ReportMode::view) {
        user.hide_browser();
        user.preview_report(report, report_preview_title, context.printer_state.preview_printer);
        user.show_browser();
    } else {
        user.print_report(report, context.printer_state.output_printer);
    }
    restore_output_highlight(browser, highlight_after_output(source.highlighted, source.selection));
}

} // namespace scrutor
