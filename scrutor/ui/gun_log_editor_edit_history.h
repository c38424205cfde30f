#pragma once
// "A & D Firearm Edit History": the firearm's saved edits, with the changes of the highlighted
// edit beside the list.

#include "scrutor/gun_histories.h"
#include "scrutor/ui/record_window.h"

class QPlainTextEdit;
class QTableView;

namespace scrutor::ui {

class GunLogEditorEditHistory : public RecordWindow {
    Q_OBJECT
public:
    GunLogEditorEditHistory(store::Database& db, qint64 item, QWidget* parent = nullptr);
    ~GunLogEditorEditHistory() override;

    const GunEditHistory& logic() const { return logic_; }
    QTableView* list() const { return grid_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show_changes();

    GunEditHistory logic_;
    QTableView* grid_ = nullptr;
    QPlainTextEdit* changes_ = nullptr;
};

} // namespace scrutor::ui
