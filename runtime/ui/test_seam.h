#pragma once
// How tests answer the program's modal screens without a person. Tests call these functions in
// their own process; nothing a user can set (no variable, no setting, no argument) turns them on.
// Every modal screen of the product calls `arm` just before it runs: when a test queued an answer
// for that screen's name, the answer is given once the screen is open, and what it showed is
// recorded.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace runtime_ui::test_seam {

// What an answered screen showed.
struct Shown {
    QString screen; // object name, e.g. "frm_question_box"
    QString caption;
    QString text;        // the screen's "shown_text" property (the box's text, the picked date...)
    QStringList buttons; // visible buttons, access-key markers removed
    bool caller_visible = false; // whether the calling screen was visible while it was open
    bool answered = true;        // false: no answer was queued, the screen was closed unanswered
};

// Queues an answer for the next opening of a screen: a button's text ("Yes", "Retry", "Select")
// or what the screen understands (a date "2023-02-03" for the date picker).
void queue_answer(const QString& screen, const QString& answer);
// Queues an action on the open screen; it must close the screen (else the seam closes it).
void queue_action(const QString& screen, std::function<void(QDialog*)> action);
// Queues an action that starts work going on in the screen's own loop (a timer, say) and leaves
// the screen open: what it started must close the screen.
void queue_open_action(const QString& screen, std::function<void(QDialog*)> action);

// Once a test has used the seam, a screen opened without a queued answer is closed at once and
// recorded as unanswered, so a forgotten answer fails a test instead of hanging it.
const std::vector<Shown>& shown();
std::vector<Shown> unanswered();
void reset();
bool active();

// For the screens: `answer` applies a queued text answer; `caller` is the hidden calling screen.
void arm(QDialog* screen, QWidget* caller, std::function<void(const QString&)> answer);

} // namespace runtime_ui::test_seam
