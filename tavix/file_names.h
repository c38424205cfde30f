#pragma once
// Names of a form's signature images: the name part from `tavix_filename`, the image kinds and
// the files under photos/tavix/signatures/ in the data folder.

#include "tavix/station_state.h"

#include <QString>
#include <optional>

namespace tavix {

// Image kinds: the buyer's certification and recertification, the two witnesses.
inline const QString kind_ec = QStringLiteral("ec");
inline const QString kind_er = QStringLiteral("er");
inline const QString kind_e1 = QStringLiteral("e1");
inline const QString kind_e2 = QStringLiteral("e2");

// The FFL station's name as it may appear in a file name: letters, digits, '-' and '_' kept,
// every other character (a path separator, a dot, a colon) becomes '_'. The name comes from the
// store's control record, so it is never trusted as part of a path.
QString file_name_part(const QString& text);

// The FFL station's machine name as the image names use it: lower case, every blank removed.
QString ffl_station_name(const QString& fflmach);

// The name part of the current form's images: the FFL station's name for a training form, the
// temporary "temp-" name before the form has its number (or when `force_temp`), else the number.
// It reads the control and form records as the poll positioned them, so a station that starts
// again in the middle of an event names the event's images as before.
QString tavix_filename(const StationState& state, bool force_temp = false);

// The request that opens the signature screen for an image: kind + "-" + name ("ec-57").
QString signature_request(const QString& kind, const QString& name);

// The absolute path of image name + "-" + kind + ".jpg" in the data folder's signature folder;
// nullopt when the name could not be a plain file name there.
std::optional<QString> signature_image_path(const QString& data_dir, const QString& name,
                                            const QString& kind);
bool signature_image_exists(const QString& data_dir, const QString& name, const QString& kind);
// Deletes the image; true when a file was there and is gone.
bool delete_signature_image(const QString& data_dir, const QString& name, const QString& kind);
// Moves an image from one name to another, replacing what the target held; true when moved.
bool move_signature_image(const QString& data_dir, const QString& from, const QString& to,
                          const QString& kind);

} // namespace tavix
