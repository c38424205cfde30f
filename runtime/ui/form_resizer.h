#pragma once
// The form-resizing component: a screen's fonts, control sizes, icon sizes, spacing and margins
// follow the window's size relative to the screen's designed size, so a larger display shows a
// proportionally larger form rather than a wider one. The smaller of the two ratios (width,
// height) sets the scale; a window at or below its designed size shows the designed form.
//
// What a screen designs it designs at scale 1: the resizer remembers each widget's designed font
// size, minimum and maximum size, icon size and each layout's spacing the first time it meets
// them, and rescales from those, never from an already rescaled value. A widget may carry a style
// sheet template in the property `scaled_style_property` whose "{N}" are pixel sizes at scale 1.
//
// A grid's columns follow the scale as well: each column's width is remembered at scale 1 (its
// width when the resizer first meets it, divided by the scale then) and shown at that times the
// scale. A width set later, by hand or by the screen, is taken as set at the scale of that
// moment, so a column the examiner widened stays as wide relative to the window at every size.
// Columns that size themselves (stretched, fitted to their contents) are left to the header.

#include <QObject>
#include <QPointer>
#include <QSize>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QFont;
class QHeaderView;
class QLayout;
class QWidget;

namespace runtime_ui {

inline constexpr char scaled_style_property[] = "scaled_style";

class FormResizer : public QObject {
public:
    // Installs itself on `screen` (its parent) and rescales on every resize.
    FormResizer(QWidget* screen, QSize designed);

    // The resizer of a screen, or null.
    static FormResizer* of(const QWidget* screen);
    // Installs a resizer on the screen unless it has one; the designed size is the screen's
    // designed-size property or, without one, its current size.
    static FormResizer* install(QWidget* screen);

    double scale() const { return scale_; }
    QSize designed() const { return designed_; }
    // Rescales for the screen's current size; widgets added since the last pass are taken in.
    void rescale();
    // A style sheet template at a scale: "{28}px" at 1.5 becomes "42px".
    static QString scaled_style(const QString& style, double scale);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct WidgetSizes {
        QPointer<QWidget> widget;
        const QObject* raw = nullptr;
        int font_px = 0;
        QSize minimum;
        QSize maximum;
        QSize icon;
        int section = 0; // default section size of a header view
    };
    struct LayoutSizes {
        QPointer<QLayout> layout;
        const QObject* raw = nullptr;
        int spacing = -1;
        int horizontal = -1;
        int vertical = -1;
        int left = 0, top = 0, right = 0, bottom = 0;
    };
    void take_in(QWidget* widget);
    void take_in(QLayout* layout);
    void take_in_columns(QHeaderView* header);
    void apply(WidgetSizes& w);
    void apply(LayoutSizes& l) const;
    void apply_columns(QHeaderView* header);
    void column_resized(QHeaderView* header, int column, int width);
    void hold_minimum(bool scaling_up_from_designed);

    QWidget* screen_;
    QSize designed_;
    double scale_ = 1.0;
    std::vector<WidgetSizes> widgets_;
    std::vector<LayoutSizes> layouts_;
    std::unordered_set<const QObject*> known_;
    // Each grid header's column widths at scale 1, by logical column; negative for a column the
    // header sizes itself.
    std::unordered_map<const QObject*, std::vector<double>> columns_;
    bool applying_ = false; // widths set by the resizer are not new designs
    // The screen's minimum at the designed scale, held while its contents are larger, so that a
    // window made larger can be made small again; empty while the layout (or the screen's own
    // setting) keeps it.
    enum class Minimum { undecided, held, not_ours } minimum_ = Minimum::undecided;
    QSize held_minimum_;
};

// A font `factor` times the size of `font` (in pixels, so that the result is the same on every
// display density).
QFont scaled_font(const QFont& font, double factor);

} // namespace runtime_ui
