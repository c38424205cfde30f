#pragma once
// The product's pictures (bitmaps/): beside the program when installed, else in the source tree
// the program was built from.

#include <QString>

namespace runtime_ui {

// The path of `relative` ("tavix/ovt_tavix.jpg") in the first bitmaps folder that holds it; the
// source tree's path when none does.
QString bitmap_path(const QString& relative);

} // namespace runtime_ui
