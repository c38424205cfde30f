/*
 * Presents looked-up records as a flat table, where a column's position selects the record field
 * to read and the heading to show.
 */
#include "tavix/ui/select_zipcode_model.h"

namespace tavix::ui {

// Keeps a reference to the rows, not a copy: the caller's vector must outlive the model and stay
// unchanged while a view shows it.
ZipcodeRowsModel::ZipcodeRowsModel(const std::vector<store::Record>& rows,
                                   std::vector<ZipcodeColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows), columns_(std::move(columns)) {}

int ZipcodeRowsModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells in a table have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ZipcodeRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ZipcodeRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) {
        return {};
    }
    const store::Record& r = rows_[static_cast<size_t>(index.row())];
    return r.text(columns_[static_cast<size_t>(index.column())].field);
}

QVariant ZipcodeRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount()) {
        // Row headings and other roles get Qt's default, which numbers sections from 1.
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return columns_[static_cast<size_t>(section)].caption;
}

} // namespace tavix::ui
