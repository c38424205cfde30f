/*
 * Pairs a list of saved edits with a read-only text pane for the highlighted one. Two events keep
 * them in step: a row change moves the logic's current edit, and the list gaining the focus calls
 * the logic's focus. Both then refill the pane through show_changes.
 */
#include "scrutor/ui/gun_log_editor_edit_history.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace scrutor::ui {

GunLogEditorEditHistory::GunLogEditorEditHistory(store::Database& db, qint64 item, QWidget* parent)
    : RecordWindow(edit_history_name, edit_history_caption, QSize(820, 480), parent),
      logic_(db, item) {
    // The first edit is highlighted before the list is watched: its changes show once the list
    // takes the focus.
    grid_ = history_list(this, QStringLiteral("grid_edits"), history_model(logic_, this),
                         logic_.current());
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

    // This is the selection model that setModel created inside history_list; giving the list
    // another model later would leave this connection on the old one.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                logic_.set_current(current.row());
                show_changes();
            });
    grid_->setFocus();
}

// The event is only observed: the base class's answer is returned, so the list still handles its
// own focus change.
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

// The list reads the logic's rows: it goes before the logic does.
GunLogEditorEditHistory::~GunLogEditorEditHistory() {
    // Left to the base class, the list would be deleted after logic_.
    delete grid_;
}

} // namespace scrutor::ui
