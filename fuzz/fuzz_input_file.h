#pragma once
// The readers under test take a file: each input is written to one file of the fuzzer's own in
// /dev/shm (memory), so a run does no disk writes.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzzing {

inline QString input_file(const char* name, const uint8_t* data, size_t size) {
    static const QString dir = [] {
        const QString d = QStringLiteral("/dev/shm/fuzz-%1").arg(::getpid());
        ::mkdir(QFile::encodeName(d).constData(), 0700);
        return d;
    }();
    const QString path = dir + u'/' + QString::fromLatin1(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) !=
            static_cast<qint64>(size)) {
        std::abort();
    }
    return path;
}

} // namespace fuzzing
