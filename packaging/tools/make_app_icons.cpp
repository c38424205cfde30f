// Draws the two stations' menu icons into the hicolor theme folders of packaging/icons.
// Run once after changing the drawing, and commit the PNGs:
//   g++ -std=c++20 -fPIC packaging/tools/make_app_icons.cpp -o /tmp/make_app_icons \
//       $(pkg-config --cflags --libs Qt6Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make_app_icons packaging/icons
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

// The product's frame colour and a light accent.
const QColor frame(17, 73, 106);
const QColor paper(250, 250, 245);
const QColor ink(17, 73, 106);
const QColor accent(214, 160, 36);

void draw_background(QPainter& p) {
    QPainterPath tile;
    tile.addRoundedRect(QRectF(4, 4, 248, 248), 44, 44);
    p.fillPath(tile, frame);
}

void draw_sheet(QPainter& p, const QRectF& r) {
    p.setPen(Qt::NoPen);
    p.setBrush(paper);
    p.drawRoundedRect(r, 10, 10);
    p.setPen(QPen(ink, 10, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 4; ++i) {
        const qreal y = r.top() + 40 + i * 32;
        p.drawLine(QPointF(r.left() + 24, y), QPointF(r.right() - (i == 3 ? 60 : 24), y));
    }
}

// The customer station: the form and the pen that signs it.
void draw_tavix(QPainter& p) {
    draw_background(p);
    draw_sheet(p, QRectF(48, 32, 136, 184));
    p.save();
    p.translate(176, 176);
    p.rotate(45);
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawRoundedRect(QRectF(-14, -110, 28, 100), 6, 6);
    QPainterPath nib;
    nib.moveTo(-14, -10);
    nib.lineTo(14, -10);
    nib.lineTo(0, 22);
    nib.closeSubpath();
    p.fillPath(nib, paper);
    p.restore();
}

// The examiner station: the book under a magnifying glass.
void draw_scrutor(QPainter& p) {
    draw_background(p);
    draw_sheet(p, QRectF(40, 32, 136, 184));
    p.setPen(QPen(accent, 18));
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawEllipse(QPointF(148, 136), 46, 46);
    p.setPen(QPen(accent, 26, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(184, 172), QPointF(220, 208));
}

void write(const QString& root, const QString& name, void (*draw)(QPainter&)) {
    QImage big(256, 256, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::transparent);
    QPainter p(&big);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    p.end();
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString dir = QStringLiteral("%1/hicolor/%2x%2/apps").arg(root).arg(size);
        QDir().mkpath(dir);
        big.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .save(dir + u'/' + name + QStringLiteral(".png"));
    }
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("icons");
    write(root, QStringLiteral("tavix"), &draw_tavix);
    write(root, QStringLiteral("scrutor"), &draw_scrutor);
    return 0;
}
