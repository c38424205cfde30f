#pragma once
// The examiner station's spine: registration, the authorization poll and the remote shut-down.
// No widgets: the main screen applies what a tick decides.

#include "coordination/registry.h"
#include "store/database.h"

#include <QString>
#include <optional>

namespace scrutor {

// True when the launch argument is text beginning with "authorized".
bool mauthorized_from(const std::optional<QString>& launch_mode);

class ExaminerLogic {
public:
    static constexpr int waiting_interval_ms = 1000;
    static constexpr int authorized_interval_ms = 5000;

    enum class Tick { nothing, authorized, shutdown };

    ExaminerLogic(store::Database& db, QString machine, bool mauthorized);

    // Registers the row as AUTHORIZED or EXAMINER, overwriting whatever an earlier run left.
    bool start();
    // One tick of `timer_state`.
    Tick poll();
    // Deletes the own row (on exit).
    void exit();

    bool menu_enabled() const { return menu_enabled_; }
    int interval_ms() const { return menu_enabled_ ? authorized_interval_ms : waiting_interval_ms; }
    const QString& machine() const { return machine_; }

private:
    coordination::Registry registry_;
    QString machine_;
    bool mauthorized_;
    bool menu_enabled_ = false;
};

} // namespace scrutor
