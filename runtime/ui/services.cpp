/*
 * Sets theme colours, the preferences store and the error hook, in that order. Stopping removes
 * the hook before the store; the theme colours stay as they are.
 */
#include "runtime/ui/services.h"

#include "runtime/functions.h"
#include "runtime/theme.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/form_preferences_ui.h"

namespace runtime_ui {

RuntimeServices start_runtime_services(const QString& data_dir, const QString& mtheme_choice,
                                       store::Database& db) {
    runtime::set_theme_colors(mtheme_choice);
    set_form_preferences_store(
        std::make_shared<runtime::FormPreferences>(db, runtime::computer_name()));
    runtime::ErrorHandlerSettings settings;
    settings.data_dir = data_dir;
    // The caller shares ownership of the returned handler.
    return {install_error_hook(std::move(settings))};
}

void stop_runtime_services() {
    runtime::install_error_hook(nullptr);
    set_form_preferences_store(nullptr);
}

} // namespace runtime_ui
