#pragma once
// What both postal-code pickers share: a read-only list of the places sharing one code, the whole
// row highlighted. Enter, Escape and a double-click all close it on the highlighted row, because
// the buyer must end up with a place (Escape does not cancel). Modal, always on top, without a
// close box or minimize button; the window preferences are restored and saved.

#include "store/record.h"
#include "tavix/ui/select_zipcode_model.h"

#include <QDialog>
#include <vector>

class QTableView;

namespace tavix::ui {

class ZipcodeListScreen : public QDialog {
    Q_OBJECT
public:
    // Runs the screen modally over `caller` and returns the row it left current.
    int choose(QWidget* caller);
    int current_row() const;
    QTableView* list() const { return list_; }

    void done(int result) override;

protected:
    ZipcodeListScreen(const QString& name, const QString& caption,
                      std::vector<ZipcodeColumn> columns, const std::vector<store::Record>& rows,
                      QWidget* parent);
    void keyPressEvent(QKeyEvent* event) override;

private:
    ZipcodeRowsModel model_;
    QTableView* list_;
};

} // namespace tavix::ui
