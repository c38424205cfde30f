#pragma once
// The icons of the standard boxes and the error box: bitmaps/icons/*.png, drawn by draw_box_icon
// (bitmaps/tools/make_icons writes the PNGs from the same drawing).

#include <QImage>
#include <QPixmap>
#include <QString>

namespace runtime_ui {

enum class BoxIcon { info, question, error };

QString box_icon_file_name(BoxIcon icon); // "info_icon.png"
QImage draw_box_icon(BoxIcon icon, int size);
// The shipped PNG (bitmaps/icons among the shipped files); drawn when it is missing.
QPixmap box_icon(BoxIcon icon);

} // namespace runtime_ui
