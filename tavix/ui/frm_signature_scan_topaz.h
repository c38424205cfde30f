#pragma once
// The signature screen: the pad with "Save", "Clear" and "Cancel" ("Exit" when there is no name to
// save under). Opened modally with the request name ("ec-57"); the caller then looks for the
// image file. The rules are SignatureScreenLogic's; this class only shows them.

#include "runtime/dialogs.h"
#include "tavix/signature_capture.h"

#include <QDialog>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace tavix::ui {

class SignaturePad;

class FrmSignatureScanTopaz : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString filename READ filename)
    Q_PROPERTY(bool tavix_signature READ tavix_signature)
    Q_PROPERTY(bool activated READ activated)
    Q_PROPERTY(bool run_once READ run_once)
public:
    // `argument`: the request name, none for a call without one; images go under `data_dir`.
    // Messages go through `dialogs`, or the standard message box over this screen when null.
    FrmSignatureScanTopaz(std::optional<QString> argument, QString data_dir,
                          runtime::Dialogs* dialogs = nullptr, QWidget* parent = nullptr);

    QString filename() const { return logic_.filename(); }
    bool tavix_signature() const { return logic_.tavix_signature(); }
    bool activated() const { return logic_.activated(); }
    bool run_once() const { return logic_.run_once(); }

    SignaturePad* pad() const { return pad_; }
    // The first activation's work; showing the screen runs it, later calls do nothing.
    void activate();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void save();

    signature::SignatureScreenLogic logic_;
    QString data_dir_;
    std::unique_ptr<runtime::Dialogs> own_dialogs_;
    runtime::Dialogs* dialogs_;
    SignaturePad* pad_ = nullptr;
    QLabel* heading_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Opens the screen modally for `request` while the calling screen `over` steps aside; shows it
// again afterwards. True when an image was saved.
bool open_signature_screen(const QString& request, const QString& data_dir, QWidget* over);

} // namespace tavix::ui
