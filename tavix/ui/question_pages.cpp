#include "tavix/ui/question_pages.h"

#include "runtime/ui/form_resizer.h"
#include "runtime/ui/literal_text.h"
#include "tavix/ui/firearms_model.h"
#include "tavix/ui/form_builder.h"
#include "tavix/ui/help_icon.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QTableView>

namespace tavix::ui {

namespace {

QLabel* wrapped_label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QCheckBox* answer_box(const QString& name, const QString& caption, const QString& question,
                      const QString& wording, QWidget* parent) {
    auto* b = new QCheckBox(runtime_ui::literal(caption), parent);
    b->setObjectName(name);
    b->setAccessibleName(answer_name(question, caption));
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

// The question's text, then Yes and No, each answer in the same column for every question of
// the four pages, as on the paper form; 21.a's No Response Required under its Yes and No.
QuestionPage::QuestionPage(const QString& page_name, QWidget* parent) : QWidget(parent) {
    setObjectName(page_name);
    touch_page(this);
    form_ = std::make_unique<FormGrid>(scrolled_body(this), std::initializer_list<int>{1, 0, 0});
}

QuestionPage::~QuestionPage() = default;

QWidget* QuestionPage::body() const {
    return form_->body();
}

void QuestionPage::add_wide(QWidget* w) {
    form_->put(w, form_->next_row(), 0, 0);
}

void QuestionPage::add_across(QWidget* w) {
    form_->put_across(w);
}

void QuestionPage::add_warning(const QString& text, const QString& name) {
    auto* w = wrapped_label(text, body());
    w->setObjectName(name);
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
    add_wide(w);
}

void QuestionPage::add_questions(const std::vector<QuestionSpec>& questions,
                                 const TextOf& text_of) {
    for (const QuestionSpec& q : questions) {
        form_->rule();
        add_question(q, text_of);
    }
    form_->finish();
}

void QuestionPage::add_question(const QuestionSpec& q, const TextOf& text_of) {
    // Made on the scrolled widget itself, so that they inherit the page's type.
    QWidget* inner = body();
    const QString question = text_of(QStringLiteral("q") + q.id);
    auto* label = wrapped_label(question, inner);
    label->setFont(runtime_ui::scaled_font(label->font(), 1.05));
    if (!q.label_name.isEmpty()) {
        label->setObjectName(q.label_name);
    }
    HelpIcon* help = nullptr;
    if (q.has_help) {
        help = new HelpIcon(QStringLiteral("help_") + q.id, inner);
        connect(help, &HelpIcon::help_requested, this, &QuestionPage::help_requested);
    }
    const int row = form_->question(label, q.required, help, 1);
    const QString spoken = QStringLiteral("Question ") + q.id.left(2) + u'.' + q.id.mid(2);
    auto box = [&](const char* suffix, const char* caption) {
        return answer_box(QStringLiteral("chk_") + q.id + QString::fromLatin1(suffix),
                          QString::fromLatin1(caption), spoken, question, inner);
    };
    form_->put(box("_y", "Yes"), row, 1, 1, Qt::AlignTop);
    form_->put(box("_n", "No"), row, 2, 1, Qt::AlignTop);
    if (q.no_response) {
        form_->put(box("_nrr", "No Response Required"), row + 1, 1, 2, Qt::AlignTop);
    }
    const QString note = text_of(QStringLiteral("q") + q.id + QStringLiteral("_note"));
    if (!note.isEmpty() || !q.note_name.isEmpty()) {
        auto* n = wrapped_label(note, inner);
        QFont f = n->font();
        f.setItalic(true);
        n->setFont(f);
        if (!q.note_name.isEmpty()) {
            n->setObjectName(q.note_name);
        }
        form_->put(n, row + 1, 0, 1);
    }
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
    // Every firearm shows whole: the question asks about all of them, so the grid grows with its
    // lines (each as high as its wrapped values) rather than scrolling them out of sight.
    auto fit = [grid] {
        grid->resizeRowsToContents();
        QHeaderView* top = grid->horizontalHeader();
        int h = std::max(top->height(), top->sizeHint().height()) + 2 * grid->frameWidth();
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            h += grid->rowHeight(r);
        }
        const int floor = grid->property("least_height").toInt();
        grid->setMinimumHeight(std::max(h, floor));
    };
    QObject::connect(headers, &QAbstractItemModel::modelReset, grid, fit);
    QObject::connect(headers, &QAbstractItemModel::layoutChanged, grid, fit);
    QObject::connect(headers, &QAbstractItemModel::rowsInserted, grid, fit);
    QObject::connect(headers, &QAbstractItemModel::rowsRemoved, grid, fit);
    QObject::connect(grid->horizontalHeader(), &QHeaderView::sectionResized, grid, fit);
    QObject::connect(grid->horizontalHeader(), &QHeaderView::geometriesChanged, grid, fit);
    fit();
    return grid;
}

Page21A::Page21A(FirearmsModel* firearms, const TextOf& text_of, QWidget* parent)
    : QuestionPage(QStringLiteral("page_b_4"), parent) {
    grid_ = make_firearms_grid(firearms, QStringLiteral("grid_firearms_21a"), body());
    grid_->setProperty("least_height", 150);
    grid_->setMinimumHeight(150);
    add_across(grid_);
    add_warning(text_of(QStringLiteral("warning_21a")), QStringLiteral("lbl_21a_warning"));
    add_warning(text_of(QStringLiteral("exception_21a")), QStringLiteral("lbl_21a_exception"));
    add_questions({{QStringLiteral("21a"), true, true, true, {}, {}}}, text_of);
}

Page21BE::Page21BE(const TextOf& text_of, QWidget* parent)
    : QuestionPage(QStringLiteral("page_b_5"), parent) {
    add_questions({{QStringLiteral("21b"), true, false, false, {}, {}},
                   {QStringLiteral("21c"), true, true, false, {}, {}},
                   {QStringLiteral("21d"), true, true, false, {}, {}},
                   {QStringLiteral("21e"), true, true, false, {}, {}}},
                  text_of);
}

Page21FJ::Page21FJ(const TextOf& text_of, QWidget* parent)
    : QuestionPage(QStringLiteral("page_b_6"), parent) {
    add_warning(text_of(QStringLiteral("warning_marijuana")), QStringLiteral("lbl_21f_warning"));
    add_questions({{QStringLiteral("21f"), true, true, false, {}, {}},
                   {QStringLiteral("21g"), true, true, false, {}, {}},
                   {QStringLiteral("21h"), true, true, false, {}, {}},
                   {QStringLiteral("21i"), true, true, false, {}, {}},
                   {QStringLiteral("21j"), true, true, false, {}, {}}},
                  text_of);
}

Page21KN::Page21KN(const TextOf& text_of, QWidget* parent)
    : QuestionPage(QStringLiteral("page_b_7"), parent) {
    add_questions({{QStringLiteral("21k"), true, true, false, {}, {}},
                   {QStringLiteral("21l"), true, true, false, {}, {}},
                   {QStringLiteral("21m1"), false, true, false, QStringLiteral("lbl_21m1a"),
                    QStringLiteral("lbl_21m1b")},
                   {QStringLiteral("21m2"), false, true, false, QStringLiteral("lbl_21m2a"),
                    QStringLiteral("lbl_21m2b")},
                   {QStringLiteral("21n"), true, false, false, {}, {}}},
                  text_of);
}

} // namespace tavix::ui
