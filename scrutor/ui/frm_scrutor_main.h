#pragma once
// The examiner station's main window: the "Authorize" page until the store authorizes the
// station, then the "Menu" page with the two browsers.

#include "scrutor/examiner_logic.h"

#include <QDialog>
#include <QSize>
#include <functional>

class QPushButton;
class QTabWidget;
class QTimer;

namespace scrutor::ui {

class FrmScrutorMain : public QDialog {
    Q_OBJECT
public:
    enum class Browser { ad_book, tavix_forms };
    // Opens a browser modally over `parent` and returns when it is closed.
    using BrowserOpener = std::function<void(Browser, QWidget* parent)>;

    static constexpr QSize designed_size{800, 600};

    FrmScrutorMain(ExaminerLogic& logic, BrowserOpener opener = {}, QWidget* parent = nullptr);

    // Until a browser is built: a modal window that says so.
    static void placeholder_browser(Browser which, QWidget* parent);

    QTabWidget* pageframe() const { return pageframe_; }
    QTimer* timer() const { return timer_; }
    void tick();

Q_SIGNALS:
    void menu_unlocked();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void reject() override; // no close box: "Exit App" or a shut-down closes the window

private:
    QWidget* build_authorize_page();
    QWidget* build_menu_page();
    void open_browser(Browser which);

    ExaminerLogic& logic_;
    BrowserOpener opener_;
    QTabWidget* pageframe_ = nullptr;
    QTimer* timer_ = nullptr;
    bool browsing_ = false;
};

} // namespace scrutor::ui
