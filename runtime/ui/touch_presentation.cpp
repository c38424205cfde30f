#include "runtime/ui/touch_presentation.h"

#include "runtime/ui/form_preferences_ui.h"
#include "runtime/ui/theme_ui.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLayout>
#include <QListView>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextDocument>
#include <QWidget>
#include <cmath>
#include <utility>
#include <vector>

namespace runtime_ui {
namespace {

bool touch_on = false;

void set_pixel_size(QWidget* w, int px) {
    QFont f = w->font();
    f.setPixelSize(px);
    w->setFont(f);
}

QSize within_least_display(QSize designed, QSize needed) {
    return designed.expandedTo(needed).boundedTo(touch_least_display);
}

// A scroll bar a finger can drag: as wide as a target, its handle as long.
class TouchScrollStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        const int base = QProxyStyle::pixelMetric(metric, option, widget);
        if (metric == PM_ScrollBarExtent || metric == PM_ScrollBarSliderMin) {
            return std::max(base, touch_target_px);
        }
        return base;
    }
};

QStyle* touch_scroll_style() {
    // One for the whole program, kept to its end: widgets do not own a style set on them.
    static QStyle* const style = new TouchScrollStyle;
    return style;
}

// List rows and drop-down entries a finger hits.
class TouchRows : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QSize hint = QStyledItemDelegate::sizeHint(option, index);
        return {hint.width(), std::max(hint.height(), touch_target_px)};
    }
};

constexpr char touch_rows_property[] = "touch_rows";

// The chosen row read at arm's length: the platform's white on light blue is about 3.7:1; the
// highlight is darkened until its text reads at 4.5:1.
void legible_selection(QWidget* view) {
    QPalette p = view->palette();
    bool changed = false;
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        QColor back = p.color(g, QPalette::Highlight);
        const QColor text = p.color(g, QPalette::HighlightedText);
        for (int i = 0; i < 20 && contrast_ratio(text, back) < 4.5; ++i) {
            back = text.lightness() > 128 ? back.darker(112) : back.lighter(112);
            changed = true;
        }
        p.setColor(g, QPalette::Highlight, back);
    }
    if (changed) {
        view->setPalette(p);
    }
}

void touch_scroll_bars(QAbstractScrollArea* area) {
    for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
        if (bar != nullptr && bar->style() != touch_scroll_style()) {
            bar->setStyle(touch_scroll_style());
        }
    }
}

} // namespace

void set_touch_presentation(bool on) {
    touch_on = on;
}

bool touch_presentation() {
    return touch_on;
}

void present_for_touch(QWidget* screen) {
    if (!touch_presentation()) {
        return;
    }
    // The fonts a screen set on purpose (a heading, a larger text) keep their proportions to the
    // rest: all grow by the one factor that lifts the smallest to the touch size.
    const int base = QFontInfo(screen->font()).pixelSize();
    int least = base;
    struct Before {
        QWidget* widget;
        int px;
        bool own; // set by the screen; the others inherit the screen's
    };
    std::vector<Before> before;
    for (QWidget* w : screen->findChildren<QWidget*>()) {
        before.push_back({w, QFontInfo(w->font()).pixelSize(), w->testAttribute(Qt::WA_SetFont)});
        least = std::min(least, before.back().px);
    }
    const double factor = least < touch_text_px ? double(touch_text_px) / std::max(1, least) : 1.0;
    auto grown = [factor](int px) {
        return std::max(touch_text_px, static_cast<int>(std::lround(px * factor)));
    };
    set_pixel_size(screen, grown(base));
    for (const Before& b : before) {
        if (b.own) {
            set_pixel_size(b.widget, grown(b.px));
        }
    }
    // Some widgets take a font of their own kind from the platform (a grid's header) rather than
    // the screen's: they are given theirs.
    for (const Before& b : before) {
        if (QFontInfo(b.widget->font()).pixelSize() < grown(b.px)) {
            set_pixel_size(b.widget, grown(b.px));
        }
    }
    for (QAbstractButton* b : screen->findChildren<QAbstractButton*>()) {
        // Wider with its text; a finger's height at least.
        const QSize min = b->minimumSize();
        b->setMinimumSize(
            std::max(touch_target_px, static_cast<int>(std::lround(min.width() * factor))),
            std::max(touch_target_px, min.height()));
    }
    touch_lists(screen);
    const QVariant designed_property = screen->property(designed_size_property);
    const QSize designed =
        designed_property.isValid() ? designed_property.toSize() : screen->size();
    const QSize larger(static_cast<int>(std::lround(designed.width() * factor)),
                       static_cast<int>(std::lround(designed.height() * factor)));
    QSize size = within_least_display(larger, screen->minimumSizeHint());
    screen->resize(size);
    // A text area without a scroll bar would cut its larger text off: the screen grows until the
    // whole text shows.
    for (QPlainTextEdit* area : screen->findChildren<QPlainTextEdit*>()) {
        if (area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
            continue;
        }
        if (QLayout* layout = screen->layout()) {
            layout->invalidate();
            layout->activate(); // lays the hidden screen out at its new size
        }
        const QFontMetrics metrics(area->font());
        const int margin = static_cast<int>(std::ceil(area->document()->documentMargin()));
        const QRect room = area->contentsRect();
        const int text_height = metrics
                                    .boundingRect(QRect(0, 0, room.width() - 2 * margin, 1 << 20),
                                                  Qt::TextWordWrap, area->toPlainText())
                                    .height();
        // A line to spare: the text area wraps by its own rules.
        const int extra = text_height + 2 * margin + metrics.lineSpacing() - room.height();
        if (extra > 0) {
            size = within_least_display(size, size + QSize(0, extra));
            screen->resize(size);
        }
    }
    // The saved size of a window opened before is kept only down to this: the preferences take
    // the designed size as the least.
    screen->setProperty(designed_size_property, size);
}

void touch_lists(QWidget* screen, bool scroll_areas) {
    if (!touch_presentation()) {
        return;
    }
    for (QTableView* grid : screen->findChildren<QTableView*>()) {
        QHeaderView* rows = grid->verticalHeader();
        rows->setMinimumSectionSize(std::max(rows->minimumSectionSize(), touch_target_px));
        rows->setDefaultSectionSize(std::max(rows->defaultSectionSize(), touch_target_px));
    }
    for (QAbstractScrollArea* area : screen->findChildren<QAbstractScrollArea*>()) {
        if (qobject_cast<QAbstractItemView*>(area) != nullptr) {
            legible_selection(area);
        }
        auto* list = qobject_cast<QListView*>(area);
        if (scroll_areas || qobject_cast<QAbstractItemView*>(area) != nullptr) {
            touch_scroll_bars(area);
        }
        if (list != nullptr && !list->property(touch_rows_property).toBool()) {
            list->setItemDelegate(new TouchRows(list));
            list->setProperty(touch_rows_property, true);
        }
    }
    for (QComboBox* box : screen->findChildren<QComboBox*>()) {
        if (!box->property(touch_rows_property).toBool()) {
            box->setItemDelegate(new TouchRows(box));
            box->setProperty(touch_rows_property, true);
        }
        touch_scroll_bars(box->view());
        legible_selection(box->view());
    }
}

} // namespace runtime_ui
