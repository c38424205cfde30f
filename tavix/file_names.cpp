/*
 * Builds the names under which a station's form and signature images are filed, and checks,
 * deletes and moves those images. tavix_filename chooses the base name, and signature_image_path
 * turns it and an image kind into a path. The other image functions all go through that path, so
 * they agree on where an image lies.
 */
#include "tavix/file_names.h"

#include "store/safe_file.h"
#include "tavix/numbering.h"
#include "tavix/signature_capture.h"

#include <QFile>
#include <QFileInfo>

namespace tavix {

// Replaces each character outside ASCII letters, digits, '-' and '_' by one underscore, keeping
// the length: "Desk #2" becomes "Desk__2".
QString file_name_part(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                           (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
        out += plain ? c : QChar(u'_');
    }
    return out;
}

QString ffl_station_name(const QString& fflmach) {
    return fflmach.toLower().remove(u' ');
}

// A training event takes the station name even when a form number exists. Otherwise number 0 or
// force_temp gives "temp-" plus the station, and a real number stands alone: "FFL 2" without a
// number gives "temp-ffl2", form 1234 gives "1234".
QString tavix_filename(const StationState& state, bool force_temp) {
    const QString fflmach = state.control.text(u"fflmach");
    const QString station =
        file_name_part(fflmach.trimmed().isEmpty() ? state.mdemo_pc : ffl_station_name(fflmach));
    if (training_event(state.control)) {
        return station;
    }
    const qint64 number = state.form_number;
    if (number == 0 || force_temp) {
        return QStringLiteral("temp-") + station;
    }
    return QString::number(number);
}

// The kind comes first here, "ec-1234", while the image name puts it last, "1234-ec".
QString signature_request(const QString& kind, const QString& name) {
    return kind + u'-' + name;
}

std::optional<QString> signature_image_path(const QString& data_dir, const QString& name,
                                            const QString& kind) {
    return signature::image_path(data_dir, true, name + u'-' + kind);
}

bool signature_image_exists(const QString& data_dir, const QString& name, const QString& kind) {
    const auto path = signature_image_path(data_dir, name, kind);
    return path && QFileInfo(*path).isFile();
}

// False also when there was no file to delete.
bool delete_signature_image(const QString& data_dir, const QString& name, const QString& kind) {
    const auto path = signature_image_path(data_dir, name, kind);
    return path && QFileInfo(*path).isFile() && QFile::remove(*path);
}

bool move_signature_image(const QString& data_dir, const QString& from, const QString& to,
                          const QString& kind) {
    const auto source = signature_image_path(data_dir, from, kind);
    const auto target = signature_image_path(data_dir, to, kind);
    // Equal paths are refused so that a file is never moved onto itself.
    if (!source || !target || *source == *target || !QFileInfo(*source).isFile()) {
        return false;
    }
    QString error;
    if (!store::move_file_safely(*source, *target, &error, true)) {
        qWarning("%s", qUtf8Printable(error));
        return false;
    }
    return true;
}

} // namespace tavix
