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

int scaled(double designed, double scale) {
    return static_cast<int>(std::lround(designed * scale));
}

// Width and height are treated separately, and one at or above `unbounded` passes through as it
// is. A maximum of QWIDGETSIZE_MAX means no limit and must not turn into a real limit when divided
// by the scale.
QSize scaled(QSize designed, double scale, int unbounded) {
    auto one = [&](int v) { return v >= unbounded ? v : scaled(v, scale); };
    return {one(designed.width()), one(designed.height())};
}

// Whether a column's width is whatever was last set, rather than something the header works out
// (a stretched last column, one fitted to its contents or to the grid).
bool width_is_set(const QHeaderView* header, int column) {
    // A hidden section reports size 0, which must not be remembered as a width.
    if (header->isSectionHidden(column)) {
        return false;
    }
    const QHeaderView::ResizeMode mode = header->sectionResizeMode(column);
    if (mode != QHeaderView::Interactive && mode != QHeaderView::Fixed) {
        return false;
    }
    if (header->stretchLastSection()) {
        // The stretched column is the last visible one in screen order, which differs from logical
        // order once columns are moved. With three unmoved columns and the third hidden, the walk
        // stops at column 1, and that one counts as sized by the header.
        for (int visual = header->count() - 1; visual >= 0; --visual) {
            const int last = header->logicalIndex(visual);
            if (!header->isSectionHidden(last)) {
                return last != column;
            }
        }
    }
    return true;
}

} // namespace

QFont scaled_font(const QFont& font, double factor) {
    QFont f = font;
    // QFontInfo gives a pixel size even for a font set in points, where QFont::pixelSize() is -1.
    // The floor of 1 is there because setPixelSize() refuses zero.
    f.setPixelSize(
        std::max(1, static_cast<int>(std::lround(QFontInfo(font).pixelSize() * factor))));
    return f;
}

// The first rescale() runs while scale_ is still 1.0, so whatever sizes the contents have at this
// moment become their designed sizes. Construct it after the screen is built and before anything
// else enlarges it.
FormResizer::FormResizer(QWidget* screen, QSize designed)
    : QObject(screen), screen_(screen), designed_(designed) {
    screen->setProperty(resizer_property, QVariant::fromValue(static_cast<QObject*>(this)));
    screen->installEventFilter(this);
    rescale();
}

FormResizer* FormResizer::of(const QWidget* screen) {
    // Without the property the variant is invalid, its QObject pointer is null, and the cast keeps
    // it null.
    return static_cast<FormResizer*>(screen->property(resizer_property).value<QObject*>());
}

FormResizer* FormResizer::install(QWidget* screen) {
    // A second resizer would start at scale 1 and take sizes that are already scaled for designed
    // ones.
    if (FormResizer* r = of(screen)) {
        return r;
    }
    const QVariant designed = screen->property("designed_size");
    return new FormResizer(screen, designed.isValid() ? designed.toSize() : screen->size());
}

QString FormResizer::scaled_style(const QString& style, double scale) {
    // Only braces holding nothing but digits match, so the braces of the style rules survive:
    // "QLabel{font-size:{10}px}" at 1.5 becomes "QLabel{font-size:15px}".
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
    // The event is passed on, so the screen still handles its own resize.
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
    // At scale 1.5 a font of 21 px is recorded as 14, and a minimum width of 150 as 100.
    w.font_px = static_cast<int>(std::lround(QFontInfo(widget->font()).pixelSize() / at));
    const QSize min = widget->minimumSize();
    const QSize max = widget->maximumSize();
    // A minimum of 0 by 0 means none was set. It is stored as an invalid size, which apply()
    // skips.
    w.minimum = min.isNull() ? QSize() : scaled(min, 1.0 / at, QWIDGETSIZE_MAX);
    w.maximum = scaled(max, 1.0 / at, QWIDGETSIZE_MAX);
    if (auto* b = qobject_cast<QAbstractButton*>(widget)) {
        w.icon = scaled(b->iconSize(), 1.0 / at, QWIDGETSIZE_MAX);
    }
    if (auto* h = qobject_cast<QHeaderView*>(widget)) {
        w.section = scaled(h->defaultSectionSize(), 1.0 / at);
        if (h->orientation() == Qt::Horizontal) {
            take_in_columns(h);
            // The connection ends with the header or the resizer, whichever goes first, so the
            // captured pointer is not used after the header is gone.
            connect(h, &QHeaderView::sectionResized, this,
                    [this, h](int column, int, int width) { column_resized(h, column, width); });
        }
    }
    widgets_.push_back(w);
    if (widget->layout() != nullptr) {
        take_in(widget->layout());
    }
}

// Starts behind the columns already recorded, so calling it again adds only new ones and keeps
// earlier widths. Widths stay fractional, so repeated rescaling does not pile up rounding errors:
// 100 px at scale 1.5 is kept as 66.67 and comes back as 100.
void FormResizer::take_in_columns(QHeaderView* header) {
    std::vector<double>& widths = columns_[header];
    if (widths.size() > static_cast<size_t>(header->count())) {
        widths.resize(static_cast<size_t>(header->count()));
    }
    for (int c = static_cast<int>(widths.size()); c < header->count(); ++c) {
        widths.push_back(width_is_set(header, c) ? header->sectionSize(c) / scale_ : -1.0);
    }
}

void FormResizer::column_resized(QHeaderView* header, int column, int width) {
    // Hiding a column reports a width of 0, which would wipe out its remembered width.
    if (applying_ || width <= 0 || !width_is_set(header, column)) {
        return;
    }
    const auto it = columns_.find(header);
    if (it == columns_.end()) {
        return;
    }
    std::vector<double>& widths = it->second;
    // A column can be resized before take_in_columns() has met it. Columns skipped over get -1,
    // which apply_columns() leaves alone.
    if (static_cast<size_t>(column) >= widths.size()) {
        widths.resize(static_cast<size_t>(column) + 1, -1.0);
    }
    // A column dragged to 90 px at scale 1.5 is stored as 60 and shown at 120 px when the scale
    // reaches 2.
    widths[static_cast<size_t>(column)] = width / scale_;
}

void FormResizer::apply_columns(QHeaderView* header) {
    const auto it = columns_.find(header);
    if (it == columns_.end()) {
        return;
    }
    const std::vector<double>& widths = it->second;
    const int count = std::min(header->count(), static_cast<int>(widths.size()));
    for (int c = 0; c < count; ++c) {
        const double designed = widths[static_cast<size_t>(c)];
        // The mode is asked again because a column with a recorded width may since have become
        // stretched, hidden or fitted to its contents.
        if (designed >= 0 && width_is_set(header, c)) {
            const int width = scaled(designed, scale_);
            if (header->sectionSize(c) != width) {
                header->resizeSection(c, width);
            }
        }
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
    // A grid's spacing() is -1 when its two spacings differ, so they are kept one by one.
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
        // Only nested layouts are followed here; the widgets in a layout reach take_in() through
        // findChildren() in rescale().
        if (QLayout* inner = layout->itemAt(i)->layout()) {
            take_in(inner);
        }
    }
}

void FormResizer::apply(WidgetSizes& w) {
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
        auto* header = static_cast<QHeaderView*>(widget);
        // A new default size is given to every section: the set widths are put back after it.
        applying_ = true;
        header->setDefaultSectionSize(scaled(w.section, scale_));
        if (header->orientation() == Qt::Horizontal) {
            apply_columns(header);
        }
        applying_ = false;
    }
    const QVariant style = widget->property(scaled_style_property);
    if (style.isValid()) {
        // A style sheet set again resets the palette the theme gave the control (a locked
        // answer's full-contrast text): the control keeps its own.
        const bool own_palette = widget->testAttribute(Qt::WA_SetPalette);
        const QPalette palette = widget->palette();
        widget->setStyleSheet(scaled_style(style.toString(), scale_));
        if (own_palette) {
            widget->setPalette(palette);
        }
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
        if (!w.widget.isNull()) {
            return false;
        }
        // The QPointer is already null, so the raw address is the only key left. It is used for
        // lookup and not dereferenced.
        known_.erase(w.raw);
        columns_.erase(w.raw);
        return true;
    });
    std::erase_if(layouts_, [this](const LayoutSizes& l) {
        return l.layout.isNull() ? (known_.erase(l.raw), true) : false;
    });
    // Records from these positions on are the ones this pass adds.
    const size_t old_widgets = widgets_.size();
    const size_t old_layouts = layouts_.size();
    // Must run before scale_ changes, since new widgets were made at the old scale. Going from 1
    // to 2, a designed minimum of 100 would otherwise be recorded as 50.
    take_in(screen_);
    for (QWidget* w : screen_->findChildren<QWidget*>()) {
        if (!w->isWindow()) {
            take_in(w);
        }
    }
    // Columns a grid gained since the last pass were made at the scale of that pass.
    for (size_t i = 0; i < old_widgets; ++i) {
        auto* header = qobject_cast<QHeaderView*>(widgets_[i].widget.data());
        if (header != nullptr && header->orientation() == Qt::Horizontal) {
            take_in_columns(header);
        }
    }
    const QSize now = screen_->size();
    // For a design of 800 by 600, a window of 1200 by 750 gives ratios of 1.5 and 1.25, so the
    // scale is 1.25. The inner floors prevent a division by zero, and the outer one keeps contents
    // from shrinking below their design.
    const double s =
        std::max(1.0, std::min(double(now.width()) / std::max(1, designed_.width()),
                               double(now.height()) / std::max(1, designed_.height())));
    const bool changed = std::abs(s - scale_) > 0.001;
    // Comes before any size is applied, while the contents still have their designed sizes and the
    // layout can report the minimum for them.
    hold_minimum(changed && scale_ == 1.0);
    scale_ = s;
    // Only what is new when the scale stays: a resize by a pixel must not restyle the screen.
    for (size_t i = changed ? 0 : old_widgets; i < widgets_.size(); ++i) {
        apply(widgets_[i]);
    }
    for (size_t i = changed ? 0 : old_layouts; i < layouts_.size(); ++i) {
        apply(layouts_[i]);
    }
    if (minimum_ == Minimum::held) {
        // On the next pass hold_minimum() compares the screen's minimum with this value and gives
        // up its hold if they differ.
        screen_->setMinimumSize(held_minimum_);
    }
}

void FormResizer::hold_minimum(bool scaling_up_from_designed) {
    // A window's layout asks for its contents' minimum at the present scale; a window made
    // larger could then never be made small again, since the smaller size is refused before
    // the contents shrink. The minimum at the designed scale is what the window needs: at a
    // larger size its contents grow no faster than the window does.
    QLayout* layout = screen_->layout();
    // The state leaves `undecided` once, on the first step up from scale 1 with a layout present.
    // From `held` it can only go to `not_ours`, which is final.
    if (minimum_ == Minimum::held && screen_->minimumSize() != held_minimum_) {
        minimum_ = Minimum::not_ours; // the screen set a minimum of its own
        if (layout != nullptr) {
            layout->setSizeConstraint(QLayout::SetDefaultConstraint);
        }
    }
    if (minimum_ != Minimum::undecided || !scaling_up_from_designed || layout == nullptr) {
        return;
    }
    // Brings pending layout changes into the minimum read next.
    layout->activate();
    const QSize designed = layout->totalMinimumSize();
    // Equality under the default constraint means the layout set this minimum. Any other value is
    // the screen's own and is left alone.
    if (screen_->minimumSize() == designed &&
        layout->sizeConstraint() == QLayout::SetDefaultConstraint) {
        minimum_ = Minimum::held;
        held_minimum_ = designed;
        // The layout would otherwise raise the window's minimum to its contents' again.
        layout->setSizeConstraint(QLayout::SetNoConstraint);
    } else {
        minimum_ = Minimum::not_ours;
    }
}

} // namespace runtime_ui
