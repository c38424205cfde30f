#include "tavix/ui/form_builder.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavix::ui {

void touch_page(QWidget* page) {
    QFont f = page->font();
    f.setPointSize(std::max(f.pointSize() + 2, 11));
    page->setFont(f);
}

void touch_box(QCheckBox* box) {
    // On the box itself: a sheet on the page would stop its children inheriting the page's font.
    box->setStyleSheet(QStringLiteral("QCheckBox { spacing: 10px; }"
                                      "QCheckBox::indicator { width: 28px; height: 28px; }"));
    box->setMinimumHeight(44);
}

QVBoxLayout* scrolled_body(QWidget* page) {
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes from answer to answer, not to the page
    auto* inner = new QWidget(scroll);
    auto* body = new QVBoxLayout(inner);
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    return body;
}

QLabel* heading_label(const QString& text, QWidget* parent, int point_delta) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + point_delta);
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

QLabel* required_mark(bool required, QWidget* parent) {
    auto* a = new QLabel(required ? QStringLiteral("*") : QString(), parent);
    a->setStyleSheet(QStringLiteral("color: rgb(255,0,0); font-weight: bold;"));
    return a;
}

QLineEdit* add_text_field(QGridLayout* grid, int row, int column, int span, const QString& name,
                          const QString& caption, int max_length, bool required,
                          const QString& question, QWidget* parent) {
    auto* cap_row = new QHBoxLayout();
    cap_row->setSpacing(2);
    auto* cap = new QLabel(caption, parent);
    cap_row->addWidget(cap);
    if (required) {
        cap_row->addWidget(required_mark(true, parent));
    }
    cap_row->addStretch(1);
    grid->addLayout(cap_row, row, column, 1, span);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    if (max_length > 0) {
        edit->setMaxLength(max_length);
    }
    edit->setMinimumHeight(44);
    edit->setAccessibleName(question.isEmpty() ? caption
                                               : question + QStringLiteral(": ") + caption);
    cap->setBuddy(edit);
    grid->addWidget(edit, row + 1, column, 1, span);
    return edit;
}

QCheckBox* make_box(const QString& name, const QString& caption, const QString& question,
                    QWidget* parent) {
    auto* b = new QCheckBox(caption, parent);
    b->setObjectName(name);
    touch_box(b);
    b->setAccessibleName(question.isEmpty() ? caption : question + QStringLiteral(": ") + caption);
    return b;
}

} // namespace tavix::ui
