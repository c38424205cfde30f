#pragma once
// The browsers the examiner's menu opens, as the program and the tests wire them.

#include "scrutor/ui/atf_gun_log_browser.h"
#include "scrutor/ui/frm_scrutor_main.h"

namespace scrutor::ui {

// The menu's opener: the A & D book browser with these services; the other browser as built.
FrmScrutorMain::BrowserOpener examiner_browsers(AdBrowserServices ad_book);

} // namespace scrutor::ui
