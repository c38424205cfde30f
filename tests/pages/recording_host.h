#pragma once
// A page host for page tests: records what the page asked of the main screen and answers its
// questions from a script (No when none is queued).

#include "tavix/ui/page_host.h"

#include <QString>
#include <QWidget>
#include <deque>
#include <vector>

namespace page_support {

struct RecordingHost : tavix::ui::PageHost {
    void save_control(QWidget* control) override { saved.push_back(control->objectName()); }
    bool ask(const QString& question) override {
        asked.push_back(question);
        const bool a = !answers.empty() && answers.front();
        if (!answers.empty()) {
            answers.pop_front();
        }
        return a;
    }
    void request_focus(const QString& control) override { focus.push_back(control); }
    void show_help(const QString& topic) override { helps.push_back(topic); }
    void hold_city_list() override { ++holds; }
    std::vector<QString> saved, asked, focus, helps;
    int holds = 0;
    std::deque<bool> answers;
};

// Form texts for page tests: each key stands for its own text.
inline QString key_text(const QString& key) {
    return key;
}

} // namespace page_support
