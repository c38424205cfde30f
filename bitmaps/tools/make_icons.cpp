// Writes the box icons into bitmaps/icons/ from the drawing the boxes fall back on.
// Build and run from the repository root:
//   g++ -std=c++20 -fPIC -I. -DSOURCE_ROOT="\"$PWD\"" bitmaps/tools/make_icons.cpp \
//       runtime/ui/box_icons.cpp $(pkg-config --cflags --libs Qt6Widgets) -o /tmp/make_icons
//   QT_QPA_PLATFORM=offscreen /tmp/make_icons bitmaps/icons
#include "runtime/ui/box_icons.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    using runtime_ui::BoxIcon;
    for (BoxIcon icon : {BoxIcon::info, BoxIcon::question, BoxIcon::error}) {
        const QString path = folder + u'/' + runtime_ui::box_icon_file_name(icon);
        if (!runtime_ui::draw_box_icon(icon, 128).save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
