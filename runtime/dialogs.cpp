/*
 * Answers questions from a queue, records each one, and says No when the queue is empty.
 */
#include "runtime/dialogs.h"

namespace runtime {

bool ScriptedDialogs::question(const QString& text) {
    questions.push_back(text);
    if (answers.empty()) {
        unexpected.push_back(text);
        return false;
    }
    const bool a = answers.front();
    answers.pop_front();
    return a;
}

} // namespace runtime
