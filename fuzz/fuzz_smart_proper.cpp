// Any text at all must come back trimmed, without a crash or a hang. The first byte chooses how
// the rest is read: as UTF-8, or as raw UTF-16 (which reaches lone surrogates).
#include "runtime/smart_proper.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const auto* rest = reinterpret_cast<const char*>(data + 1);
    const auto rest_size = static_cast<qsizetype>(size - 1);
    QString text;
    if ((data[0] & 1) != 0) {
        text.resize(rest_size / 2);
        std::memcpy(text.data(), rest, static_cast<size_t>(text.size()) * sizeof(QChar));
    } else {
        text = QString::fromUtf8(rest, rest_size);
    }
    const QString out = runtime::smart_proper(text);
    if (out.startsWith(u' ') || out.endsWith(u' ')) {
        std::abort();
    }
    // Only one rule shortens a word (Cd's to CDs), and case mapping keeps the length.
    if (out.size() > text.size()) {
        std::abort();
    }
    return 0;
}
