#pragma once
// How legible and touchable a screen is, measured as a buyer meets it: the pixel height of a
// widget's type, and whether a label or button shows its whole text.

#include "runtime/ui/theme_ui.h"

#include <QAbstractButton>
#include <QColor>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QWidget>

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
