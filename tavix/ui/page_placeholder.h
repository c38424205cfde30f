#pragma once
// A page of the main screen whose contents are not built yet: its name and tab caption only.

#include <QWidget>

namespace tavix::ui {

class PagePlaceholder : public QWidget {
    Q_OBJECT
public:
    PagePlaceholder(const QString& page_name, const QString& caption, QWidget* parent = nullptr);
};

} // namespace tavix::ui
