#pragma once
// The signature screen's rules without its widgets: what the request name means, where its image
// goes, what the screen shows and what "Save" does. The pad and the window are in tavix/ui.

#include "runtime/dialogs.h"

#include <QString>
#include <functional>
#include <optional>

namespace tavix::signature {

inline const QString default_name = QStringLiteral("Test Signature");
inline const QString message_nothing_signed =
    QStringLiteral("There is no signature to save, please sign first.");
inline const QString message_save_failed = QStringLiteral("Signature image save failed.");

inline const QString caption_default = QStringLiteral("Topaz Signature Scanner");
inline const QString caption_certify = QStringLiteral("ATF Tavix Customer Certify Signature");
inline const QString caption_recertify = QStringLiteral("ATF Tavix Customer Re-Certify Signature");
inline const QString caption_ffl = QStringLiteral("ATF Tavix FFL Representative Signature");
inline const QString caption_save = QStringLiteral("Save");
inline const QString caption_clear = QStringLiteral("Clear");
inline const QString caption_cancel = QStringLiteral("Cancel");
inline const QString caption_exit = QStringLiteral("Exit");

inline const QString form_folder = QStringLiteral("photos/tavix/signatures");
inline const QString plain_folder = QStringLiteral("photos/signatures");
inline const QString image_extension = QStringLiteral(".jpg");

// The image every signature is written as.
inline constexpr int image_width = 500;
inline constexpr int image_height = 150;
inline constexpr int image_pen_width = 8;
inline constexpr int justify_zoom_centre = 5;
inline constexpr int file_format_jpeg = 3;

// A Form 4473 signature: the request begins with a lower-case e ("ec-57", "e1-temp-ffl1").
bool is_form_signature(const QString& name);
// "ec-57" -> "57-ec": prefix and hyphen dropped, hyphen and prefix appended.
QString image_base_name(const QString& request);
// The window caption the request's first two letters choose.
QString window_caption(const QString& name);
// What the screen shows as its heading (a kiosk shows no title bar): the caption, or for a
// witness capture, which witness signs.
QString heading(const QString& name);
inline const QString sign_above_line = QStringLiteral("Sign above the line");
// The image's folder relative to the data folder.
QString image_folder(bool form_signature);

// The absolute path of the image named `base_name` in its folder under `data_dir`, or nullopt
// when the name could reach outside that folder or is no plain file name. Request names come from
// stored text (a station name), so they are never trusted as a path.
std::optional<QString> image_path(const QString& data_dir, bool form_signature,
                                  const QString& base_name);

// How "Save" ended.
enum class SaveOutcome {
    nothing_signed, // message shown, the screen stays open
    written,        // the image exists, the screen closes
    failed,         // message shown, no image, the screen closes
};

// The signature screen's own state: the properties `filename`, `tavix_signature`, `activated`
// and `run_once`, and what its buttons do apart from the pad.
class SignatureScreenLogic {
public:
    // `argument`: the request name; none stands for a call without a text argument.
    explicit SignatureScreenLogic(std::optional<QString> argument);

    // The first activation's rewriting of `filename`; false (and nothing done) on later ones.
    bool activate();
    // Marks the saved window placement as applied; false when it already was.
    bool take_run_once();

    bool save_visible() const { return !filename_.isEmpty(); }
    QString cancel_caption() const { return save_visible() ? caption_cancel : caption_exit; }
    QString window_caption() const;
    QString heading() const;

    // "Save": `points` is what the pad counts; `write` writes the image to an absolute path and
    // says whether it succeeded. Messages go through `dialogs`.
    SaveOutcome save(int points, const QString& data_dir,
                     const std::function<bool(const QString& path)>& write,
                     runtime::Dialogs& dialogs) const;

    const QString& filename() const { return filename_; }
    bool tavix_signature() const { return tavix_signature_; }
    bool activated() const { return activated_; }
    bool run_once() const { return run_once_; }

private:
    QString filename_;
    QString request_; // as passed; the caption is chosen from it
    bool tavix_signature_ = false;
    bool activated_ = false;
    bool run_once_ = false;
};

// Whether this station takes signatures: the station setting TAVIX_SIGNATURE_PAD ("on", "off",
// or "auto" / unset / anything else) decides, "auto" by the input devices the system reports.
enum class PadSetting { automatic, on, off };
PadSetting pad_setting(const QString& value);
PadSetting pad_setting_from_environment();
bool pad_available(PadSetting setting, bool signature_device_present);

} // namespace tavix::signature
