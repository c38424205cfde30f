#pragma once
// How legible and touchable a screen is, measured as a buyer meets it: the pixel height of a
// widget's type, and whether a label or button shows its whole text.

#include <QAbstractButton>
#include <QFontInfo>
#include <QLabel>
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

} // namespace testing_support
