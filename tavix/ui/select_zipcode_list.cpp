#include "tavix/ui/select_zipcode_list.h"

#include "runtime/ui/box_screen.h"
#include "runtime/ui/form_preferences_ui.h"
#include "runtime/ui/test_seam.h"
#include "runtime/ui/touch_presentation.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tavix::ui {

ZipcodeListScreen::ZipcodeListScreen(const QString& name, const QString& caption,
                                     std::vector<ZipcodeColumn> columns,
                                     const std::vector<store::Record>& rows, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint),
      model_(rows, std::move(columns)), list_(new QTableView(this)) {
    setObjectName(name);
    setWindowTitle(caption);
    setModal(true);
    list_->setObjectName(QStringLiteral("grd_zipcode"));
    list_->setModel(&model_);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(this);
    if (QLabel* heading = runtime_ui::caption_heading(caption, this)) {
        layout->addWidget(heading);
    }
    auto* hint =
        new QLabel(QStringLiteral("Tap the right place, or choose it and press OK."), this);
    hint->setObjectName(QStringLiteral("lbl_hint"));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    layout->addWidget(list_);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmd_ok"));
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &ZipcodeListScreen::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    if (model_.rowCount() > 0) {
        list_->selectRow(0);
    }
    // One tap chooses at a touch screen; with a mouse a click only highlights, as in any list.
    connect(list_,
            runtime_ui::touch_presentation() ? &QTableView::clicked : &QTableView::doubleClicked,
            this, &ZipcodeListScreen::accept);
    resize(520, 260);
    runtime_ui::present_for_touch(this);
    list_->resizeColumnsToContents(); // in the type the screen shows
    runtime_ui::load_form_preferences(this);
}

int ZipcodeListScreen::choose(QWidget* caller) {
    runtime_ui::test_seam::arm(this, caller, [this](const QString& answer) {
        // A test names the row to take, counting from 1.
        bool ok = false;
        // An answer of "2" takes row index 1; text that is not a number, or a row outside the
        // list, leaves the highlight where it was and still closes the screen.
        const int row = answer.toInt(&ok) - 1;
        if (ok && row >= 0 && row < model_.rowCount()) {
            list_->selectRow(row);
        }
        accept();
    });
    list_->setFocus();
    runtime_ui::place_in_middle(this);
    exec();
    return current_row();
}

// Falls back to 0 when nothing is current, so with no rows the result does not point at a real
// place.
int ZipcodeListScreen::current_row() const {
    const QModelIndex current = list_->currentIndex();
    return current.isValid() ? current.row() : 0;
}

// QDialog's accept() and reject() both end here, so the preferences are saved whichever way the
// screen closes.
void ZipcodeListScreen::done(int result) {
    runtime_ui::save_form_preferences(this);
    QDialog::done(result);
}

void ZipcodeListScreen::keyPressEvent(QKeyEvent* event) {
    // QDialog answers Enter only by clicking a default button, and the constructor adds none.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tavix::ui
