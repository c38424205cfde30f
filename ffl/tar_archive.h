#pragma once
// A plain POSIX (ustar) archive of regular files, as `tar` writes and reads it. The reader is
// strict on purpose: it accounts for every byte (header checksums, zero padding, the two closing
// blocks, nothing after them), so a backup with one changed byte anywhere is noticed.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>

namespace ffl::tar {

// Writes entries one after another; close() adds the two closing blocks.
class Writer {
public:
    explicit Writer(QFile& file) : file_(file) {}
    // Adds one file; `name` is a relative path with '/'. The content is streamed and its SHA-256
    // (lower-case hex) returned through `sha256`. False with a reason on failure.
    // `mode` is the file's permission bits, kept in the entry's header.
    bool add_file(const QString& name, const QString& source_path, qint64 mtime, QString* sha256,
                  QString* error, int mode = 0644);
    bool add_data(const QString& name, const QByteArray& data, qint64 mtime, QString* sha256,
                  QString* error);
    bool close(QString* error);

private:
    bool header(const QString& name, qint64 size, qint64 mtime, int mode, QString* error);
    bool pad(qint64 size, QString* error);
    QFile& file_;
};

struct Entry {
    QString name;
    qint64 size = 0;
    qint64 mtime = 0;
    int mode = 0644; // the permission bits only
};

// Called for every entry with its content in pieces; return false to stop with the reason the
// callback set. `sink` may be empty, then the content is only checked and hashed.
struct Visitor {
    std::function<bool(const Entry&, QString* error)> begin;            // may be empty
    std::function<bool(const QByteArray& piece, QString* error)> piece; // may be empty
    std::function<bool(const Entry&, const QString& sha256, QString* error)> end;
};

// Reads the archive from start to end. False with a one-line reason at the first fault.
bool read(const QString& path, const Visitor& visitor, QString* error);

// The first entry's name, or empty when the file is not an archive of this kind.
QString first_entry_name(const QString& path);

// A relative path that stays inside the folder it is extracted into: no leading '/', no "." or
// ".." component, no empty component, no backslash or control character.
bool safe_relative_path(const QString& name);

} // namespace ffl::tar
