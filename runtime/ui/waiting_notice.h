#pragma once
// The line a screen shows while the store's database is out of reach: across the top of the
// window, over whatever page is in front, without a box. The program is waiting inside the
// store then, so the notice paints itself at once instead of waiting for the event loop.

#include "runtime/error_handler.h"

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QTimer>

namespace runtime_ui {

// The customer station keeps the buyer's answers on screen and saves them once it is back.
inline const QString waiting_text_station =
    QStringLiteral("Waiting for the store's database. Your answers stay on the screen and are "
                   "saved as soon as it answers again.");
inline const QString waiting_text_examiner =
    QStringLiteral("Waiting for the store's database. The search goes on as soon as it answers "
                   "again.");

class WaitingNotice : public QLabel {
public:
    WaitingNotice(QWidget* window, const QString& text);
    void set_waiting(bool waiting);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    QPointer<QWidget> window_;
};

// Shows the notice, while the handler's outage lasts, on the window in front (a browser opened
// from the main window, say), else on `main_window`. The program's `poll` is held meanwhile, so
// that the error box, should the outage outlast its limit, runs no poll of its own.
void install_waiting_display(runtime::ErrorHandler& handler, QWidget* main_window,
                             const QString& text, QTimer* poll = nullptr);

} // namespace runtime_ui
