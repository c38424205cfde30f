/*
 * Filters the whole application's events to note in key_ the last key pressed inside one page,
 * with 0 after a press of mouse or finger.
 */
#include "tavix/ui/page_host.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace tavix::ui {

LastKey::LastKey(QWidget* page) : QObject(page) {
    qApp->installEventFilter(this);
}

bool LastKey::was_enter() const {
    return key_ == Qt::Key_Return || key_ == Qt::Key_Enter;
}
bool LastKey::was_space() const {
    return key_ == Qt::Key_Space;
}

bool LastKey::eventFilter(QObject* watched, QEvent* event) {
    // The cast holds because the constructor makes the page this object's parent.
    auto* page = static_cast<QWidget*>(parent());
    auto* w = qobject_cast<QWidget*>(watched);
    if (w == nullptr || (w != page && !page->isAncestorOf(w))) {
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        key_ = static_cast<QKeyEvent*>(event)->key();
    } else if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::TouchBegin) {
        key_ = 0;
    }
    // The event is only observed and goes on to its widget.
    return false;
}

} // namespace tavix::ui
