#pragma once
// The list of the A & D book browser (`grid_invt`): a table model over the logic's selection.
// It holds no rows of its own; each cell's text is formatted when the view draws it.

#include "scrutor/ad_browser.h"

#include <QAbstractTableModel>
#include <QColor>

namespace scrutor::ui {

class AdBookModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // `accent` paints the lines of tagged firearms; every other line is white.
    AdBookModel(const AdBrowser& browser, QColor accent, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The header of the column that gives the current order is bold.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // After the logic changed its selection or order.
    void reload();
    // After one row changed (its tag).
    void row_changed(size_t pos);

private:
    const AdBrowser& browser_;
    QColor accent_;
};

} // namespace scrutor::ui
