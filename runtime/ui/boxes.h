#pragma once
// The standard boxes every screen talks to the user through, the error box, and the real
// runtime::Dialogs over a calling screen.

#include "runtime/dialogs.h"
#include "runtime/error_handler.h"

#include <QString>
#include <memory>

class QWidget;

namespace runtime_ui {

// Screen names, for the test seam and the preferences.
inline const QString message_box_name = QStringLiteral("frm_message_box");
inline const QString question_box_name = QStringLiteral("frm_question_box");
inline const QString help_box_name = QStringLiteral("frm_help_box");
inline const QString error_box_name = QStringLiteral("frm_error_box");

// Each hides `caller` (when given and visible) while the box is open and shows it again after.
void message_box(const QString& text, QWidget* caller = nullptr);
bool response_box(const QString& question, QWidget* caller = nullptr); // true for Yes
void help_box(const QString& text, QWidget* caller = nullptr);

// A program that cannot start tells the person who started it, who may have used the desktop's
// menu and sees no terminal: the reason on stderr and, where there is a screen, in a message box.
// Returns the program's exit code (1).
int refuse_start(const char* program, const QString& reason);

class BoxDialogs : public runtime::Dialogs {
public:
    explicit BoxDialogs(QWidget* caller = nullptr) : caller_(caller) {}
    void message(const QString& text) override { message_box(text, caller_); }
    bool question(const QString& text) override { return response_box(text, caller_); }
    void help(const QString& text) override { help_box(text, caller_); }

private:
    QWidget* caller_;
};

// frm_error_box: Ok alone for a damaged database, else Abort, Retry, Ignore.
class ErrorBoxScreen : public runtime::ErrorBox {
public:
    runtime::ErrorChoice show_error(int xerror, const QString& mtext) override;
};

// Closes every window and every database connection, then ends the program.
void end_program();

// Installs the handler with the real error box. Empty members of `settings` take the program's
// own: the box, end_program, and a log written through a fresh connection to the data folder.
std::shared_ptr<runtime::ErrorHandler> install_error_hook(runtime::ErrorHandlerSettings settings);

} // namespace runtime_ui
