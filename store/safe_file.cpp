/*
 * Replaces files by way of a temporary file in the target's own folder, and moves files with a
 * rename or, across file systems, with a copy. SafeFile::open creates the temporary file,
 * writeData fills it through write_all and remembers a failed write, and commit syncs, closes and
 * renames it before syncing the folder. The descriptor and the temporary name are the shared
 * state: whichever is still set is what discard() has to clean up. write_file_safely runs that
 * sequence for one block of bytes, and move_file_safely uses it for its copy.
 */
#include "store/safe_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {
namespace {

QString os_error(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

bool fail(QString* error, const QString& what, int code) {
    // The caller may pass no error string; the result is false either way, so a failing step can
    // return this call directly.
    if (error != nullptr) {
        *error = what + QStringLiteral(": ") + os_error(code);
    }
    return false;
}

// Makes a rename or a new name in `folder` survive a power cut. Some file systems cannot sync a
// folder (EINVAL); there the rename itself is all that can be had.
bool sync_folder(const QString& folder, QString* error) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return fail(error, QStringLiteral("cannot open the folder %1").arg(folder), errno);
    }
    const int rc = ::fsync(fd);
    // Kept before the close, which may set errno itself.
    const int code = errno;
    ::close(fd);
    if (rc != 0 && code != EINVAL) {
        return fail(error, QStringLiteral("cannot sync the folder %1").arg(folder), code);
    }
    return true;
}

// Repeats the write until all bytes are taken, as one call may take only part: of 10 bytes with 6
// taken, the next round starts at byte 6 with 4 left. On false, errno holds the reason.
bool write_all(int fd, const QByteArray& content) {
    const char* data = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            // A signal came before anything was written, so the same bytes are tried again.
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            errno = ENOSPC; // a write that takes nothing and says nothing: the disk is full
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

// A new, empty temporary file beside `path`; its mode follows the umask like any new file.
int create_temporary(const QString& path, QString* temporary) {
    // The temporary file has to be in the target's folder because a rename cannot cross file
    // systems.
    const QFileInfo info(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temporary = info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                     QStringLiteral(".%1-%2.tmp")
                         .arg(::getpid())
                         .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
        const int fd = ::open(QFile::encodeName(*temporary).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // O_EXCL makes the open fail on a name that exists, so another file is never reused. Only
        // that case is worth a new random name; other errors, such as a missing permission, would
        // come back each time.
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

} // namespace

SafeFile::SafeFile(QString path) : path_(std::move(path)) {}

SafeFile::~SafeFile() {
    discard();
}

bool SafeFile::failed(const QString& what, int code) {
    setErrorString(what + QStringLiteral(": ") + os_error(code));
    return false;
}

// May be called in any state and more than once: each part is released only if still held and then
// marked as gone. Closing the QIODevice resets its error string, so callers set their message
// after this call.
void SafeFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.isEmpty()) {
        ::unlink(QFile::encodeName(temporary_).constData());
        temporary_.clear();
    }
    if (isOpen()) {
        QIODevice::close();
    }
}

bool SafeFile::open(OpenMode mode) {
    // A new file is always a whole new content: Truncate and Text change nothing here.
    if (isOpen() || (mode & ~(WriteOnly | Truncate | Text | Unbuffered)) != 0 ||
        !(mode & WriteOnly)) {
        setErrorString(QStringLiteral("%1 can only be opened once, for writing").arg(path_));
        return false;
    }
    write_failed_ = false;
    fd_ = create_temporary(path_, &temporary_);
    if (fd_ < 0) {
        // The string holds the last name tried, which this object did not create; left in place,
        // discard() would unlink it.
        temporary_.clear();
        return failed(QStringLiteral("cannot create a file beside %1").arg(path_), errno);
    }
    // A file that is replaced keeps its permissions.
    struct stat old {};
    // When stat fails there is no old file to copy from and the umask's mode stays. The mask 07777
    // keeps the permission bits and drops the file type that st_mode also carries.
    if (::stat(QFile::encodeName(path_).constData(), &old) == 0 &&
        ::fchmod(fd_, old.st_mode & 07777) != 0) {
        // Kept because the close and unlink in discard() may change errno.
        const int code = errno;
        discard();
        return failed(QStringLiteral("cannot set the permissions of %1").arg(path_), code);
    }
    // Unbuffered: every write reaches the file descriptor at once and is checked there.
    return QIODevice::open(WriteOnly | Unbuffered);
}

qint64 SafeFile::readData(char*, qint64) {
    return -1;
}

qint64 SafeFile::writeData(const char* data, qint64 size) {
    // After one failed write the content has a gap, so later writes are refused and commit() will
    // not rename the file.
    if (fd_ < 0 || write_failed_) {
        return -1;
    }
    // fromRawData wraps the caller's bytes without copying them, which holds because write_all is
    // done with them before it returns.
    if (!write_all(fd_, QByteArray::fromRawData(data, static_cast<qsizetype>(size)))) {
        write_failed_ = true;
        failed(QStringLiteral("cannot write %1").arg(path_), errno);
        return -1;
    }
    return size;
}

void SafeFile::cancelWriting() {
    discard();
}

bool SafeFile::commit() {
    if (fd_ < 0) {
        setErrorString(QStringLiteral("%1 is not open for writing").arg(path_));
        return false;
    }
    if (write_failed_) {
        // discard() resets the error string, so the message of the failed write is carried across
        // it.
        const QString why = errorString();
        discard();
        setErrorString(why);
        return false;
    }
    auto give_up = [&](const QString& what, int code) {
        discard();
        return failed(what, code);
    };
    // The content must be on the disk before the rename; otherwise a power cut could leave the new
    // name on an incomplete file.
    if (::fsync(fd_) != 0) {
        return give_up(QStringLiteral("cannot write %1 to the disk").arg(path_), errno);
    }
    const int rc = ::close(fd_);
    // Cleared even when the close failed: Linux has released the number by then, and discard()
    // closing it again could hit a file opened since.
    fd_ = -1;
    if (rc != 0) {
        return give_up(QStringLiteral("cannot write %1").arg(path_), errno);
    }
    if (::rename(QFile::encodeName(temporary_).constData(), QFile::encodeName(path_).constData()) !=
        0) {
        return give_up(QStringLiteral("cannot replace %1").arg(path_), errno);
    }
    // The temporary name no longer exists after the rename, so the destructor has nothing to
    // remove.
    temporary_.clear();
    QIODevice::close();
    QString error;
    if (!sync_folder(QFileInfo(path_).absolutePath(), &error)) {
        setErrorString(error);
        return false;
    }
    return true;
}

bool write_file_safely(const QString& path, const QByteArray& content, QString* error) {
    SafeFile file(path);
    // The steps stop at the first failure, and the destructor then removes the temporary file. A
    // count below the full size also stops before commit().
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
    if (!written && error != nullptr) {
        *error = file.errorString();
    }
    return written;
}

bool move_file_safely(const QString& from, const QString& to, QString* error, bool replace) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // RENAME_NOREPLACE makes the check for an existing target and the move one step in the kernel.
    int rc = replace ? ::rename(source.constData(), target.constData())
                     : ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(),
                                   RENAME_NOREPLACE);
    if (!replace && rc != 0 && errno == EINVAL) {
        // A file system without the flag.
        if (QFileInfo::exists(to)) {
            return fail(error, QStringLiteral("cannot move %1 to %2").arg(from, to), EEXIST);
        }
        rc = ::rename(source.constData(), target.constData());
    }
    if (rc == 0) {
        // The target's folder is synced first, so the new name is on the disk before the loss of
        // the old one is.
        return sync_folder(QFileInfo(to).absolutePath(), error) &&
               sync_folder(QFileInfo(from).absolutePath(), error);
    }
    // Only a move between file systems goes on to the copy below; any other error ends here.
    if (errno != EXDEV) {
        return fail(error, QStringLiteral("cannot move %1 to %2").arg(from, to), errno);
    }
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error != nullptr) {
            *error = QStringLiteral("cannot read %1: %2").arg(from, in.errorString());
        }
        return false;
    }
    const QByteArray content = in.readAll();
    // readAll returns what it got before an error, so the size alone shows nothing. Without this
    // check a cut-off copy could be written and the source removed.
    if (in.error() != QFileDevice::NoError) {
        if (error != nullptr) {
            *error = QStringLiteral("cannot read %1: %2").arg(from, in.errorString());
        }
        return false;
    }
    in.close();
    // write_file_safely takes over an existing file, so the refusal has to be made before it.
    if (!replace && QFileInfo::exists(to)) {
        return fail(error, QStringLiteral("cannot move %1 to %2").arg(from, to), EEXIST);
    }
    if (!write_file_safely(to, content, error)) {
        return false;
    }
    // Reached only after the copy was committed and its folder synced. If the removal fails, both
    // files exist and the message says so.
    if (::unlink(source.constData()) != 0) {
        return fail(error,
                    QStringLiteral("%1 was copied to %2 but cannot be removed").arg(from, to),
                    errno);
    }
    return sync_folder(QFileInfo(from).absolutePath(), error);
}

} // namespace store
