#include "scrutor/ui/frm_scrutor_main.h"

#include "runtime/shipped_files.h"
#include "runtime/ui/bitmaps.h"
#include "runtime/ui/box_screen.h"
#include "runtime/ui/form_preferences_ui.h"
#include "runtime/ui/literal_text.h"
#include "runtime/ui/page_frame.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace scrutor::ui {
namespace {

struct MenuEntry {
    const char* name;
    const char* caption;
    const char* heading;
    std::vector<const char*> lines;
};

// The order of the entries matters: build_menu_page() gives row 0 the A & D book and every later
// row the form browser, so adding or moving an entry means changing that choice too.
const std::vector<MenuEntry>& menu_entries() {
    static const std::vector<MenuEntry> entries = {
        {"cmd_ad_book",
         "A & D Book Browser",
         "THE MAIN TOOL FOR EXAMINING FFL RECORDS",
         {"1. Browse the entire A & D book", "2. Search by any criteria",
          "3. Sort results by any selected column",
          "4. Output any selection or record in A & D format",
          "5. Open, view or print Tavix and 3310 forms",
          "6. Acquisition, disposition and in house counts", "7. View detailed firearm record",
          "8. View history of edits to a firearm", "9. View NICS checks linked to a firearm",
          "10. Tag firearms for further review", "11. Export selected firearms to CSV file",
          "12. Save A & D, Tavix or 3310 forms as PDF"}},
        {"cmd_tavix_browser",
         "Tavix Form Browser",
         "USE THIS TOOL TO EXAMINE ALL TAVIX EVENTS",
         {"1. Browse all Tavix forms including stops and denials",
          "2. Search by form number, name, date range and status",
          "3. View history of changes to an Tavix", "4. View specifics of any form changes",
          "5. Open, view or print Tavix and 3310 forms",
          "6. Open, view or print any previous version of an Tavix",
          "7. View all firearms linked to a specific Tavix",
          "8. Generate an audit report of selected Tavix events"}}};
    return entries;
}

} // namespace

// The dialog lives on the stack and exec() blocks, so this returns only after the dialog closes,
// as open_browser() expects of an opener.
void FrmScrutorMain::placeholder_browser(Browser which, QWidget* parent) {
    QDialog d(parent);
    d.setObjectName(which == FrmScrutorMain::Browser::ad_book
                        ? QStringLiteral("atf_gun_log_browser")
                        : QStringLiteral("atf_tavix_browser"));
    auto* layout = new QVBoxLayout(&d);
    layout->addWidget(new QLabel(QStringLiteral("This browser is not available yet."), &d));
    auto* close = new QPushButton(QStringLiteral("Close"), &d);
    QObject::connect(close, &QPushButton::clicked, &d, &QDialog::accept);
    layout->addWidget(close);
    d.exec();
}

FrmScrutorMain::FrmScrutorMain(ExaminerLogic& logic, BrowserOpener opener, QWidget* parent)
    : QDialog(parent), logic_(logic), opener_(opener ? std::move(opener) : placeholder_browser) {
    setObjectName(QStringLiteral("frm_scrutor_main"));
    setWindowTitle(QStringLiteral("Orvanta Software Tavix Scrutor App"));
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMaximizeButtonHint);

    auto* layout = new QVBoxLayout(this);
    pageframe_ = new runtime_ui::PageFrame(this);
    pageframe_->setObjectName(QStringLiteral("pageframe_tavix"));
    pageframe_->addTab(build_authorize_page(), runtime_ui::literal(QStringLiteral("Authorize")));
    pageframe_->addTab(build_menu_page(), runtime_ui::literal(QStringLiteral("Menu")));
    pageframe_->setTabEnabled(1, false);
    layout->addWidget(pageframe_, 1);

    auto* exit = new QPushButton(runtime_ui::literal(QStringLiteral("Exit App")), this);
    exit->setObjectName(QStringLiteral("cmd_exit"));
    exit->setFocusPolicy(Qt::ClickFocus); // not reached with the Tab key
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    // The About text: which version the inspector is looking at.
    auto* about = new QLabel(runtime::version_line("Scrutor"), this);
    about->setObjectName(QStringLiteral("lbl_about"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(about);
    bottom->addStretch();
    bottom->addWidget(exit);
    layout->addLayout(bottom);

    // Room for the menu's two descriptions; the first stored preferences carry it.
    setProperty(runtime_ui::designed_size_property, designed_size);
    resize(designed_size);

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("timer_state"));
    timer_->setInterval(ExaminerLogic::waiting_interval_ms);
    connect(timer_, &QTimer::timeout, this, &FrmScrutorMain::tick);
}

QWidget* FrmScrutorMain::build_authorize_page() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("page_authorize"));
    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    auto* picture = new QLabel(page);
    picture->setObjectName(QStringLiteral("img_product"));
    picture->setPixmap(QPixmap(runtime_ui::bitmap_path(QStringLiteral("tavix/ovt_tavix.jpg"))));
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);
    auto* label = new QLabel(QStringLiteral("Scrutor App - Waiting For Authorization"), page);
    label->setObjectName(QStringLiteral("lbl_waiting"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    layout->addStretch(1);
    return page;
}

QWidget* FrmScrutorMain::build_menu_page() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("page_menu"));
    auto* grid = new QGridLayout(page);
    int row = 0;
    for (const MenuEntry& e : menu_entries()) {
        auto* button = new QPushButton(runtime_ui::literal(QString::fromLatin1(e.caption)), page);
        button->setObjectName(QString::fromLatin1(e.name));
        // Worked out on each pass and captured by value, because `row` has moved on by the time a
        // button is clicked.
        const Browser which = row == 0 ? Browser::ad_book : Browser::tavix_forms;
        connect(button, &QPushButton::clicked, this, [this, which] { open_browser(which); });
        QStringList text = {QString::fromLatin1(e.heading)};
        for (const char* line : e.lines) {
            text << QString::fromLatin1(line);
        }
        auto* description = new QLabel(text.join(u'\n'), page);
        description->setTextFormat(Qt::PlainText);
        description->setObjectName(QString::fromLatin1(e.name) + QStringLiteral("_description"));
        grid->addWidget(button, row, 0, Qt::AlignTop);
        grid->addWidget(description, row, 1, Qt::AlignTop);
        ++row;
    }
    return page;
}

void FrmScrutorMain::tick() {
    switch (logic_.poll()) {
    case ExaminerLogic::Tick::authorized:
        // The menu page is enabled and made current before tab 0 is disabled; disabling the
        // current tab would leave QTabWidget to choose another page itself.
        pageframe_->setTabEnabled(1, true);
        pageframe_->setCurrentIndex(1);
        pageframe_->widget(1)->setFocus();
        pageframe_->setTabEnabled(0, false);
        // The logic may ask for a different pace once authorized. Changing the interval of a
        // running timer also restarts its countdown.
        timer_->setInterval(logic_.interval_ms());
        Q_EMIT menu_unlocked();
        break;
    case ExaminerLogic::Tick::shutdown:
        timer_->stop();
        accept();
        break;
    case ExaminerLogic::Tick::nothing:
        break;
    }
}

void FrmScrutorMain::open_browser(Browser which) {
    // Left running, the timer would fire inside the browser's event loop, and a shutdown answer
    // would accept this hidden window with the browser still open.
    timer_->stop();
    browsing_ = true;
    // Steps aside without ending the screen's own exec().
    runtime_ui::hide_caller(this);
    opener_(which, this);
    // Triggers showEvent() while `browsing_` is still true, so the timer is started only below,
    // after the flag is cleared.
    show();
    browsing_ = false;
    timer_->start();
}

void FrmScrutorMain::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!browsing_) {
        timer_->start();
    }
}

void FrmScrutorMain::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Calling start() on a running timer begins the interval afresh, so the next poll comes a full
    // interval after the window becomes active.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !browsing_) {
        timer_->start();
    }
}

// QDialog sends Escape and close requests here, so doing nothing keeps the window open.
void FrmScrutorMain::reject() {}

} // namespace scrutor::ui
