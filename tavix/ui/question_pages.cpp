#include "tavix/ui/question_pages.h"

#include "runtime/ui/form_resizer.h"
#include "runtime/ui/literal_text.h"
#include "tavix/ui/firearms_model.h"
#include "tavix/ui/form_builder.h"
#include "tavix/ui/help_icon.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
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
    alert_text(a);
    QFont f = a->font();
    f.setBold(true);
    a->setFont(f);
    a->setFixedWidth(16);
    a->setAlignment(Qt::AlignTop | Qt::AlignRight);
    return a;
}

QCheckBox* answer_box(const QString& name, const QString& caption, const QString& question,
                      const QString& wording, QWidget* parent) {
    auto* b = new QCheckBox(runtime_ui::literal(caption), parent);
    b->setObjectName(name);
    b->setAccessibleName(question + QStringLiteral(": ") + caption);
    // The screen reader reads the question itself after the answer's name.
    b->setAccessibleDescription(wording);
    touch_box(b);
    b->setMinimumWidth(96);
    return b;
}

// The form's long column titles on several lines, so that no column is cut off on the tablet.
class WrappedHeaders : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        const QVariant value = QIdentityProxyModel::headerData(section, orientation, role);
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
            return value;
        }
        QStringList lines;
        for (const QString& word : value.toString().split(u' ', Qt::SkipEmptyParts)) {
            if (lines.isEmpty() || lines.last().size() + 1 + word.size() > 44) {
                lines << word;
            } else {
                lines.last() += u' ' + word;
            }
        }
        return lines.join(u'\n');
    }
};

} // namespace

QuestionPage::QuestionPage(const QString& page_name, const std::vector<QuestionSpec>& questions,
                           const TextOf& text_of, QWidget* parent)
    : QWidget(parent) {
    setObjectName(page_name);
    touch_page(this);
    body_ = scrolled_body(this);
    body_->setSpacing(10);
    questions_ = new QVBoxLayout();
    questions_->setSpacing(14);
    body_->addLayout(questions_);
    body_->addStretch(1);
    for (const QuestionSpec& q : questions) {
        add_question(q, text_of);
    }
}

void QuestionPage::add_warning(const QString& text, const QString& name) {
    auto* w = wrapped_label(text, body_->parentWidget());
    w->setObjectName(name);
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
    body_->insertWidget(body_->indexOf(questions_), w);
}

void QuestionPage::add_question(const QuestionSpec& q, const TextOf& text_of) {
    // Made on the scrolled widget itself, so that they inherit the page's type.
    QWidget* inner = body_->parentWidget();
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    row->addWidget(asterisk(q.required, inner), 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout();
    const QString question = text_of(QStringLiteral("q") + q.id);
    auto* label = wrapped_label(question, inner);
    label->setFont(runtime_ui::scaled_font(label->font(), 1.05));
    if (!q.label_name.isEmpty()) {
        label->setObjectName(q.label_name);
    }
    texts->addWidget(label);
    const QString note = text_of(QStringLiteral("q") + q.id + QStringLiteral("_note"));
    if (!note.isEmpty() || !q.note_name.isEmpty()) {
        auto* n = wrapped_label(note, inner);
        QFont f = n->font();
        f.setItalic(true);
        n->setFont(f);
        if (!q.note_name.isEmpty()) {
            n->setObjectName(q.note_name);
        }
        texts->addWidget(n);
    }
    texts->addStretch(1);
    row->addLayout(texts, 1);

    if (q.has_help) {
        auto* help = new HelpIcon(QStringLiteral("help_") + q.id, inner);
        connect(help, &HelpIcon::help_requested, this, &QuestionPage::help_requested);
        row->addWidget(help, 0, Qt::AlignTop);
    }
    // Yes and No side by side in the same place on every question, as on the paper form.
    auto* box_frame = new QWidget(inner);
    box_frame->setMinimumWidth(q.no_response ? 260 : 204);
    auto* boxes = new QGridLayout(box_frame);
    boxes->setContentsMargins(0, 0, 0, 0);
    boxes->setHorizontalSpacing(12);
    const QString spoken = QStringLiteral("Question ") + q.id.left(2) + u'.' + q.id.mid(2);
    boxes->addWidget(answer_box(QStringLiteral("chk_") + q.id + QStringLiteral("_y"),
                                QStringLiteral("Yes"), spoken, question, box_frame),
                     0, 0);
    boxes->addWidget(answer_box(QStringLiteral("chk_") + q.id + QStringLiteral("_n"),
                                QStringLiteral("No"), spoken, question, box_frame),
                     0, 1);
    if (q.no_response) {
        boxes->addWidget(answer_box(QStringLiteral("chk_") + q.id + QStringLiteral("_nrr"),
                                    QStringLiteral("No Response Required"), spoken, question,
                                    box_frame),
                         1, 0, 1, 2);
    }
    row->addWidget(box_frame, 0, Qt::AlignTop);
    questions_->addLayout(row);

    auto* rule = new QFrame(inner);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    questions_->addWidget(rule);
}

QTableView* make_firearms_grid(FirearmsModel* model, const QString& name, QWidget* parent) {
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    auto* headers = new WrappedHeaders(grid);
    headers->setSourceModel(model);
    grid->setModel(headers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->verticalHeader()->hide();
    // The long title of question 1 gets the room the short columns leave, so no title is cut.
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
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
