#include "runtime/ui/boxes.h"

#include "runtime/ui/box_screen.h"

#include <QApplication>
#include <QSqlDatabase>
#include <cstdio>
#include <cstdlib>

namespace runtime_ui {
namespace {

BoxLayout continue_box(const QString& name, const QString& caption) {
    return {
        name, caption, BoxIcon::info, {{QStringLiteral("Continue"), QStringLiteral("OK")}}, true};
}

// The box lives only for this call and has no parent; the answer is returned by value, so it
// outlasts the box.
QString run_box(const BoxLayout& layout, const QString& text, QWidget* caller) {
    BoxScreen box(layout, text);
    return box.run(caller);
}

} // namespace

void message_box(const QString& text, QWidget* caller) {
    run_box(continue_box(message_box_name, QStringLiteral("System Message")), text, caller);
}

void help_box(const QString& text, QWidget* caller) {
    run_box(continue_box(help_box_name, QStringLiteral("System Help")), text, caller);
}

int refuse_start(const char* program, const QString& reason) {
    std::fprintf(stderr, "%s: %s\n", program, qPrintable(reason));
    // Without a screen nobody could read the box or close it.
    const QString platform = QGuiApplication::platformName();
    if (platform != u"offscreen" && platform != u"minimal") {
        message_box(reason);
    }
    return 1;
}

bool response_box(const QString& question, QWidget* caller) {
    BoxLayout layout{question_box_name,
                     QStringLiteral("System Question"),
                     BoxIcon::question,
                     {{QStringLiteral("&Yes"), QStringLiteral("YES")},
                      {QStringLiteral("&No"), QStringLiteral("NO")}},
                     false};
    // Enter refuses: a second Enter must not confirm what the first one did not mean to ask.
    layout.default_answer = QStringLiteral("NO");
    return run_box(layout, question, caller) == u"YES";
}

runtime::ErrorChoice ErrorBoxScreen::show_error(int xerror, const QString& mtext) {
    BoxLayout layout{
        error_box_name, QStringLiteral("Error Message"), BoxIcon::error, {}, true, 600, 420};
    if (xerror == runtime::code_table_corrupted) {
        layout.buttons = {{QStringLiteral("&Ok"), QStringLiteral("OK")}};
    } else {
        layout.buttons = {{QStringLiteral("&Abort"), QStringLiteral("ABORT")},
                          {QStringLiteral("&Retry"), QStringLiteral("RETRY")},
                          {QStringLiteral("&Ignore"), QStringLiteral("IGNORE")}};
        layout.default_answer = QStringLiteral("RETRY"); // Enter never ends the program
    }
    const QString xaction = run_box(layout, mtext, nullptr);
    if (xaction == u"RETRY") {
        return runtime::ErrorChoice::retry;
    }
    // Empty only when a test left the box unanswered (the seam closed it): carry on rather
    // than end the test program; the seam reports the box as unanswered.
    if (xaction == u"IGNORE" || xaction.isEmpty()) {
        return runtime::ErrorChoice::ignore;
    }
    if (xaction == u"OK") {
        return runtime::ErrorChoice::ok;
    }
    return runtime::ErrorChoice::abort;
}

void end_program() {
    QApplication::closeAllWindows();
    for (const QString& name : QSqlDatabase::connectionNames()) {
        // The false keeps database() from opening a closed connection just to close it again.
        QSqlDatabase::database(name, false).close();
    }
    // std::exit runs static destructors but does not unwind the stack, so local objects of the
    // callers are not destroyed.
    std::exit(EXIT_FAILURE);
}

std::shared_ptr<runtime::ErrorHandler> install_error_hook(runtime::ErrorHandlerSettings settings) {
    // Static, so that the pointer stored in settings.box stays valid after this function returns.
    static ErrorBoxScreen box;
    if (settings.box == nullptr) {
        settings.box = &box;
    }
    if (!settings.end_program) {
        settings.end_program = end_program;
    }
    if (!settings.open_log) {
        // The lambda keeps its own copy of the folder because settings is moved into the handler
        // below.
        settings.open_log = [dir = settings.data_dir]() -> std::unique_ptr<store::Database> {
            QString error;
            return store::Database::open(dir, &error);
        };
    }
    auto handler = std::make_shared<runtime::ErrorHandler>(std::move(settings));
    runtime::install_error_hook(handler);
    return handler;
}

} // namespace runtime_ui
