#pragma once
// What a screen's logic asks of the user. Screens pass the real boxes (runtime_ui); logic tests
// pass ScriptedDialogs. Subsystems extend this with their own requests (a postal-code row, a
// signature, a printer, a folder, a date).

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

namespace runtime {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The message box (Ok).
    virtual void message(const QString& text) = 0;
    // The question box: true for Yes.
    virtual bool question(const QString& text) = 0;
    // The help box (Continue).
    virtual void help(const QString& text) = 0;
};

// Scripted answers for logic tests: questions take the queued answers in order (a question with
// none queued fails the test through `unexpected`), and every text shown is recorded.
class ScriptedDialogs : public Dialogs {
public:
    void message(const QString& text) override { messages.push_back(text); }
    bool question(const QString& text) override;
    void help(const QString& text) override { helps.push_back(text); }

    void answer(bool yes) { answers.push_back(yes); }

    std::deque<bool> answers;
    std::vector<QString> messages;
    std::vector<QString> questions;
    std::vector<QString> helps;
    std::vector<QString> unexpected; // questions asked with no answer queued (answered No)
};

} // namespace runtime
