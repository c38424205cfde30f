#pragma once
// The customer station's main screen: the page frame, the status line and the cancel button.
// It decides nothing: every tick runs the station logic and applies what it decided.

#include "tavix/enabling.h"
#include "tavix/station_logic.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QSize>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;

namespace tavix::ui {

class FrmTavixMain : public QDialog {
    Q_OBJECT
public:
    // Builds one page widget for a page name; the default builds placeholders.
    using PageFactory = std::function<QWidget*(const QString& name, const QString& caption)>;

    struct Options {
        bool mignore_fullscreen = false; // started with a launch argument
        bool d_tavix_maximized = false;
        PageFactory pages;
    };

    // The window size the pages are laid out for on a desktop; the kiosk tablet (1280x800) is
    // larger in both directions.
    static constexpr QSize designed_size{1024, 768};

    FrmTavixMain(StationLogic& logic, Options options, QWidget* parent = nullptr);

    QTabWidget* pageframe() const { return pageframe_; }
    QWidget* page(const QString& name) const;
    // A control by its page-qualified path ("page_b_2.txt_9_last") or its name on the screen;
    // looked up once and remembered, so the poll never searches the widget tree.
    QWidget* control(const QString& path) const;
    // The kiosk's backdrop: a screen of the station's own colour behind every box and screen
    // that hides the main screen, so the desktop is never shown. Null out of kiosk mode.
    QWidget* backdrop() const { return backdrop_.get(); }
    bool kiosk() const { return options_.d_tavix_maximized && !options_.mignore_fullscreen; }
    // Marks a control with a red outline (the item the certification check leads to) and
    // scrolls it into view; an empty path removes the mark.
    void mark_control(const QString& path);
    QString marked_control() const { return marked_path_; }
    QWidget* mark() const { return mark_; }
    QTimer* timer() const { return timer_; }
    void tick(); // one poll tick, applied to the screen
    // Applies the enabling rules by name: pages ("page_b_2"), page-qualified controls
    // ("page_b_2.cmd_next") and controls named once on the screen ("txt_9_last"). False when
    // shutting a page changed the page in front and its activation applied a newer result:
    // the rest of this one is then stale and left alone.
    bool apply_enabling(const tavix::Enabling& enabling);

Q_SIGNALS:
    // Pages to redraw from the working copy (the pages connect to it by name).
    void pages_refresh_requested(const QStringList& pages);
    void firearms_changed();
    // A poll tick ran, by the timer or at once for a focus request.
    void ticked();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void reject() override; // no close box: only a shut-down closes the screen

private:
    void build();
    void activate();
    void apply();
    void show_page(const QString& name);
    void focus_control(const QString& path);
    void cover_screen();

    StationLogic& logic_;
    Options options_;
    QTabWidget* pageframe_ = nullptr;
    QLabel* lbl_status_ = nullptr;
    QPushButton* cmd_exit_ = nullptr;
    QTimer* timer_ = nullptr;
    std::unique_ptr<QWidget> backdrop_;
    QWidget* mark_ = nullptr;
    QString marked_path_;
    mutable QHash<QString, QPointer<QWidget>> controls_;
    bool follows_screen_ = false;
    bool showing_page_ = false;
    unsigned applying_ = 0; // counts the passes of apply_enabling begun
};

} // namespace tavix::ui
