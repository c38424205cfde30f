#pragma once
// The tabbed page frame of both stations. A tab the state shuts is shut for every way in: the
// mouse and the keyboard pass over it already, and the frame's accessibility interface (what a
// screen reader and its "Press" action reach) exposes it as disabled and offers no action on it.

#include <QTabWidget>

namespace runtime_ui {

class PageFrame : public QTabWidget {
    Q_OBJECT
public:
    explicit PageFrame(QWidget* parent = nullptr);
};

} // namespace runtime_ui
