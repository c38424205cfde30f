#include "tavix/ui/frm_signature_scan_topaz.h"

#include "runtime/ui/box_screen.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/form_preferences_ui.h"
#include "runtime/ui/form_resizer.h"
#include "runtime/ui/literal_text.h"
#include "runtime/ui/touch_presentation.h"
#include "tavix/ui/signature_pad.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tavix::ui {

namespace {

QPushButton* button(const QString& name, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(runtime_ui::literal(caption), parent);
    b->setObjectName(name);
    b->setMinimumSize(120, 48); // a finger-sized target on the tablet
    // With auto-default left on, Enter in the dialog could press one of these buttons.
    b->setAutoDefault(false);
    return b;
}

} // namespace

FrmSignatureScanTopaz::FrmSignatureScanTopaz(std::optional<QString> argument, QString data_dir,
                                             runtime::Dialogs* dialogs, QWidget* parent)
    : QDialog(parent), logic_(std::move(argument)), data_dir_(std::move(data_dir)),
      own_dialogs_(dialogs ? nullptr : std::make_unique<runtime_ui::BoxDialogs>(this)),
      dialogs_(dialogs ? dialogs : own_dialogs_.get()) {
    setObjectName(QStringLiteral("frm_signature_scan_topaz"));
    // No close box and no minimise button: the screen ends only through its buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowStaysOnTopHint);
    setModal(true);
    setWindowTitle(signature::caption_default);
    resize(640, 300);
    setProperty(runtime_ui::designed_size_property, QSize(640, 300));
    setMinimumSize(400, 220);

    auto* v = new QVBoxLayout(this);
    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("lbl_caption"));
    heading_->setTextFormat(Qt::PlainText);
    heading_->setAlignment(Qt::AlignCenter);
    QFont hf = runtime_ui::scaled_font(heading_->font(), 1.5);
    hf.setBold(true);
    heading_->setFont(hf);
    v->addWidget(heading_);
    pad_ = new SignaturePad(this);
    pad_->setObjectName(QStringLiteral("ctl_signature_pad"));
    v->addWidget(pad_, 1);
    auto* sign_here = new QLabel(signature::sign_above_line, this);
    sign_here->setObjectName(QStringLiteral("lbl_sign_here"));
    sign_here->setTextFormat(Qt::PlainText);
    sign_here->setAlignment(Qt::AlignCenter);
    sign_here->setFont(runtime_ui::scaled_font(sign_here->font(), 1.2));
    v->addWidget(sign_here);

    auto* row = new QHBoxLayout();
    save_ = button(QStringLiteral("cmd_save"), signature::caption_save, this);
    clear_ = button(QStringLiteral("cmd_clear"), signature::caption_clear, this);
    cancel_ = button(QStringLiteral("cmd_cancel"), signature::caption_cancel, this);
    // Heard apart from the pad, the button says what it clears.
    clear_->setAccessibleName(QStringLiteral("Clear Signature"));
    row->addStretch(1);
    row->addWidget(save_);
    row->addWidget(clear_);
    row->addWidget(cancel_);
    row->addStretch(1);
    v->addLayout(row);

    connect(save_, &QPushButton::clicked, this, &FrmSignatureScanTopaz::save);
    connect(clear_, &QPushButton::clicked, pad_, &SignaturePad::ClearTablet);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    runtime_ui::present_for_touch(this);
}

void FrmSignatureScanTopaz::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    activate();
}

void FrmSignatureScanTopaz::activate() {
    // The caption is chosen from the name as passed, before it becomes the image's base name.
    const QString caption = logic_.window_caption();
    // Every show event leads here; a false result keeps a repeat from loading the preferences or
    // starting the pad again.
    if (!logic_.activate()) {
        return;
    }
    if (logic_.take_run_once()) {
        runtime_ui::load_form_preferences(this);
    }
    save_->setVisible(logic_.save_visible());
    cancel_->setText(runtime_ui::literal(logic_.cancel_caption()));
    setWindowTitle(caption);
    heading_->setText(logic_.heading());
    pad_->setSigCompressionMode(0);
    pad_->setTabletState(1);
}

void FrmSignatureScanTopaz::save() {
    // The pad is left as it is until logic_ calls this. The tablet state, set to 1 in activate(),
    // goes to 0 before the image settings and the write.
    const auto write = [this](const QString& path) {
        pad_->setTabletState(0);
        pad_->setJustifyMode(signature::justify_zoom_centre);
        pad_->setImageXSize(signature::image_width);
        pad_->setImageYSize(signature::image_height);
        pad_->setImagePenWidth(signature::image_pen_width);
        pad_->setimageFileFormat(signature::file_format_jpeg);
        return pad_->writeImageFile(path);
    };
    switch (logic_.save(pad_->NumberOfTabletPoints(), data_dir_, write, *dialogs_)) {
    case signature::SaveOutcome::nothing_signed:
        break;
    case signature::SaveOutcome::written:
        accept();
        break;
    // A failed write ends the dialog as Cancel does, so open_signature_screen() returns false for
    // both.
    case signature::SaveOutcome::failed:
        reject();
        break;
    }
}

// QDialog's accept() and reject() both end here, so one override covers them. The preferences are
// stored first, before the base call hides the screen.
void FrmSignatureScanTopaz::done(int result) {
    runtime_ui::save_form_preferences(this);
    QDialog::done(result);
}

bool open_signature_screen(const QString& request, const QString& data_dir, QWidget* over) {
    // Only a caller that was visible is hidden and later shown again; one already hidden stays
    // hidden, and null is accepted.
    const bool was_visible = over != nullptr && over->isVisible();
    if (was_visible) {
        // The main screen is modal itself: a plain hide keeps its own loop running.
        runtime_ui::hide_caller(over);
    }
    FrmSignatureScanTopaz screen(request, data_dir);
    runtime_ui::place_in_middle(&screen);
    const bool saved = screen.exec() == QDialog::Accepted;
    if (was_visible) {
        over->show();
    }
    return saved;
}

} // namespace tavix::ui
