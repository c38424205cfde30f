#pragma once
// What a page of the main screen asks of it: save an answer, ask the buyer, move the focus, show
// help. The main screen implements it; page tests implement it with a recorder.

#include <QObject>
#include <QString>

class QWidget;

namespace tavix::ui {

class PageHost {
public:
    virtual ~PageHost() = default;
    // The control's new value is in the control: store it in the working copy and save it.
    virtual void save_control(QWidget* control) = 0;
    virtual bool ask(const QString& question) = 0;
    // Focus for `control` at the end of the next poll tick, which runs at once.
    virtual void request_focus(const QString& control) = 0;
    virtual void show_help(const QString& topic) = 0;
    // The city list is passed over until the next poll tick (the typed city was taken as it is).
    virtual void hold_city_list() = 0;
};

// Remembers the last key pressed on a page (cleared when the page is activated, and by a mouse
// or touch press, so a tapped answer is never mistaken for one confirmed with Enter).
class LastKey : public QObject {
public:
    explicit LastKey(QWidget* page);
    int key() const { return key_; }
    bool was_enter() const;
    bool was_space() const;
    void clear() { key_ = 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int key_ = 0;
};

} // namespace tavix::ui
