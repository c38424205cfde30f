#pragma once
// The pages before Section B's answers: the idle start page, page "1-8" (the firearms and the
// store's Section A answers, all read-only) and the Section B warning page.

#include "tavix/ui/question_pages.h"

#include <QWidget>

class QTableView;

namespace tavix::ui {

class FirearmsModel;
class PageHost;

class StartPage : public QWidget {
public:
    StartPage(const TextOf& text_of, QWidget* parent = nullptr);
};

class SectionAPage : public QWidget {
public:
    SectionAPage(PageHost& host, FirearmsModel* firearms, const TextOf& text_of,
                 QWidget* parent = nullptr);
    QTableView* grid() const { return grid_; }

private:
    QTableView* grid_ = nullptr;
};

class WarningPage : public QWidget {
public:
    WarningPage(const TextOf& text_of, QWidget* parent = nullptr);
};

} // namespace tavix::ui
