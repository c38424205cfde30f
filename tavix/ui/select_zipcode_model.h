#pragma once
// The places sharing one postal code (a_zipcode) as a read-only table over the lookup's own rows.

#include "store/record.h"

#include <QAbstractTableModel>
#include <QString>
#include <vector>

namespace tavix::ui {

struct ZipcodeColumn {
    QString field;
    QString caption;
};

class ZipcodeRowsModel : public QAbstractTableModel {
public:
    ZipcodeRowsModel(const std::vector<store::Record>& rows, std::vector<ZipcodeColumn> columns,
                     QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const std::vector<store::Record>& rows_;
    std::vector<ZipcodeColumn> columns_;
};

} // namespace tavix::ui
