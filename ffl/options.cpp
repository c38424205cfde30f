#include "ffl/options.h"

#include "ffl/suggest.h"
#include "ffl/validation.h"
#include "store/open.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <utility>

namespace ffl {

// A relative folder is resolved against the working folder, while an absolute one is kept.
// Cleaning then removes "." and "..": in /srv/a, the default gives /srv/a and "../b" gives /srv/b.
QString Options::data_folder() const {
    return QDir::cleanPath(
        QDir(QDir::currentPath())
            .absoluteFilePath(value(QStringLiteral("--data"), QStringLiteral("."))));
}

namespace {
bool usage_error = false;
}

void note_usage_error() {
    usage_error = true;
}

bool take_usage_error() {
    return std::exchange(usage_error, false);
}

std::optional<Options> parse_options(const QStringList& args, const QStringList& value_options,
                                     const QStringList& flag_options, QString* error) {
    // Every way out without options is a usage error; the note is taken back on success.
    note_usage_error();
    Options o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a.startsWith(QStringLiteral("--")) && a.size() > 2) {
            if (value_options.contains(a)) {
                // "--data --json": the next option is no folder.
                if (i + 1 >= args.size() || value_options.contains(args.at(i + 1)) ||
                    flag_options.contains(args.at(i + 1))) {
                    *error = QStringLiteral("%1 needs a value").arg(a);
                    return std::nullopt;
                }
                // Which of two values was meant cannot be told.
                if (o.values.contains(a)) {
                    *error = QStringLiteral("%1 is given twice").arg(a);
                    return std::nullopt;
                }
                o.values.insert(a, args.at(++i));
            } else if (flag_options.contains(a)) {
                o.flags.insert(a);
            } else {
                *error = QStringLiteral("unknown option %1").arg(a) +
                         did_you_mean(a, value_options + flag_options);
                return std::nullopt;
            }
        } else {
            o.positional << a;
        }
    }
    take_usage_error();
    return o;
}

std::optional<Options> parse_command_options(const QStringList& args,
                                             const QStringList& value_options,
                                             const QStringList& flag_options, const char* command,
                                             QTextStream& err) {
    QString error;
    auto o = parse_options(args, value_options, flag_options, &error);
    if (!o) {
        fail(err, command, error);
        return std::nullopt;
    }
    if (!o->positional.isEmpty()) {
        note_usage_error();
        fail(err, command, QStringLiteral("unexpected argument %1").arg(o->positional.first()));
        return std::nullopt;
    }
    return o;
}

void write_json(QTextStream& out, const QJsonValue& document) {
    const QJsonDocument doc =
        document.isArray() ? QJsonDocument(document.toArray()) : QJsonDocument(document.toObject());
    out << doc.toJson(QJsonDocument::Compact) << "\n";
}

std::unique_ptr<store::Database> open_folder(const Options& options, const char* command,
                                             QTextStream& err) {
    QString error;
    // Null means that the reason has been written already; the caller should just return its exit
    // code.
    auto db = store::open_data_folder(options.data_folder(), &error);
    if (!db) {
        fail(err, command, error);
    }
    return db;
}

// Returns the result of fail_line, so a command can report and exit in one statement.
int fail(QTextStream& err, const char* command, const QString& reason) {
    return fail_line(err, QString::fromLatin1(command), reason);
}

} // namespace ffl
