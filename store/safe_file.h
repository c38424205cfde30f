#pragma once
// The one way the product writes or moves a file of the data folder. A new content goes to a
// temporary file in the same folder; every write is checked, the file is flushed and synced to
// the disk, renamed over the old one and the folder synced. A failure at any step (a full disk,
// a folder without write permission) removes the temporary file, keeps the old file whole and
// reports why. Only a regular file is replaced: a device, a pipe or a folder at the path is
// refused, and a link to a regular file is written through, the link kept.

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <optional>

namespace store {

// A file written as a stream (a PDF page by page, a CSV row by row) the same safe way: open(),
// write as much as needed, then commit(). Until commit() succeeds the old file is untouched; a
// SafeFile destroyed without a successful commit() leaves nothing behind.
class SafeFile : public QIODevice {
public:
    explicit SafeFile(QString path);
    ~SafeFile() override;
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    // For writing only (WriteOnly, with Truncate or Text if wished, as for a QSaveFile); false
    // (see errorString()) when no file can be made beside the target.
    bool open(OpenMode mode) override;
    bool isSequential() const override { return true; }
    // Flushes, syncs and renames the file over the old one. False, with errorString() saying
    // why, when any write failed on the way or now; the old file is then left as it was.
    bool commit();
    void cancelWriting();
    const QString& path() const { return path_; }

protected:
    qint64 readData(char* data, qint64 max) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    void discard();
    bool failed(const QString& what, int code);

    QString path_;
    QString target_; // path_, or the regular file a link at path_ names
    QString temporary_;
    int fd_ = -1;
    bool write_failed_ = false;
};

// Where a new content for `path` goes: `path` itself when it is a regular file or names nothing
// yet, the file a link names when that is a regular file. Anything else (a device, a pipe, a
// folder, a link to one, a link another account left in a shared folder such as /tmp) is
// refused with a one-line reason naming `path`.
std::optional<QString> replaceable_target(const QString& path, QString* error);

// The largest settings or connection file read: a larger one is no file of ours.
inline constexpr qint64 settings_file_limit = 1 << 20;

// Opens `path` for reading only when it is (or a link names) a regular file: a pipe, a device or
// a folder is refused at once, with a one-line reason naming it, and never waited on.
bool open_regular_file(const QString& path, QFile& file, QString* error);

// The whole content of a regular file of at most `limit` bytes; nullopt with a reason naming
// `path` for anything else.
std::optional<QByteArray> read_regular_file(const QString& path, qint64 limit, QString* error);

// Replaces (or creates) `path` with `content`. False and `error` filled on failure, in which
// case `path` is left exactly as it was.
bool write_file_safely(const QString& path, const QByteArray& content, QString* error);

// Moves `from` to `to` and syncs both folders, so that the move survives a power cut. An existing
// `to` is refused, or with `replace` taken over in one step (a reader sees the old or the new).
// Across file systems it is copied through write_file_safely and the source is removed only once
// the copy is on the disk. False and `error` filled on failure, in which case `from` is still in
// place.
bool move_file_safely(const QString& from, const QString& to, QString* error, bool replace = false);

} // namespace store
