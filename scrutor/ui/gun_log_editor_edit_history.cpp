#include "scrutor/ui/gun_log_editor_edit_history.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace scrutor::ui {

GunLogEditorEditHistory::GunLogEditorEditHistory(store::Database& db, qint64 item, QWidget* parent)
    : RecordWindow(edit_history_name, edit_history_caption, QSize(820, 480), parent),
      logic_(db, item) {
    auto* model = new HistoryTableModel(
        GunEditHistory::headers(), [this] { return logic_.rows().size(); },
        [this](size_t row, int column) { return logic_.cell(row, column); }, this);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("grid_edits"));
    grid_->setModel(model);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->horizontalHeader()->setStretchLastSection(true);
    fit_columns_to_headers(grid_);
    grid_->installEventFilter(this);

    changes_ = new QPlainTextEdit(this);
    changes_->setObjectName(QStringLiteral("txt_changes"));
    changes_->setReadOnly(true);

    auto* back = new QPushButton(QStringLiteral("Return"), this);
    back->setObjectName(QStringLiteral("cmd_return"));
    connect(back, &QPushButton::clicked, this, &QDialog::accept);

    auto* body = new QHBoxLayout;
    body->addWidget(grid_, 1);
    body->addWidget(changes_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(back, 0, Qt::AlignRight);

    // The first edit is highlighted before the list is watched: its changes show once the list
    // takes the focus.
    if (logic_.current() >= 0) {
        grid_->setCurrentIndex(model->index(static_cast<int>(logic_.current()), 0));
    }
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                logic_.set_current(current.row());
                show_changes();
            });
    grid_->setFocus();
}

bool GunLogEditorEditHistory::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::FocusIn) {
        logic_.focus();
        show_changes();
    }
    return RecordWindow::eventFilter(watched, event);
}

void GunLogEditorEditHistory::show_changes() {
    changes_->setPlainText(logic_.mhistory_changes());
}

} // namespace scrutor::ui
