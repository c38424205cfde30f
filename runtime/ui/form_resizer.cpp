#include "runtime/ui/form_resizer.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLayout>
#include <QRegularExpression>
#include <QWidget>
#include <cmath>

namespace runtime_ui {
namespace {

constexpr char resizer_property[] = "form_resizer";

int scaled(int designed, double scale) {
    return static_cast<int>(std::lround(designed * scale));
}

QSize scaled(QSize designed, double scale, int unbounded) {
    auto one = [&](int v) { return v >= unbounded ? v : scaled(v, scale); };
    return {one(designed.width()), one(designed.height())};
}

} // namespace

QFont scaled_font(const QFont& font, double factor) {
    QFont f = font;
    f.setPixelSize(
        std::max(1, static_cast<int>(std::lround(QFontInfo(font).pixelSize() * factor))));
    return f;
}

FormResizer::FormResizer(QWidget* screen, QSize designed)
    : QObject(screen), screen_(screen), designed_(designed) {
    screen->setProperty(resizer_property, QVariant::fromValue(static_cast<QObject*>(this)));
    screen->installEventFilter(this);
    rescale();
}

FormResizer* FormResizer::of(const QWidget* screen) {
    return static_cast<FormResizer*>(screen->property(resizer_property).value<QObject*>());
}

FormResizer* FormResizer::install(QWidget* screen) {
    if (FormResizer* r = of(screen)) {
        return r;
    }
    const QVariant designed = screen->property("designed_size");
    return new FormResizer(screen, designed.isValid() ? designed.toSize() : screen->size());
}

QString FormResizer::scaled_style(const QString& style, double scale) {
    static const QRegularExpression pixels(QStringLiteral("\\{(\\d+)\\}"));
    QString out;
    qsizetype at = 0;
    for (auto it = pixels.globalMatch(style); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += style.mid(at, m.capturedStart() - at);
        out += QString::number(scaled(m.captured(1).toInt(), scale));
        at = m.capturedEnd();
    }
    return out + style.mid(at);
}

bool FormResizer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == screen_ && event->type() == QEvent::Resize) {
        rescale();
    }
    return QObject::eventFilter(watched, event);
}

void FormResizer::take_in(QWidget* widget) {
    if (!known_.insert(widget).second) {
        return;
    }
    // A widget made after a rescale was made at the scale of its parent: its designed sizes are
    // what it has divided by that scale.
    const double at = scale_;
    WidgetSizes w;
    w.widget = widget;
    w.raw = widget;
    w.font_px = static_cast<int>(std::lround(QFontInfo(widget->font()).pixelSize() / at));
    const QSize min = widget->minimumSize();
    const QSize max = widget->maximumSize();
    w.minimum = min.isNull() ? QSize() : scaled(min, 1.0 / at, QWIDGETSIZE_MAX);
    w.maximum = scaled(max, 1.0 / at, QWIDGETSIZE_MAX);
    if (auto* b = qobject_cast<QAbstractButton*>(widget)) {
        w.icon = scaled(b->iconSize(), 1.0 / at, QWIDGETSIZE_MAX);
    }
    if (auto* h = qobject_cast<QHeaderView*>(widget)) {
        w.section = scaled(h->defaultSectionSize(), 1.0 / at);
    }
    widgets_.push_back(w);
    if (widget->layout() != nullptr) {
        take_in(widget->layout());
    }
}

void FormResizer::take_in(QLayout* layout) {
    if (!known_.insert(layout).second) {
        return;
    }
    const double back = 1.0 / scale_;
    LayoutSizes l;
    l.layout = layout;
    l.raw = layout;
    if (auto* g = qobject_cast<QGridLayout*>(layout)) {
        l.horizontal = scaled(g->horizontalSpacing(), back);
        l.vertical = scaled(g->verticalSpacing(), back);
    } else {
        l.spacing = scaled(layout->spacing(), back);
    }
    const QMargins m = layout->contentsMargins();
    l.left = scaled(m.left(), back);
    l.top = scaled(m.top(), back);
    l.right = scaled(m.right(), back);
    l.bottom = scaled(m.bottom(), back);
    layouts_.push_back(l);
    for (int i = 0; i < layout->count(); ++i) {
        if (QLayout* inner = layout->itemAt(i)->layout()) {
            take_in(inner);
        }
    }
}

void FormResizer::apply(WidgetSizes& w) const {
    QWidget* widget = w.widget;
    if (w.font_px > 0) {
        const int px = std::max(1, scaled(w.font_px, scale_));
        if (QFontInfo(widget->font()).pixelSize() != px) {
            QFont f = widget->font();
            f.setPixelSize(px);
            widget->setFont(f);
        }
    }
    if (widget != screen_) {
        if (w.minimum.isValid()) {
            widget->setMinimumSize(scaled(w.minimum, scale_, QWIDGETSIZE_MAX));
        }
        widget->setMaximumSize(scaled(w.maximum, scale_, QWIDGETSIZE_MAX));
    }
    if (w.icon.isValid()) {
        static_cast<QAbstractButton*>(widget)->setIconSize(scaled(w.icon, scale_, QWIDGETSIZE_MAX));
    }
    if (w.section > 0) {
        static_cast<QHeaderView*>(widget)->setDefaultSectionSize(scaled(w.section, scale_));
    }
    const QVariant style = widget->property(scaled_style_property);
    if (style.isValid()) {
        widget->setStyleSheet(scaled_style(style.toString(), scale_));
    }
}

void FormResizer::apply(LayoutSizes& l) const {
    QLayout* layout = l.layout;
    if (auto* g = qobject_cast<QGridLayout*>(layout)) {
        if (l.horizontal >= 0) {
            g->setHorizontalSpacing(scaled(l.horizontal, scale_));
        }
        if (l.vertical >= 0) {
            g->setVerticalSpacing(scaled(l.vertical, scale_));
        }
    } else if (l.spacing >= 0) {
        layout->setSpacing(scaled(l.spacing, scale_));
    }
    layout->setContentsMargins(scaled(l.left, scale_), scaled(l.top, scale_),
                               scaled(l.right, scale_), scaled(l.bottom, scale_));
}

void FormResizer::rescale() {
    // Forget what is gone, so that a new widget at a freed address is taken in.
    std::erase_if(widgets_, [this](const WidgetSizes& w) {
        return w.widget.isNull() ? (known_.erase(w.raw), true) : false;
    });
    std::erase_if(layouts_, [this](const LayoutSizes& l) {
        return l.layout.isNull() ? (known_.erase(l.raw), true) : false;
    });
    const size_t old_widgets = widgets_.size();
    const size_t old_layouts = layouts_.size();
    take_in(screen_);
    for (QWidget* w : screen_->findChildren<QWidget*>()) {
        if (!w->isWindow()) {
            take_in(w);
        }
    }
    const QSize now = screen_->size();
    const double s =
        std::max(1.0, std::min(double(now.width()) / std::max(1, designed_.width()),
                               double(now.height()) / std::max(1, designed_.height())));
    const bool changed = std::abs(s - scale_) > 0.001;
    scale_ = s;
    // Only what is new when the scale stays: a resize by a pixel must not restyle the screen.
    for (size_t i = changed ? 0 : old_widgets; i < widgets_.size(); ++i) {
        apply(widgets_[i]);
    }
    for (size_t i = changed ? 0 : old_layouts; i < layouts_.size(); ++i) {
        apply(layouts_[i]);
    }
}

} // namespace runtime_ui
