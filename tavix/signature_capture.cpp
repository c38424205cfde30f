/*
 * Decides how a signature request becomes a caption, a heading and an image file, and whether the
 * pad may be used. SignatureScreenLogic starts from the request name, activate() turns a form
 * request into the image's base name, and save() builds the path from it and leaves the writing to
 * a callback. The free functions hold the naming rules and keep no state.
 */
#include "tavix/signature_capture.h"

#include <QDir>
#include <QFileInfo>

namespace tavix::signature {

namespace {

// Long enough for a form number or a station name with its prefix; a file system limit is
// never reached.
constexpr qsizetype max_name_length = 120;

// The name must stay a single path component: separators and colons are refused, and the ban on a
// leading dot also covers "." and "..". Control and format characters are refused because they
// would not show in a file name.
bool plain_file_name(const QString& name) {
    if (name.isEmpty() || name.size() > max_name_length || name.startsWith(u'.')) {
        return false;
    }
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c.category() == QChar::Other_Control ||
            c.category() == QChar::Other_Format) {
            return false;
        }
    }
    return true;
}

} // namespace

bool is_form_signature(const QString& name) {
    return name.startsWith(u'e');
}

QString image_base_name(const QString& request) {
    // Swaps the parts around the separator: "ec-57" gives "57" and "ec", joined as "57-ec". The
    // prefix is taken to be exactly two characters and one separator.
    return request.mid(3) + u'-' + request.left(2);
}

QString window_caption(const QString& name) {
    if (name.startsWith(u"ec")) {
        return caption_certify;
    }
    if (name.startsWith(u"er")) {
        return caption_recertify;
    }
    if (name.startsWith(u"ef")) {
        return caption_ffl;
    }
    return caption_default;
}

QString heading(const QString& name) {
    if (name.startsWith(u"e1")) {
        return QStringLiteral("Witness 1 Signature");
    }
    if (name.startsWith(u"e2")) {
        return QStringLiteral("Witness 2 Signature");
    }
    return window_caption(name);
}

QString image_folder(bool form_signature) {
    return form_signature ? form_folder : plain_folder;
}

std::optional<QString> image_path(const QString& data_dir, bool form_signature,
                                  const QString& base_name) {
    if (!plain_file_name(base_name)) {
        return std::nullopt;
    }
    const QString folder = QDir::cleanPath(QFileInfo(data_dir).absoluteFilePath() + u'/' +
                                           image_folder(form_signature));
    const QString path = QDir::cleanPath(folder + u'/' + base_name + image_extension);
    // Both sides were cleaned, so comparing the strings is enough to show that the file would lie
    // directly in the folder, not above or below it.
    if (QFileInfo(path).absolutePath() != folder) {
        return std::nullopt;
    }
    return path;
}

SignatureScreenLogic::SignatureScreenLogic(std::optional<QString> argument)
    : filename_(argument.value_or(default_name)), request_(filename_),
      tavix_signature_(is_form_signature(filename_)) {}

bool SignatureScreenLogic::activate() {
    // The rename must happen only once: applied again, "57-ec" would turn back into "ec-57".
    if (activated_) {
        return false;
    }
    activated_ = true;
    if (tavix_signature_) {
        filename_ = image_base_name(filename_);
    }
    return true;
}

bool SignatureScreenLogic::take_run_once() {
    if (run_once_) {
        return false;
    }
    run_once_ = true;
    return true;
}

QString SignatureScreenLogic::window_caption() const {
    // Uses request_ since the prefix that selects the caption no longer leads filename_ after
    // activate().
    return signature::window_caption(request_);
}

QString SignatureScreenLogic::heading() const {
    return signature::heading(request_);
}

// Call activate() first for a form signature; before it, filename_ is still the request, and the
// image would be named after "ec-57" instead of "57-ec".
SaveOutcome SignatureScreenLogic::save(int points, const QString& data_dir,
                                       const std::function<bool(const QString& path)>& write,
                                       runtime::Dialogs& dialogs) const {
    if (points <= 0) {
        dialogs.message(message_nothing_signed);
        return SaveOutcome::nothing_signed;
    }
    const std::optional<QString> path = image_path(data_dir, tavix_signature_, filename_);
    // The order counts: the folder is created only for a valid path, and the callback runs only
    // once the folder exists. A failure at any of the three steps gives the same message and
    // outcome.
    const bool written = path && QDir().mkpath(QFileInfo(*path).absolutePath()) && write(*path);
    if (!written) {
        dialogs.message(message_save_failed);
        return SaveOutcome::failed;
    }
    return SaveOutcome::written;
}

PadSetting pad_setting(const QString& value) {
    const QString v = value.trimmed().toLower();
    if (v == u"on") {
        return PadSetting::on;
    }
    if (v == u"off") {
        return PadSetting::off;
    }
    // Any other text counts as automatic, including the empty string that an unset environment
    // variable gives.
    return PadSetting::automatic;
}

PadSetting pad_setting_from_environment() {
    return pad_setting(qEnvironmentVariable("TAVIX_SIGNATURE_PAD"));
}

bool pad_available(PadSetting setting, bool signature_device_present) {
    // A forced setting overrides the device check in both directions; only automatic looks at
    // whether a device is present.
    switch (setting) {
    case PadSetting::on:
        return true;
    case PadSetting::off:
        return false;
    case PadSetting::automatic:
        break;
    }
    return signature_device_present;
}

} // namespace tavix::signature
