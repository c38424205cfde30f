#pragma once
// The one way the product writes or moves a file of the data folder. A new content goes to a
// temporary file in the same folder; every write is checked, the file is flushed and synced to
// the disk, renamed over the old one and the folder synced. A failure at any step (a full disk,
// a folder without write permission) removes the temporary file, keeps the old file whole and
// reports why.

#include <QByteArray>
#include <QString>

namespace store {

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
