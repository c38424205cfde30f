#pragma once
// What the record view and its two history windows share: modal, on top, no close or minimise
// box (each is left through its own button), the theme and the window preferences of this
// computer, and the test seam's hook.

#include <QAbstractTableModel>
#include <QDialog>
#include <QStringList>
#include <functional>

class QTableView;

namespace scrutor::ui {

class RecordWindow : public QDialog {
    Q_OBJECT
public:
    RecordWindow(const QString& name, const QString& caption, QSize designed,
                 QWidget* parent = nullptr);

    // Applies the preferences, hides `caller` while open, runs modally, shows `caller` again.
    void run(QWidget* caller);
    // Presses the button with this caption (the test seam's answer).
    bool press(const QString& caption);

    void reject() override {} // no close box: Escape does nothing either
    void done(int result) override;
};

// A read-only list over a logic's own rows: it copies nothing and formats only the cells drawn.
class HistoryTableModel : public QAbstractTableModel {
public:
    HistoryTableModel(QStringList headers, std::function<size_t()> count,
                      std::function<QString(size_t, int)> cell, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList headers_;
    std::function<size_t()> count_;
    std::function<QString(size_t, int)> cell_;
};

// A history's list over its logic's rows (the logic must outlive it).
template <class History> HistoryTableModel* history_model(const History& h, QObject* parent) {
    return new HistoryTableModel(
        History::headers(), [&h] { return h.rows().size(); },
        [&h](size_t row, int column) { return h.cell(row, column); }, parent);
}

// A read-only list with whole-line highlight, each column at least as wide as its header, and
// the row `current` highlighted (none when below 0).
QTableView* history_list(QWidget* parent, const QString& name, QAbstractItemModel* model,
                         long current);

} // namespace scrutor::ui
