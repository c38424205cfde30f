// The console's command line: any words (one per line of the input) are parsed into options or
// refused with a reason; a server named on it has a host and a database and only a plain schema
// (the settings have no place for a password: one given is refused with a reason).
#include "ffl/init.h"
#include "ffl/options.h"

#include <QRegularExpression>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList args =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))
            .split(u'\n');
    const QStringList values{QStringLiteral("--data"), QStringLiteral("--out"),
                             QStringLiteral("--keep"), QStringLiteral("--postgres")};
    const QStringList flags{QStringLiteral("--json"), QStringLiteral("--force")};
    QString error;
    const auto o = ffl::parse_options(args, values, flags, &error);
    if (!o) {
        if (error.isEmpty()) {
            std::abort();
        }
    } else {
        for (auto it = o->values.cbegin(); it != o->values.cend(); ++it) {
            if (!values.contains(it.key())) {
                std::abort();
            }
        }
        for (const QString& f : o->flags) {
            if (!flags.contains(f)) {
                std::abort();
            }
        }
        for (const QString& p : o->positional) {
            if (p.startsWith(QStringLiteral("--")) && p.size() > 2) {
                std::abort();
            }
        }
        o->data_folder();
    }
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    for (const QString& a : args) {
        QString why;
        if (const auto s = ffl::parse_postgres(a, &why)) {
            if (!s->schema.isEmpty() && !plain.match(s->schema).hasMatch()) {
                std::abort();
            }
            if (s->host.isEmpty() || s->dbname.isEmpty()) {
                std::abort();
            }
        } else if (why.isEmpty()) {
            std::abort();
        }
    }
    return 0;
}
