#include "scrutor/ui/record_window.h"

#include "runtime/ui/box_screen.h"
#include "runtime/ui/form_preferences_ui.h"
#include "runtime/ui/test_seam.h"
#include "scrutor/ui/cut_value_tips.h"

#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTableView>

namespace scrutor::ui {

RecordWindow::RecordWindow(const QString& name, const QString& caption, QSize designed,
                           QWidget* parent)
    : QDialog(parent) {
    setObjectName(name);
    setWindowTitle(caption);
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowStaysOnTopHint);
    setProperty(runtime_ui::designed_size_property, designed);
    resize(designed);
}

// Visibility is read before hiding, so a caller that was null or already hidden is not shown
// afterwards.
void RecordWindow::run(QWidget* caller) {
    const bool caller_was_visible = caller != nullptr && caller->isVisible();
    if (caller_was_visible) {
        runtime_ui::hide_caller(caller);
    }
    // Before showing, so a saved place replaces the centring.
    runtime_ui::load_form_preferences(this);
    // Armed before exec, because exec does not return until the window has closed.
    runtime_ui::test_seam::arm(this, caller, [this](const QString& answer) { press(answer); });
    exec();
    if (caller_was_visible) {
        caller->show();
    }
}

// Compares the text without its mnemonic mark and in any letter case: a button "&Return" answers
// to "return". Hidden or disabled buttons are passed over, and false means nothing was clicked.
bool RecordWindow::press(const QString& caption) {
    for (QPushButton* b : findChildren<QPushButton*>()) {
        if (QString(b->text()).remove(u'&').compare(caption, Qt::CaseInsensitive) == 0 &&
            b->isVisible() && b->isEnabled()) {
            b->click();
            return true;
        }
    }
    return false;
}

void RecordWindow::done(int result) {
    // Saved before QDialog::done hides the window, while it still has the place and size the user
    // left.
    runtime_ui::save_form_preferences(this);
    QDialog::done(result);
}

HistoryTableModel::HistoryTableModel(QStringList headers, std::function<size_t()> count,
                                     std::function<QString(size_t, int)> cell, QObject* parent)
    : QAbstractTableModel(parent), headers_(std::move(headers)), count_(std::move(count)),
      cell_(std::move(cell)) {}

// The table is flat: a valid parent is a cell, and cells have no rows below them.
int HistoryTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(count_());
}

int HistoryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant HistoryTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) {
        return {};
    }
    return cell_(static_cast<size_t>(index.row()), index.column());
}

QVariant HistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= headers_.size()) {
        return {};
    }
    return headers_.at(section);
}

QTableView* history_list(QWidget* parent, const QString& name, QAbstractItemModel* model,
                         long current) {
    auto* list = new QTableView(parent);
    list->setObjectName(name);
    list->setModel(model);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->verticalHeader()->hide();
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->horizontalHeader()->setStretchLastSection(true);
    tip_cut_values(list);
    // A firearm's history is a handful of lines: each column opens as wide as its header and
    // its longest value (a NICS transaction code of twenty characters), so none opens cut.
    const QFontMetrics titles(list->horizontalHeader()->font());
    const QFontMetrics values(list->font());
    const int margins =
        2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1) + 8;
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString header = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        int wide = std::max(90, titles.horizontalAdvance(header) + 24);
        for (int r = 0; r < model->rowCount(); ++r) {
            wide = std::max(wide, values.horizontalAdvance(model->index(r, c).data().toString()) +
                                      margins);
        }
        list->setColumnWidth(c, wide);
    }
    if (current >= 0) {
        list->setCurrentIndex(model->index(static_cast<int>(current), 0));
    }
    return list;
}

} // namespace scrutor::ui
