#pragma once
// "A & D Firearm NICS Check History": the firearm's background checks, logged outside Tavix and
// taken from its Tavix forms.

#include "scrutor/gun_histories.h"
#include "scrutor/ui/record_window.h"

class QTableView;

namespace scrutor::ui {

class GunLogEditorEditBrowse : public RecordWindow {
    Q_OBJECT
public:
    GunLogEditorEditBrowse(store::Database& db, qint64 item, QWidget* parent = nullptr);
    ~GunLogEditorEditBrowse() override;

    const GunNicsHistory& logic() const { return logic_; }
    QTableView* list() const { return grid_; }

private:
    GunNicsHistory logic_;
    QTableView* grid_ = nullptr;
};

} // namespace scrutor::ui
