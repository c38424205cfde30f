#include "scrutor/examiner_logic.h"

namespace scrutor {

bool mauthorized_from(const std::optional<QString>& launch_mode) {
    return launch_mode && launch_mode->startsWith(u"authorized");
}

ExaminerLogic::ExaminerLogic(store::Database& db, QString machine, bool mauthorized)
    : registry_(db), machine_(std::move(machine)), mauthorized_(mauthorized) {}

bool ExaminerLogic::start() {
    return registry_.register_station(machine_, mauthorized_ ? coordination::status_authorized
                                                             : coordination::status_examiner);
}

ExaminerLogic::Tick ExaminerLogic::poll() {
    const coordination::StationRow row = registry_.poll(machine_);
    const QString status = row.status.trimmed().toUpper();
    if (!menu_enabled_ && status == coordination::status_authorized) {
        menu_enabled_ = true;
        return Tick::authorized;
    }
    if (status == coordination::status_shutdown) {
        return Tick::shutdown;
    }
    return Tick::nothing;
}

void ExaminerLogic::exit() {
    registry_.unregister(machine_);
}

} // namespace scrutor
