/*
 * Serves one of the browser logic's three lists as a table, fixed by which_ at construction. Each
 * call reads the logic directly, so the logic must outlive the model. The model does not notice
 * changes by itself: begin_change must come before a change of the rows and end_change after it,
 * or attached views keep outdated row counts.
 */
#include "scrutor/ui/tavix_browser_models.h"

namespace scrutor::ui {

BrowserListModel::BrowserListModel(TavixBrowserLogic& logic, Which which, QObject* parent)
    : QAbstractTableModel(parent), logic_(logic), which_(which) {}

// The firearms case leaves the switch for the shared return below, as in rowCount and data. A new
// Which value without its own case would show the firearm list.
const QStringList& BrowserListModel::headers() const {
    switch (which_) {
    case Which::events:
        return TavixBrowserLogic::list_headers();
    case Which::versions:
        return TavixBrowserLogic::version_headers();
    case Which::firearms:
        break;
    }
    return TavixBrowserLogic::firearm_headers();
}

int BrowserListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    switch (which_) {
    case Which::events:
        return static_cast<int>(logic_.list().size());
    case Which::versions:
        return static_cast<int>(logic_.versions().size());
    case Which::firearms:
        break;
    }
    return static_cast<int>(logic_.firearms().size());
}

int BrowserListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headers().size());
}

QVariant BrowserListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) {
        return {};
    }
    const size_t row = static_cast<size_t>(index.row());
    switch (which_) {
    case Which::events:
        return logic_.list_text(row, index.column());
    case Which::versions:
        return logic_.version_text(row, index.column());
    case Which::firearms:
        break;
    }
    return logic_.firearm_text(row, index.column());
}

// With three headers, sections 0 to 2 have text and section 3 gives an empty value.
QVariant BrowserListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= headers().size()) {
        return {};
    }
    return headers()[section];
}

} // namespace scrutor::ui
