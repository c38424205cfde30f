#pragma once
// How legible and touchable a screen is, measured as a buyer meets it: the pixel height of a
// widget's type, and whether a label or button shows its whole text.

#include "runtime/ui/theme_ui.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QFontInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTextBlock>
#include <QTextLayout>
#include <QThread>
#include <QToolTip>
#include <QWidget>
#include <string>
#include <vector>

namespace testing_support {

// At least a finger's size (WCAG 2.5.5) and a type read at arm's length.
inline constexpr int least_target = 44;
inline constexpr int least_text_px = 18;

inline int text_px(const QWidget* w) {
    return QFontInfo(w->font()).pixelSize();
}

// A label wider or, wrapped, taller than its rectangle, or a button narrower than its caption.
inline bool text_clipped(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w);
        label != nullptr && !label->text().isEmpty()) {
        return label->wordWrap() ? label->height() < label->heightForWidth(label->width())
                                 : label->sizeHint().width() > label->width();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(w);
        button != nullptr && !button->text().isEmpty()) {
        return button->sizeHint().width() > button->width();
    }
    return false;
}

// How a value box cuts the value it shows, or empty when it shows it whole: a one-line box (or a
// drop-down's shown entry) whose text is wider or taller than the room the style gives its
// text; a multi-line box a line of which is wider than its page, or whose lines reach below
// what it shows; a label as `text_clipped` judges it.
inline std::string value_cut(const QWidget* w) {
    const auto needs = [](int wide, int high, const QRect& room) {
        return "needs " + std::to_string(wide) + "x" + std::to_string(high) + " px of " +
               std::to_string(room.width()) + "x" + std::to_string(room.height());
    };
    // One line of text in the room the style gives it.
    const auto one_line = [&needs](const QString& text, const QFontMetrics& fm, const QRect& room) {
        const int wide = fm.horizontalAdvance(text);
        return wide > room.width() || fm.height() > room.height() ? needs(wide, fm.height(), room)
                                                                  : std::string();
    };
    if (const auto* box = qobject_cast<const QLineEdit*>(w)) {
        if (box->text().isEmpty()) {
            return {};
        }
        QStyleOptionFrame o;
        o.initFrom(box);
        o.rect = box->rect();
        o.lineWidth =
            box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, box) : 0;
        o.features = QStyleOptionFrame::None;
        // Qt keeps two pixels either side of the text inside the contents.
        const QRect room = box->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &o, box)
                               .marginsRemoved(box->textMargins())
                               .adjusted(2, 0, -2, 0);
        return one_line(box->text(), box->fontMetrics(), room);
    }
    if (const auto* list = qobject_cast<const QComboBox*>(w)) {
        if (list->currentText().isEmpty()) {
            return {};
        }
        QStyleOptionComboBox o;
        o.initFrom(list);
        o.rect = list->rect();
        o.editable = list->isEditable();
        o.frame = list->hasFrame();
        o.currentText = list->currentText();
        const QRect room = list->style()->subControlRect(QStyle::CC_ComboBox, &o,
                                                         QStyle::SC_ComboBoxEditField, list);
        return one_line(list->currentText(), list->fontMetrics(), room);
    }
    if (const auto* block = qobject_cast<const QPlainTextEdit*>(w)) {
        if (block->document()->isEmpty()) {
            return {};
        }
        const int margin = static_cast<int>(block->document()->documentMargin());
        const QRect room = block->viewport()->rect().adjusted(margin, margin, -margin, -margin);
        const QFontMetrics fm = block->fontMetrics();
        // Each line as the box has laid it out, measured with the box's font; the lines stacked
        // from the top of the box's page.
        int wide = 0;
        int lines = 0;
        for (QTextBlock b = block->document()->begin(); b.isValid(); b = b.next()) {
            const QTextLayout* layout = b.layout();
            for (int i = 0; layout != nullptr && i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                wide = std::max(wide,
                                fm.horizontalAdvance(
                                    b.text().mid(line.textStart(), line.textLength()).trimmed()));
                ++lines;
            }
        }
        const int high = lines * fm.lineSpacing();
        const bool scrolled = block->verticalScrollBar()->value() > 0;
        return wide > room.width() || high > room.height() || scrolled
                   ? needs(wide, high, room) + (scrolled ? ", scrolled" : "")
                   : std::string();
    }
    if (const auto* label = qobject_cast<const QLabel*>(w); label != nullptr && text_clipped(w)) {
        return "needs " + std::to_string(label->sizeHint().width()) + " px of " +
               std::to_string(label->width());
    }
    return {};
}

// What a grid does not show whole, as its header and cells draw it: a title line wider than its
// column or the title's lines taller than the header (a title is drawn as its lines, unwrapped),
// and a value that does not fit its cell even wrapped at its spaces.
inline std::vector<std::string> grid_text_faults(const QTableView* grid) {
    std::vector<std::string> faults;
    const QAbstractItemModel* model = grid->model();
    const QHeaderView* top = grid->horizontalHeader();
    const QFontMetrics title_metrics = top->fontMetrics();
    const int title_margin = top->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, top);
    const int value_margin =
        grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    const QFontMetrics value_metrics = grid->fontMetrics();
    for (int c = 0; c < model->columnCount(); ++c) {
        if (grid->isColumnHidden(c)) {
            continue;
        }
        const std::string column = "column " + std::to_string(c + 1) + " ";
        const QStringList lines = model->headerData(c, Qt::Horizontal).toString().split(u'\n');
        for (const QString& line : lines) {
            const int wide = title_metrics.horizontalAdvance(line) + 2 * title_margin;
            if (wide > top->sectionSize(c)) {
                faults.push_back(column + "title line \"" + line.toStdString() + "\" needs " +
                                 std::to_string(wide) + " px of " +
                                 std::to_string(top->sectionSize(c)));
            }
        }
        const int high = static_cast<int>(lines.size()) * title_metrics.lineSpacing();
        if (top->isVisible() && high > top->height()) {
            faults.push_back(column + "title needs " + std::to_string(high) + " px of a " +
                             std::to_string(top->height()) + " px header");
        }
        const int room = grid->columnWidth(c) - 2 * value_margin;
        for (int r = 0; r < model->rowCount(); ++r) {
            const QString value = model->index(r, c).data().toString();
            if (value.isEmpty()) {
                continue;
            }
            const int flags = grid->wordWrap() ? Qt::TextWordWrap : 0;
            const QRect needed =
                value_metrics.boundingRect(QRect(0, 0, room, 100000), flags, value);
            if (needed.width() > room || needed.height() > grid->rowHeight(r)) {
                faults.push_back(column + "row " + std::to_string(r + 1) + " \"" +
                                 value.toStdString() + "\" needs " +
                                 std::to_string(needed.width()) + "x" +
                                 std::to_string(needed.height()) + " px of " +
                                 std::to_string(room) + "x" + std::to_string(grid->rowHeight(r)));
            }
        }
    }
    return faults;
}

// Where a grid hides part of a value from the examiner: over the rows on the screen, a cell its
// column cuts (the value wider than the cell less its margins) whose whole value is not
// the tip where the pointer rests, or a whole one that shows a tip all the same. `cut` counts
// the cells found cut.
inline std::vector<std::string> cut_cell_faults(QTableView* grid, int* cut = nullptr) {
    std::vector<std::string> faults;
    const QAbstractItemModel* model = grid->model();
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    const QFontMetrics fm = grid->fontMetrics();
    const auto tip_at = [grid](const QModelIndex& cell) {
        const QPoint at = grid->visualRect(cell).center();
        QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // A tip shown before fades out only after a while: the whole cells are asked once it has.
    const auto fade = [] {
        QToolTip::hideText();
        for (int wait = 0; wait < 200 && QToolTip::isVisible(); ++wait) {
            QThread::msleep(10);
            QApplication::processEvents();
        }
    };
    fade();
    std::vector<QModelIndex> cut_cells;
    const int first = std::max(0, grid->rowAt(0));
    int last = grid->rowAt(grid->viewport()->height() - 1);
    last = last < 0 ? model->rowCount() - 1 : last;
    for (int r = first; r <= last; ++r) {
        for (int c = 0; c < model->columnCount(); ++c) {
            if (grid->isColumnHidden(c)) {
                continue;
            }
            const QModelIndex cell = model->index(r, c);
            const QString value = cell.data().toString();
            if (value.isEmpty()) {
                continue;
            }
            // The cell as drawn: in its own font (a tagged line is bold), in its rectangle (the
            // column less the grid line) less its margins.
            const QVariant font = cell.data(Qt::FontRole);
            const QFontMetrics drawn = font.isValid() ? QFontMetrics(font.value<QFont>()) : fm;
            if (drawn.horizontalAdvance(value) > grid->visualRect(cell).width() - 2 * margin) {
                cut_cells.push_back(cell);
            } else if (const QString tip = tip_at(cell); !tip.isEmpty()) {
                faults.push_back(grid->objectName().toStdString() + " row " +
                                 std::to_string(r + 1) + " column " + std::to_string(c + 1) +
                                 " shows \"" + value.toStdString() + "\" whole, yet tips \"" +
                                 tip.toStdString() + "\"");
                fade();
            }
        }
    }
    for (const QModelIndex& cell : cut_cells) {
        const QString value = cell.data().toString();
        if (const QString tip = tip_at(cell); tip != value) {
            faults.push_back(grid->objectName().toStdString() + " row " +
                             std::to_string(cell.row() + 1) + " column " +
                             std::to_string(cell.column() + 1) + " cuts \"" + value.toStdString() +
                             "\" in " + std::to_string(grid->columnWidth(cell.column())) +
                             " px, and its tip is \"" + tip.toStdString() + "\"");
        }
    }
    QToolTip::hideText();
    if (cut != nullptr) {
        *cut = static_cast<int>(cut_cells.size());
    }
    return faults;
}

// The grid's columns narrowed as an examiner drags them, so that its values are cut; gives the
// widths back when it goes.
class NarrowedColumns {
public:
    // The last column, where it fills what the others leave, is left to the header.
    NarrowedColumns(QTableView* grid, int width) : grid_(grid) {
        const int count = grid->model()->columnCount();
        const int dragged = grid->horizontalHeader()->stretchLastSection() ? count - 1 : count;
        for (int c = 0; c < dragged; ++c) {
            widths_.push_back(grid->columnWidth(c));
            grid->setColumnWidth(c, width);
        }
        QApplication::processEvents();
    }
    ~NarrowedColumns() {
        for (int c = 0; c < static_cast<int>(widths_.size()); ++c) {
            grid_->setColumnWidth(c, widths_[static_cast<size_t>(c)]);
        }
        QApplication::processEvents();
    }
    NarrowedColumns(const NarrowedColumns&) = delete;
    NarrowedColumns& operator=(const NarrowedColumns&) = delete;

private:
    QTableView* grid_;
    std::vector<int> widths_;
};

// The contrast of a value as drawn: the commonest colour of the area is its fill, and the pixel
// that stands out most from it is the value's ink (a glyph's core or a check mark).
inline double drawn_contrast(const QImage& picture, const QRect& area) {
    QMap<QRgb, int> counts;
    QRgb fill = 0;
    int most = 0;
    const QRect r = area.intersected(picture.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const int n = ++counts[picture.pixel(x, y)];
            if (n > most) {
                most = n;
                fill = picture.pixel(x, y);
            }
        }
    }
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        best = std::max(best, runtime_ui::contrast_ratio(QColor(it.key()), QColor(fill)));
    }
    return best;
}

} // namespace testing_support
