/*
 * Counts the running processes with a given program name by walking the numbered folders of the
 * Linux process file system. Each process is judged by the target of its executable link, and by
 * its shortened command name only when that link gives nothing. The single-instance test is built
 * on this count.
 */
#include "runtime/process.h"

#include <QDir>
#include <QFile>
#include <climits>
#include <unistd.h>

namespace runtime {

namespace {

// Kernel command names are cut to this many characters.
constexpr qsizetype comm_length = 15;

QString exe_name(const QString& pid_dir) {
    char buffer[PATH_MAX];
    const QByteArray link = QFile::encodeName(pid_dir + QStringLiteral("/exe"));
    const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer);
    if (n <= 0) {
        return {};
    }
    // readlink adds no terminating zero, so the length it returned bounds the text.
    QString target = QFile::decodeName(QByteArray(buffer, static_cast<qsizetype>(n)));
    // A program replaced on disk while running (an update) still counts as itself.
    const QString deleted = QStringLiteral(" (deleted)");
    if (target.endsWith(deleted)) {
        target.chop(deleted.size());
    }
    return target.mid(target.lastIndexOf(u'/') + 1);
}

QString comm_name(const QString& pid_dir) {
    QFile comm(pid_dir + QStringLiteral("/comm"));
    if (!comm.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(comm.readAll()).trimmed();
}

// Keeps out entries such as "self", which would count the calling process a second time.
bool is_pid(const QString& name) {
    if (name.isEmpty()) {
        return false;
    }
    for (const QChar c : name) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

} // namespace

int count_processes_named(const QString& program, const QString& proc_root) {
    const QDir proc(proc_root);
    int count = 0;
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!is_pid(entry)) {
            continue;
        }
        const QString dir = proc.filePath(entry);
        const QString exe = exe_name(dir);
        if (!exe.isEmpty()) {
            count += exe == program ? 1 : 0;
        } else {
            const QString comm = comm_name(dir);
            // The wanted name is cut to the same length before comparing, so two programs that
            // share their first 15 characters cannot be told apart here.
            count += !comm.isEmpty() && comm == program.left(comm_length) ? 1 : 0;
        }
    }
    return count;
}

bool exe_already_running(const QString& program) {
    // A caller that is itself such a process is part of the count, so a single copy gives 1 and
    // false.
    return count_processes_named(program) > 1;
}

} // namespace runtime
