/*
 * Shows the background checks of one firearm in a modal window: the logic is built for one item, a
 * table model reads its rows in place, and Return closes the window through accept.
 */
#include "scrutor/ui/gun_log_editor_edit_browse.h"

#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace scrutor::ui {

GunLogEditorEditBrowse::GunLogEditorEditBrowse(store::Database& db, qint64 item, QWidget* parent)
    : RecordWindow(nics_history_name, nics_history_caption, QSize(760, 420), parent),
      logic_(db, item) {
    grid_ = history_list(this, QStringLiteral("grid_checks"), history_model(logic_, this),
                         logic_.current());

    auto* back = new QPushButton(QStringLiteral("Return"), this);
    back->setObjectName(QStringLiteral("cmd_return"));
    connect(back, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addWidget(back, 0, Qt::AlignRight);
    grid_->setFocus();
}

// The list reads the logic's rows: it goes before the logic does.
GunLogEditorEditBrowse::~GunLogEditorEditBrowse() {
    // Members are destroyed before the base class deletes its child widgets, so without this the
    // list would outlive logic_.
    delete grid_;
}

} // namespace scrutor::ui
