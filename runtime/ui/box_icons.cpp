/*
 * Supplies the picture for each kind of box, from a PNG file or, failing that, from a drawing made
 * on the spot. box_icon joins the two: it tries the file named by box_icon_file_name and falls
 * back to draw_box_icon, which takes its colours and glyph from look_of. Measures in the drawing
 * are fractions of the requested size, so it keeps its proportions at other sizes.
 */
#include "runtime/ui/box_icons.h"

#include "runtime/ui/bitmaps.h"

#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace runtime_ui {
namespace {

struct IconLook {
    QColor light, dark;
    QString glyph;
};

IconLook look_of(BoxIcon icon) {
    switch (icon) {
    case BoxIcon::info:
        return {QColor(110, 170, 235), QColor(20, 80, 160), QStringLiteral("i")};
    case BoxIcon::question:
        return {QColor(120, 200, 140), QColor(25, 115, 60), QStringLiteral("?")};
    case BoxIcon::error:
        // Leaves the switch for the return below, which also serves a value outside the enum.
        break;
    }
    return {QColor(245, 110, 100), QColor(165, 20, 20), QStringLiteral("!")};
}

} // namespace

QString box_icon_file_name(BoxIcon icon) {
    switch (icon) {
    case BoxIcon::info:
        return QStringLiteral("info_icon.png");
    case BoxIcon::question:
        return QStringLiteral("question_icon.png");
    case BoxIcon::error:
        break;
    }
    return QStringLiteral("error_icon.png");
}

QImage draw_box_icon(BoxIcon icon, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is cleared before anything is blended onto
    // it.
    image.fill(Qt::transparent);
    const IconLook look = look_of(icon);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Leaves room for the outline, half of which falls outside the shape: at size 128 the margin
    // is 7.68 and the triangle's pen reaches out 3.2 along its edges.
    const qreal margin = size * 0.06;
    const QRectF disc(margin, margin, size - 2 * margin, size - 2 * margin);

    if (icon == BoxIcon::error) {
        // A warning triangle with rounded corners.
        QPainterPath path;
        path.moveTo(disc.center().x(), disc.top());
        path.lineTo(disc.right(), disc.bottom() - size * 0.05);
        path.lineTo(disc.left(), disc.bottom() - size * 0.05);
        path.closeSubpath();
        QRadialGradient fill(disc.center().x(), disc.top() + disc.height() * 0.35, size * 0.7);
        fill.setColorAt(0, look.light);
        fill.setColorAt(1, look.dark);
        p.setPen(
            QPen(look.dark.darker(130), size * 0.05, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(fill);
        p.drawPath(path);
    } else {
        QRadialGradient fill(disc.center().x() - size * 0.15, disc.center().y() - size * 0.2,
                             size * 0.75);
        fill.setColorAt(0, look.light);
        fill.setColorAt(1, look.dark);
        p.setPen(QPen(look.dark.darker(130), size * 0.04));
        p.setBrush(fill);
        p.drawEllipse(disc);
        // A soft highlight on the upper left.
        QRadialGradient shine(disc.center().x() - size * 0.12, disc.top() + size * 0.22,
                              size * 0.3);
        shine.setColorAt(0, QColor(255, 255, 255, 150));
        shine.setColorAt(1, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(shine);
        p.drawEllipse(disc);
    }

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(static_cast<int>(size * (icon == BoxIcon::error ? 0.5 : 0.62)));
    p.setFont(font);
    p.setPen(Qt::white);
    QRectF glyph_box = disc;
    if (icon == BoxIcon::error) {
        // Lowering only the top edge moves the centre down by half as much, 12.8 pixels at size
        // 128, into the wider part of the triangle.
        glyph_box.adjust(0, size * 0.2, 0, 0);
    }
    p.drawText(glyph_box, Qt::AlignCenter, look.glyph);
    // The painter is still in scope, so it is ended explicitly before its image is handed out.
    p.end();
    return image;
}

QPixmap box_icon(BoxIcon icon) {
    // The pixmap is null when the file is missing and also when it cannot be decoded.
    const QPixmap pixmap(bitmap_path(QStringLiteral("icons/") + box_icon_file_name(icon)));
    return pixmap.isNull() ? QPixmap::fromImage(draw_box_icon(icon, 128)) : pixmap;
}

} // namespace runtime_ui
