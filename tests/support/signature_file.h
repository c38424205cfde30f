#pragma once
// A signature "taken" by a script: the file the signature screen would write for a request
// ("ec-57"), with the given bytes. For programs that link the customer station's logic.
#include "tavix/signature_capture.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testing_support {

inline bool write_signature_file(const QString& request, const QString& data_dir,
                                 const QByteArray& content) {
    const auto path =
        tavix::signature::image_path(data_dir, true, tavix::signature::image_base_name(request));
    if (!path) {
        return false;
    }
    QDir().mkpath(QFileInfo(*path).absolutePath());
    QFile f(*path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size() && f.flush();
}

} // namespace testing_support
