/*
 * Holds the process-wide error hook and passes failures to it, or prints them on stderr and
 * answers ignore when none is installed.
 */
#include "store/failure.h"

#include <cstdio>
#include <mutex>

namespace store {
namespace {
std::mutex hook_mutex;
ErrorHook& hook_slot() {
    static ErrorHook hook;
    return hook;
}
} // namespace

void set_error_hook(ErrorHook hook) {
    std::lock_guard lock(hook_mutex);
    hook_slot() = std::move(hook);
}

Reply report_failure(const Failure& failure) {
    ErrorHook hook;
    {
        // Copied under the lock but called after its release, so a hook may itself report or
        // install.
        std::lock_guard lock(hook_mutex);
        hook = hook_slot();
    }
    if (hook) {
        return hook(failure);
    }
    std::fprintf(stderr, "database error: %s\n  in: %s\n", failure.message.toUtf8().constData(),
                 failure.command.left(200).toUtf8().constData());
    return Reply::ignore;
}

} // namespace store
