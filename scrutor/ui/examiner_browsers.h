#pragma once
// The browsers the examiner's menu opens, as the program and the tests wire them.

#include "scrutor/ui/atf_gun_log_browser.h"
#include "scrutor/ui/atf_tavix_browser.h"
#include "scrutor/ui/frm_scrutor_main.h"

namespace scrutor::ui {

// The menu's opener: the A & D book browser and the form browser with these services (a browser
// without its services shows the placeholder).
FrmScrutorMain::BrowserOpener
examiner_browsers(AdBrowserServices ad_book, std::shared_ptr<TavixBrowserEnvironment> forms = {});

} // namespace scrutor::ui
