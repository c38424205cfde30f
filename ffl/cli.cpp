#include "ffl/cli.h"

#include "store/database.h"

#include <QDir>
#include <QFile>

namespace ffl {
namespace {

constexpr const char* usage =
    "usage: ffl COMMAND [--data DIR] ...\n"
    "commands:\n"
    "  init [--demo] [--force]   create a data folder with every table and the lookup data\n";

QString take_option(QStringList& args, const QString& name, const QString& fallback = {}) {
    const int i = args.indexOf(name);
    if (i < 0 || i + 1 >= args.size()) {
        return fallback;
    }
    const QString v = args.at(i + 1);
    args.remove(i, 2);
    return v;
}

int cmd_init(QStringList args, QTextStream& out, QTextStream& err) {
    const QString dir = QDir(take_option(args, QStringLiteral("--data"), QDir::currentPath())).absolutePath();
    const QString db_path = QDir(dir).filePath(QString::fromLatin1(store::sqlite_file_name));
    if (QFile::exists(db_path)) {
        err << "ffl init: " << dir << " already holds a data folder\n";
        return 1;
    }
    QDir().mkpath(dir);
    QFile f(db_path);
    if (!f.open(QIODevice::WriteOnly)) {
        err << "ffl init: cannot create " << db_path << "\n";
        return 1;
    }
    f.close();
    QString error;
    auto db = store::Database::open(dir, &error);
    if (!db || !db->create_schema(&error)) {
        err << "ffl init: " << error << "\n";
        return 1;
    }
    out << "created " << dir << "\n";
    return 0;
}

} // namespace

int run(const QStringList& args_in, QTextStream& out, QTextStream& err) {
    QStringList args = args_in;
    if (args.isEmpty() || args.first() == u"--help") {
        out << usage;
        return args.isEmpty() ? 2 : 0;
    }
    const QString cmd = args.takeFirst();
    if (cmd == u"init") {
        return cmd_init(args, out, err);
    }
    err << "ffl: unknown command " << cmd << " (see ffl --help)\n";
    return 2;
}

} // namespace ffl
