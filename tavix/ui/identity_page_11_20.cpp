#include "tavix/ui/identity_page_11_20.h"

#include "tavix/page_rules.h"
#include "tavix/ui/form_builder.h"
#include "tavix/ui/help_icon.h"
#include "tavix/ui/page_host.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpressionValidator>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>

namespace tavix::ui {

namespace {

// A question's label, its asterisk and its help icon on one line.
QHBoxLayout* question_row(const QString& text, bool required, HelpIcon* icon, QWidget* parent) {
    auto* row = new QHBoxLayout();
    row->addWidget(required_mark(required, parent));
    row->addWidget(question_label(text, parent), 1);
    if (icon != nullptr) {
        row->addWidget(icon, 0, Qt::AlignTop);
    }
    return row;
}

QHBoxLayout* boxes_row(std::initializer_list<std::pair<const char*, const char*>> boxes,
                       const QString& question, QWidget* parent) {
    auto* row = new QHBoxLayout();
    row->setSpacing(28); // a caption must not read as belonging to the next box
    row->addSpacing(20);
    for (const auto& [name, caption] : boxes) {
        row->addWidget(
            make_box(QString::fromLatin1(name), QString::fromLatin1(caption), question, parent));
    }
    row->addStretch(1);
    return row;
}

// "#" positions of the form's masks: a digit, a blank or a sign.
void digits_only(QLineEdit* edit, int positions) {
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9 +\\-]{0,%1}").arg(positions)), edit));
    edit->setMaxLength(positions);
}

QComboBox* drop_down(const QString& name, const QString& question, QWidget* parent) {
    auto* c = new QComboBox(parent);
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
    QVBoxLayout* v = scrolled_body(this);
    QWidget* inner = v->parentWidget();
    v->setSpacing(6);

    // 11: place of birth
    v->addLayout(question_row(text_of(QStringLiteral("q11")), true, nullptr, inner));
    v->addLayout(
        boxes_row({{"chk_11_usa", "U.S. City and State"}, {"chk_11_fore", "Foreign Country"}},
                  QStringLiteral("Question 11, place of birth"), inner));
    auto* birth = new QGridLayout();
    auto* state_cap = new QLabel(QStringLiteral("State"), inner);
    state_cap->setObjectName(QStringLiteral("lbl_11_stat"));
    state_ = drop_down(QStringLiteral("cmb_11_stat"), QStringLiteral("Question 11, state of birth"),
                       inner);
    auto* city_cap = new QLabel(QStringLiteral("City"), inner);
    city_cap->setObjectName(QStringLiteral("lbl_11_city"));
    city_ = new QLineEdit(inner);
    city_->setObjectName(QStringLiteral("txt_11_city"));
    city_->setMaxLength(30);
    touch_height(city_);
    city_->setAccessibleName(QStringLiteral("Question 11, city of birth"));
    city_list_ = new QListView(inner);
    city_list_->setObjectName(QStringLiteral("grd_11_lcity"));
    city_model_ = new QStringListModel(this);
    city_list_->setModel(city_model_);
    city_list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    city_list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    city_list_->setMinimumHeight(110);
    city_list_->setMaximumHeight(160);
    city_list_->setAccessibleName(QStringLiteral("Cities of the state of birth"));
    auto* country_cap = new QLabel(QStringLiteral("Country"), inner);
    country_cap->setObjectName(QStringLiteral("lbl_11_ctry"));
    country_ = drop_down(QStringLiteral("cmb_11_ctry"),
                         QStringLiteral("Question 11, country of birth"), inner);
    birth->addWidget(state_cap, 0, 0);
    birth->addWidget(state_, 1, 0);
    birth->addWidget(city_cap, 0, 1);
    birth->addWidget(city_, 1, 1);
    birth->addWidget(city_list_, 2, 1);
    birth->addWidget(country_cap, 0, 2);
    birth->addWidget(country_, 1, 2);
    birth->setColumnStretch(0, 2);
    birth->setColumnStretch(1, 2);
    birth->setColumnStretch(2, 2);
    v->addLayout(birth);

    // 12 to 17 on a grid of captioned boxes
    auto* body = new QGridLayout();
    body->addLayout(question_row(text_of(QStringLiteral("q12")), true, nullptr, inner), 0, 0, 1, 2,
                    Qt::AlignBottom);
    auto* feet =
        add_text_field(body, 1, 0, 1, QStringLiteral("txt_12_feet"), QStringLiteral("Feet"), 1,
                       false, QStringLiteral("Question 12, height"), inner);
    digits_only(feet, 1);
    auto* inch =
        add_text_field(body, 1, 1, 1, QStringLiteral("txt_12_inch"), QStringLiteral("Inches"), 2,
                       false, QStringLiteral("Question 12, height"), inner);
    digits_only(inch, 2);
    body->addLayout(question_row(text_of(QStringLiteral("q13")), true, nullptr, inner), 0, 2,
                    Qt::AlignBottom);
    auto* weight =
        add_text_field(body, 1, 2, 1, QStringLiteral("txt_13_wght"), QStringLiteral("Pounds"), 3,
                       false, QStringLiteral("Question 13, weight"), inner);
    digits_only(weight, 3);
    body->addLayout(question_row(text_of(QStringLiteral("q15")), true, nullptr, inner), 0, 3,
                    Qt::AlignBottom);
    auto* dob =
        add_text_field(body, 1, 3, 1, QStringLiteral("txt_15_dob"), QStringLiteral("MM/DD/YYYY"),
                       10, false, QStringLiteral("Question 15, birth date"), inner);
    dob->setInputMask(QStringLiteral("99/99/9999;_"));
    v->addLayout(body);

    v->addLayout(question_row(text_of(QStringLiteral("q14")), true,
                              help_icon(QStringLiteral("help_14"), host, inner), inner));
    v->addLayout(boxes_row(
        {{"chk_14_male", "Male"}, {"chk_14_fema", "Female"}, {"chk_14_nonb", "Non-Binary"}},
        QStringLiteral("Question 14, sex"), inner));

    auto* ids = new QGridLayout();
    // The two questions' titles sit on their boxes however many lines each takes; both come
    // first so that Tab meets the help of 17 before the boxes under the titles.
    ids->addLayout(question_row(text_of(QStringLiteral("q16")), false, nullptr, inner), 0, 0,
                   Qt::AlignBottom);
    ids->addLayout(question_row(text_of(QStringLiteral("q17")), false,
                                help_icon(QStringLiteral("help_17"), host, inner), inner),
                   0, 1, Qt::AlignBottom);
    auto* ssn =
        add_text_field(ids, 1, 0, 1, QStringLiteral("txt_16_ssn"),
                       QStringLiteral("(optional, but will help prevent misidentification)"), 11,
                       false, QStringLiteral("Question 16, social security number"), inner);
    digits_only(ssn, 11);
    add_text_field(ids, 1, 1, 1, QStringLiteral("txt_17_upin"), QStringLiteral("UPIN or AMD ID"),
                   25, false, QStringLiteral("Question 17"), inner);
    v->addLayout(ids);

    v->addLayout(question_row(text_of(QStringLiteral("q18a")), true,
                              help_icon(QStringLiteral("help_18a"), host, inner), inner));
    v->addLayout(
        boxes_row({{"chk_18a_hl", "Hispanic or Latino"}, {"chk_18a_nhl", "Not Hispanic or Latino"}},
                  QStringLiteral("Question 18.a, ethnicity"), inner));
    v->addLayout(question_row(text_of(QStringLiteral("q18b")) +
                                  QStringLiteral(" (Select one or more race in 18(B))"),
                              true, help_icon(QStringLiteral("help_18b"), host, inner), inner));
    auto* race = new QGridLayout();
    int i = 0;
    for (const auto& [n, c] :
         {std::pair{"chk_18b_aian", "American Indian or Alaska Native"},
          std::pair{"chk_18b_asia", "Asian"},
          std::pair{"chk_18b_boaa", "Black or African American"},
          std::pair{"chk_18b_nhpi", "Native Hawaiian or Other Pacific Islander"},
          std::pair{"chk_18b_whit", "White"}}) {
        race->addWidget(make_box(QString::fromLatin1(n), QString::fromLatin1(c),
                                 QStringLiteral("Question 18.b, race"), inner),
                        i / 3, i % 3);
        ++i;
    }
    v->addLayout(race);

    v->addLayout(question_row(text_of(QStringLiteral("q19")), true, nullptr, inner));
    auto* citizen = new QHBoxLayout();
    citizen->setSpacing(28);
    citizen->addSpacing(20);
    citizen->addWidget(make_box(QStringLiteral("chk_19_usa"),
                                QStringLiteral("United States of America (U.S.A)"),
                                QStringLiteral("Question 19, citizenship"), inner));
    citizen->addWidget(make_box(QStringLiteral("chk_19_othr"),
                                QStringLiteral("Other Country / Countries (Specify):"),
                                QStringLiteral("Question 19, citizenship"), inner));
    auto* ocl = new QLineEdit(inner);
    ocl->setObjectName(QStringLiteral("txt_19_ocl"));
    ocl->setMaxLength(80);
    touch_height(ocl);
    ocl->setAccessibleName(QStringLiteral("Question 19, other countries of citizenship"));
    citizen->addWidget(ocl, 1);
    v->addLayout(citizen);

    v->addLayout(question_row(text_of(QStringLiteral("q20")), false,
                              help_icon(QStringLiteral("help_20"), host, inner), inner));
    auto* alien = new QHBoxLayout();
    alien->setSpacing(28);
    alien->addSpacing(20);
    for (const auto& [n, c] : {std::pair{"chk_20_ar", "AR"}, std::pair{"chk_20_usc", "USCIS"},
                               std::pair{"chk_20_i94", "I94"}}) {
        alien->addWidget(make_box(QString::fromLatin1(n), QString::fromLatin1(c),
                                  QStringLiteral("Question 20, kind of number"), inner));
    }
    alien->addWidget(new QLabel(QStringLiteral("Alien or Admission Number"), inner));
    auto* num = new QLineEdit(inner);
    num->setObjectName(QStringLiteral("txt_20_num"));
    num->setMaxLength(25);
    touch_height(num);
    num->setAccessibleName(QStringLiteral("Question 20, alien or admission number"));
    alien->addWidget(num, 1);
    v->addLayout(alien);
    v->addStretch(1);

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
            combo->hidePopup();
            QCoreApplication::sendEvent(combo, event);
            return true;
        }
    }
    if ((watched == state_ || watched == country_) && event->type() == QEvent::FocusIn) {
        // The lists drop open as soon as they receive focus.
        auto* combo = static_cast<QComboBox*>(watched);
        QTimer::singleShot(0, combo, [combo] {
            if (combo->hasFocus() && combo->isEnabled()) {
                combo->showPopup();
            }
        });
    } else if (watched == state_ && event->type() == QEvent::FocusOut) {
        const QString target = focus_after_birth_state(last_key_->was_enter());
        if (!target.isEmpty()) {
            host_.request_focus(objectName() + u'.' + target);
        }
    } else if (watched == city_ && event->type() == QEvent::FocusIn &&
               !city_->text().trimmed().isEmpty()) {
        filter_city_list();
    } else if (watched == city_list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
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
    state_->setCurrentIndex(-1);
}

void IdentityPage1120::set_countries(const QStringList& countries) {
    country_->clear();
    country_->addItems(countries);
    country_->setCurrentIndex(-1);
}

void IdentityPage1120::set_cities(const QStringList& cities) {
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
    city_model_->setStringList(filter_cities(cities_, city_->text(), last_key_->was_space()));
    if (city_model_->rowCount() > 0) {
        city_list_->setCurrentIndex(city_model_->index(0));
    }
}

void IdentityPage1120::pick_city(int row) {
    const QString city = city_model_->index(row).data().toString().trimmed();
    if (city.isEmpty()) {
        return;
    }
    city_->setText(city);
    host_.save_control(city_);
    host_.request_focus(objectName() + QStringLiteral(".txt_12_feet"));
}

void IdentityPage1120::city_left() {
    if (!city_->isModified() && city_->text().isEmpty()) {
        return;
    }
    const QModelIndex current = city_list_->currentIndex();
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
        if (host_.ask(unknown_city_question(city_->text()))) {
            host_.hold_city_list();
        }
        break;
    case CityListAfterLeave::leave_enabled:
        break;
    }
}

} // namespace tavix::ui
