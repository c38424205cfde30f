#include "tavix/ui/question_pages.h"

#include "runtime/ui/form_resizer.h"
#include "runtime/ui/literal_text.h"
#include "tavix/ui/firearms_model.h"
#include "tavix/ui/form_builder.h"
#include "tavix/ui/help_icon.h"

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QStyle>
#include <QTableView>
#include <algorithm>
#include <vector>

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

// Question 1's column: its title is the long one, and it holds the manufacturer.
constexpr int wide_column = 1;

// The words of `text` on lines no wider than `room` px; a longer word stands on a line alone.
QString wrapped(const QString& text, const QFontMetrics& metrics, int room) {
    QStringList lines;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (!lines.isEmpty() && metrics.horizontalAdvance(lines.last() + u' ' + word) <= room) {
            lines.last() += u' ' + word;
        } else {
            lines << word;
        }
    }
    return lines.join(u'\n');
}

int widest_word(const QString& text, const QFontMetrics& metrics) {
    int widest = 0;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        widest = std::max(widest, metrics.horizontalAdvance(word));
    }
    return widest;
}

class FirearmsGrid;

// The column titles wrapped to the columns the grid plans, so that none is cut at any width.
class WrappedTitles : public QIdentityProxyModel {
public:
    explicit WrappedTitles(FirearmsGrid* grid);
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    FirearmsGrid* grid_;
};

// The header as high as its wrapped titles now are (Qt keeps the height it first worked out).
class TitlesHeader : public QHeaderView {
public:
    explicit TitlesHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}
    QSize sizeHint() const override {
        QSize hint = QHeaderView::sizeHint();
        int high = 0;
        for (int i = 0; i < count(); ++i) {
            high = std::max(high, sectionSizeFromContents(i).height());
        }
        hint.setHeight(high);
        return hint;
    }

protected:
    // The grid plans the widths; a title's own would be worked out in bold, wider than drawn.
    QSize sectionSizeFromContents(int logical) const override {
        return {minimumSectionSize(), QHeaderView::sectionSizeFromContents(logical).height()};
    }
};

// The firearms grid shares its width out itself: each column gets what its title and values
// need on one line where the width allows, else no less than its longest word, the rest in
// proportion; question 1's column takes what is left, at least two fifths of the width where its
// title needs that. The titles wrap to their columns and the values at their spaces, so at any
// window size every title and value shows whole.
class FirearmsGrid : public QTableView {
public:
    FirearmsGrid(FirearmsModel* model, QWidget* parent) : QTableView(parent) {
        setHorizontalHeader(new TitlesHeader(this));
        titles_ = new WrappedTitles(this);
        titles_->setSourceModel(model);
        setModel(titles_);
    }

    // Room for a column's title text in the column planned for it.
    int title_room(int column) const {
        const std::vector<int> widths = plan();
        return column < static_cast<int>(widths.size()) ? widths[column] - title_margins() : 0;
    }
    int sizeHintForColumn(int column) const override {
        const std::vector<int> widths = plan();
        return column < static_cast<int>(widths.size()) ? widths[column]
                                                        : QTableView::sizeHintForColumn(column);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QTableView::resizeEvent(event);
        replan();
    }
    void changeEvent(QEvent* event) override {
        QTableView::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            replan();
        }
    }

private:
    struct Need {
        int least = 0;
        int natural = 0;
    };
    int title_margins() const {
        return 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader());
    }
    int value_margins() const {
        return 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    }
    Need need(int column) const {
        const QFontMetrics title_metrics = horizontalHeader()->fontMetrics();
        const QString title = titles_->sourceModel()->headerData(column, Qt::Horizontal).toString();
        // A pixel to spare on each: a column exactly as wide as its text may still elide it.
        Need n{widest_word(title, title_metrics) + title_margins() + 2,
               title_metrics.horizontalAdvance(title) + title_margins() + 2};
        n.least = std::max(n.least, horizontalHeader()->minimumSectionSize());
        n.natural = std::max(n.natural, n.least);
        const QFontMetrics value_metrics = fontMetrics();
        for (int r = 0; r < titles_->rowCount(); ++r) {
            const QString value = titles_->index(r, column).data().toString();
            n.least = std::max(n.least, widest_word(value, value_metrics) + value_margins() + 2);
            n.natural =
                std::max(n.natural, value_metrics.horizontalAdvance(value) + value_margins() + 2);
        }
        return n;
    }
    std::vector<int> plan() const {
        const int columns = titles_->columnCount();
        std::vector<Need> needs;
        for (int c = 0; c < columns; ++c) {
            needs.push_back(need(c));
        }
        std::vector<int> widths(static_cast<size_t>(columns), 0);
        if (columns <= wide_column) {
            return widths;
        }
        const int width = viewport()->width();
        const Need& wide_need = needs[wide_column];
        const int wide = std::max(wide_need.least, std::min(wide_need.natural, width * 2 / 5));
        qint64 least = 0;
        qint64 natural = 0;
        for (int c = 0; c < columns; ++c) {
            if (c != wide_column) {
                least += needs[c].least;
                natural += needs[c].natural;
            }
        }
        const qint64 room = width - wide - least; // beyond every other column's least
        const qint64 spread = natural - least;
        int others = 0;
        for (int c = 0; c < columns; ++c) {
            if (c == wide_column) {
                continue;
            }
            const Need& n = needs[c];
            widths[c] = room >= spread ? n.natural
                        : room <= 0
                            ? n.least
                            : n.least + static_cast<int>((n.natural - n.least) * room / spread);
            others += widths[c];
        }
        widths[wide_column] = std::max(wide, width - others);
        return widths;
    }
    // The header works the fitted columns out again when what they depend on changes.
    void replan() {
        std::vector<int> widths = plan();
        if (widths != planned_) {
            planned_ = std::move(widths);
            Q_EMIT titles_->headerDataChanged(Qt::Horizontal, 0, titles_->columnCount() - 1);
        }
    }

    WrappedTitles* titles_ = nullptr;
    std::vector<int> planned_;
};

WrappedTitles::WrappedTitles(FirearmsGrid* grid) : QIdentityProxyModel(grid), grid_(grid) {}

QVariant WrappedTitles::headerData(int section, Qt::Orientation orientation, int role) const {
    const QVariant value = QIdentityProxyModel::headerData(section, orientation, role);
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return value;
    }
    return wrapped(value.toString(), grid_->horizontalHeader()->fontMetrics(),
                   grid_->title_room(section));
}

} // namespace

// The question's text, then Yes and No, each answer in the same column for every question of
// the four pages, as on the paper form; 21.a's No Response Required under its Yes and No.
QuestionPage::QuestionPage(const QString& page_name, QWidget* parent) : QWidget(parent) {
    setObjectName(page_name);
    touch_page(this);
    form_ = std::make_unique<FormGrid>(scrolled_body(this), std::initializer_list<int>{1, 0, 0});
}

// Defined here, where form_builder.h is included, because unique_ptr needs the complete FormGrid
// to delete it.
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

// Comes last on a page, since finish() closes the form after the questions.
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
    // An id of 21a gives the text keys q21a and q21a_note, the help topic help_21a and the boxes
    // chk_21a_y and chk_21a_n.
    const QString question = text_of(QStringLiteral("q") + q.id);
    auto* label = wrapped_label(question, inner);
    label->setFont(runtime_ui::scaled_font(label->font(), 1.05));
    if (!q.label_name.isEmpty()) {
        label->setObjectName(q.label_name);
    }
    HelpIcon* help = nullptr;
    if (q.has_help) {
        help = new HelpIcon(QStringLiteral("help_") + q.id, inner);
        // The page passes the request on as its own signal, so it needs no PageHost.
        connect(help, &HelpIcon::help_requested, this, &QuestionPage::help_requested);
    }
    const int row = form_->question(label, q.required, help, 1);
    // Puts a point after the first two characters: 21a is spoken as 21.a and 21m1 as 21.m1. An id
    // must therefore begin with a two-digit number.
    const QString spoken = QStringLiteral("Question ") + q.id.left(2) + u'.' + q.id.mid(2);
    auto box = [&](const char* suffix, const char* caption) {
        return answer_box(QStringLiteral("chk_") + q.id + QString::fromLatin1(suffix),
                          QString::fromLatin1(caption), spoken, question, inner);
    };
    form_->put(box("_y", "Yes"), row, 1, 1, Qt::AlignTop);
    form_->put(box("_n", "No"), row, 2, 1, Qt::AlignTop);
    // Goes one row down across both answer columns. The note below uses the same row in column 0,
    // so the two can stand side by side.
    if (q.no_response) {
        form_->put(box("_nrr", "No Response Required"), row + 1, 1, 2, Qt::AlignTop);
    }
    const QString note = text_of(QStringLiteral("q") + q.id + QStringLiteral("_note"));
    // A named note gets its label even when its text is empty, so that it can be found by name; a
    // note with neither text nor name is left out.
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
    auto* grid = new FirearmsGrid(model, parent);
    grid->setObjectName(name);
    QAbstractItemModel* headers = grid->model();
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->verticalHeader()->hide();
    // The grid plans the fitted columns; question 1's takes what they leave.
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setSectionResizeMode(wide_column, QHeaderView::Stretch);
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
    // Both parts of 21.m name their two labels, so their notes are made even when the text is
    // empty.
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
