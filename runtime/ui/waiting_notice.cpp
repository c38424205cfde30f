#include "runtime/ui/waiting_notice.h"

#include <QApplication>
#include <QEvent>

namespace runtime_ui {

WaitingNotice::WaitingNotice(QWidget* window, const QString& text)
    : QLabel(text, window), window_(window) {
    setObjectName(QStringLiteral("lbl_waiting_for_database"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setMargin(12);
    setAutoFillBackground(true);
    // Black on a pale yellow: far above 4.5:1 whatever the theme, and read at arm's length.
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xff, 0xf4, 0xb8));
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    QFont f = font();
    f.setPixelSize(std::max(f.pixelSize(), 22));
    f.setBold(true);
    setFont(f);
    hide();
    window->installEventFilter(this);
}

void WaitingNotice::place() {
    if (window_ == nullptr) {
        return;
    }
    const int width = window_->width();
    setGeometry(0, 0, width, heightForWidth(width));
}

bool WaitingNotice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize && isVisible()) {
        place();
    }
    return QLabel::eventFilter(watched, event);
}

void WaitingNotice::set_waiting(bool waiting) {
    if (waiting) {
        place();
        show();
        raise();
    } else {
        hide();
    }
    // The program waits for the server inside the store, with no event loop turning.
    if (window_ != nullptr && window_->isVisible()) {
        window_->repaint();
    }
}

void install_waiting_display(runtime::ErrorHandler& handler, QWidget* main_window,
                             const QString& text, QTimer* poll) {
    handler.set_waiting_display(
        [main = QPointer<QWidget>(main_window), text, poll = QPointer<QTimer>(poll),
         held = std::make_shared<bool>(false),
         notice = std::make_shared<QPointer<WaitingNotice>>()](bool waiting) {
            // Held only when it ran, and started again only then: a poll switched off around
            // a save stays off for the save to switch on.
            if (waiting && poll != nullptr && poll->isActive()) {
                poll->stop();
                *held = true;
            } else if (!waiting && std::exchange(*held, false) && poll != nullptr) {
                poll->start();
            }
            if (waiting) {
                QWidget* front = QApplication::activeWindow();
                QWidget* on = front != nullptr ? front : main.data();
                if (on == nullptr) {
                    return;
                }
                if (*notice == nullptr || (*notice)->parentWidget() != on) {
                    delete notice->data();
                    *notice = new WaitingNotice(on, text);
                }
            }
            if (*notice != nullptr) {
                (*notice)->set_waiting(waiting);
            }
        });
}

} // namespace runtime_ui
