#include "store/examiner_writer.h"

#include <QSqlQuery>

namespace store {
namespace {

const QString registry = QStringLiteral("tavix_machines");
const QString preferences = QStringLiteral("form_preferences");
const QString details = QStringLiteral("invt_guns");
const QString error_log = QStringLiteral("errorlog");

// The fields a new details record may carry: the item number and its review tag.
bool only_item_and_tag(const Record& r) {
    const Table& t = r.table();
    // Each field other than the two named must equal its blank value, so a record with, say, a
    // filled-in maker is rejected as a whole rather than stored without it.
    for (size_t i = 0; i < t.fields.size(); ++i) {
        const QString& name = t.fields[i].name;
        if (name != u"item" && name != u"atf_review" &&
            normalised(t.fields[i], r.at(i)) != blank_value(t.fields[i])) {
            return false;
        }
    }
    return true;
}

bool changes_only(const QVariantMap& changes, const QStringList& allowed) {
    // Compares field names exactly, case included. An empty change set passes, since there is no
    // key to reject.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        if (!allowed.contains(it.key())) {
            return false;
        }
    }
    return true;
}

// The caller's condition, and the examiner's own rows only.
QString narrowed(const QString& where, const char* own) {
    // The parentheses matter because AND binds tighter than OR: "a = ? OR b = ?" becomes "(a = ?
    // OR b = ?) AND machine = ?". Without them a row matching a alone would escape the machine
    // test. The added placeholder comes last, so callers must append its value after their own
    // binds.
    const QString mine = QString::fromLatin1(own);
    return where.isEmpty() ? mine : u'(' + where + QStringLiteral(") AND ") + mine;
}

// Advisory locks of this key (the first of the two) claim registry rows.
constexpr int registry_claim_key = 4473;

QString claim_of(const QString& machine) {
    return QStringLiteral("%1, hashtext(%2) & 2147483647").arg(registry_claim_key).arg(machine);
}

} // namespace

QString registry_claim_held(const QString& machine) {
    return QStringLiteral("EXISTS (SELECT 1 FROM pg_catalog.pg_locks l WHERE l.locktype = "
                          "'advisory' AND l.pid = pg_backend_pid() AND l.granted AND l.objsubid "
                          "= 2 AND l.classid = %1 AND l.objid = (hashtext(%2) & 2147483647)::oid)")
        .arg(registry_claim_key)
        .arg(machine);
}

void ExaminerWriter::claim_registry_row(std::source_location loc) {
    if (db_->engine() != Engine::postgresql) {
        return;
    }
    // Held by another live session: this one's writes of the row are then refused by the server.
    db_->exec(QStringLiteral("SELECT CASE WHEN %1 THEN true ELSE pg_try_advisory_lock(%2) END")
                  .arg(registry_claim_held(QStringLiteral("?::text")),
                       claim_of(QStringLiteral("?::text"))),
              {rights_.registry_machine, rights_.registry_machine}, loc);
}

// Takes ownership of a connection that must be open and writable; the methods use it without a
// null test.
ExaminerWriter::ExaminerWriter(std::unique_ptr<Database> db, ExaminerRights rights)
    : db_(std::move(db)), rights_(std::move(rights)) {}

bool ExaminerWriter::plain_select(const QString& sql) {
    // Deliberately strict: a semicolon anywhere refuses the text, even a trailing one or one
    // inside a quoted literal, and a query starting with WITH is refused too.
    return sql.trimmed().startsWith(QStringLiteral("SELECT "), Qt::CaseInsensitive) &&
           !sql.contains(u';');
}

std::optional<QSqlQuery> ExaminerWriter::select(const QString& sql, const QVariantList& binds,
                                                std::source_location loc) {
    return db_->exec(sql, binds, loc);
}

void ExaminerWriter::refuse(const QString& what, std::source_location loc) {
    Failure f;
    f.kind = FailureKind::statement;
    f.message = QStringLiteral("the examiner station writes only its own station row, review "
                               "tags, the error log and its window preferences; refused: ") +
                what;
    f.command = what;
    f.where = loc;
    // The hook's reply is discarded, so answering Retry does not run the refused write again.
    report_failure(f);
}

bool ExaminerWriter::insert(const Record& record, std::source_location loc) {
    const QString& t = record.table().name;
    if (t == registry && record.text(u"machine") == rights_.registry_machine) {
        claim_registry_row(loc);
        return db_->insert(record, loc);
    }
    if (t == preferences && record.text(u"machine") == rights_.preferences_machine) {
        // The server lets the role write the preferences of the computer whose row it claimed.
        claim_registry_row(loc);
        return db_->insert(record, loc);
    }
    if (t == error_log) {
        return db_->insert(record, loc);
    }
    if (t == details && only_item_and_tag(record)) {
        // Only the two columns, the server grants the examiner no others; and only for an item
        // without details, or its firearm would show twice, once blank.
        const Table& table = record.table();
        const Field* item = table.field(u"item");
        const Field* tag = table.field(u"atf_review");
        const QVariant number = db_->to_sql(*item, record.value(u"item"));
        auto q = db_->exec(QStringLiteral("INSERT INTO ") + quoted(t) +
                               QStringLiteral("(item, atf_review) SELECT ?, ? WHERE NOT EXISTS "
                                              "(SELECT 1 FROM ") +
                               quoted(t) + QStringLiteral(" WHERE item = ?)"),
                           {number, db_->to_sql(*tag, record.value(u"atf_review")), number}, loc);
        if (!q) {
            return false;
        }
        if (q->numRowsAffected() != 1) {
            refuse(QStringLiteral("INSERT INTO %1: item %2 has its details record already")
                       .arg(t, number.toString()),
                   loc);
            return false;
        }
        return true;
    }
    refuse(QStringLiteral("INSERT INTO ") + t, loc);
    return false;
}

bool ExaminerWriter::update(const Table& table, const QVariantMap& changes, const QString& where,
                            const QVariantList& binds, std::source_location loc) {
    if (table.name == registry && changes_only(changes, {QStringLiteral("status")})) {
        claim_registry_row(loc);
        return db_->update(table, changes, narrowed(where, "machine = ?"),
                           QVariantList(binds) << rights_.registry_machine, loc);
    }
    if (table.name == preferences && !changes.contains(QStringLiteral("machine")) &&
        !changes.contains(QStringLiteral("formname"))) {
        claim_registry_row(loc);
        return db_->update(table, changes, narrowed(where, "machine = ?"),
                           QVariantList(binds) << rights_.preferences_machine, loc);
    }
    if (table.name == details && changes_only(changes, {QStringLiteral("atf_review")})) {
        return db_->update(table, changes, where, binds, loc);
    }
    refuse(QStringLiteral("UPDATE ") + table.name + QStringLiteral(" SET ") +
               QStringList(changes.keys()).join(QStringLiteral(", ")),
           loc);
    return false;
}

int ExaminerWriter::remove(const Table& table, const QString& where, const QVariantList& binds,
                           std::source_location loc) {
    if (table.name == registry) {
        claim_registry_row(loc);
        if (db_->engine() == Engine::postgresql && !db_->settings().examiner_user.isEmpty()) {
            // The role's own row goes through the function, when the caller's condition takes it.
            auto q = db_->exec(QStringLiteral("SELECT count(*) FROM ") + quoted(registry) +
                                   QStringLiteral(" WHERE ") + narrowed(where, "machine = ?"),
                               QVariantList(binds) << rights_.registry_machine, loc);
            if (!q || !q->next()) {
                return -1;
            }
            if (q->value(0).toInt() == 0) {
                return 0;
            }
            auto gone = db_->exec(
                QStringLiteral("SELECT %1(?)").arg(QString::fromLatin1(examiner_leave_function)),
                {rights_.registry_machine}, loc);
            return gone && gone->next() ? gone->value(0).toInt() : -1;
        }
        return db_->remove(table, narrowed(where, "machine = ?"),
                           QVariantList(binds) << rights_.registry_machine, loc);
    }
    refuse(QStringLiteral("DELETE FROM ") + table.name, loc);
    return -1;
}

std::unique_ptr<Database> Database::open_examiner(const QString& data_dir,
                                                  const ExaminerRights& rights, QString* error) {
    auto settings = connection_settings(data_dir, error);
    if (!settings) {
        return nullptr;
    }
    if (settings->engine == Engine::postgresql && !settings->examiner_user.isEmpty()) {
        settings->user = settings->examiner_user;
    }
    auto reader = open(*settings, error);
    auto writer = reader ? open(*settings, error) : nullptr;
    if (!writer) {
        return nullptr;
    }
    const QString sql =
        settings->engine == Engine::sqlite
            ? QStringLiteral("PRAGMA query_only = 1")
            : QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY");
    // Part of the session: a connection made again after an outage is read-only again.
    reader->session_sql_ << sql;
    if (!reader->apply_session(nullptr)) {
        if (error != nullptr) {
            *error = QStringLiteral("the examiner's connection cannot be made read-only");
        }
        return nullptr;
    }
    reader->read_only_ = true;
    writer->lock_witness_ = reader.get();
    reader->writer_ = std::make_unique<ExaminerWriter>(std::move(writer), rights);
    return reader;
}

} // namespace store
