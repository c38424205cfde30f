#pragma once
// The question-mark picture beside a question; its control name is its help topic.

#include <QToolButton>

namespace tavix::ui {

class PageHost;

class HelpIcon : public QToolButton {
    Q_OBJECT
public:
    HelpIcon(const QString& topic, QWidget* parent = nullptr);

Q_SIGNALS:
    void help_requested(const QString& topic);
};

// A help icon whose requests the page's host answers.
HelpIcon* help_icon(const QString& topic, PageHost& host, QWidget* parent);

} // namespace tavix::ui
