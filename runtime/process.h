#pragma once
// The single-instance check: a customer station runs once per computer.

#include <QString>

namespace runtime {

// Processes on this computer whose program name is `program`. The full name comes from the
// executable's link where it is readable (every process as root, one's own otherwise), else
// from the kernel's command name, which is cut to 15 characters. `proc_root` is for tests.
int count_processes_named(const QString& program,
                          const QString& proc_root = QStringLiteral("/proc"));

// True when more than one customer-station process runs here: Tavix, counting itself, stops
// at a second copy; Scrutor stops when two customer stations share its computer.
bool exe_already_running(const QString& program = QStringLiteral("tavix"));

} // namespace runtime
