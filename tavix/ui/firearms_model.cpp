/*
 * Presents a list of gun records that it does not own as a flat six-column table, reading the list
 * at each request. The list must outlive the model, and whoever changes it must call reload(),
 * since views learn of changes in no other way.
 */
#include "tavix/ui/firearms_model.h"

namespace tavix::ui {

namespace {
constexpr const char16_t* columns[] = {u"gunline", u"gunman",  u"gunmod",
                                       u"serial",  u"guntype", u"guncal"};
}

FirearmsModel::FirearmsModel(const std::vector<store::Record>& guns, QStringList headers,
                             QObject* parent)
    : QAbstractTableModel(parent), guns_(guns), headers_(std::move(headers)) {}

int FirearmsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(guns_.size());
}

int FirearmsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 6;
}

QVariant FirearmsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= 6) {
        return {};
    }
    const store::Record& r = guns_[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        if (index.column() == 0) {
            return r.integer(u"gunline");
        }
        return r.text(QStringView(columns[index.column()])).trimmed();
    }
    if (role == Qt::TextAlignmentRole && index.column() == 0) {
        return int(Qt::AlignCenter);
    }
    return {};
}

QVariant FirearmsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 6) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (section == 0) {
        return QStringLiteral("#");
    }
    // Section 0 is the "#", so section 1 takes the first header; value() gives an empty title if
    // the list is shorter.
    return headers_.value(section - 1);
}

// Nothing stands between the two calls because the list was changed beforehand; the reset makes
// views discard their indexes and ask again.
void FirearmsModel::reload() {
    beginResetModel();
    endResetModel();
}

} // namespace tavix::ui
