#pragma once
// The shared services a main screen starts before its own steps: the theme from theme.mem, the
// error hook with the real error box, and the window preferences of this computer.

#include "runtime/error_handler.h"
#include "store/database.h"

#include <QString>
#include <memory>

namespace runtime_ui {

struct RuntimeServices {
    std::shared_ptr<runtime::ErrorHandler> handler;
};

// `mtheme_choice` as start-up read it (runtime::load_theme_choice). The preferences use `db`,
// which must outlive stop_runtime_services(); the error log opens its own connection.
RuntimeServices start_runtime_services(const QString& data_dir, const QString& mtheme_choice,
                                       store::Database& db);
// The common shut-down's part: removes the hook and forgets the preferences store.
void stop_runtime_services();

} // namespace runtime_ui
