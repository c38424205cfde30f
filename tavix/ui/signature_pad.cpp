/*
 * Records pen, touch and mouse input as lists of points in pad coordinates, and renders them on
 * the screen or into an image. The three input paths all feed begin_stroke, extend_stroke and
 * end_stroke, which apply the tablet state in one place. Points are stored unscaled, so image
 * size, pen width and justify mode can change after signing and take effect at the next image().
 * Capture is off in a new pad and must be switched on through setTabletState before anything is
 * recorded.
 */
#include "tavix/ui/signature_pad.h"

#include "store/safe_file.h"
#include "tavix/signature_capture.h"

#include <QBuffer>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTouchEvent>
#include <algorithm>
#include <functional>

namespace tavix::ui {

namespace {

constexpr int jpeg_quality = 90;

// Draws every stroke after passing its points through map, which converts pad coordinates to those
// of the target. Relies on each stroke holding at least one point.
void draw_strokes(QPainter& p, const std::vector<std::vector<QPointF>>& strokes, double width,
                  const std::function<QPointF(QPointF)>& map) {
    QPen pen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    for (const auto& stroke : strokes) {
        // A path with a single point has no line to paint, so a tap is drawn as a dot, rounded by
        // the pen's round cap.
        if (stroke.size() == 1) {
            p.drawPoint(map(stroke.front()));
            continue;
        }
        QPainterPath path(map(stroke.front()));
        for (size_t i = 1; i < stroke.size(); ++i) {
            path.lineTo(map(stroke[i]));
        }
        p.drawPath(path);
    }
}

// The devices this pad takes through their own events, and that a signature station needs.
bool pen_or_touch_screen(QInputDevice::DeviceType type) {
    switch (type) {
    case QInputDevice::DeviceType::TouchScreen:
    case QInputDevice::DeviceType::Stylus:
    case QInputDevice::DeviceType::Airbrush:
    case QInputDevice::DeviceType::Puck:
        return true;
    default:
        return false;
    }
}

// Mouse events Qt makes up from a touch or a pen that this pad has already taken.
bool synthesized(const QMouseEvent* event) {
    // Without this check one touch could be recorded twice, once from its own event and once as a
    // mouse stroke.
    const QPointingDevice* device = event->pointingDevice();
    return device != nullptr && pen_or_touch_screen(device->type());
}

} // namespace

SignaturePad::SignaturePad(QWidget* parent) : QWidget(parent) {
    // Qt delivers touch events to a widget only when this is set.
    setAttribute(Qt::WA_AcceptTouchEvents);
    // Tells Qt not to erase the background first, so paintEvent must keep filling the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(250, 75);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setCursor(Qt::CrossCursor);
    setAccessibleName(QStringLiteral("Signature pad"));
}

void SignaturePad::setTabletState(int state) {
    // Any value other than 1 is stored as 0. Strokes already drawn are kept.
    tablet_state_ = state == 1 ? 1 : 0;
    if (tablet_state_ == 0) {
        end_stroke();
    }
}

void SignaturePad::ClearTablet() {
    strokes_.clear();
    // If the pen is still down, its further moves add nothing until the next press.
    drawing_ = false;
    update();
    Q_EMIT strokes_changed();
}

int SignaturePad::NumberOfTabletPoints() const {
    size_t n = 0;
    for (const auto& stroke : strokes_) {
        n += stroke.size();
    }
    return static_cast<int>(n);
}

void SignaturePad::begin_stroke(QPointF at) {
    if (tablet_state_ != 1) {
        return;
    }
    // The stroke starts with its first point already in it, so no stroke is ever empty and back()
    // and front() can be used on it.
    strokes_.push_back({at});
    drawing_ = true;
    update();
    Q_EMIT strokes_changed();
}

void SignaturePad::extend_stroke(QPointF at) {
    if (!drawing_ || tablet_state_ != 1 || strokes_.empty()) {
        return;
    }
    // Drops repeats of the last point: a press and release at the same spot stay one point, which
    // is drawn as a dot.
    if (strokes_.back().back() == at) {
        return;
    }
    strokes_.back().push_back(at);
    update();
    Q_EMIT strokes_changed();
}

void SignaturePad::end_stroke() {
    drawing_ = false;
}

void SignaturePad::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || synthesized(event)) {
        event->ignore();
        return;
    }
    begin_stroke(event->position());
    event->accept();
}

void SignaturePad::mouseMoveEvent(QMouseEvent* event) {
    // A move event reports no single button as its cause, so the set of held buttons is tested
    // instead.
    if (!(event->buttons() & Qt::LeftButton) || synthesized(event)) {
        event->ignore();
        return;
    }
    extend_stroke(event->position());
    event->accept();
}

void SignaturePad::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || synthesized(event)) {
        event->ignore();
        return;
    }
    // The last point must go in before end_stroke, because extend_stroke ignores points once
    // drawing has ended.
    extend_stroke(event->position());
    end_stroke();
    event->accept();
}

void SignaturePad::tabletEvent(QTabletEvent* event) {
    switch (event->type()) {
    case QEvent::TabletPress:
        begin_stroke(event->position());
        break;
    case QEvent::TabletMove:
        // A hovering pen also moves; only a pen on the surface writes.
        if (event->pressure() > 0.0 || (event->buttons() & Qt::LeftButton)) {
            extend_stroke(event->position());
        }
        break;
    case QEvent::TabletRelease:
        extend_stroke(event->position());
        end_stroke();
        break;
    default:
        break;
    }
    // Qt makes a mouse event out of a tablet event that is not accepted, so hovering and unused
    // types are accepted too.
    event->accept();
}

bool SignaturePad::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        // One finger signs; the first touch point is followed, others are ignored.
        auto* touch = static_cast<QTouchEvent*>(event);
        if (!touch->points().isEmpty()) {
            const QEventPoint& p = touch->points().front();
            if (event->type() == QEvent::TouchBegin) {
                begin_stroke(p.position());
            } else {
                extend_stroke(p.position());
                if (event->type() == QEvent::TouchEnd) {
                    end_stroke();
                }
            }
        }
        // If the touch begin were not accepted, Qt would not send the updates and the end that
        // follow.
        event->accept();
        return true;
    }
    case QEvent::TouchCancel:
        // Ends the stroke but keeps the points drawn so far.
        end_stroke();
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

void SignaturePad::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::white);
    // The signing line and its mark are a guide on the screen only, never part of the image.
    const double line_y = height() * 0.78;
    p.setPen(QPen(QColor(170, 170, 170), 1.5));
    p.drawLine(QPointF(width() * 0.06, line_y), QPointF(width() * 0.94, line_y));
    QFont f = font();
    f.setPixelSize(std::max(12, height() / 7));
    p.setFont(f);
    p.drawText(QPointF(width() * 0.06, line_y - height() * 0.05), QStringLiteral("X"));
    p.setPen(QPen(QColor(120, 120, 120), 1));
    // A one-pixel outline reaches one pixel past the rectangle's size, so it is shrunk to keep the
    // right and bottom edges visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // Drawn last so the ink lies over the guide, with a fixed screen width that does not depend on
    // the image pen width.
    draw_strokes(p, strokes_, 3.0, [](QPointF q) { return q; });
}

QImage SignaturePad::image() const {
    // At least one pixel each way, since an image of zero size would be null and could not be
    // painted on.
    QImage img(std::max(1, image_x_), std::max(1, image_y_), QImage::Format_RGB32);
    img.fill(Qt::white);
    // No strokes give a blank white image; the bounding box below also needs a first point to
    // start from.
    if (strokes_.empty()) {
        return img;
    }
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    std::function<QPointF(QPointF)> map;
    if (justify_mode_ == signature::justify_zoom_centre) {
        double left = strokes_.front().front().x(), right = left;
        double top = strokes_.front().front().y(), bottom = top;
        for (const auto& stroke : strokes_) {
            for (const QPointF& q : stroke) {
                left = std::min(left, q.x());
                right = std::max(right, q.x());
                top = std::min(top, q.y());
                bottom = std::max(bottom, q.y());
            }
        }
        // Keep the ink clear of the edges; the proportions of the signature are kept.
        const double margin = pen_width_ / 2.0 + 4.0;
        // With the default 500 by 150 image and pen width 8, the margin is 8 and the room 484 by
        // 134. The lower limit of 1 keeps the scale positive when the image is smaller than its
        // margins.
        const double room_x = std::max(1.0, img.width() - 2 * margin);
        const double room_y = std::max(1.0, img.height() - 2 * margin);
        const double w = right - left, h = bottom - top;
        double scale = 1.0;
        if (w > 0 || h > 0) {
            // The tighter direction decides: ink of 200 by 100 in a room of 484 by 134 gives the
            // smaller of 2.42 and 1.34, so it becomes 268 by 134. A perfectly level or upright
            // line has no extent one way and is scaled by the other; a lone dot keeps scale 1 and
            // is simply centred.
            scale = std::min(w > 0 ? room_x / w : room_y / h, h > 0 ? room_y / h : room_x / w);
        }
        const QPointF centre((left + right) / 2, (top + bottom) / 2);
        const QPointF image_centre(img.width() / 2.0, img.height() / 2.0);
        map = [=](QPointF q) { return image_centre + (q - centre) * scale; };
    } else {
        // Each direction scales on its own, so a pad of other proportions is stretched: from 250
        // by 100 to 500 by 150, the point (100, 40) lands on (200, 60).
        const double sx = img.width() / std::max(1.0, double(width()));
        const double sy = img.height() / std::max(1.0, double(height()));
        map = [=](QPointF q) { return QPointF(q.x() * sx, q.y() * sy); };
    }
    // The pen width is in image pixels and is not scaled with the points.
    draw_strokes(p, strokes_, pen_width_, map);
    return img;
}

bool SignaturePad::writeImageFile(const QString& path) const {
    if (file_format_ != signature::file_format_jpeg) {
        return false;
    }
    // Encoding happens in memory first, so a failure there returns before the file at path is
    // touched.
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    QImageWriter writer(&encoded, "jpeg");
    writer.setQuality(jpeg_quality);
    if (!writer.write(image())) {
        return false;
    }
    QString error;
    if (!store::write_file_safely(path, encoded.data(), &error)) {
        // The screen tells the buyer; the cause is for whoever looks after the station.
        qWarning("%s", qUtf8Printable(error));
        return false;
    }
    return true;
}

bool has_signature_device(const QList<const QInputDevice*>& devices) {
    return std::any_of(devices.begin(), devices.end(), [](const QInputDevice* d) {
        // Null entries in the list are skipped.
        return d != nullptr && pen_or_touch_screen(d->type());
    });
}

bool topaz_installed() {
    return signature::pad_available(signature::pad_setting_from_environment(),
                                    has_signature_device(QInputDevice::devices()));
}

} // namespace tavix::ui
