#include "tests/trust/older_store.h"

#include "store/table.h"

#include <QCryptographicHash>
#include <QDateTime>

namespace trust_testing {
namespace {

QString sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Version 2's rules, kept as they were shipped.
QString value_text(const store::Record& r, const store::Field& f) {
    switch (f.type) {
    case store::FieldType::logical:
        return r.logical(f.name) ? QStringLiteral("1") : QStringLiteral("0");
    case store::FieldType::number:
        return f.decimals > 0 ? QString::number(r.number(f.name), 'f', f.decimals)
                              : QString::number(r.integer(f.name));
    case store::FieldType::date: {
        const QDate d = r.date(f.name);
        return d.isValid() ? d.toString(Qt::ISODate) : QString();
    }
    default: {
        QString text = r.text(f.name).trimmed();
        text.replace(u'\\', QStringLiteral("\\\\"));
        text.replace(u'\n', QStringLiteral("\\n"));
        text.replace(u'\r', QStringLiteral("\\r"));
        return text;
    }
    }
}

QStringList version2_fields() {
    QStringList out;
    bool in = false;
    for (const store::Field& f : store::table(u"tavix_forms").fields) {
        in = in || f.name == u"e8_4biz";
        if (in) {
            out << f.name;
        }
        if (f.name == u"ed_date") {
            break;
        }
    }
    return out;
}

} // namespace

bool make_older_store(store::Database& db, int version) {
    for (const store::Migration& m : store::migrations()) {
        if (m.version > version) {
            for (const QString& name : m.new_tables) {
                if (!db.exec(QStringLiteral("DROP TABLE ") + store::quoted(name))) {
                    return false;
                }
            }
            // A step that adds a field adds the trigger that keeps it: both go.
            if (m.statements != nullptr &&
                !db.exec(
                    db.engine() == store::Engine::sqlite
                        ? QStringLiteral("DROP TRIGGER tavix_ready_polled")
                        : QStringLiteral("DROP TRIGGER tavix_ready_polled ON tavix_machines"))) {
                return false;
            }
            for (const store::NewField& f : m.new_fields) {
                if (!db.exec(QStringLiteral("ALTER TABLE ") + store::quoted(f.table) +
                             QStringLiteral(" DROP COLUMN ") + store::quoted(f.field))) {
                    return false;
                }
            }
        }
    }
    return db.exec(QStringLiteral("UPDATE schema_info SET version = ?"), {version}).has_value();
}

bool write_version2_seal(store::Database& db, qint64 tavix_num, const QString& kind) {
    const store::Table& forms = store::table(u"tavix_forms");
    const store::Table& seals = store::table(u"tavix_seals");
    const auto form = db.select_first(forms, QStringLiteral("tavix_num = ?"), {tavix_num});
    if (!form) {
        return false;
    }
    QString canonical;
    QString items;
    for (const QString& name : version2_fields()) {
        const QString value = value_text(*form, *forms.field(name));
        canonical += name + u'=' + value + u'\n';
        items += name + u' ' +
                 sha256((QString::number(tavix_num) + u'|' + name + u'=' + value).toUtf8()) + u'\n';
    }
    const auto last = db.select_first(seals, {}, {}, QStringLiteral("seal_id desc"));
    const QDateTime now = QDateTime::currentDateTime();
    store::Record seal(seals);
    seal.set(u"seal_id", last ? last->integer(u"seal_id") + 1 : 1);
    seal.set(u"tavix_num", tavix_num);
    seal.set(u"tavix_sub", form->integer(u"tavix_sub"));
    seal.set(u"kind", kind);
    seal.set(u"date", now.date());
    seal.set(u"time", now.time().toString(QStringLiteral("HH:mm:ss")));
    seal.set(u"machine", QStringLiteral("COUNTER1"));
    seal.set(u"answers_sha256", sha256(canonical.toUtf8()));
    seal.set(u"items", items);
    seal.set(u"images", QString());
    seal.set(u"prev_sha256", last ? last->text(u"seal_sha256") : QString(64, u'0'));
    QString text;
    for (const store::Field& f : seals.fields) {
        if (f.name != u"seal_sha256") {
            text += f.name + u'=' + value_text(seal, f) + u'\n';
        }
    }
    seal.set(u"seal_sha256", sha256(text.toUtf8()));
    return db.insert(seal);
}

} // namespace trust_testing
