#include "tavix/seals.h"

#include "coordination/seals.h"
#include "tavix/file_names.h"
#include "tavix/numbering.h"

#include <QDir>
#include <QFileInfo>

namespace tavix {

bool seal_form(store::Database& db, const QString& data_dir, const StationState& state,
               const QString& kind, const std::function<bool()>& together) {
    const qint64 number = state.form.integer(u"tavix_num");
    if (number <= 0 || training_event(state.control)) {
        return !together || db.exclusive_retried(together);
    }
    const QString name = tavix_filename(state);
    std::vector<coordination::SealImage> images;
    for (const QString& image : {kind_ec, kind_er, kind_e1, kind_e2}) {
        const auto path = signature_image_path(data_dir, name, image);
        if (path && QFileInfo(*path).isFile()) {
            images.push_back({image, QDir(data_dir).relativeFilePath(*path)});
        }
    }
    return coordination::write_seal(db, data_dir, number, kind, state.machine, images, together);
}

} // namespace tavix
