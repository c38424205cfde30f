#include "scrutor/ui/cut_value_tips.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace scrutor::ui {
namespace {

class CutValueTips : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip) {
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        }
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const QStyle* style = view->style();
        const int margins =
            2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &o, view);
        if (!o.text.isEmpty() && o.fontMetrics.horizontalAdvance(o.text) > room.width() - margins) {
            QToolTip::showText(event->globalPos(), o.text, view->viewport(), option.rect);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
};

} // namespace

void tip_cut_values(QAbstractItemView* grid) {
    grid->setItemDelegate(new CutValueTips(grid));
}

} // namespace scrutor::ui
