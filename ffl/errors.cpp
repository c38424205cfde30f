#include "ffl/errors.h"

#include "ffl/options.h"
#include "store/database.h"
#include "store/table.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ffl {
namespace {

// A logged text is shown on the clerk's terminal: its control characters (an escape sequence a
// failing value carried into the message) are shown as \xNN, never sent to the terminal.
QString printable(const QString& text) {
    QString out;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

const char errors_help[] =
    "ffl errors [--since YYYY-MM-DD] [--json] [--data DIR]\n"
    "Lists the error log, oldest first. Each entry is the day, the time, the program's\n"
    "version and the logged lines (message, command, number, program).\n"
    "  --since DATE  only the entries of that day and later\n"
    "  --json        as one JSON array: date (YYYY-MM-DD), time (hh:mm:ss), version, lines\n";

int cmd_errors(const QStringList& args, QTextStream& out, QTextStream& err) {
    const auto o =
        parse_command_options(args, {QStringLiteral("--data"), QStringLiteral("--since")},
                              {QStringLiteral("--json")}, "errors", err);
    if (!o) {
        return 1;
    }
    QDate since;
    if (o->values.contains(QStringLiteral("--since"))) {
        since = QDate::fromString(o->value(QStringLiteral("--since")), Qt::ISODate);
        if (!since.isValid()) {
            return fail(err, "errors",
                        QStringLiteral("--since takes a date YYYY-MM-DD, not \"%1\"")
                            .arg(o->value(QStringLiteral("--since"))));
        }
    }
    auto db = open_folder(*o, "errors", err);
    if (!db) {
        return 1;
    }
    const store::Table& log = store::table(u"errorlog");
    QString where;
    QVariantList binds;
    if (since.isValid()) {
        where = QStringLiteral("date >= ?");
        binds << db->to_sql(*log.field(u"date"), since);
    }
    const auto rows = db->select(log, where, binds, QStringLiteral("date, time"));
    if (o->has(QStringLiteral("--json"))) {
        QJsonArray a;
        for (const store::Record& r : rows) {
            a.append(QJsonObject{
                {QStringLiteral("date"), r.date(u"date").toString(Qt::ISODate)},
                {QStringLiteral("time"), r.text(u"time")},
                {QStringLiteral("version"), r.text(u"version")},
                {QStringLiteral("lines"),
                 QJsonArray::fromStringList(r.text(u"log").split(u'\n', Qt::SkipEmptyParts))}});
        }
        write_json(out, a);
        return 0;
    }
    if (rows.empty()) {
        out << "The error log is empty" << (since.isValid() ? " from that day on" : "") << ".\n";
        return 0;
    }
    out << "date       time     version\n";
    for (const store::Record& r : rows) {
        out << r.date(u"date").toString(Qt::ISODate).leftJustified(10) << ' '
            << r.text(u"time").leftJustified(8) << ' ' << printable(r.text(u"version")) << "\n";
        for (const QString& line : r.text(u"log").split(u'\n', Qt::SkipEmptyParts)) {
            out << "    " << printable(line.trimmed()) << "\n";
        }
    }
    out << rows.size() << (rows.size() == 1 ? " entry\n" : " entries\n");
    return 0;
}

} // namespace ffl
