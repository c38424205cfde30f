#include "tavix/ui/form_builder.h"

#include "runtime/ui/form_resizer.h"
#include "runtime/ui/literal_text.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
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
    const QString style = QStringLiteral("QCheckBox { spacing: {12}px; }"
                                         "QCheckBox::indicator { width: {30}px; height: {30}px; }");
    box->setProperty(runtime_ui::scaled_style_property, style);
    box->setStyleSheet(runtime_ui::FormResizer::scaled_style(style, 1.0));
    box->setMinimumSize(touch_target_px, touch_target_px);
}

void touch_height(QWidget* control) {
    control->setMinimumHeight(touch_target_px);
}

void alert_text(QWidget* label) {
    QPalette p = label->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::WindowText, QColor(176, 0, 0));
    }
    label->setPalette(p);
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

QLabel* required_mark(bool required, QWidget* parent) {
    auto* a = new QLabel(required ? QStringLiteral("*") : QString(), parent);
    alert_text(a);
    QFont f = a->font();
    f.setBold(true);
    a->setFont(f);
    return a;
}

QLineEdit* add_text_field(QGridLayout* grid, int row, int column, int span, const QString& name,
                          const QString& caption, int max_length, bool required,
                          const QString& question, QWidget* parent) {
    auto* cap_row = new QHBoxLayout();
    cap_row->setSpacing(2);
    auto* cap = new QLabel(runtime_ui::literal(caption), parent); // a buddy's label reads "&"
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
    touch_height(edit);
    edit->setAccessibleName(question.isEmpty() ? caption
                                               : question + QStringLiteral(": ") + caption);
    cap->setBuddy(edit);
    grid->addWidget(edit, row + 1, column, 1, span);
    return edit;
}

QCheckBox* make_box(const QString& name, const QString& caption, const QString& question,
                    QWidget* parent) {
    auto* b = new QCheckBox(runtime_ui::literal(caption), parent);
    b->setObjectName(name);
    touch_box(b);
    b->setAccessibleName(question.isEmpty() ? caption : question + QStringLiteral(": ") + caption);
    return b;
}

} // namespace tavix::ui
