#include "runtime/ui/test_seam.h"

#include <QPushButton>
#include <QTimer>
#include <deque>
#include <map>

namespace runtime_ui::test_seam {
namespace {

struct Queued {
    QString text;
    std::function<void(QDialog*)> action;
    bool leave_open = false;
};

struct State {
    bool active = false;
    std::map<QString, std::deque<Queued>> queues;
    std::vector<Shown> shown;
};

State& state() {
    static State s;
    return s;
}

Shown describe(QDialog* screen, QWidget* caller) {
    Shown s;
    s.screen = screen->objectName();
    s.caption = screen->windowTitle();
    s.text = screen->property("shown_text").toString();
    for (const QPushButton* button : screen->findChildren<QPushButton*>()) {
        if (button->isVisible() && !button->text().isEmpty()) {
            s.buttons << QString(button->text()).remove(u'&');
        }
    }
    s.caller_visible = caller != nullptr && caller->isVisible();
    return s;
}

} // namespace

void queue_answer(const QString& screen, const QString& answer) {
    state().active = true;
    state().queues[screen].push_back({answer, {}});
}

void queue_action(const QString& screen, std::function<void(QDialog*)> action) {
    state().active = true;
    state().queues[screen].push_back({{}, std::move(action)});
}

void queue_open_action(const QString& screen, std::function<void(QDialog*)> action) {
    state().active = true;
    state().queues[screen].push_back({{}, std::move(action), true});
}

const std::vector<Shown>& shown() {
    return state().shown;
}

std::vector<Shown> unanswered() {
    std::vector<Shown> list;
    for (const Shown& s : state().shown) {
        if (!s.answered) {
            list.push_back(s);
        }
    }
    return list;
}

void reset() {
    state().queues.clear();
    state().shown.clear();
    // Dialogs opened after a reset are therefore still closed rather than left waiting.
    state().active = true;
}

bool active() {
    return state().active;
}

void arm(QDialog* screen, QWidget* caller, std::function<void(const QString&)> answer) {
    if (!state().active) {
        return;
    }
    QPointer<QDialog> guard(screen);
    QPointer<QWidget> caller_guard(caller);
    // Given once the screen's own event loop runs, so the answer meets the open screen.
    QTimer::singleShot(0, screen, [guard, caller_guard, answer = std::move(answer)] {
        if (!guard) {
            return;
        }
        Shown s = describe(guard, caller_guard);
        std::deque<Queued>& queue = state().queues[guard->objectName()];
        if (queue.empty()) {
            s.answered = false;
            state().shown.push_back(s);
            guard->done(QDialog::Rejected);
            return;
        }
        const Queued next = std::move(queue.front());
        queue.pop_front();
        state().shown.push_back(s);
        if (next.action) {
            next.action(guard);
        } else {
            answer(next.text);
        }
        if (guard && guard->isVisible() && !next.leave_open) {
            guard->done(QDialog::Rejected);
        }
    });
}

} // namespace runtime_ui::test_seam
