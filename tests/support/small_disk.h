#pragma once
// A small, separate disk for tests of what happens when the disk fills up: a tmpfs mounted on a
// folder in a mount namespace that only one thread of the test sees, so nothing else on the
// computer is touched. Needs the right to mount (root, as CI runs).

#include <QString>
#include <functional>

namespace testing_support {

// Runs `body` on a thread of its own, with a tmpfs of `bytes` mounted on `folder`. False with the
// reason when the system does not allow it; `body` then does not run.
bool on_small_disk(const QString& folder, qint64 bytes, const std::function<void()>& body,
                   QString* why);

// Fills the disk that holds `folder` with the file `name` until nothing more fits.
void fill_disk(const QString& folder, const QString& name = QStringLiteral("fill"));

} // namespace testing_support
