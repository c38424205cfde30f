/*
 * Runs a test's code against a tmpfs of limited size and can use up its space. The mount is made
 * on a worker thread with its own mount namespace, and the caller waits for that thread, so the
 * body finishes before the call returns. fill_disk() works on whichever disk holds the folder, so
 * it belongs inside that body.
 */
#include "tests/support/small_disk.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

namespace testing_support {

bool on_small_disk(const QString& folder, qint64 bytes, const std::function<void()>& body,
                   QString* why) {
    bool ran = false;
    std::thread worker([&] {
        // A mount namespace of this thread alone; its mounts must not travel back to the others.
        if (::unshare(CLONE_NEWNS) != 0) {
            *why = QStringLiteral("no mount namespace: ") + QString::fromLocal8Bit(strerror(errno));
            return;
        }
        // A new namespace copies the propagation mode of its mounts. Where the root is shared, the
        // tmpfs would also appear outside this thread without this step.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            *why = QStringLiteral("cannot make the mounts private: ") +
                   QString::fromLocal8Bit(strerror(errno));
            return;
        }
        const QByteArray target = QFile::encodeName(folder);
        const QByteArray options = "size=" + QByteArray::number(bytes);
        if (::mount("tmpfs", target.constData(), "tmpfs", 0, options.constData()) != 0) {
            *why =
                QStringLiteral("cannot mount a tmpfs: ") + QString::fromLocal8Bit(strerror(errno));
            return;
        }
        // Set before the body, so the result tells whether the body was started, not how it fared.
        ran = true;
        body();
        ::umount2(target.constData(), MNT_DETACH);
    });
    worker.join();
    return ran;
}

void fill_disk(const QString& folder, const QString& name) {
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    const QByteArray block(4096, '\0');
    // A short write still counts as progress. The loop ends when a write of a whole block returns
    // an error or zero.
    while (::write(fd, block.constData(), static_cast<size_t>(block.size())) > 0) {
    }
    // What is left is smaller than a block.
    while (::write(fd, block.constData(), 1) > 0) {
    }
    ::close(fd);
}

} // namespace testing_support
