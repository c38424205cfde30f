#pragma once
// The memory figures of this process that the benchmarks print.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace bench_support {

// A field of /proc/self/status in kB (VmRSS now, VmHWM the peak); -1 when unreadable.
inline long status_kb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(key.size()).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

} // namespace bench_support
