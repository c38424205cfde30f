#include "scrutor/ui/ad_book_model.h"

#include <QFont>

namespace scrutor::ui {

AdBookModel::AdBookModel(const AdBrowser& browser, QColor accent, QObject* parent)
    : QAbstractTableModel(parent), browser_(browser), accent_(accent) {}

// A valid parent is a cell, and cells of a table have no children, so the answer there has to be
// 0.
int AdBookModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(browser_.size());
}

int AdBookModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(ad_columns().size());
}

QVariant AdBookModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
        return {};
    }
    const auto pos = static_cast<size_t>(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return browser_.cell_text(pos, static_cast<size_t>(index.column()));
    case Qt::BackgroundRole:
        return browser_.tagged(pos) ? accent_ : QColor(Qt::white);
    case Qt::ForegroundRole:
        return QColor(Qt::black);
    case Qt::FontRole:
        // The accent is the tag's colour, but faint on white (1.2:1): a tagged line is also set
        // in bold, which needs no colour to be seen. Only the weight is given, so the grid's own
        // (scaled) size stays.
        if (browser_.tagged(pos)) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::AccessibleDescriptionRole:
        return browser_.tagged(pos) ? QStringLiteral("Tagged for further review") : QString();
    default:
        return {};
    }
}

QVariant AdBookModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    const AdColumn& column = ad_columns()[static_cast<size_t>(section)];
    if (role == Qt::DisplayRole) {
        return QString::fromLatin1(column.header);
    }
    if (role == Qt::FontRole && column.order == browser_.order()) {
        // Only the bold one: the header measures its height with a font given here as it is,
        // unscaled, so the other headers keep the header's own (scaled) font.
        QFont font;
        font.setBold(true);
        return font;
    }
    return {};
}

Qt::ItemFlags AdBookModel::flags(const QModelIndex& index) const {
    // Read-only: whole lines are picked, no cell is edited.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// There is no data to swap between the two calls. The reset makes the view ask for the row count
// again and forget its current row, so the screen has to set the highlight afterwards.
void AdBookModel::reload() {
    beginResetModel();
    endResetModel();
}

void AdBookModel::row_changed(size_t pos) {
    const int row = static_cast<int>(pos);
    // The range spans the first to the last column because the tag colour fills the whole line.
    // pos has to be a row of the current selection.
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

} // namespace scrutor::ui
