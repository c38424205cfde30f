#pragma once
// The one way the product writes or moves a file of the data folder. A new content goes to a
// temporary file in the same folder; every write is checked, the file is flushed and synced to
// the disk, renamed over the old one and the folder synced. A failure at any step (a full disk,
// a folder without write permission) removes the temporary file, keeps the old file whole and
// reports why.

#include <QByteArray>
#include <QIODevice>
#include <QString>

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
    QString temporary_;
    int fd_ = -1;
    bool write_failed_ = false;
};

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
