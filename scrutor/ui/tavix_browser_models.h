#pragma once
// The form browser's three lists as table models over the logic's own rows: nothing is copied,
// and each text (the business-day age among them) is made only when a row is drawn.

#include "scrutor/tavix_browser.h"

#include <QAbstractTableModel>

namespace scrutor::ui {

class BrowserListModel : public QAbstractTableModel {
public:
    enum class Which { events, versions, firearms };
    BrowserListModel(TavixBrowserLogic& logic, Which which, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Around a change of the logic's rows.
    void begin_change() { beginResetModel(); }
    void end_change() { endResetModel(); }

private:
    const QStringList& headers() const;

    TavixBrowserLogic& logic_;
    Which which_;
};

} // namespace scrutor::ui
