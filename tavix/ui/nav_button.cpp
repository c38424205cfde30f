#include "tavix/ui/nav_button.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <optional>

namespace tavix::ui {

namespace {

// The time of the last press a navigation button took. NEXT and BACK sit at the same place on
// every page, so the second tap of a double tap would land on the next page's button and turn
// a second page: a press that follows the last one taken within the double-click time is the
// same tap. The events' own time stamps count, not the clock that reads them.
std::optional<quint64> last_press_taken;

bool same_tap(const QMouseEvent* event) {
    if (!last_press_taken || event->timestamp() == 0 || event->timestamp() < *last_press_taken) {
        return false;
    }
    const auto interval = static_cast<quint64>(QApplication::doubleClickInterval());
    return event->timestamp() - *last_press_taken < interval;
}

} // namespace

NavButton::NavButton(const QString& label, Kind kind, QWidget* parent)
    : QAbstractButton(parent), normal_(kind == Kind::forward ? mbutton_blue : mbutton_red),
      highlight_(kind == Kind::forward ? mbutton_blue_highlight : mbutton_red_highlight),
      fill_(normal_) {
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void NavButton::reset_fill() {
    fill_ = normal_;
    update();
}

QSize NavButton::sizeHint() const {
    // Large enough for a finger on a touch tablet.
    const QFontMetrics fm(font());
    return {std::max(140, fm.horizontalAdvance(text()) + 48), std::max(56, fm.height() + 28)};
}

QSize NavButton::minimumSizeHint() const {
    return sizeHint();
}

void NavButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    path.addRoundedRect(r, 14, 14);
    p.fillPath(path, fill_);
    if (hasFocus()) {
        p.setPen(QPen(Qt::white, 2, Qt::DotLine));
        p.drawRoundedRect(r.adjusted(4, 4, -4, -4), 10, 10);
    }
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, text());
}

void NavButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    fill_ = highlight_;
    update();
}

void NavButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    fill_ = normal_;
    update();
}

void NavButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && same_tap(event)) {
        event->accept(); // taken, and dropped: no release follows it as a click
        return;
    }
    if (event->button() == Qt::LeftButton && event->timestamp() != 0) {
        last_press_taken = event->timestamp();
    }
    QAbstractButton::mousePressEvent(event);
}

void NavButton::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void NavButton::keyPressEvent(QKeyEvent* event) {
    if (!event->isAutoRepeat() &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace tavix::ui
