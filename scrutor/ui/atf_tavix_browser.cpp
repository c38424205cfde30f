#include "scrutor/ui/atf_tavix_browser.h"

#include "datepicker/date_picker.h"
#include "reports/ui/report_preview.h"
#include "runtime/dates.h"
#include "runtime/ui/box_screen.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/form_preferences_ui.h"
#include "runtime/ui/literal_text.h"
#include "runtime/ui/spoken_names.h"
#include "runtime/ui/test_seam.h"
#include "scrutor/ui/cut_value_tips.h"
#include "scrutor/ui/frm_select_printer.h"
#include "scrutor/ui/tavix_browser_models.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace scrutor::ui {
namespace {

QLabel* heading(const QString& text, QWidget* parent, const char* name) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QPushButton* button(const QString& text, QWidget* parent, const char* name) {
    auto* b = new QPushButton(runtime_ui::literal(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    // In a dialog, push buttons are auto-default unless told otherwise, and Enter in a search
    // field would then press one of them. Here Enter only finishes the field.
    b->setAutoDefault(false);
    return b;
}

QTableView* grid(QAbstractItemModel* model, QWidget* parent, const char* name) {
    auto* t = new QTableView(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setModel(model);
    tip_cut_values(t);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setWordWrap(false);
    t->verticalHeader()->hide();
    // Fixed row heights: a list of half a million rows is never measured.
    t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    t->horizontalHeader()->setStretchLastSection(true);
    t->horizontalHeader()->setMinimumSectionSize(30);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    return t;
}

// Returns the environment's picker if there is one. Otherwise it creates a dialog picker, leaves
// it in `own` and returns a plain pointer to it, so `own` must live as long as that pointer is
// used.
PrinterPicker* picker_for(TavixBrowserEnvironment& env, std::unique_ptr<PrinterPicker>& own,
                          QWidget* parent) {
    if (env.picker == nullptr) {
        own = std::make_unique<DialogPrinterPicker>(parent);
        return own.get();
    }
    return env.picker;
}

} // namespace

AtfTavixBrowser::AtfTavixBrowser(TavixBrowserEnvironment& env, QWidget* parent)
    : QDialog(parent), env_(env),
      logic_({*env.db, env.data_dir, env.settings.defaults, env.settings.company.c_company,
              env.today, env.printers, picker_for(env, own_picker_, this), env.printer_state}) {
    setObjectName(QStringLiteral("atf_tavix_browser"));
    setWindowTitle(browser_text::caption);
    setWindowModality(Qt::ApplicationModal);
    // Always on top, no close box and no minimise box; it can be resized and maximised.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowStaysOnTopHint);
    setProperty(runtime_ui::designed_size_property, QSize(1180, 760));
    resize(1180, 760);

    events_ = new BrowserListModel(logic_, BrowserListModel::Which::events, this);
    versions_ = new BrowserListModel(logic_, BrowserListModel::Which::versions, this);
    firearms_ = new BrowserListModel(logic_, BrowserListModel::Which::firearms, this);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(build_search_panel());
    layout->addWidget(build_lists(), 1);
    runtime_ui::set_spoken_names(
        this, {{"txt_date_from", QStringLiteral("Age / date options, from date")},
               {"txt_date_to", QStringLiteral("Age / date options, to date")},
               {"cmd_pick_from", QStringLiteral("Age / date options, from date, select date")},
               {"cmd_pick_to", QStringLiteral("Age / date options, to date, select date")},
               {"txt_search_name", QStringLiteral("Customer name, search")},
               {"cmd_clear_name", QStringLiteral("Customer name, clear")},
               {"txt_search_number", QStringLiteral("Tavix number, search")},
               {"cmd_clear_number", QStringLiteral("Tavix number, clear")},
               {"grd_nics_list", QStringLiteral("Tavix forms")},
               {"grd_tavix_edits", QStringLiteral("Versions of the form")},
               {"txt_edits", browser_text::edit_history},
               {"grd_nics_guns", QStringLiteral("Firearms of the form")}});
    apply_controls();
}

AtfTavixBrowser::~AtfTavixBrowser() = default;

QWidget* AtfTavixBrowser::build_search_panel() {
    auto* base = new QFrame(this);
    base->setObjectName(QStringLiteral("shp_base"));
    base->setFrameShape(QFrame::StyledPanel);
    auto* v = new QVBoxLayout(base);

    v->addWidget(heading(QStringLiteral("AGE / DATE OPTIONS"), base, "lbl_age"));
    age_ = new QButtonGroup(this);
    const std::pair<AgeOption, std::pair<const char*, QString>> ages[] = {
        {AgeOption::last_90_days, {"opt_age_90", QStringLiteral("Last 90 Days")}},
        {AgeOption::all_history, {"opt_age_all", QStringLiteral("All History")}},
        {AgeOption::date, {"opt_age_date", QStringLiteral("Date")}},
    };
    for (const auto& [option, named] : ages) {
        auto* r = new QRadioButton(runtime_ui::literal(named.second), base);
        r->setObjectName(QString::fromLatin1(named.first));
        // The enum value serves as the button's id, so the stored state can find its button and a
        // click can be cast back to the option.
        age_->addButton(r, static_cast<int>(option));
        v->addWidget(r);
    }
    auto* dates = new QHBoxLayout;
    // `field` refers to the member pointer and is assigned first, because the click handler below
    // copies the pointer as it stands at that moment.
    auto date_field = [&](const char* name, const char* pick, QLineEdit*& field) {
        field = new QLineEdit(base);
        field->setObjectName(QString::fromLatin1(name));
        field->setPlaceholderText(QStringLiteral("MM/DD/YY"));
        field->setMaxLength(10);
        auto* b = new QToolButton(base);
        b->setObjectName(QString::fromLatin1(pick));
        b->setText(QStringLiteral("..."));
        connect(b, &QToolButton::clicked, this, [this, field] { pick_date(field); });
        connect(field, &QLineEdit::editingFinished, this, [this] { read_date_fields(); });
        dates->addWidget(field);
        dates->addWidget(b);
    };
    date_field("txt_date_from", "cmd_pick_from", txt_date_from_);
    date_field("txt_date_to", "cmd_pick_to", txt_date_to_);
    v->addLayout(dates);
    // `idClicked` reports clicks only, so setting the initial choice from code starts no search.
    age_->button(static_cast<int>(logic_.state().msearch_age))->setChecked(true);
    connect(age_, &QButtonGroup::idClicked, this, [this](int id) {
        const auto option = static_cast<AgeOption>(id);
        refill([this, option] { logic_.choose_age(option); });
        if (option == AgeOption::date) {
            txt_date_from_->setFocus();
        }
    });

    v->addSpacing(6);
    v->addWidget(heading(QStringLiteral("CUSTOMER NAME"), base, "lbl_name"));
    auto* name_row = new QHBoxLayout;
    txt_search_name_ = new QLineEdit(base);
    txt_search_name_->setObjectName(QStringLiteral("txt_search_name"));
    txt_search_name_->setMaxLength(50);
    QPushButton* clear_name = button(QStringLiteral("Clear"), base, "cmd_clear_name");
    name_row->addWidget(txt_search_name_, 1);
    name_row->addWidget(clear_name);
    v->addLayout(name_row);
    // Enter or leaving the field applies the name, so typing does not start a search for each
    // letter.
    connect(txt_search_name_, &QLineEdit::editingFinished, this,
            [this] { refill([this] { logic_.leave_name(txt_search_name_->text()); }); });
    connect(clear_name, &QPushButton::clicked, this, [this] {
        // `clear` does not emit `editingFinished`, so the logic has to be told separately.
        txt_search_name_->clear();
        refill([this] { logic_.clear_name(); });
    });

    v->addWidget(heading(QStringLiteral("TAVIX NUMBER"), base, "lbl_number"));
    auto* number_row = new QHBoxLayout;
    txt_search_number_ = new QLineEdit(base);
    txt_search_number_->setObjectName(QStringLiteral("txt_search_number"));
    // Limits the entry to eight digits and holds `editingFinished` back while the text is not an
    // acceptable number.
    txt_search_number_->setValidator(new QIntValidator(0, 99999999, txt_search_number_));
    QPushButton* clear_number = button(QStringLiteral("Clear"), base, "cmd_clear_number");
    number_row->addWidget(txt_search_number_, 1);
    number_row->addWidget(clear_number);
    v->addLayout(number_row);
    connect(txt_search_number_, &QLineEdit::editingFinished, this, [this] {
        refill([this] { logic_.leave_number(txt_search_number_->text().toLongLong()); });
    });
    connect(clear_number, &QPushButton::clicked, this, [this] {
        txt_search_number_->clear();
        refill([this] { logic_.clear_number(); });
    });

    v->addSpacing(6);
    v->addWidget(heading(QStringLiteral("TAVIX STATUS"), base, "lbl_status"));
    // Two columns, read down then across, so that the panel fits the window's designed height.
    auto* boxes = new QGridLayout;
    // Rounds up so that an odd count still fits. With seven statuses there would be 4 rows: code 3
    // goes to row 3 of column 0, code 4 to row 0 of column 1, and code 6 to row 2 of column 1.
    constexpr int status_rows = (form_status_count + 1) / 2;
    for (int code = 0; code < form_status_count; ++code) {
        auto* c =
            new QCheckBox(runtime_ui::literal(status_captions()[static_cast<size_t>(code)]), base);
        c->setObjectName(QStringLiteral("chk_status_%1").arg(code));
        // Set before `toggled` is connected, so building the panel starts no search.
        c->setChecked(logic_.state().mestatus[static_cast<size_t>(code)]);
        chk_status_[static_cast<size_t>(code)] = c;
        boxes->addWidget(c, code % status_rows, code / status_rows);
        connect(c, &QCheckBox::toggled, this, [this, code](bool on) {
            refill([this, code, on] { logic_.set_status(code, on); });
        });
    }
    v->addLayout(boxes);
    auto* status_buttons = new QHBoxLayout;
    QPushButton* all = button(QStringLiteral("Select All"), base, "cmd_select_all");
    QPushButton* reset = button(QStringLiteral("Reset"), base, "cmd_reset");
    status_buttons->addWidget(all);
    status_buttons->addWidget(reset);
    v->addLayout(status_buttons);
    // Only the logic's states change here; `apply_controls` ticks the boxes at the end of the same
    // refill, which makes it one search instead of one per box.
    connect(all, &QPushButton::clicked, this, [this] { refill([this] { logic_.select_all(); }); });
    connect(reset, &QPushButton::clicked, this, [this] { refill([this] { logic_.reset(); }); });

    v->addSpacing(6);
    saved_ = new QButtonGroup(this);
    const std::pair<SavedOption, std::pair<const char*, QString>> saved[] = {
        {SavedOption::both, {"opt_saved_both", QStringLiteral("PRINTED & PAPERLESS")}},
        {SavedOption::printed, {"opt_saved_printed", QStringLiteral("PRINTED")}},
        {SavedOption::paperless, {"opt_saved_paperless", QStringLiteral("PAPERLESS")}},
    };
    for (const auto& [option, named] : saved) {
        // "&" would mark an access key.
        auto* r = new QRadioButton(runtime_ui::literal(named.second), base);
        r->setObjectName(QString::fromLatin1(named.first));
        saved_->addButton(r, static_cast<int>(option));
        v->addWidget(r);
    }
    saved_->button(static_cast<int>(logic_.state().msearch_saved))->setChecked(true);
    // As with the age options, the id is the enum value and setting the initial button above does
    // not come through here.
    connect(saved_, &QButtonGroup::idClicked, this, [this](int id) {
        refill([this, id] { logic_.set_saved(static_cast<SavedOption>(id)); });
    });

    v->addStretch(1);
    auto* nrp = new QLabel(QStringLiteral("NRP = No Response From NICS"), base);
    nrp->setObjectName(QStringLiteral("lbl_nrp"));
    auto* ovt = new QLabel(QStringLiteral("OVT = Orvanta Software"), base);
    ovt->setObjectName(QStringLiteral("lbl_ovt"));
    v->addWidget(nrp);
    v->addWidget(ovt);
    return base;
}

QWidget* AtfTavixBrowser::build_lists() {
    auto* panel = new QWidget(this);
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Vertical, panel);

    grd_nics_list_ = grid(events_, split, "grd_nics_list");
    int column = 0;
    for (int width : {110, 80, 80, 90, 80}) {
        grd_nics_list_->setColumnWidth(column++, width);
    }
    split->addWidget(grd_nics_list_);
    connect(grd_nics_list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // An invalid index means the list has lost its current row, and an unchanged row
                // needs no reload. For a new one the versions and firearms belong to another
                // event, so both models are bracketed around `set_current`; the events stay as
                // they are.
                if (current.isValid() && current.row() != logic_.current()) {
                    versions_->begin_change();
                    firearms_->begin_change();
                    logic_.set_current(current.row());
                    versions_->end_change();
                    firearms_->end_change();
                    show_details();
                }
            });

    auto* details = new QWidget(split);
    auto* d = new QGridLayout(details);
    d->setContentsMargins(0, 0, 0, 0);
    lbl_customer_ = new QLabel(logic_.customer(), details);
    lbl_customer_->setObjectName(QStringLiteral("lbl_customer"));
    QFont big = lbl_customer_->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.2);
    lbl_customer_->setFont(big);
    d->addWidget(lbl_customer_, 0, 0, 1, 2);
    grd_tavix_edits_ = grid(versions_, details, "grd_tavix_edits");
    column = 0;
    for (int width : {50, 70, 70, 60}) {
        grd_tavix_edits_->setColumnWidth(column++, width);
    }
    d->addWidget(grd_tavix_edits_, 1, 0);
    connect(grd_tavix_edits_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Choosing a version changes only the edit text, so no model is bracketed and the
                // highlight stays put.
                if (current.isValid()) {
                    logic_.set_current_version(current.row());
                    txt_edits_->setPlainText(logic_.medits());
                }
            });
    auto* history = new QVBoxLayout;
    history->addWidget(heading(browser_text::edit_history, details, "lbl_edit_history"));
    txt_edits_ = new QPlainTextEdit(details);
    txt_edits_->setObjectName(QStringLiteral("txt_edits"));
    txt_edits_->setReadOnly(true);
    txt_edits_->setFocusPolicy(Qt::NoFocus); // read-only and outside the tab order
    history->addWidget(txt_edits_);
    d->addLayout(history, 1, 1);
    grd_nics_guns_ = grid(firearms_, details, "grd_nics_guns");
    column = 0;
    for (int width : {80, 60, 120}) {
        grd_nics_guns_->setColumnWidth(column++, width);
    }
    d->addWidget(grd_nics_guns_, 2, 0, 1, 2);
    split->addWidget(details);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    v->addWidget(split, 1);

    auto* buttons = new QHBoxLayout;
    const std::pair<const char*, QString> named[] = {
        {"cmd_open_tavix", QStringLiteral("Open Tavix")},
        {"cmd_open_edit", QStringLiteral("Open Highlighted Edit")},
        {"cmd_open_3310", QStringLiteral("Open 3310")},
        {"cmd_view_report", QStringLiteral("View Report")},
        {"cmd_print_report", QStringLiteral("Print Report")},
        {"cmd_exit", QStringLiteral("Exit")},
    };
    for (const auto& [name, text] : named) {
        QPushButton* b = button(text, panel, name);
        buttons->addWidget(b);
        // The handler runs long after the loop has ended, so it captures its own copy of the name.
        // The window passes itself to the logic, which can come back through `message`,
        // `open_file` and `preview_report`.
        const QString n = QString::fromLatin1(name);
        connect(b, &QPushButton::clicked, this, [this, n] {
            if (n == u"cmd_open_tavix") {
                logic_.open_tavix(*this);
            } else if (n == u"cmd_open_edit") {
                logic_.open_highlighted_edit(*this);
            } else if (n == u"cmd_open_3310") {
                logic_.open_3310(*this);
            } else if (n == u"cmd_view_report") {
                // The preview runs its own loop: no reset of the lists may be open meanwhile.
                logic_.view_report(*this);
                details_changed();
            } else if (n == u"cmd_print_report") {
                logic_.print_report();
                // The lists are refreshed only after the report call has returned, from whatever
                // state it left in the logic.
                details_changed();
            } else {
                accept();
            }
        });
    }
    v->addLayout(buttons);
    return panel;
}

void AtfTavixBrowser::refill(const std::function<void()>& step) {
    // "All History" of a large store reads for a second or two.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setUpdatesEnabled(false);
    // All three models are bracketed because a new search can replace the events and, with them,
    // the versions and firearms that depend on the current one. `step` should change the logic
    // only and open no window, since the models are in mid-change while it runs.
    events_->begin_change();
    versions_->begin_change();
    firearms_->begin_change();
    step();
    events_->end_change();
    versions_->end_change();
    firearms_->end_change();
    if (logic_.current() >= 0) {
        // Moves the highlight to the row the logic has chosen. With signals blocked the row
        // handler does not run again, but the view does not follow the new current row either,
        // hence the explicit `scrollTo`. A negative row means that there is nothing to highlight.
        const QSignalBlocker block(grd_nics_list_->selectionModel());
        grd_nics_list_->selectionModel()->setCurrentIndex(events_->index(logic_.current(), 0),
                                                          QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
        grd_nics_list_->scrollTo(events_->index(logic_.current(), 0));
    }
    show_details();
    setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
}

void AtfTavixBrowser::details_changed() {
    // Nothing happens between the brackets, because the logic has already changed by now. They
    // only make the two views read their rows again, and `show_details` then restores the
    // highlighted version.
    versions_->begin_change();
    firearms_->begin_change();
    versions_->end_change();
    firearms_->end_change();
    show_details();
}

void AtfTavixBrowser::show_details() {
    lbl_customer_->setText(logic_.customer());
    if (logic_.current_version() >= 0) {
        // Blocked because the version handler would otherwise pass the logic its own choice back
        // and write the edit text a second time.
        const QSignalBlocker block(grd_tavix_edits_->selectionModel());
        grd_tavix_edits_->selectionModel()->setCurrentIndex(
            versions_->index(logic_.current_version(), 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    txt_edits_->setPlainText(logic_.medits());
    apply_controls();
}

void AtfTavixBrowser::apply_controls() {
    for (const auto& [name, enabled] : logic_.set_controls()) {
        // The logic's names are matched against the widgets' object names; a name with no widget
        // is skipped. Renaming a control here therefore cuts it off from its enabled state.
        if (QWidget* w = findChild<QWidget*>(name)) {
            w->setEnabled(enabled);
        }
    }
    // A ticked status box is drawn opaque, an unticked one transparent.
    for (int code = 0; code < form_status_count; ++code) {
        QCheckBox* c = chk_status_[static_cast<size_t>(code)];
        // Without the block, `setChecked` would emit `toggled`, whose handler calls `refill`,
        // which ends up here again.
        const QSignalBlocker block(c);
        c->setChecked(logic_.state().mestatus[static_cast<size_t>(code)]);
        c->setAutoFillBackground(logic_.status_opaque(code));
        c->setBackgroundRole(QPalette::Base);
    }
}

void AtfTavixBrowser::read_date_fields() {
    if (reading_dates_) {
        return; // the message about a date that is none takes the focus from the field
    }
    reading_dates_ = true;
    const TavixBrowserLogic::TypedDates dates =
        logic_.typed_dates(txt_date_from_->text(), txt_date_to_->text(), *this);
    refill([this, &dates] { logic_.leave_date_fields(dates.from, dates.to); });
    // The fields show the dates in force, in the list's own form.
    txt_date_from_->setText(runtime::format_date(logic_.state().msearch_date));
    txt_date_to_->setText(runtime::format_date(logic_.state().msearch_date_range));
    reading_dates_ = false;
}

void AtfTavixBrowser::pick_date(QLineEdit* field) {
    const runtime::TypedDate shown = runtime::parse_typed_date(field->text(), env_.today());
    datepicker::DatePicker picker(shown.date.isValid() ? QVariant(shown.date) : QVariant(),
                                  env_.today(), this);
    field->setText(runtime::format_date(picker.run()));
    read_date_fields();
}

void AtfTavixBrowser::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The `show` after a report preview can bring another show event. Without this flag it would
    // load the preferences and fill the lists again, losing the examiner's place.
    if (!activated_) {
        activated_ = true;
        runtime_ui::load_form_preferences(this);
        refill([this] { logic_.fill(); });
        grd_nics_list_->setFocus();
    }
}

void AtfTavixBrowser::closeEvent(QCloseEvent* event) {
    // Refuses a close request from the window system. "Exit" is not affected, because `accept`
    // ends the dialog without a close event.
    event->ignore(); // only "Exit" closes it
}

int AtfTavixBrowser::run() {
    // Armed before `exec`, which blocks until the dialog ends. An answer is taken as the object
    // name of a button and clicks it, so it passes through the same handlers as a user's click; an
    // unknown name does nothing.
    runtime_ui::test_seam::arm(this, parentWidget(), [this](const QString& answer) {
        if (QPushButton* b = findChild<QPushButton*>(answer)) {
            b->click();
        }
    });
    const int result = exec();
    // Runs once the loop has ended but while the window still exists, so its final state can be
    // stored.
    runtime_ui::save_form_preferences(this);
    return result;
}

void AtfTavixBrowser::message(const QString& text) {
    runtime_ui::message_box(text, this);
}

void AtfTavixBrowser::open_file(const QString& path) {
    open_with_default_app(path, env_.data_dir, env_.opener);
}

void AtfTavixBrowser::preview_report(reports::Report& report, const QString& caption,
                                     const QString& printer) {
    // This window stays on top of others and would cover the preview, so it steps aside until
    // `preview.run` returns.
    runtime_ui::hide_caller(this);
    reports_ui::ReportPreview preview(report, caption, printer, nullptr, this);
    preview.run();
    show();
}

void open_atf_tavix_browser(TavixBrowserEnvironment& env, QWidget* caller) {
    // The browser lives on the stack and `run` blocks, so `env` has to stay valid only until this
    // call returns.
    AtfTavixBrowser browser(env, caller);
    browser.run();
}

} // namespace scrutor::ui
