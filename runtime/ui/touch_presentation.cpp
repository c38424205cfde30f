#include "runtime/ui/touch_presentation.h"

#include "runtime/ui/form_preferences_ui.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLayout>
#include <QPlainTextEdit>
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
    for (QTableView* grid : screen->findChildren<QTableView*>()) {
        QHeaderView* rows = grid->verticalHeader();
        rows->setMinimumSectionSize(std::max(rows->minimumSectionSize(), touch_target_px));
        rows->setDefaultSectionSize(std::max(rows->defaultSectionSize(), touch_target_px));
    }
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

} // namespace runtime_ui
