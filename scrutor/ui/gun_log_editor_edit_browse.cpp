#include "scrutor/ui/gun_log_editor_edit_browse.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace scrutor::ui {

GunLogEditorEditBrowse::GunLogEditorEditBrowse(store::Database& db, qint64 item, QWidget* parent)
    : RecordWindow(nics_history_name, nics_history_caption, QSize(760, 420), parent),
      logic_(db, item) {
    auto* model = new HistoryTableModel(
        GunNicsHistory::headers(), [this] { return logic_.rows().size(); },
        [this](size_t row, int column) { return logic_.cell(row, column); }, this);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("grid_checks"));
    grid_->setModel(model);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->horizontalHeader()->setStretchLastSection(true);
    fit_columns_to_headers(grid_);
    if (logic_.current() >= 0) {
        grid_->setCurrentIndex(model->index(static_cast<int>(logic_.current()), 0));
    }

    auto* back = new QPushButton(QStringLiteral("Return"), this);
    back->setObjectName(QStringLiteral("cmd_return"));
    connect(back, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addWidget(back, 0, Qt::AlignRight);
    grid_->setFocus();
}

} // namespace scrutor::ui
