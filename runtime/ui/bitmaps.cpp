/*
 * Finds a picture by looking up its relative path under bitmaps/.
 */
#include "runtime/ui/bitmaps.h"

#include "runtime/shipped_files.h"

namespace runtime_ui {

QString bitmap_path(const QString& relative) {
    return runtime::shipped_file(QStringLiteral("bitmaps/") + relative);
}

} // namespace runtime_ui
