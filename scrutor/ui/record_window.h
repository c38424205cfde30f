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

// Each column at least as wide as its header.
void fit_columns_to_headers(QTableView* list);

} // namespace scrutor::ui
