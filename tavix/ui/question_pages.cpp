#include "tavix/ui/question_pages.h"

#include "tavix/ui/firearms_model.h"
#include "tavix/ui/help_icon.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

namespace tavix::ui {

namespace {

QLabel* wrapped_label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLabel* asterisk(bool shown, QWidget* parent) {
    auto* a = new QLabel(shown ? QStringLiteral("*") : QString(), parent);
    a->setStyleSheet(QStringLiteral("color: rgb(255,0,0); font-weight: bold;"));
    a->setFixedWidth(16);
    a->setAlignment(Qt::AlignTop | Qt::AlignRight);
    return a;
}

QCheckBox* answer_box(const QString& name, const QString& caption, const QString& question,
                      QWidget* parent) {
    auto* b = new QCheckBox(caption, parent);
    b->setObjectName(name);
    b->setAccessibleName(question + QStringLiteral(": ") + caption);
    b->setMinimumHeight(44); // a finger-sized target on the tablet
    return b;
}

} // namespace

QuestionPage::QuestionPage(const QString& page_name, const std::vector<QuestionSpec>& questions,
                           const TextOf& text_of, QWidget* parent)
    : QWidget(parent) {
    setObjectName(page_name);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Long federal wording must never be cut off on a small tablet: it scrolls instead.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    body_ = new QVBoxLayout(inner);
    body_->setSpacing(10);
    questions_ = new QVBoxLayout();
    questions_->setSpacing(14);
    body_->addLayout(questions_);
    body_->addStretch(1);
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    for (const QuestionSpec& q : questions) {
        add_question(q, text_of);
    }
}

void QuestionPage::add_warning(const QString& text, const QString& name) {
    auto* w = wrapped_label(text, this);
    w->setObjectName(name);
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
    body_->insertWidget(body_->indexOf(questions_), w);
}

void QuestionPage::add_question(const QuestionSpec& q, const TextOf& text_of) {
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    row->addWidget(asterisk(q.required, this));

    auto* texts = new QVBoxLayout();
    const QString question = text_of(QStringLiteral("q") + q.id);
    auto* label = wrapped_label(question, this);
    if (!q.label_name.isEmpty()) {
        label->setObjectName(q.label_name);
    }
    texts->addWidget(label);
    const QString note = text_of(QStringLiteral("q") + q.id + QStringLiteral("_note"));
    if (!note.isEmpty() || !q.note_name.isEmpty()) {
        auto* n = wrapped_label(note, this);
        QFont f = n->font();
        f.setItalic(true);
        n->setFont(f);
        if (!q.note_name.isEmpty()) {
            n->setObjectName(q.note_name);
        }
        texts->addWidget(n);
    }
    row->addLayout(texts, 1);

    if (q.has_help) {
        auto* help = new HelpIcon(QStringLiteral("help_") + q.id, this);
        connect(help, &HelpIcon::help_requested, this, &QuestionPage::help_requested);
        row->addWidget(help, 0, Qt::AlignTop);
    }
    auto* boxes = new QVBoxLayout();
    const QString spoken = QStringLiteral("Question ") + q.id.left(2) + u'.' + q.id.mid(2);
    boxes->addWidget(answer_box(QStringLiteral("chk_") + q.id + QStringLiteral("_y"),
                                QStringLiteral("Yes"), spoken, this));
    boxes->addWidget(answer_box(QStringLiteral("chk_") + q.id + QStringLiteral("_n"),
                                QStringLiteral("No"), spoken, this));
    if (q.no_response) {
        boxes->addWidget(answer_box(QStringLiteral("chk_") + q.id + QStringLiteral("_nrr"),
                                    QStringLiteral("No Response Required"), spoken, this));
    }
    auto* box_frame = new QWidget(this);
    box_frame->setLayout(boxes);
    box_frame->setMinimumWidth(q.no_response ? 240 : 110);
    row->addWidget(box_frame, 0, Qt::AlignTop);
    questions_->addLayout(row);

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    questions_->addWidget(rule);
}

QTableView* make_firearms_grid(FirearmsModel* model, const QString& name, QWidget* parent) {
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->horizontalHeader()->setMinimumHeight(64);
    grid->setWordWrap(true);
    grid->setAccessibleName(QStringLiteral("Firearms of this transaction"));
    grid->setFocusPolicy(Qt::NoFocus);
    return grid;
}

Page21A::Page21A(FirearmsModel* firearms, const TextOf& text_of, QWidget* parent)
    : QuestionPage(QStringLiteral("page_b_4"), {{QStringLiteral("21a"), true, true, true, {}, {}}},
                   text_of, parent) {
    grid_ = make_firearms_grid(firearms, QStringLiteral("grid_firearms_21a"), this);
    grid_->setMinimumHeight(150);
    body()->insertWidget(0, grid_);
    add_warning(text_of(QStringLiteral("warning_21a")), QStringLiteral("lbl_21a_warning"));
    add_warning(text_of(QStringLiteral("exception_21a")), QStringLiteral("lbl_21a_exception"));
}

Page21BE::Page21BE(const TextOf& text_of, QWidget* parent)
    : QuestionPage(QStringLiteral("page_b_5"),
                   {{QStringLiteral("21b"), true, false, false, {}, {}},
                    {QStringLiteral("21c"), true, true, false, {}, {}},
                    {QStringLiteral("21d"), true, true, false, {}, {}},
                    {QStringLiteral("21e"), true, true, false, {}, {}}},
                   text_of, parent) {}

Page21FJ::Page21FJ(const TextOf& text_of, QWidget* parent)
    : QuestionPage(QStringLiteral("page_b_6"),
                   {{QStringLiteral("21f"), true, true, false, {}, {}},
                    {QStringLiteral("21g"), true, true, false, {}, {}},
                    {QStringLiteral("21h"), true, true, false, {}, {}},
                    {QStringLiteral("21i"), true, true, false, {}, {}},
                    {QStringLiteral("21j"), true, true, false, {}, {}}},
                   text_of, parent) {
    add_warning(text_of(QStringLiteral("warning_marijuana")), QStringLiteral("lbl_21f_warning"));
}

Page21KN::Page21KN(const TextOf& text_of, QWidget* parent)
    : QuestionPage(QStringLiteral("page_b_7"),
                   {{QStringLiteral("21k"), true, true, false, {}, {}},
                    {QStringLiteral("21l"), true, true, false, {}, {}},
                    {QStringLiteral("21m1"), false, true, false, QStringLiteral("lbl_21m1a"),
                     QStringLiteral("lbl_21m1b")},
                    {QStringLiteral("21m2"), false, true, false, QStringLiteral("lbl_21m2a"),
                     QStringLiteral("lbl_21m2b")},
                    {QStringLiteral("21n"), true, false, false, {}, {}}},
                   text_of, parent) {}

} // namespace tavix::ui
