#include "ffl/verify.h"

#include "coordination/seals.h"
#include "ffl/options.h"
#include "runtime/dates.h"
#include "store/database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ffl {

int cmd_verify(const QStringList& args, QTextStream& out, QTextStream& err) {
    constexpr const char* command = "verify";
    auto o = parse_command_options(args, {QStringLiteral("--data"), QStringLiteral("--since")},
                                   {QStringLiteral("--json")}, command, err);
    if (!o) {
        return 1;
    }
    std::optional<coordination::SealHead> since;
    if (o->values.contains(QStringLiteral("--since"))) {
        since = coordination::SealHead::parse(o->value(QStringLiteral("--since")));
        if (!since) {
            return fail(err, command,
                        QStringLiteral("--since takes a head as verify prints it, COUNT:HASH "
                                       "with at least %1 digits of the hash")
                            .arg(coordination::SealHead::min_hash_digits));
        }
    }
    auto db = open_folder(*o, command, err);
    if (!db) {
        return 1;
    }
    const coordination::SealReport report =
        coordination::SealCheck(*db, o->data_folder()).verify_all(since);
    auto numbers = [](const std::vector<qint64>& list) {
        QJsonArray a;
        for (const qint64 n : list) {
            a.append(double(n));
        }
        return a;
    };
    if (o->has(QStringLiteral("--json"))) {
        QJsonArray faults;
        for (const coordination::SealFault& f : report.faults) {
            faults.append(
                QJsonObject{{QStringLiteral("seal"), double(f.seal_id)},
                            {QStringLiteral("form"), double(f.tavix_num)},
                            {QStringLiteral("what"), f.what},
                            {QStringLiteral("items"), QJsonArray::fromStringList(f.items)}});
        }
        write_json(out, QJsonObject{{QStringLiteral("seals"), report.seals},
                                    {QStringLiteral("forms"), report.forms},
                                    {QStringLiteral("holds"), report.holds()},
                                    {QStringLiteral("faults"), faults},
                                    {QStringLiteral("unsealed"), numbers(report.unsealed)},
                                    {QStringLiteral("not_handed_over"), numbers(report.pending)},
                                    {QStringLiteral("began"), report.began.toString(Qt::ISODate)},
                                    {QStringLiteral("head"), report.head.text()}});
    } else {
        for (const coordination::SealFault& f : report.faults) {
            out << f.what << "\n";
        }
        out << report.seals << " seals of " << report.forms << " forms: "
            << (report.holds() ? QStringLiteral("every seal holds")
                               : QStringLiteral("%1 do not hold").arg(report.faults.size()))
            << "\n";
        if (!report.unsealed.empty()) {
            out << report.unsealed.size() << " certified forms have no seal (certified before "
                << "sealing began on " << runtime::format_date(report.began) << ")\n";
        }
        if (!report.pending.empty()) {
            QStringList list;
            for (const qint64 n : report.pending) {
                list << QString::number(n);
            }
            out << report.pending.size() << " certified forms are not handed over yet (still "
                << "at the buyer's station): " << list.join(QStringLiteral(", ")) << "\n";
        }
        if (since && report.holds()) {
            out << "head " << since->text() << " is part of today's chain\n";
        }
        out << "chain head: " << report.head.text() << "\n";
    }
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
