#include "scrutor/examiner_logic.h"

#include "runtime/text.h"

namespace scrutor {

bool mauthorized_from(const std::optional<QString>& launch_mode) {
    return launch_mode && runtime::text_equals(*launch_mode, u"authorized");
}

ExaminerLogic::ExaminerLogic(store::Database& db, QString machine, bool mauthorized)
    : registry_(db), machine_(std::move(machine)), mauthorized_(mauthorized) {}

bool ExaminerLogic::start() {
    return registry_.register_station(machine_, mauthorized_ ? coordination::status_authorized
                                                             : coordination::status_examiner);
}

ExaminerLogic::Tick ExaminerLogic::poll() {
    const coordination::StationRow row = registry_.poll(machine_);
    // The store writes the words in upper case; "shutdown" in lower case is not the command.
    const QString status = row.status.trimmed();
    if (!menu_enabled_ && runtime::text_equals(status, coordination::status_authorized)) {
        menu_enabled_ = true;
        return Tick::authorized;
    }
    if (runtime::text_equals(status, coordination::status_shutdown)) {
        return Tick::shutdown;
    }
    return Tick::nothing;
}

void ExaminerLogic::exit() {
    registry_.unregister(machine_);
}

} // namespace scrutor
