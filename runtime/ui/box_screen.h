#pragma once
// The one layout of the four standard boxes (message, question, help, error): an icon stretched
// to its frame, a text area that cannot be edited, and a row of buttons. The boxes differ only by
// the data each is built from (boxes.cpp). A box closes only through its buttons.

#include "runtime/ui/box_icons.h"

#include <QDialog>
#include <QString>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QShowEvent;
class QCloseEvent;
class QKeyEvent;

namespace runtime_ui {

struct BoxButton {
    QString text;   // with its access key: "&Yes"
    QString answer; // what the box returns: "YES", "RETRY"...
};

struct BoxLayout {
    QString name;    // the screen's name: "frm_message_box"
    QString caption; // "System Message"
    BoxIcon icon = BoxIcon::info;
    std::vector<BoxButton> buttons;
    bool keeps_preferences = true; // false: the question box, which colours itself each time
    int width = 460, height = 220; // designed size
    // The answer Enter gives; empty: the only button's, or none where there are several.
    QString default_answer = {};
};

class BoxScreen : public QDialog {
    Q_OBJECT
public:
    BoxScreen(BoxLayout layout, const QString& text, QWidget* parent = nullptr);

    // Hides the caller, opens the box modally, shows the caller again; the pressed button's answer.
    QString run(QWidget* caller);
    const QString& answer() const { return answer_; }
    QPlainTextEdit* text_area() const { return text_; }

    // Presses the button whose text (access key aside) or answer matches, ignoring case.
    bool press(const QString& button_or_answer);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void done(int result) override;
    // A button's access key answers without Alt: a buyer at a touch screen's keyboard, or a
    // screen reader's user, presses "Y" or "N".
    void keyPressEvent(QKeyEvent* event) override;

private:
    void colour_as_question_box();

    BoxLayout layout_;
    QPlainTextEdit* text_ = nullptr;
    QString answer_;
    bool activated_ = false;
    bool closing_by_button_ = false;
};

// A kiosk shows no title bars, so a window whose caption carries meaning repeats it inside as a
// heading ("lbl_caption"); nullptr for an empty caption. Plain text: an "&" shows as written.
QLabel* caption_heading(const QString& caption, QWidget* window);

// Hides a calling screen without ending its modal loop when it is itself a modal dialog.
void hide_caller(QWidget* caller);

// Opens a window not placed otherwise (by its saved place) in the middle of its screen. Qt's own
// centring allows for a title bar and borders it guesses; the bare display of a kiosk draws none,
// and every box stood 40 px above the middle. A window placed by its saved place is only kept
// wholly on the screen.
void place_in_middle(QWidget* window);

} // namespace runtime_ui
