/*
 * Works out where a form's PDF lies under the data folder, opens such a PDF and puts a form's type
 * into words. Asking for a path can change the disk: the year folder is made when missing, and a
 * loose PDF is moved into it. The opener takes a relative path like the one returned and leaves
 * the warning and the opening itself to its two callbacks.
 */
#include "scrutor/form_files.h"

#include "store/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace scrutor {

bool open_form_file(const QString& data_dir, const QString& path, bool printed,
                    bool only_if_present, const std::function<void(const QString&)>& warn,
                    const std::function<bool(const QString&)>& open) {
    if (only_if_present && !QFileInfo(QDir(data_dir).filePath(path)).isFile()) {
        return false;
    }
    if (printed && warn) {
        warn(printed_form_warning);
    }
    // The callback's own result goes back, so false can also mean that the file was there but did
    // not open.
    return open(path);
}

QString tavix_form_filename(const QString& data_dir, qint64 form_number, int version,
                            const QDate& date, bool is_3310) {
    const QString home = QStringLiteral("tavix");
    // Only numbers and a year go into the name, so no stored text can steer the path.
    QString name = QStringLiteral("tavix-") + QString::number(form_number);
    // A 3310 ignores the version: form 1234, version 2, of 2024 is tavix/2024/tavix-1234(2).pdf,
    // while its 3310 is tavix/2024/tavix-1234-3310.pdf.
    if (is_3310) {
        name += QStringLiteral("-3310");
    } else if (version > 0) {
        name += u'(' + QString::number(version) + u')';
    }
    name += QStringLiteral(".pdf");
    // A form without a valid date gets the folder 000000, which no four-digit year can match.
    const QString year = date.isValid() ? QStringLiteral("%1").arg(date.year(), 4, 10, QChar(u'0'))
                                        : QStringLiteral("000000");
    const QString folder = home + u'/' + year;
    const QDir root(data_dir);
    if (!QFileInfo(root.filePath(folder)).isDir()) {
        root.mkpath(folder);
    }
    const QString target = folder + u'/' + name;
    const QString loose = home + u'/' + name;
    // A PDF already in the year folder wins, and a loose one of the same name is then left alone.
    if (!QFileInfo::exists(root.filePath(target)) && QFileInfo(root.filePath(loose)).isFile()) {
        QString error;
        if (!store::move_file_safely(root.filePath(loose), root.filePath(target), &error)) {
            // Nothing is lost: the PDF stays where the store left it and is opened from there.
            qWarning("%s", qUtf8Printable(error));
            return loose;
        }
    }
    return target;
}

QString say_tavix_type(const QString& type) {
    const QString t = type.trimmed();
    if (t == u"D") {
        return QStringLiteral("Redemption");
    }
    if (t == u"S") {
        return QStringLiteral("Sale");
    }
    if (t == u"L") {
        return QStringLiteral("Layaway Payoff");
    }
    if (t == u"M") {
        return QStringLiteral("Manual Entry");
    }
    if (t == u"T") {
        return QStringLiteral("Training Form");
    }
    return QStringLiteral("Error Form");
}

} // namespace scrutor
