/*
 * Routes a menu choice to one of the two browsers, or to the placeholder when `forms` is null.
 */
#include "scrutor/ui/examiner_browsers.h"

namespace scrutor::ui {

FrmScrutorMain::BrowserOpener examiner_browsers(AdBrowserServices ad_book,
                                                std::shared_ptr<TavixBrowserEnvironment> forms) {
    // The lambda keeps its own `ad_book` and a share of `forms`, beyond this call.
    return [ad_book = std::move(ad_book), forms](FrmScrutorMain::Browser which, QWidget* parent) {
        if (which == FrmScrutorMain::Browser::ad_book) {
            atf_gun_log_browser(ad_book, parent);
        } else if (forms) {
            open_atf_tavix_browser(*forms, parent);
        } else {
            FrmScrutorMain::placeholder_browser(which, parent);
        }
    };
}

} // namespace scrutor::ui
