#include "scrutor/ui/atf_gun_log_browser.h"

#include "datepicker/date_picker.h"
#include "runtime/dates.h"
#include "runtime/ui/box_screen.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/form_preferences_ui.h"
#include "runtime/ui/literal_text.h"
#include "runtime/ui/spoken_names.h"
#include "runtime/ui/test_seam.h"
#include "runtime/ui/theme_ui.h"
#include "scrutor/ad_load.h"
#include "scrutor/ui/ad_book_model.h"
#include "scrutor/ui/cut_value_tips.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>
#include <chrono>
#include <future>

namespace scrutor::ui {
namespace {

const QString caption = QStringLiteral("ATF A & D Book Browser");

QColor colour_of(const runtime::Rgb& c) {
    return QColor(c.r, c.g, c.b);
}

// The widths the columns open with; the examiner may drag them.
constexpr int column_widths[] = {60, 70, 210, 100, 70, 185, 70, 185, 65, 160};

// A caption on a button: "&" is shown, not taken as an access key.
QString button_text(const char* caption) {
    return runtime_ui::literal(QString::fromLatin1(caption));
}

} // namespace

// The logic's requests, answered by the real boxes, the date picker and the desktop.
class AtfGunLogBrowser::Host : public AdBrowserHost {
public:
    // The screen owns this object and passes itself in while it is still being constructed, so the
    // constructor may store the reference but not use it.
    explicit Host(AtfGunLogBrowser& screen) : screen_(screen) {}
    void message(const QString& text) override { runtime_ui::message_box(text, &screen_); }
    QDate pick_date(const QDate& passed) override {
        // An invalid date is passed on as an empty QVariant, so the picker is told that there is
        // no date yet.
        return datepicker::pick_date(passed.isValid() ? QVariant(passed) : QVariant(),
                                     screen_.services_.today(), &screen_);
    }
    void open_file(const QString& path) override {
        open_with_default_app(path, screen_.services_.data_dir, screen_.services_.opener);
    }
    void open_record_view(size_t rec) override {
        // The record view is an optional service; without it the user gets a message and the
        // browser stays visible.
        if (!screen_.services_.record_view) {
            message(record_view_missing_text);
            return;
        }
        // The browser is hidden while the record is open and shown again when record_view()
        // returns, so that function has to block until its screen is closed. The second show is
        // why showEvent() must tell the first one apart.
        runtime_ui::hide_caller(&screen_);
        screen_.services_.record_view(*screen_.logic_, rec, &screen_);
        screen_.show();
    }
    void begin_wait(const QString&) override {
        // Override cursors form a stack, so each begin_wait() needs its end_wait(), or the wait
        // cursor and the frozen window would remain. With updates off, the grid is not repainted
        // while the logic works.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        screen_.setUpdatesEnabled(false);
    }
    void end_wait() override {
        screen_.setUpdatesEnabled(true);
        QApplication::restoreOverrideCursor();
    }

private:
    AtfGunLogBrowser& screen_;
};

AtfGunLogBrowser::AtfGunLogBrowser(std::unique_ptr<AdBrowser> logic, AdBrowserServices services,
                                   QWidget* parent)
    : QDialog(parent), logic_(std::move(logic)), services_(std::move(services)),
      host_(std::make_unique<Host>(*this)) {
    setObjectName(browser_name);
    setWindowTitle(caption);
    setWindowModality(Qt::ApplicationModal);
    // No close box and no minimize button; it can be resized and maximized.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMaximizeButtonHint);
    setProperty(runtime_ui::designed_size_property, QSize(1240, 760));
    resize(1240, 760);

    auto* layout = new QVBoxLayout(this);
    auto* criteria = new QHBoxLayout;
    criteria->addWidget(build_number_box());
    criteria->addWidget(build_text_box(), 1);
    criteria->addWidget(build_choice_box());
    criteria->addWidget(build_type_box());
    layout->addLayout(criteria);

    model_ =
        new AdBookModel(*logic_, colour_of(runtime::theme_globals().colors.mtheme_accent), this);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("grid_invt"));
    grid_->setModel(model_);
    tip_cut_values(grid_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setWordWrap(false);
    grid_->setAlternatingRowColors(false);
    // Fixed heights: a million lines are never measured.
    QHeaderView* rows = grid_->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    rows->hide();
    QHeaderView* header = grid_->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    for (int c = 0; c < model_->columnCount(); ++c) {
        header->resizeSection(c, column_widths[c]);
    }
    header->setStretchLastSection(true);
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        if (section < 0 || section >= static_cast<int>(ad_columns().size())) {
            return;
        }
        logic_->set_headers(ad_columns()[static_cast<size_t>(section)].order);
        show_list();
        apply_controls();
    });
    layout->addWidget(grid_, 1);
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (showing_) {
                    return;
                }
                logic_->set_highlighted(current.isValid() ? std::optional<size_t>(current.row())
                                                          : std::nullopt);
                apply_controls();
            });

    stats_ = new QLabel(logic_->controls().lbl_stats, this);
    stats_->setObjectName(QStringLiteral("lbl_stats"));
    layout->addWidget(stats_);
    layout->addWidget(build_buttons());

    // Enter leaves a search field; it never presses a button.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    runtime_ui::set_spoken_names(
        this, {{"grid_invt", QStringLiteral("A & D book")},
               {"txt_num", QStringLiteral("Number Search, number")},
               {"txt_num_range", QStringLiteral("Number Search, range")},
               {"txt_desc", QStringLiteral("Description, search")},
               {"txt_serial", QStringLiteral("Serial #, search")},
               {"txt_acq_from", QStringLiteral("Acquired From, search")},
               {"txt_dis_to", QStringLiteral("Disposed To, search")},
               {"txt_man", QStringLiteral("Manufacturer, search")},
               {"txt_mod", QStringLiteral("Model, search")},
               {"txt_cal", QStringLiteral("Caliber, search")},
               {"txt_import", QStringLiteral("Importer, search")},
               {"txt_acq1", QStringLiteral("Acquired, date")},
               {"txt_acq2", QStringLiteral("Acquired, range")},
               {"txt_dis1", QStringLiteral("Disposed, date")},
               {"txt_dis2", QStringLiteral("Disposed, range")},
               {"cmd_acq1_calendar", QStringLiteral("Acquired, date, select date")},
               {"cmd_acq2_calendar", QStringLiteral("Acquired, range, select date")},
               {"cmd_dis1_calendar", QStringLiteral("Disposed, date, select date")},
               {"cmd_dis2_calendar", QStringLiteral("Disposed, range, select date")}});
    show_criteria();
    show_highlight();
    apply_controls();
}

AtfGunLogBrowser::~AtfGunLogBrowser() = default;

// Rows are counted on from the radio buttons: with n kinds they fill rows 0 to n-1, the number
// gets row n and the range row n+1.
QWidget* AtfGunLogBrowser::build_number_box() {
    auto* box = new QGroupBox(runtime_ui::literal(QStringLiteral("Number Search")), this);
    box->setObjectName(QStringLiteral("grp_num"));
    auto* grid = new QGridLayout(box);
    num_type_ = new QButtonGroup(box);
    num_type_->setObjectName(QStringLiteral("opt_num_type"));
    int row = 0;
    for (const NumKindInfo& k : num_kinds()) {
        auto* b = new QRadioButton(button_text(k.caption), box);
        b->setObjectName(QStringLiteral("opt_num_type_") + QString::fromLatin1(k.name));
        // The enum value serves as the button id, and the id is what msearch_num_type stores, so
        // show_criteria() can find the button again by that number.
        num_type_->addButton(b, static_cast<int>(k.kind));
        grid->addWidget(b, row++, 0, 1, 2);
    }
    connect(num_type_, &QButtonGroup::idClicked, this, [this](int id) {
        // A click on the button that is already chosen also arrives here and starts no search.
        if (showing_ || logic_->criteria().msearch_num_type == id) {
            return;
        }
        logic_->criteria().msearch_num_type = id;
        logic_->set_filter(host_.get());
        show_list();
    });
    // Up to nine digits are accepted, so the largest number, 999999999, fits a 32-bit int. Empty
    // text is valid as well, which matters because the editingFinished signal is held back while
    // the text is not acceptable: clearing the field can therefore end that part of the search.
    auto* validator = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\s*\\d{0,9}\\s*")), box);
    num_ = new QLineEdit(box);
    num_->setObjectName(QStringLiteral("txt_num"));
    num_->setValidator(validator);
    num_range_ = new QLineEdit(box);
    num_range_->setObjectName(QStringLiteral("txt_num_range"));
    num_range_->setValidator(validator);
    grid->addWidget(new QLabel(QStringLiteral("Number"), box), row, 0);
    grid->addWidget(num_, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Range"), box), row, 0);
    grid->addWidget(num_range_, row++, 1);
    // editingFinished comes on Enter and also when the focus leaves, so the text is compared with
    // the stored criterion to avoid filtering again for an unchanged number.
    connect(num_, &QLineEdit::editingFinished, this, [this] {
        if (!showing_ && num_->text().trimmed() != logic_->criteria().msearch_num) {
            logic_->set_number(num_->text(), host_.get());
            show_list();
        }
    });
    connect(num_range_, &QLineEdit::editingFinished, this, [this] {
        if (!showing_ && num_range_->text().trimmed() != logic_->criteria().msearch_num_range) {
            logic_->set_number_range(num_range_->text(), host_.get());
            show_list();
        }
    });
    return box;
}

// One builder serves all the text criteria: the member pointer says which field of AdCriteria the
// edit stands for. The pair is also kept in texts_, from which show_criteria() refills the edits.
QLineEdit* AtfGunLogBrowser::add_text(QWidget* parent, const QString& name,
                                      QString AdCriteria::*field) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    texts_.emplace_back(edit, field);
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, field] {
        // The comparison is made in upper case: with ABC stored, leaving the field with abc in it
        // starts no search.
        if (!showing_ && edit->text().toUpper() != logic_->criteria().*field) {
            logic_->set_text_criterion(field, edit->text(), host_.get());
            show_list();
        }
    });
    return edit;
}

QWidget* AtfGunLogBrowser::build_text_box() {
    auto* box = new QGroupBox(runtime_ui::literal(QStringLiteral("Search")), this);
    box->setObjectName(QStringLiteral("grp_text"));
    auto* grid = new QGridLayout(box);
    const std::pair<const char*, std::pair<const char*, QString AdCriteria::*>> fields[] = {
        {"Description", {"txt_desc", &AdCriteria::msearch_desc}},
        {"Serial #", {"txt_serial", &AdCriteria::msearch_serial}},
        {"Acquired From", {"txt_acq_from", &AdCriteria::msearch_acq_from}},
        {"Disposed To", {"txt_dis_to", &AdCriteria::msearch_dis_to}},
        {"Manufacturer", {"txt_man", &AdCriteria::msearch_man}},
        {"Model", {"txt_mod", &AdCriteria::msearch_mod}},
        {"Caliber", {"txt_cal", &AdCriteria::msearch_cal}},
        {"Importer", {"txt_import", &AdCriteria::msearch_import}},
    };
    int i = 0;
    for (const auto& [label, what] : fields) {
        // The fields fill two blocks of four rows, each a label column and an edit column. Model,
        // with i = 5, gets row 1, its label in column 2 and its edit in column 3.
        const int row = i % 4, col = (i / 4) * 2;
        grid->addWidget(new QLabel(QString::fromLatin1(label), box), row, col);
        grid->addWidget(add_text(box, QString::fromLatin1(what.first), what.second), row, col + 1);
        ++i;
    }
    // The two date pairs, each field with its calendar button.
    const std::pair<const char*, AdDateField> dates[] = {
        {"acq1", AdDateField::acq1},
        {"acq2", AdDateField::acq2},
        {"dis1", AdDateField::dis1},
        {"dis2", AdDateField::dis2},
    };
    for (size_t k = 0; k < 4; ++k) {
        // The date rows come right below the four text rows. For k = 3, the end of the disposed
        // range, row is 5 and col is 2, so the pair goes to column 3 and spans two columns.
        const int row = 4 + static_cast<int>(k / 2);
        const int col = static_cast<int>(k % 2) * 2;
        if (k % 2 == 0) {
            grid->addWidget(
                new QLabel(k == 0 ? QStringLiteral("Acquired") : QStringLiteral("Disposed"), box),
                row, 0);
        }
        auto* pair = new QHBoxLayout;
        pair->addWidget(
            new QLabel(k % 2 == 0 ? QStringLiteral("Date") : QStringLiteral("Range"), box));
        auto* edit = new QLineEdit(box);
        edit->setObjectName(QStringLiteral("txt_") + QString::fromLatin1(dates[k].first));
        edit->setPlaceholderText(QStringLiteral("MM/DD/YY"));
        // The position has to match the fields array in show_criteria(), which fills dates_ by the
        // same index.
        dates_[k] = edit;
        auto* calendar = new QPushButton(QStringLiteral("..."), box);
        calendar->setObjectName(QStringLiteral("cmd_") + QString::fromLatin1(dates[k].first) +
                                QStringLiteral("_calendar"));
        calendar->setToolTip(QStringLiteral("Select Date"));
        calendar->setFixedWidth(32);
        pair->addWidget(edit, 1);
        pair->addWidget(calendar);
        grid->addLayout(pair, row, 1 + col, 1, col == 0 ? 1 : 2);
        // Copied out of the local array because the handlers run long after this function has
        // returned.
        const AdDateField field = dates[k].second;
        connect(edit, &QLineEdit::editingFinished, this,
                [this, field, edit] { date_typed(field, edit); });
        // The logic stores and filters the picked date; the list is shown again whatever the
        // picker's answer was.
        connect(calendar, &QPushButton::clicked, this, [this, field] {
            logic_->pick_date(field, *host_);
            show_list();
        });
    }
    return box;
}

QWidget* AtfGunLogBrowser::build_choice_box() {
    auto* box = new QGroupBox(runtime_ui::literal(QStringLiteral("Show")), this);
    box->setObjectName(QStringLiteral("grp_inhouse"));
    auto* col = new QVBoxLayout(box);
    inhouse_ = new QButtonGroup(box);
    inhouse_->setObjectName(QStringLiteral("opt_inhouse"));
    for (const InHouseInfo& c : in_house_choices()) {
        auto* b = new QRadioButton(button_text(c.caption), box);
        b->setObjectName(QStringLiteral("opt_inhouse_") + QString::fromLatin1(c.name));
        // As with the number kinds, the button id is the value kept in the criterion.
        inhouse_->addButton(b, static_cast<int>(c.choice));
        col->addWidget(b);
    }
    connect(inhouse_, &QButtonGroup::idClicked, this, [this](int id) {
        if (showing_ || logic_->criteria().msearch_inhouse == id) {
            return;
        }
        logic_->criteria().msearch_inhouse = id;
        logic_->set_filter(host_.get());
        show_list();
    });
    atf_review_ = new QCheckBox(runtime_ui::literal(QStringLiteral("Tagged For Review")), box);
    atf_review_->setObjectName(QStringLiteral("chk_atf_review"));
    // Unlike idClicked, toggled is also emitted when the program sets the box, so the showing_
    // test is what stops show_criteria() from starting a search here.
    connect(atf_review_, &QCheckBox::toggled, this, [this](bool checked) {
        if (!showing_) {
            logic_->set_tagged_for_review(checked, host_.get());
            show_list();
        }
    });
    col->addWidget(atf_review_);
    auto* reset = new QPushButton(runtime_ui::literal(QStringLiteral("Reset Search")), box);
    reset->setObjectName(QStringLiteral("cmd_reset"));
    connect(reset, &QPushButton::clicked, this, [this] {
        // The logic resets its criteria, and show_list() then copies them into the fields, so no
        // control is cleared by hand.
        logic_->reset_search(host_.get());
        show_list();
    });
    col->addWidget(reset);
    col->addStretch(1);
    return box;
}

QWidget* AtfGunLogBrowser::build_type_box() {
    auto* box = new QGroupBox(runtime_ui::literal(QStringLiteral("Type")), this);
    box->setObjectName(QStringLiteral("grp_types"));
    auto* grid = new QGridLayout(box);
    grid->setVerticalSpacing(2);
    // The index of a box in this list is also its index in types_ and in criteria().types, so the
    // three have to keep the same order.
    const auto boxes = gun_type_boxes();
    for (size_t i = 0; i < boxes.size(); ++i) {
        auto* check = new QCheckBox(button_text(boxes[i].caption), box);
        // msearch_pist -> chk_pist
        check->setObjectName(QStringLiteral("chk_") + QString::fromLatin1(boxes[i].global).mid(8));
        types_[i] = check;
        // Columns of seven: the box with i = 9 gets row 2 of column 1.
        grid->addWidget(check, static_cast<int>(i % 7), static_cast<int>(i / 7));
        connect(check, &QCheckBox::toggled, this, [this, i](bool checked) {
            if (showing_) {
                return;
            }
            logic_->criteria().types[i] = checked;
            logic_->set_filter(host_.get());
            show_list();
        });
    }
    return box;
}

QWidget* AtfGunLogBrowser::build_buttons() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto button = [this, bar, row](const char* name, const QString& text,
                                   std::function<void()> press) {
        auto* b = new QPushButton(runtime_ui::literal(text), bar);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, std::move(press));
        row->addWidget(b);
        return b;
    };
    auto output = [this](AdOutput which) {
        if (services_.output) {
            // The outputs read every field of the book, which the list loaded without.
            host_->begin_wait(loading_firearms_text);
            const bool complete = logic_->complete_book(*services_.db);
            host_->end_wait();
            if (!complete) {
                return; // the error hook has told the examiner
            }
            services_.output(which, *logic_, this);
            show_highlight(); // the output puts the highlight back on its row
            apply_controls();
        } else {
            host_->message(output_missing_text);
        }
    };
    button("cmd_exit", QStringLiteral("Exit"), [this] { exit_browser(); });
    button("cmd_export", QStringLiteral("Export Data"),
           [output] { output(AdOutput::export_data); });
    button("cmd_view_ad", QStringLiteral("View A & D"), [output] { output(AdOutput::view_ad); });
    button("cmd_print_ad", QStringLiteral("Print A & D"), [output] { output(AdOutput::print_ad); });
    button("cmd_view_record", QStringLiteral("View Highlighted Firearm Record"), [this] {
        logic_->view_highlighted(*services_.db, *host_);
        if (const auto pos = logic_->highlighted()) {
            model_->row_changed(*pos);
        }
        apply_controls();
    });
    review_ = button("cmd_review", tag_caption, [this] {
        logic_->toggle_review_tag(*services_.db, *host_);
        show_list();
    });
    open_tavix_ = button("cmd_open_tavix", QStringLiteral("Open Tavix"), [this] {
        logic_->open_tavix(*host_);
        apply_controls();
    });
    open_3310_ = button("cmd_open_3310", QStringLiteral("Open 3310"), [this] {
        logic_->open_3310(*host_);
        apply_controls();
    });
    row->addStretch(1);
    return bar;
}

void AtfGunLogBrowser::date_typed(AdDateField field, QLineEdit* edit) {
    // The message about a date that is none takes the focus from the field, which reports the
    // field left once more.
    if (showing_ || typing_date_) {
        return;
    }
    typing_date_ = true;
    const QDate before = logic_->date_field(field);
    logic_->type_date(field, edit->text(), services_.today(), *host_);
    show_criteria(); // the date in force, in the list's own form
    if (logic_->date_field(field) != before) {
        show_list();
    }
    typing_date_ = false;
}

void AtfGunLogBrowser::show_criteria() {
    showing_ = true;
    const AdCriteria& c = logic_->criteria();
    if (QAbstractButton* b = num_type_->button(c.msearch_num_type)) {
        b->setChecked(true);
    }
    if (QAbstractButton* b = inhouse_->button(c.msearch_inhouse)) {
        b->setChecked(true);
    }
    num_->setText(c.msearch_num);
    num_range_->setText(c.msearch_num_range);
    for (const auto& [edit, field] : texts_) {
        edit->setText(c.*field);
    }
    const std::array<AdDateField, 4> fields = {AdDateField::acq1, AdDateField::acq2,
                                               AdDateField::dis1, AdDateField::dis2};
    for (size_t k = 0; k < 4; ++k) {
        dates_[k]->setText(runtime::format_date(logic_->date_field(fields[k])));
    }
    atf_review_->setChecked(c.msearch_atf_review);
    for (size_t i = 0; i < gun_type_count; ++i) {
        types_[i]->setChecked(c.types[i]);
    }
    showing_ = false;
}

// The model is reset first, because the reset discards the grid's current row and old indexes;
// show_highlight() then makes a fresh index. The helpers switch showing_ off when they finish, so
// it is not a nesting counter, and they have to be called one after another, not inside a marked
// section.
void AtfGunLogBrowser::show_list() {
    showing_ = true;
    model_->reload();
    showing_ = false;
    show_criteria();
    show_highlight();
    apply_controls();
}

void AtfGunLogBrowser::show_highlight() {
    showing_ = true;
    QItemSelectionModel* selection = grid_->selectionModel();
    if (const auto pos = logic_->highlighted()) {
        const QModelIndex index = model_->index(static_cast<int>(*pos), 0);
        // The index names column 0, and the Rows flag widens the selection to the whole line.
        selection->setCurrentIndex(index,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        grid_->scrollTo(index);
    } else {
        // clear() drops the current index as well as the selection, so no line looks highlighted
        // when the logic has none.
        selection->clear();
    }
    showing_ = false;
}

// Takes every value from the logic's controls, so a handler that may have changed the highlight,
// the order or a tag calls this afterwards instead of setting buttons itself.
void AtfGunLogBrowser::apply_controls() {
    const AdControls& c = logic_->controls();
    num_range_->setEnabled(c.txt_num_range_enabled);
    open_tavix_->setVisible(c.cmd_open_tavix_visible);
    open_3310_->setVisible(c.cmd_open_3310_visible);
    review_->setText(runtime_ui::literal(c.cmd_review_caption));
    stats_->setText(c.lbl_stats);
}

void AtfGunLogBrowser::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The window is shown again after the record view has hidden it. The flag keeps that from
    // loading the preferences and filtering the book a second time.
    if (activated_) {
        return;
    }
    activated_ = true;
    runtime_ui::load_form_preferences(this);
    runtime_ui::apply_theme(this);
    logic_->set_filter(host_.get());
    show_list();
}

// The preferences are saved while the window is still open; accept() then ends exec().
void AtfGunLogBrowser::exit_browser() {
    runtime_ui::save_form_preferences(this);
    accept();
}

// QDialog calls reject() for Escape and for a close request from the window system. Doing nothing
// here leaves the Exit button as the way out, so that the preferences are saved.
void AtfGunLogBrowser::reject() {}

void atf_gun_log_browser(const AdBrowserServices& services, QWidget* parent) {
    QProgressDialog progress(loading_firearms_text, QString(), 0, 0, parent);
    progress.setObjectName(loading_name);
    progress.setWindowTitle(caption);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setCancelButton(nullptr);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    progress.show();
    QCoreApplication::processEvents();

    // The list's fields only: the outputs read the others when they are asked for.
    AdBook book = load_ad_book(
        *services.db, services.settings,
        [&progress](qint64 read, qint64 expected) {
            progress.setMaximum(static_cast<int>(std::max(expected, read)));
            progress.setValue(static_cast<int>(read));
            QCoreApplication::processEvents();
        },
        AdReader::engine, 16384, AdColumns::list);
    // The orders are built on other threads while this one keeps the window alive.
    progress.setRange(0, 0);
    auto built = std::async(std::launch::async, [&book, &services] {
        // The list opens in one order; the others are built on other threads meanwhile, from
        // the start, while the list and the window are made and first drawn.
        return std::make_unique<AdBrowser>(std::move(book), services.settings, services.data_dir,
                                           true);
    });
    while (built.wait_for(std::chrono::milliseconds(30)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    progress.close();

    AtfGunLogBrowser browser(built.get(), services, parent);
    runtime_ui::test_seam::arm(&browser, parent, [](const QString&) {});
    browser.exec();
}

} // namespace scrutor::ui
