#include "tavix/ui/frm_tavix_main.h"

#include "tavix/ui/nav_button.h"
#include "tavix/ui/page_placeholder.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tavix::ui {

FrmTavixMain::FrmTavixMain(StationLogic& logic, Options options, QWidget* parent)
    : QDialog(parent), logic_(logic), options_(std::move(options)) {
    setObjectName(QStringLiteral("frm_tavix_main"));
    setWindowTitle(QStringLiteral("Orvanta Software Tavix"));
    setModal(true);
    // No close box and no minimize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMaximizeButtonHint);
    build();
    setMinimumSize(designed_size);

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
    pageframe_ = new QTabWidget(this);
    pageframe_->setObjectName(QStringLiteral("pageframe_tavix"));
    for (const PageName& p : station_pages()) {
        QWidget* w = options_.pages ? options_.pages(p.name, p.caption) : nullptr;
        if (w == nullptr) {
            w = new PagePlaceholder(p.name, p.caption);
        }
        w->setObjectName(p.name);
        pageframe_->addTab(w, p.caption);
    }
    layout->addWidget(pageframe_, 1);

    auto* bottom = new QHBoxLayout;
    lbl_status_ = new QLabel(QStringLiteral("Status:"), this);
    lbl_status_->setObjectName(QStringLiteral("lbl_status"));
    cmd_exit_ = new QPushButton(logic_.exit_caption(), this);
    cmd_exit_->setObjectName(QStringLiteral("cmd_exit"));
    cmd_exit_->setVisible(false);
    bottom->addWidget(lbl_status_, 1);
    bottom->addWidget(cmd_exit_);
    layout->addLayout(bottom);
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
    return pageframe_->findChild<QWidget*>(name, Qt::FindChildrenRecursively);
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
    cmd_exit_->setText(logic_.exit_caption());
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
        const int index = pageframe_->indexOf(page(name));
        if (index >= 0) {
            pageframe_->setTabEnabled(index, flags.enabled);
            pageframe_->setTabVisible(index, flags.visible);
            if (applying_ != pass) {
                return false;
            }
            continue;
        }
        const QStringList parts = name.split(u'.');
        QWidget* scope = parts.size() > 1 ? page(parts.first()) : pageframe_;
        QWidget* control = scope != nullptr ? scope->findChild<QWidget*>(parts.last()) : nullptr;
        if (control != nullptr) {
            control->setEnabled(flags.enabled);
            control->setVisible(flags.visible);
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
    const QStringList parts = path.split(u'.');
    QWidget* target = page(parts.first());
    for (int i = 1; target != nullptr && i < parts.size(); ++i) {
        target = target->findChild<QWidget*>(parts.at(i));
    }
    if (target != nullptr) {
        // As if the buyer had tabbed there: a masked box (the birth date) puts the cursor on its
        // first blank, where an unexplained focus would leave it after the mask and drop the
        // digits typed next.
        target->setFocus(Qt::TabFocusReason);
    }
}

void FrmTavixMain::activate() {
    // A button the mouse was over when the screen lost the focus would stay highlighted.
    for (NavButton* b : findChildren<NavButton*>()) {
        b->reset_fill();
    }
    if (options_.d_tavix_maximized && !options_.mignore_fullscreen) {
        // Kiosk: the screen fills the display and cannot be moved or resized.
        const Qt::WindowFlags kiosk = Qt::Window | Qt::FramelessWindowHint;
        if (windowFlags() != kiosk) {
            setWindowFlags(kiosk);
            showMaximized();
        }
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

void FrmTavixMain::reject() {}

} // namespace tavix::ui
