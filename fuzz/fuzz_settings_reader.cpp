// A settings file of any content is read or refused with a reason, never a crash or a hang;
// what was read is written back and reads the same again.
#include "fuzz/fuzz_input_file.h"
#include "runtime/settings.h"

#include <cmath>

namespace {
// Equal values; a number that is not a number equals itself here.
bool same(const runtime::MemValues& a, const runtime::MemValues& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        const double* x = std::get_if<double>(&i->second);
        const double* y = std::get_if<double>(&j->second);
        const bool both_nan = x != nullptr && y != nullptr && std::isnan(*x) && std::isnan(*y);
        if (i->first != j->first || (!both_nan && i->second != j->second)) {
            return false;
        }
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzzing::input_file("default.mem", data, size);
    runtime::MemError error;
    const auto values = runtime::read_mem_file(path, &error);
    if (!values) {
        if (error.reason.isEmpty()) {
            std::abort();
        }
        return 0;
    }
    const QString again = path + QStringLiteral(".again");
    QString why;
    if (!runtime::write_mem_file(again, *values, &why)) {
        std::abort();
    }
    runtime::MemError error2;
    const auto reread = runtime::read_mem_file(again, &error2);
    if (!reread || !same(*reread, *values)) {
        std::abort();
    }
    return 0;
}
