#include "tavix/ui/identity_page_11_20.h"

#include "runtime/ui/drop_down.h"
#include "tavix/page_rules.h"
#include "tavix/ui/form_builder.h"
#include "tavix/ui/help_icon.h"
#include "tavix/ui/page_host.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpressionValidator>
#include <QStringListModel>
#include <QTimer>

namespace tavix::ui {

namespace {

// Twelve equal columns after an indent as wide as a check box's square, as on page 9-10.
constexpr int indent_px = 42;
// Column 0 has weight 0 because its width is fixed in the constructor. The grid columns are thus 0
// to 12, and an item at column 8 spanning 5 ends exactly at the right edge.
constexpr std::initializer_list<int> columns = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

QLabel* caption(const char* text, const char* name, QWidget* parent) {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// "#" positions of the form's masks: a digit, a blank or a sign.
void digits_only(QLineEdit* edit, int positions) {
    // With 3 positions the pattern is [0-9 +\-]{0,3}: "185" and "+90" pass, "18a" is refused. Zero
    // characters are allowed, so the box can be emptied again.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9 +\\-]{0,%1}").arg(positions)), edit));
    // The validator does not hold back text set by code; this limit still cuts it.
    edit->setMaxLength(positions);
}

QComboBox* drop_down(const QString& name, const QString& question, QWidget* parent) {
    auto* c = new runtime_ui::DropDown(parent);
    c->setObjectName(name);
    touch_height(c);
    c->setAccessibleName(question);
    c->setMaxVisibleItems(15);
    return c;
}

} // namespace

IdentityPage1120::IdentityPage1120(PageHost& host, const TextOf& text_of, QWidget* parent)
    : QWidget(parent), host_(host) {
    setObjectName(QStringLiteral("page_b_3"));
    last_key_ = new LastKey(this);
    touch_page(this);
    QWidget* inner = scrolled_body(this);
    FormGrid g(inner, columns);
    g.fixed_column(0, indent_px);
    auto question = [&](const char* key, bool required, const char* help) {
        g.question(question_label(text_of(QString::fromLatin1(key)), inner), required,
                   help == nullptr ? nullptr : help_icon(QString::fromLatin1(help), host, inner));
    };

    // 11: each place of birth with the lists it opens beside it, the city list under the city.
    question("q11", true, nullptr);
    const int usa = g.next_row() + 1;
    g.put(make_box(QStringLiteral("chk_11_usa"), QStringLiteral("U.S. City and State"),
                   QStringLiteral("Question 11, place of birth"), inner),
          usa, 0, 4);
    g.put(caption("State", "lbl_11_stat", inner), usa - 1, 4, 4, Qt::AlignBottom);
    state_ = drop_down(QStringLiteral("cmb_11_stat"), QStringLiteral("Question 11, state of birth"),
                       inner);
    g.put(state_, usa, 4, 4);
    g.put(caption("City", "lbl_11_city", inner), usa - 1, 8, 5, Qt::AlignBottom);
    city_ = new QLineEdit(inner);
    city_->setObjectName(QStringLiteral("txt_11_city"));
    city_->setMaxLength(30);
    touch_height(city_);
    city_->setAccessibleName(QStringLiteral("Question 11, city of birth"));
    g.put(city_, usa, 8, 5);
    city_list_ = new QListView(inner);
    city_list_->setObjectName(QStringLiteral("grd_11_lcity"));
    city_model_ = new QStringListModel(this);
    city_list_->setModel(city_model_);
    city_list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    city_list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    city_list_->setMinimumHeight(110);
    city_list_->setMaximumHeight(160);
    city_list_->setAccessibleName(QStringLiteral("Cities of the state of birth"));
    g.put(city_list_, usa + 1, 8, 5);
    const int fore = usa + 3;
    g.put(make_box(QStringLiteral("chk_11_fore"), QStringLiteral("Foreign Country"),
                   QStringLiteral("Question 11, place of birth"), inner),
          fore, 0, 4);
    g.put(caption("Country", "lbl_11_ctry", inner), fore - 1, 4, 4, Qt::AlignBottom);
    country_ = drop_down(QStringLiteral("cmb_11_ctry"),
                         QStringLiteral("Question 11, country of birth"), inner);
    g.put(country_, fore, 4, 4);
    g.rule();

    question("q12", true, nullptr);
    const int height = g.next_row();
    digits_only(g.text_field(height, 0, 3, QStringLiteral("txt_12_feet"), QStringLiteral("Feet"), 1,
                             QStringLiteral("Question 12, height")),
                1);
    digits_only(g.text_field(height, 3, 2, QStringLiteral("txt_12_inch"), QStringLiteral("Inches"),
                             2, QStringLiteral("Question 12, height")),
                2);
    g.rule();

    question("q13", true, nullptr);
    digits_only(g.text_field(g.next_row(), 0, 3, QStringLiteral("txt_13_wght"),
                             QStringLiteral("Pounds"), 3, QStringLiteral("Question 13, weight")),
                3);
    g.rule();

    question("q14", true, "help_14");
    g.boxes(g.next_row(),
            {{"chk_14_male", "Male", 3},
             {"chk_14_fema", "Female", 3},
             {"chk_14_nonb", "Non-Binary", 3}},
            QStringLiteral("Question 14, sex"));
    g.rule();

    question("q15", true, nullptr);
    masked_date(g.text_field(g.next_row(), 0, 4, QStringLiteral("txt_15_dob"),
                             QStringLiteral("MM/DD/YYYY"), 10,
                             QStringLiteral("Question 15, birth date")));
    g.rule();

    question("q16", false, nullptr);
    digits_only(g.text_field(g.next_row(), 0, 7, QStringLiteral("txt_16_ssn"),
                             QStringLiteral("(optional, but will help prevent misidentification)"),
                             11, QStringLiteral("Question 16, social security number")),
                11);
    g.rule();

    question("q17", false, "help_17");
    g.text_field(g.next_row(), 0, 7, QStringLiteral("txt_17_upin"),
                 QStringLiteral("UPIN or AMD ID"), 25, QStringLiteral("Question 17"));
    g.rule();

    question("q18a", true, "help_18a");
    g.boxes(g.next_row(),
            {{"chk_18a_hl", "Hispanic or Latino", 5}, {"chk_18a_nhl", "Not Hispanic or Latino", 6}},
            QStringLiteral("Question 18.a, ethnicity"));
    g.rule();

    g.question(question_label(text_of(QStringLiteral("q18b")) +
                                  QStringLiteral(" (Select one or more race in 18(B))"),
                              inner),
               true, help_icon(QStringLiteral("help_18b"), host, inner));
    const QString race = QStringLiteral("Question 18.b, race");
    const int races = g.next_row();
    g.boxes(races,
            {{"chk_18b_aian", "American Indian or Alaska Native", 6}, {"chk_18b_asia", "Asian", 6}},
            race);
    g.boxes(races + 1,
            {{"chk_18b_boaa", "Black or African American", 6},
             {"chk_18b_nhpi", "Native Hawaiian or Other Pacific Islander", 7}},
            race);
    g.boxes(races + 2, {{"chk_18b_whit", "White", 6}}, race);
    g.rule();

    // 19: the other countries right after the box that asks for them.
    question("q19", true, nullptr);
    const QString cq = QStringLiteral("Question 19, citizenship");
    g.boxes(g.next_row(), {{"chk_19_usa", "United States of America (U.S.A)", 6}}, cq);
    const int other = g.next_row();
    g.boxes(other, {{"chk_19_othr", "Other Country / Countries (Specify):", 6}}, cq);
    auto* ocl = new QLineEdit(inner);
    ocl->setObjectName(QStringLiteral("txt_19_ocl"));
    ocl->setMaxLength(80);
    touch_height(ocl);
    ocl->setAccessibleName(QStringLiteral("Question 19, other countries of citizenship"));
    g.put(ocl, other, 6, 7);
    g.rule();

    // 20: the number after the kinds of number.
    question("q20", false, "help_20");
    const int kinds = g.next_row() + 1;
    g.boxes(kinds, {{"chk_20_ar", "AR", 2}, {"chk_20_usc", "USCIS", 2}, {"chk_20_i94", "I94", 2}},
            QStringLiteral("Question 20, kind of number"));
    g.put(new QLabel(QStringLiteral("Alien or Admission Number"), inner), kinds - 1, 6, 7,
          Qt::AlignBottom);
    auto* num = new QLineEdit(inner);
    num->setObjectName(QStringLiteral("txt_20_num"));
    num->setMaxLength(25);
    touch_height(num);
    num->setAccessibleName(QStringLiteral("Question 20, alien or admission number"));
    g.put(num, kinds, 6, 7);
    g.finish();

    // Focus moves after an answer box; they run after the answer is saved.
    for (QCheckBox* box : findChildren<QCheckBox*>()) {
        connect(box, &QCheckBox::clicked, this, [this, box](bool checked) {
            const QString target =
                focus_after_box(box->objectName(), checked, last_key_->was_enter());
            if (!target.isEmpty()) {
                host_.request_focus(objectName() + u'.' + target);
            }
        });
    }
    state_->installEventFilter(this);
    country_->installEventFilter(this);
    state_->view()->installEventFilter(this);
    country_->view()->installEventFilter(this);
    city_->installEventFilter(this);
    city_list_->installEventFilter(this);
    connect(city_, &QLineEdit::textEdited, this, &IdentityPage1120::filter_city_list);
    connect(city_, &QLineEdit::editingFinished, this, &IdentityPage1120::city_left);
    connect(city_list_, &QListView::clicked, this,
            [this](const QModelIndex& index) { pick_city(index.row()); });
    connect(city_list_, &QListView::activated, this,
            [this](const QModelIndex& index) { pick_city(index.row()); });
}

// Returns true only for keys handled here in full: Tab in an open list and Return on a city row.
// Other events go on to the widget after any side effect.
bool IdentityPage1120::eventFilter(QObject* watched, QEvent* event) {
    // A list's own popup takes the focus when it opens and gives it back when it closes: that
    // neither enters nor leaves the list (else the list would open again as soon as it closed).
    const bool own_popup =
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) &&
        static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason;
    if (own_popup && (watched == state_ || watched == country_)) {
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress &&
        (watched == state_->view() || watched == country_->view())) {
        // Tab in a list that dropped open on its own goes on to the next answer, as it would from
        // the shut list; the choice stays as it was (Return chooses).
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            auto* combo = watched == state_->view() ? state_ : country_;
            // The popup is shut first, then the same key is sent to the combo box, whose normal
            // Tab handling moves the focus on. Returning true keeps the view from acting on the
            // key as well.
            combo->hidePopup();
            QCoreApplication::sendEvent(combo, event);
            return true;
        }
    }
    if ((watched == state_ || watched == country_) && event->type() == QEvent::FocusIn) {
        // The lists drop open as soon as they receive focus.
        auto* combo = static_cast<QComboBox*>(watched);
        // Opening waits until the focus change has finished. By then the focus may have moved on
        // or the list may be disabled, so both are checked again.
        QTimer::singleShot(0, combo, [combo] {
            if (combo->hasFocus() && combo->isEnabled()) {
                combo->showPopup();
            }
        });
    } else if (watched == state_ && event->type() == QEvent::FocusOut) {
        // Only the state list has a follow-up on leaving; the country list has none.
        const QString target = focus_after_birth_state(last_key_->was_enter());
        if (!target.isEmpty()) {
            host_.request_focus(objectName() + u'.' + target);
        }
    } else if (watched == city_ && event->type() == QEvent::FocusIn &&
               !city_->text().trimmed().isEmpty()) {
        // Coming back to a box that already holds a city narrows the list to it; with an empty box
        // the list stays as it was.
        filter_city_list();
    } else if (watched == city_list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The key is consumed, otherwise the view could report the row as activated and
        // pick_city() would run a second time.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
            city_list_->currentIndex().isValid()) {
            pick_city(city_list_->currentIndex().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void IdentityPage1120::set_states(const QStringList& full_names) {
    state_->clear();
    state_->addItems(full_names);
    // A combo box selects its first item when filled from empty; -1 undoes that, so no state looks
    // chosen. An earlier choice is lost, and a saved one must be set after this call.
    state_->setCurrentIndex(-1);
}

void IdentityPage1120::set_countries(const QStringList& countries) {
    country_->clear();
    country_->addItems(countries);
    // As with the states, no country may look chosen merely because the list was filled.
    country_->setCurrentIndex(-1);
}

void IdentityPage1120::set_cities(const QStringList& cities) {
    // cities_ keeps the full list while the model holds what is shown, so narrowing loses no
    // names.
    cities_ = cities;
    city_model_->setStringList(cities_);
    if (!cities_.isEmpty()) {
        city_list_->setCurrentIndex(city_model_->index(0));
    }
}

QStringList IdentityPage1120::shown_cities() const {
    return city_model_->stringList();
}

void IdentityPage1120::filter_city_list() {
    // Starts from cities_ each time, not from the rows shown. With 300 cities narrowed to 4,
    // erasing a letter searches all 300 again and can bring rows back.
    city_model_->setStringList(filter_cities(cities_, city_->text(), last_key_->was_space()));
    // Replacing the strings clears the current row, so the first match is made current again. With
    // no match there is no current row, and city_left() then has no row city to pass on.
    if (city_model_->rowCount() > 0) {
        city_list_->setCurrentIndex(city_model_->index(0));
    }
}

void IdentityPage1120::pick_city(int row) {
    // The row counts within the narrowed list, not within cities_. A row out of range yields empty
    // text and ends the method below.
    const QString city = city_model_->index(row).data().toString().trimmed();
    if (city.isEmpty()) {
        return;
    }
    city_->setText(city);
    // setText() marks the box as unmodified and emits no textEdited, so the save is asked for
    // explicitly, before the focus moves to the height.
    host_.save_control(city_);
    host_.request_focus(objectName() + QStringLiteral(".txt_12_feet"));
}

void IdentityPage1120::city_left() {
    // Skips only a box that is both untouched and empty. One typed in and then erased still counts
    // as modified and goes on, as does one whose text was set by code.
    if (!city_->isModified() && city_->text().isEmpty()) {
        return;
    }
    const QModelIndex current = city_list_->currentIndex();
    // Stays without a value when no row is current, which differs from a row with empty text.
    std::optional<QString> row_city;
    if (current.isValid()) {
        row_city = current.data().toString();
    }
    switch (city_list_after_leave(city_->text(), row_city, city_model_->rowCount(),
                                  last_key_->was_enter())) {
    case CityListAfterLeave::disable:
        host_.hold_city_list();
        break;
    case CityListAfterLeave::ask_unknown:
        // A yes holds the list just as the disable case does; a no leaves it usable. The typed
        // city is not changed here either way.
        if (host_.ask(unknown_city_question(city_->text()))) {
            host_.hold_city_list();
        }
        break;
    case CityListAfterLeave::leave_enabled:
        break;
    }
}

} // namespace tavix::ui
