#include "datepicker/date_picker.h"

#include "runtime/dates.h"
#include "runtime/theme.h"
#include "runtime/ui/test_seam.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTextCharFormat>

namespace datepicker {

// The type is compared before converting because QVariant::toDate() would also turn a text or a
// date and time into a date. A null QDate falls back to today too.
QDate passed_or_today(const QVariant& passed, const QDate& today) {
    // Only a date is a date: a text is never read as one (whose century would "12/31/99" be?).
    if (passed.typeId() == QMetaType::QDate && passed.toDate().isValid()) {
        return passed.toDate();
    }
    return today;
}

CirclingCalendar::CirclingCalendar(QWidget* parent) : QCalendarWidget(parent) {
    setObjectName(QStringLiteral("cal_month"));
    setFirstDayOfWeek(Qt::Sunday);
    setSelectionMode(QCalendarWidget::SingleSelection);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    setGridVisible(true);
    // Weekend days look like the others: the circle is the only mark.
    QTextCharFormat plain;
    plain.setForeground(palette().color(QPalette::Text));
    setWeekdayTextFormat(Qt::Saturday, plain);
    setWeekdayTextFormat(Qt::Sunday, plain);
    // paintCell sets these only when it draws the circled day, so without this they would still
    // tell a place on the previous page.
    connect(this, &QCalendarWidget::currentPageChanged, this, [this] {
        last_circle_ = {};
        last_circled_day_ = {};
    });
}

void CirclingCalendar::set_circled(const QDate& date) {
    circled_ = date;
    last_circle_ = {};
    last_circled_day_ = {};
    updateCells();
}

void CirclingCalendar::paintCell(QPainter* painter, const QRect& rect, QDate date) const {
    QCalendarWidget::paintCell(painter, rect, date);
    if (date != circled_) {
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(QColor(200, 30, 30), 2));
    painter->setBrush(Qt::NoBrush);
    // The shorter side less 4 keeps the 2-pixel pen inside the cell: a 48 x 36 cell at 0,0 has its
    // centre at 23,17 and gets a 32 x 32 circle from 7,1.
    const int side = std::min(rect.width(), rect.height()) - 4;
    const QRect circle(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter->drawEllipse(circle);
    painter->restore();
    last_circle_ = circle;
    last_circled_day_ = date;
}

DatePicker::DatePicker(const QVariant& passed, const QDate& today, QWidget* parent)
    : QDialog(parent), passed_(passed_or_today(passed, today)), selected_(today) {
    setObjectName(date_picker_name);
    setProperty("comment", QStringLiteral("NOTHEME"));
    setWindowTitle(QStringLiteral("Select Date"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowStaysOnTopHint);
    setModal(true);

    calendar_ = new CirclingCalendar(this);
    auto* label = new QLabel(QStringLiteral("Date:"), this);
    label->setObjectName(QStringLiteral("lbl_date"));
    date_field_ = new QLineEdit(this);
    date_field_->setObjectName(QStringLiteral("txt_date"));
    date_field_->setReadOnly(true);
    date_field_->setAlignment(Qt::AlignCenter);
    date_field_->setFixedWidth(110);
    select_ = new QPushButton(QStringLiteral("Select"), this);
    select_->setObjectName(QStringLiteral("cmd_select"));
    // Buttons in a QDialog are auto-default; without this, Enter pressed elsewhere in the dialog
    // could press Select.
    select_->setAutoDefault(false);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(label);
    row->addWidget(date_field_);
    row->addSpacing(16);
    row->addWidget(select_);
    row->addStretch(1);
    auto* main = new QVBoxLayout(this);
    main->addWidget(calendar_, 1);
    main->addLayout(row);
    resize(340, 300);

    connect(calendar_, &QCalendarWidget::clicked, this, &DatePicker::select);
    connect(calendar_, &QCalendarWidget::activated, this, [this](QDate date) {
        // The date is stored before accept() ends exec(), because run() then returns selected_.
        select(date);
        accept();
    });
    // After a move to another month the field still tells the selected date.
    connect(calendar_, &QCalendarWidget::currentPageChanged, this, [this] { show_selected(); });
    connect(select_, &QPushButton::clicked, this, &QDialog::accept);
}

void DatePicker::select(const QDate& date) {
    if (!date.isValid()) {
        return;
    }
    selected_ = date;
    show_selected();
}

void DatePicker::show_selected() {
    // While the picker is open dates show with four-digit years.
    date_field_->setText(runtime::format_date_long(selected_));
    setProperty("shown_text", date_field_->text());
    calendar_->set_circled(selected_);
}

void DatePicker::showEvent(QShowEvent* event) {
    // Only the first show loads the passed date; showing the dialog again keeps the user's choice.
    if (!activated_) {
        activated_ = true;
        const runtime::Rgb form = runtime::theme_globals().colors.mtheme_form;
        QPalette own = palette();
        own.setColor(QPalette::Window, QColor(form.r, form.g, form.b));
        setPalette(own);
        setAutoFillBackground(true);
        selected_ = passed_;
        // selected_ is set first because a page change runs show_selected() at once. No signal
        // comes when that month is already shown, hence the direct call below.
        calendar_->setCurrentPage(selected_.year(), selected_.month());
        calendar_->setSelectedDate(selected_);
        show_selected();
    }
    QDialog::showEvent(event);
}

// QDialog sends Escape and a window close here; doing nothing leaves the dialog open.
void DatePicker::reject() {
    // No control box: "Select" or a double click on a day closes the picker.
}

void DatePicker::answer(const QString& answer) {
    if (answer.compare(QStringLiteral("Select"), Qt::CaseInsensitive) == 0) {
        select_->click();
        return;
    }
    const QDate date = QDate::fromString(answer.trimmed(), Qt::ISODate);
    if (date.isValid()) {
        // Emitting the calendar's own signal gives the answer the path of a double click: select,
        // then accept. Other text is ignored and the dialog stays open.
        Q_EMIT calendar_->activated(date);
    }
}

QDate DatePicker::run() {
    runtime_ui::test_seam::arm(this, parentWidget(), [this](const QString& a) { answer(a); });
    exec();
    return selected_;
}

QDate pick_date(const QVariant& passed, const QDate& today, QWidget* caller) {
    DatePicker picker(passed, today, caller);
    return picker.run();
}

} // namespace datepicker
