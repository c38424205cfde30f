#include "tavix/ui/frm_tavix_main.h"

#include "runtime/theme.h"
#include "runtime/ui/form_preferences_ui.h"
#include "runtime/ui/form_resizer.h"
#include "runtime/ui/literal_text.h"
#include "runtime/ui/page_frame.h"
#include "runtime/ui/theme_ui.h"
#include "runtime/ui/touch_presentation.h"
#include "tavix/ui/form_builder.h"
#include "tavix/ui/nav_button.h"
#include "tavix/ui/page_placeholder.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace tavix::ui {

namespace {

// The red outline around the item the certification check leads to: drawn over the control's
// place, never taking a click or the focus from it, and following it as the layout moves it.
class ErrorMark : public QWidget {
public:
    explicit ErrorMark(QWidget* target) : QWidget(target->parentWidget()), target_(target) {
        setObjectName(QStringLiteral("shp_error_mark"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        target->installEventFilter(this);
        follow();
    }
    QWidget* target() const { return target_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == target_) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
                follow();
                break;
            default:
                break;
            }
        }
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int pen = std::max(3, width_of_pen());
        p.setPen(QPen(QColor(200, 0, 0), pen));
        p.drawRoundedRect(QRectF(rect()).adjusted(pen / 2.0, pen / 2.0, -pen / 2.0, -pen / 2.0), 6,
                          6);
    }

private:
    int width_of_pen() const { return target_->height() / 14; }
    void follow() {
        const int m = std::max(4, target_->height() / 8);
        setGeometry(target_->geometry().adjusted(-m, -m, m, m));
        setVisible(target_->isVisible());
        raise();
    }
    QWidget* target_;
};

QScrollArea* scroll_area_of(QWidget* w) {
    for (QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
        if (auto* sa = qobject_cast<QScrollArea*>(p)) {
            return sa;
        }
    }
    return nullptr;
}

// A control the rules moved the focus to, or the error button led to, may lie below the fold.
void scroll_into_view(QWidget* w) {
    if (QScrollArea* sa = scroll_area_of(w)) {
        const int m = std::max(24, w->height());
        sa->ensureWidgetVisible(w, m, m);
    }
}

} // namespace

FrmTavixMain::FrmTavixMain(StationLogic& logic, Options options, QWidget* parent)
    : QDialog(parent), logic_(logic), options_(std::move(options)) {
    setObjectName(QStringLiteral("frm_tavix_main"));
    setWindowTitle(QStringLiteral("Orvanta Software Tavix"));
    setModal(true);
    // No close box and no minimize button; in the kiosk presentation no border at all, set before
    // the screen is first shown (changing a shown window's kind re-creates it).
    setWindowFlags(kiosk() ? Qt::Window | Qt::FramelessWindowHint
                           : Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                 Qt::WindowMaximizeButtonHint);
    setProperty(runtime_ui::designed_size_property, designed_size);
    build();
    setMinimumSize(designed_size);
    resize(designed_size);
    // The window's size sets the scale, and so the content's least size: the content, once
    // scaled up, must not hold the window at that size when it is made smaller again.
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
    runtime_ui::FormResizer::install(this);

    StationLogic::Hooks& h = logic_.hooks();
    h.show_page = [this](const QString& name) { show_page(name); };
    h.refresh_pages = [this](const QStringList& pages) { Q_EMIT pages_refresh_requested(pages); };
    h.refresh_firearms = [this] { Q_EMIT firearms_changed(); };
    h.focus_control = [this](const QString& path) { focus_control(path); };
    h.timer = [this](bool on) {
        if (on) {
            timer_->start();
        } else {
            timer_->stop();
        }
    };
    h.release = [this] { done(QDialog::Accepted); };
}

void FrmTavixMain::build() {
    auto* layout = new QVBoxLayout(this);
    pageframe_ = new runtime_ui::PageFrame(this);
    pageframe_->setObjectName(QStringLiteral("pageframe_tavix"));
    for (const PageName& p : station_pages()) {
        QWidget* w = options_.pages ? options_.pages(p.name, p.caption) : nullptr;
        if (w == nullptr) {
            w = new PagePlaceholder(p.name, p.caption);
        }
        w->setObjectName(p.name);
        pageframe_->addTab(w, runtime_ui::literal(p.caption));
    }
    // Tabs a finger can hit, in the pages' type.
    QTabBar* tabs = pageframe_->tabBar();
    QFont tab_font = tabs->font();
    tab_font.setPixelSize(page_text_px);
    tabs->setFont(tab_font);
    const QString tab_style =
        QStringLiteral("QTabBar::tab { min-height: {34}px; padding: {5}px {16}px; }");
    tabs->setProperty(runtime_ui::scaled_style_property, tab_style);
    tabs->setStyleSheet(runtime_ui::FormResizer::scaled_style(tab_style, 1.0));
    layout->addWidget(pageframe_, 1);

    auto* bottom = new QHBoxLayout;
    lbl_status_ = new QLabel(QStringLiteral("Status:"), this);
    lbl_status_->setObjectName(QStringLiteral("lbl_status"));
    lbl_status_->setTextFormat(Qt::PlainText);
    cmd_exit_ = new QPushButton(runtime_ui::literal(logic_.exit_caption()), this);
    cmd_exit_->setObjectName(QStringLiteral("cmd_exit"));
    for (QWidget* w : {static_cast<QWidget*>(lbl_status_), static_cast<QWidget*>(cmd_exit_)}) {
        QFont f = w->font();
        f.setPixelSize(page_text_px);
        w->setFont(f);
    }
    touch_height(cmd_exit_);
    cmd_exit_->setVisible(false);
    bottom->addWidget(lbl_status_, 1);
    bottom->addWidget(cmd_exit_);
    layout->addLayout(bottom);
    // The city list and the drop-downs everywhere; the pages' scroll bars in the kiosk.
    runtime_ui::touch_lists(this, kiosk());
    // A dialog presses its default button on Enter: the buyer's Enter in an answer box must
    // never reach the cancel button (or any other button of the pages).
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("timer_state"));
    timer_->setInterval(1000);

    connect(timer_, &QTimer::timeout, this, &FrmTavixMain::tick);
    connect(cmd_exit_, &QPushButton::clicked, this, [this] {
        logic_.cancel_clicked();
        apply();
    });
    connect(pageframe_, &QTabWidget::currentChanged, this, [this](int index) {
        QWidget* w = pageframe_->widget(index);
        if (w != nullptr) {
            logic_.page_activated(w->objectName());
            apply();
        }
    });
    auto* ctrl_s = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(ctrl_s, &QShortcut::activated, this, [this] { logic_.ctrl_s_pressed(); });
}

QWidget* FrmTavixMain::page(const QString& name) const {
    return control(name);
}

QWidget* FrmTavixMain::control(const QString& path) const {
    const auto known = controls_.constFind(path);
    if (known != controls_.constEnd()) {
        return known.value();
    }
    QWidget* found = nullptr;
    const qsizetype dot = path.indexOf(u'.');
    if (dot < 0) {
        found = pageframe_->findChild<QWidget*>(path, Qt::FindChildrenRecursively);
    } else {
        // Each part is looked for under the one before it: "page_b_2.cmd_next".
        found = control(path.left(dot));
        for (const QString& part : path.mid(dot + 1).split(u'.')) {
            if (found == nullptr) {
                break;
            }
            found = found->findChild<QWidget*>(part);
        }
    }
    // A name with no control is remembered too: the rules name a few controls some screens lack.
    controls_.insert(path, found);
    return found;
}

void FrmTavixMain::tick() {
    logic_.poll_tick();
    apply();
    Q_EMIT ticked();
}

void FrmTavixMain::apply() {
    if (logic_.released()) {
        return;
    }
    lbl_status_->setText(logic_.status_line());
    cmd_exit_->setText(runtime_ui::literal(logic_.exit_caption()));
}

bool FrmTavixMain::apply_enabling(const tavix::Enabling& enabling) {
    const unsigned pass = ++applying_;
    QWidget* front = pageframe_->currentWidget();
    QWidget* had_focus = QApplication::focusWidget();
    const bool on_page = front != nullptr && had_focus != nullptr && front->isAncestorOf(had_focus);
    for (const auto& [name, flags] : enabling.controls) {
        if (name == u"cmd_exit") {
            cmd_exit_->setEnabled(flags.enabled);
            cmd_exit_->setVisible(flags.visible);
            continue;
        }
        QWidget* as_page = name.startsWith(u"page_") && !name.contains(u'.') ? page(name) : nullptr;
        const int index = as_page != nullptr ? pageframe_->indexOf(as_page) : -1;
        if (index >= 0) {
            // Only a change: the tab bar repaints the whole frame for every call.
            if (pageframe_->isTabEnabled(index) != flags.enabled) {
                pageframe_->setTabEnabled(index, flags.enabled);
            }
            if (pageframe_->isTabVisible(index) != flags.visible) {
                pageframe_->setTabVisible(index, flags.visible);
            }
            if (applying_ != pass) {
                return false;
            }
            continue;
        }
        if (QWidget* w = control(name)) {
            // A hidden control is shut too: a screen reader still finds it, and its press
            // action would otherwise work.
            runtime_ui::set_open(w, flags.enabled && flags.visible);
            w->setVisible(flags.visible);
        }
    }
    // An answer the rules just shut (the certify box once certified) hands the focus to its
    // page: passed down the chain it would land on the cancel button, a Space away.
    if (on_page && QApplication::focusWidget() != had_focus &&
        pageframe_->currentWidget() == front) {
        front->setFocus();
    }
    return true;
}

void FrmTavixMain::show_page(const QString& name) {
    QWidget* w = page(name);
    if (w == nullptr) {
        return;
    }
    if (pageframe_->currentWidget() == w) {
        // Already in front: an activation by a transition still counts as one.
        if (logic_.state().active_page != name) {
            logic_.page_activated(name);
        }
    } else {
        pageframe_->setCurrentWidget(w); // currentChanged runs the page's activation
    }
    w->setFocus();
}

void FrmTavixMain::focus_control(const QString& path) {
    QWidget* target = control(path);
    if (target != nullptr) {
        // As if the buyer had tabbed there: a masked box (the birth date) puts the cursor on its
        // first blank, where an unexplained focus would leave it after the mask and drop the
        // digits typed next.
        target->setFocus(Qt::TabFocusReason);
        scroll_into_view(target);
    }
}

void FrmTavixMain::mark_control(const QString& path) {
    QWidget* target = path.isEmpty() ? nullptr : control(path);
    if (mark_ != nullptr && static_cast<ErrorMark*>(mark_)->target() == target) {
        return;
    }
    delete mark_;
    mark_ = nullptr;
    marked_path_.clear();
    if (target == nullptr || target->parentWidget() == nullptr) {
        return;
    }
    mark_ = new ErrorMark(target);
    marked_path_ = path;
    connect(target, &QObject::destroyed, mark_, [this] {
        mark_ = nullptr;
        marked_path_.clear();
    });
    scroll_into_view(target);
}

void FrmTavixMain::cover_screen() {
    QScreen* display = screen();
    if (display == nullptr) {
        return;
    }
    // Without a window manager "maximized" moves nothing: the kiosk takes the display's whole
    // area itself, whatever its designed size.
    const QRect area = display->geometry();
    setMinimumSize(0, 0);
    if (geometry() != area) {
        setGeometry(area);
    }
    if (backdrop_ && backdrop_->geometry() != area) {
        backdrop_->setGeometry(area);
    }
}

void FrmTavixMain::activate() {
    // A button the mouse was over when the screen lost the focus would stay highlighted.
    for (NavButton* b : findChildren<NavButton*>()) {
        b->reset_fill();
    }
    if (kiosk()) {
        // Kiosk: the screen fills the display and cannot be moved or resized, and follows the
        // display when its size changes. Behind it, and behind every box that hides it, the
        // station's own backdrop covers the desktop.
        if (!backdrop_) {
            backdrop_ = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint |
                                                               Qt::WindowDoesNotAcceptFocus);
            backdrop_->setObjectName(QStringLiteral("frm_tavix_backdrop"));
            backdrop_->setWindowTitle(QStringLiteral("Tavix backdrop"));
            backdrop_->setAttribute(Qt::WA_ShowWithoutActivating);
            const runtime::Rgb form = runtime::theme_globals().colors.mtheme_form;
            QPalette p = backdrop_->palette();
            p.setColor(QPalette::Window, QColor(form.r, form.g, form.b));
            backdrop_->setPalette(p);
            backdrop_->setAutoFillBackground(true);
        }
        if (QWindow* w = windowHandle(); w != nullptr && !follows_screen_) {
            follows_screen_ = true;
            auto follow = [this](QScreen* display) {
                connect(display, &QScreen::geometryChanged, this, [this] { cover_screen(); });
                cover_screen();
            };
            connect(w, &QWindow::screenChanged, this, follow);
            follow(w->screen());
        }
        if (!backdrop_->isVisible()) {
            backdrop_->setGeometry(geometry());
            backdrop_->show();
            raise();
        }
        if (!isMaximized()) {
            setWindowState(windowState() | Qt::WindowMaximized);
        }
        cover_screen();
    } else if (options_.mignore_fullscreen && isMaximized()) {
        showNormal();
    }
    timer_->start();
}

void FrmTavixMain::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    activate();
}

void FrmTavixMain::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        activate();
    }
}

void FrmTavixMain::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // Hidden for good (released), not stepped aside for a box: the backdrop goes with it.
    if (backdrop_ && logic_.released()) {
        backdrop_->hide();
    }
}

void FrmTavixMain::reject() {}

} // namespace tavix::ui
