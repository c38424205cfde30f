#pragma once
// The firearms of the transaction (a_tavix_guns) as a read-only table: "#" and questions 1-5.

#include "store/record.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

namespace tavix::ui {

class FirearmsModel : public QAbstractTableModel {
public:
    // `headers`: the five column titles of questions 1 to 5 as the federal form prints them.
    FirearmsModel(const std::vector<store::Record>& guns, QStringList headers,
                  QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The list was refilled by a transition: views re-read it.
    void reload();

private:
    const std::vector<store::Record>& guns_;
    QStringList headers_;
};

} // namespace tavix::ui
