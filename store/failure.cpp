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
OutageHook& outage_slot() {
    static OutageHook hook;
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

void set_outage_hook(OutageHook hook) {
    std::lock_guard lock(hook_mutex);
    outage_slot() = std::move(hook);
}

QString outage_line(const Outage& outage) {
    if (outage.back) {
        return QStringLiteral("the store's database (%1) answers again after %2 s")
            .arg(outage.server)
            .arg(static_cast<double>(outage.waited_ms) / 1000.0, 0, 'f', 1);
    }
    return QStringLiteral("the store's database (%1) cannot be reached: %2; waiting for it")
        .arg(outage.server, outage.reason);
}

void report_outage(const Outage& outage) {
    OutageHook hook;
    {
        std::lock_guard lock(hook_mutex);
        hook = outage_slot();
    }
    if (hook) {
        hook(outage);
        return;
    }
    std::fprintf(stderr, "%s\n", outage_line(outage).toUtf8().constData());
    std::fflush(stderr);
}

} // namespace store
