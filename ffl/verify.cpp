/*
 * Runs two console commands on a data folder: one checks the seals and reports what it finds, the
 * other brings the database schema up to date. Both parse their options first, then open the
 * database, and return 1 as soon as a step fails. Results go to out and failures to err, so the
 * two can be read apart.
 */
#include "ffl/verify.h"

#include "coordination/seals.h"
#include "ffl/options.h"
#include "store/database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ffl {

int cmd_verify(const QStringList& args, QTextStream& out, QTextStream& err) {
    constexpr const char* command = "verify";
    auto o = parse_command_options(args, {QStringLiteral("--data")}, {QStringLiteral("--json")},
                                   command, err);
    if (!o) {
        return 1;
    }
    auto db = open_folder(*o, command, err);
    if (!db) {
        return 1;
    }
    const coordination::SealReport report = coordination::verify_seals(*db, o->data_folder());
    // Both forms of output are built from the same report, and neither returns early, so the exit
    // code does not depend on the form chosen.
    if (o->has(QStringLiteral("--json"))) {
        QJsonArray faults;
        for (const coordination::SealFault& f : report.faults) {
            // JSON numbers are doubles here, which hold whole numbers exactly up to 2^53.
            faults.append(
                QJsonObject{{QStringLiteral("seal"), double(f.seal_id)},
                            {QStringLiteral("form"), double(f.tavix_num)},
                            {QStringLiteral("what"), f.what},
                            {QStringLiteral("items"), QJsonArray::fromStringList(f.items)}});
        }
        QJsonArray unsealed;
        for (const qint64 n : report.unsealed) {
            unsealed.append(double(n));
        }
        out << QJsonDocument(QJsonObject{{QStringLiteral("seals"), report.seals},
                                         {QStringLiteral("forms"), report.forms},
                                         {QStringLiteral("holds"), report.holds()},
                                         {QStringLiteral("faults"), faults},
                                         {QStringLiteral("unsealed"), unsealed}})
                   .toJson(QJsonDocument::Indented);
    } else {
        for (const coordination::SealFault& f : report.faults) {
            out << f.what << "\n";
        }
        out << report.seals << " seals of " << report.forms << " forms: "
            << (report.holds() ? QStringLiteral("every seal holds")
                               : QStringLiteral("%1 do not hold").arg(report.faults.size()))
            << "\n";
        // Forms without a seal are listed for information; the exit code rests on holds() alone.
        if (!report.unsealed.empty()) {
            out << report.unsealed.size()
                << " certified forms have no seal (certified before seals were kept)\n";
        }
    }
    // This line goes to err, so with --json the text on out remains one valid JSON document.
    if (!report.holds()) {
        return fail(err, command, QStringLiteral("%1 seals do not hold").arg(report.faults.size()));
    }
    return 0;
}

int cmd_migrate(const QStringList& args, QTextStream& out, QTextStream& err) {
    constexpr const char* command = "migrate";
    QString error;
    auto o = parse_command_options(args, {QStringLiteral("--data")}, {}, command, err);
    if (!o) {
        return 1;
    }
    auto db = store::Database::open(o->data_folder(), &error);
    if (!db) {
        return fail(err, command, error);
    }
    // Read before migrating, because afterwards the old version could no longer be named in the
    // message.
    const int from = db->stored_schema_version();
    const int steps = db->migrate(&error);
    // A negative count means failure with the reason in error, zero means there was nothing to do,
    // and a positive one means the schema was changed.
    if (steps < 0) {
        return fail(err, command, error);
    }
    if (steps == 0) {
        out << "schema version " << from << " is current\n";
    } else {
        out << "schema version " << from << " brought to " << store::schema_version << "\n";
    }
    return 0;
}

} // namespace ffl
