#include "tavix/ui/form_builder.h"

#include "runtime/ui/form_resizer.h"
#include "runtime/ui/literal_text.h"
#include "tavix/ui/help_icon.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavix::ui {

void touch_page(QWidget* page) {
    QFont f = page->font();
    f.setPixelSize(page_text_px);
    page->setFont(f);
}

void touch_box(QCheckBox* box) {
    // On the box itself: a sheet on the page would stop its children inheriting the page's font.
    // The form-resizing component fills in the sizes for the window's scale.
    const QString style = QStringLiteral("QCheckBox { spacing: {8}px; }"
                                         "QCheckBox::indicator { width: {30}px; height: {30}px; }");
    box->setProperty(runtime_ui::scaled_style_property, style);
    box->setStyleSheet(runtime_ui::FormResizer::scaled_style(style, 1.0));
    box->setMinimumSize(touch_target_px, touch_target_px);
}

void touch_height(QWidget* control) {
    control->setMinimumHeight(touch_target_px);
}

namespace {
class FirstBlankOnTap : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* box = static_cast<QLineEdit*>(watched);
            const qsizetype blank = box->displayText().indexOf(u'_');
            if (blank >= 0 && box->cursorPosition() > blank && !box->hasSelectedText()) {
                box->setCursorPosition(static_cast<int>(blank));
            }
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

void masked_date(QLineEdit* box) {
    box->setInputMask(QStringLiteral("99/99/9999;_"));
    box->installEventFilter(new FirstBlankOnTap(box));
}

void alert_text(QWidget* label) {
    QPalette p = label->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::WindowText, QColor(176, 0, 0));
    }
    label->setPalette(p);
}

QWidget* scrolled_body(QWidget* page) {
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes from answer to answer, not to the page
    auto* inner = new QWidget(scroll);
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    return inner;
}

QLabel* heading_label(const QString& text, QWidget* parent, double growth) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    QFont f = runtime_ui::scaled_font(l->font(), growth);
    f.setBold(true);
    l->setFont(f);
    return l;
}

QLabel* question_label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QString answer_name(const QString& question, const QString& caption) {
    if (question.isEmpty() || caption.trimmed().isEmpty()) {
        return question.isEmpty() ? caption : question;
    }
    return question + QStringLiteral(": ") + caption;
}

QCheckBox* make_box(const QString& name, const QString& caption, const QString& question,
                    QWidget* parent) {
    auto* b = new QCheckBox(runtime_ui::literal(caption), parent);
    b->setObjectName(name);
    touch_box(b);
    b->setAccessibleName(answer_name(question, caption));
    return b;
}

namespace {
// The leading columns' widths at the designed size: an asterisk, and a help icon's target.
constexpr int mark_px = 22;
constexpr int help_px = touch_target_px;
constexpr int leading_columns = 2;

// Holds a column at its width even on a page (or in a state) where nothing else shows in it.
void strut(QGridLayout* grid, QWidget* parent, int column, int px) {
    auto* s = new QWidget(parent);
    s->setFixedSize(px, 0);
    grid->addWidget(s, 0, column);
}

QLabel* asterisk(QWidget* parent) {
    auto* a = new QLabel(QStringLiteral("*"), parent);
    alert_text(a);
    QFont f = a->font();
    f.setBold(true);
    a->setFont(f);
    // As high as the help icon beside it, so that both sit on the question's first line.
    a->setFixedSize(mark_px, help_px);
    a->setAlignment(Qt::AlignCenter);
    return a;
}
} // namespace

FormGrid::FormGrid(QWidget* body, std::initializer_list<int> stretches)
    : body_(body), grid_(new QGridLayout(body)), columns_(static_cast<int>(stretches.size())) {
    grid_->setHorizontalSpacing(10);
    grid_->setVerticalSpacing(8);
    strut(grid_, body, 0, mark_px);
    strut(grid_, body, 1, help_px);
    int c = leading_columns;
    for (int stretch : stretches) {
        grid_->setColumnStretch(c++, stretch);
    }
}

void FormGrid::fixed_column(int column, int px) {
    strut(grid_, body_, leading_columns + column, px);
}

int FormGrid::question(QLabel* text, bool required, HelpIcon* help, int span) {
    // The first line of the question sits level with its asterisk and icon.
    text->setMinimumHeight(help_px);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const int line = QFontMetrics(text->font()).height();
    text->setContentsMargins(0, std::max(0, (help_px - line) / 2), 0, 0);
    return item(text, required, help, span);
}

int FormGrid::item(QWidget* w, bool required, HelpIcon* help, int span) {
    const int row = rows_;
    if (required) {
        mark(row);
    }
    if (help != nullptr) {
        grid_->addWidget(help, row, 1, Qt::AlignTop);
    }
    put(w, row, 0, span);
    return row;
}

void FormGrid::mark(int row) {
    grid_->addWidget(asterisk(body_), row, 0, Qt::AlignTop);
    used(row);
}

void FormGrid::put(QWidget* w, int row, int column, int span, Qt::Alignment align) {
    const int width = span > 0 ? span : columns_ - column;
    grid_->addWidget(w, row, leading_columns + column, 1, width, align);
    used(row);
}

void FormGrid::put(QLayout* l, int row, int column, int span) {
    const int width = span > 0 ? span : columns_ - column;
    grid_->addLayout(l, row, leading_columns + column, 1, width);
    used(row);
}

QLineEdit* FormGrid::text_field(int row, int column, int span, const QString& name,
                                const QString& caption, int max_length, const QString& question) {
    auto* cap = new QLabel(runtime_ui::literal(caption), body_); // a buddy's label reads "&"
    // A long caption wraps upwards; the boxes of a row stay on one line.
    cap->setWordWrap(true);
    put(cap, row, column, span, Qt::AlignBottom);
    auto* edit = new QLineEdit(body_);
    edit->setObjectName(name);
    if (max_length > 0) {
        edit->setMaxLength(max_length);
    }
    touch_height(edit);
    edit->setAccessibleName(answer_name(question, caption));
    cap->setBuddy(edit);
    put(edit, row + 1, column, span);
    return edit;
}

void FormGrid::put_across(QWidget* w) {
    grid_->addWidget(w, rows_, 0, 1, leading_columns + columns_);
    used(rows_);
}

void FormGrid::boxes(int row, std::initializer_list<Box> boxes, const QString& question) {
    int at = 0;
    for (const Box& b : boxes) {
        put(make_box(QString::fromLatin1(b.name), QString::fromLatin1(b.caption), question, body_),
            row, at, b.span);
        at += b.span;
    }
}

void FormGrid::rule() {
    auto* line = new QFrame(body_);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid_->addWidget(line, rows_, 0, 1, leading_columns + columns_);
    used(rows_);
}

void FormGrid::finish() {
    grid_->setRowStretch(rows_, 1);
}

} // namespace tavix::ui
