/*
 * Draws a push button by hand and turns clicks and keys into one clicked() signal. fill_ is the
 * only member that changes: the mouse entering and leaving switches it between the two colours
 * chosen in the constructor, and each change asks for a repaint, in which paintEvent reads it.
 */
#include "tavix/ui/nav_button.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tavix::ui {

// fill_ copies normal_, so it must stay declared after it in the class.
NavButton::NavButton(const QString& label, Kind kind, QWidget* parent)
    : QWidget(parent), label_(label), normal_(kind == Kind::forward ? mbutton_blue : mbutton_red),
      highlight_(kind == Kind::forward ? mbutton_blue_highlight : mbutton_red_highlight),
      fill_(normal_) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void NavButton::reset_fill() {
    fill_ = normal_;
    update();
}

QSize NavButton::sizeHint() const {
    // Large enough for a finger on a touch tablet.
    const QFontMetrics fm(font());
    // A label 60 pixels wide gives 108 and is raised to 140; one of 120 gives 168.
    return {std::max(140, fm.horizontalAdvance(label_) + 48), std::max(56, fm.height() + 28)};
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
    p.drawText(rect(), Qt::AlignCenter, label_);
}

void NavButton::enterEvent(QEnterEvent*) {
    fill_ = highlight_;
    update();
}

void NavButton::leaveEvent(QEvent*) {
    fill_ = normal_;
    update();
}

// Qt sends the release to the widget that was pressed, even when the pointer has left it, so
// sliding off before letting go cancels the click.
void NavButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT clicked();
    }
}

void NavButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        Q_EMIT clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tavix::ui
