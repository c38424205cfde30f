/*
 * Turns tab-separated and TOML data files into rows and swaps them into database tables. A reader
 * parses and checks its whole file before the table is touched, and returns either the complete
 * rows or nullopt with a reason in *error. The tab-separated readers share read_tsv, which walks
 * the lines and hands the fields to a check given by the caller; help texts go through the TOML
 * parser instead. replace_rows then empties one table and refills it in a single transaction.
 * load_lookup_data runs this pair for four tables in turn, cmd_import_postal_codes for one postal
 * code table.
 */
#include "ffl/lookup_data.h"

#include "ffl/options.h"
#include "ffl/validation.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <toml++/toml.h>

namespace ffl {
namespace {

// Rows per INSERT: few statements for speed, and within SQLite's oldest bound-value limit (999).
constexpr qsizetype rows_per_statement = 200;

// Lines come back in file order with blank ones kept, so an index plus one is the line number an
// editor shows. A file ending in a newline yields one extra empty string at the end, which
// read_tsv skips.
std::optional<QStringList> read_lines(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return std::nullopt;
    }
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (QString& line : lines) {
        // The file is opened without text mode and split at the line feed alone, so a CRLF file
        // leaves a carriage return on each line. Left there, it would count as a control character
        // in the last field and fail the line.
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
    }
    return lines;
}

// Trims twice because the cut itself can expose a blank: "New York" at width 4 becomes "New " and
// then "New". The width counts UTF-16 units, not bytes.
QString cut(const QString& text, int width) {
    return text.trimmed().left(width).trimmed();
}

// Reads a TSV whose first line may name the columns; `check` turns the fields of one line into a
// row or explains what is wrong.
template <class Check>
std::optional<Rows> read_tsv(const QString& path, const QString& first_column, Check check,
                             QString* error) {
    auto lines = read_lines(path, error);
    if (!lines) {
        return std::nullopt;
    }
    Rows rows;
    rows.reserve(static_cast<size_t>(lines->size()));
    // Blank lines are skipped but still counted, so n + 1 in a message stays the line's true
    // number in the file.
    for (qsizetype n = 0; n < lines->size(); ++n) {
        const QString& line = lines->at(n);
        // The column names are recognised only on the first line and only by an exact,
        // case-sensitive first column. The comparison with the tab serves files of several
        // columns, the plain equality a one-column file such as the countries. Any other first
        // line is treated as data.
        if (line.trimmed().isEmpty() || (n == 0 && line.startsWith(first_column + u'\t')) ||
            (n == 0 && line == first_column)) {
            continue;
        }
        const QStringList fields = line.split(u'\t');
        QString reason;
        // Stops at the first field with a problem; an empty reason means that the field passed.
        // Fields are numbered from 1 in the message.
        for (qsizetype f = 0; f < fields.size() && reason.isEmpty(); ++f) {
            reason = control_character_problem(QStringLiteral("field %1").arg(f + 1), fields[f]);
        }
        std::optional<QStringList> row;
        // `check` sees only fields that passed the control character test. Otherwise row stays
        // empty and the reason already found is the one reported.
        if (reason.isEmpty()) {
            row = check(fields, &reason);
        }
        // The contract of `check`: a row, or nullopt with its reason filled in. One refused line
        // discards the rows gathered so far, so callers never receive part of a file.
        if (!row) {
            *error = QStringLiteral("%1 line %2: %3").arg(path).arg(n + 1).arg(reason);
            return std::nullopt;
        }
        rows.push_back(std::move(*row));
    }
    // Replacing a table with nothing is never what a store means by an import.
    if (rows.empty()) {
        *error = QStringLiteral("%1 holds no rows, only blank lines or the column names; "
                                "the table is left as it is")
                     .arg(path);
        return std::nullopt;
    }
    return rows;
}

} // namespace

const QStringList& help_topics() {
    // Built once, on the first call, and then shared, so the returned reference stays valid for
    // later callers.
    static const QStringList topics{
        QStringLiteral("help_1"),   QStringLiteral("help_6"),    QStringLiteral("help_8"),
        QStringLiteral("help_b"),   QStringLiteral("help_9"),    QStringLiteral("help_10"),
        QStringLiteral("help_14"),  QStringLiteral("help_17"),   QStringLiteral("help_18a"),
        QStringLiteral("help_18b"), QStringLiteral("help_20"),   QStringLiteral("help_21a"),
        QStringLiteral("help_21c"), QStringLiteral("help_21d"),  QStringLiteral("help_21e"),
        QStringLiteral("help_21f"), QStringLiteral("help_21g"),  QStringLiteral("help_21h"),
        QStringLiteral("help_21i"), QStringLiteral("help_21j"),  QStringLiteral("help_21k"),
        QStringLiteral("help_21l"), QStringLiteral("help_21m1"), QStringLiteral("help_21m2"),
        QStringLiteral("help_22")};
    return topics;
}

// One function serves both tables; the flag picks the code pattern, the table whose widths apply
// and the number of columns. Repeated codes are not merged: each accepted line gives one row.
std::optional<Rows> read_postal_codes(const QString& path, bool canada, QString* error) {
    static const QRegularExpression us_code(QStringLiteral("^\\d{5}$"));
    static const QRegularExpression ca_code(QStringLiteral("^[A-Z]\\d[A-Z]\\d[A-Z]\\d$"));
    static const QRegularExpression state_code(QStringLiteral("^[A-Z]{2}$"));
    const store::Table& t = store::table(canada ? u"zipcode_canada" : u"zipcode");
    auto check = [&](const QStringList& fields, QString* reason) -> std::optional<QStringList> {
        // The field count comes from the table definition, so the file layout follows the schema.
        // With four US columns a line of three or four fields passes; a Canadian line must match
        // its table's count exactly.
        const qsizetype wanted = static_cast<qsizetype>(t.fields.size());
        // The county of a US code may be left off with its tab.
        if (fields.size() != wanted && !(!canada && fields.size() == wanted - 1)) {
            *reason = QStringLiteral("expected %1 tab-separated fields, found %2")
                          .arg(wanted)
                          .arg(fields.size());
            return std::nullopt;
        }
        // Normalising comes before matching, as the patterns accept capitals and no blanks. In
        // Canadian mode "k1a 0b1" becomes "K1A 0B1", then "K1A0B1", which matches and is what gets
        // stored.
        QString code = fields.at(0).trimmed().toUpper();
        if (canada) {
            code.remove(u' ');
        }
        if (!(canada ? ca_code : us_code).match(code).hasMatch()) {
            *reason = canada
                          ? QStringLiteral("%1 is not a Canadian postal code (A9A 9A9)").arg(code)
                          : QStringLiteral("%1 is not a 5-digit ZIP code").arg(code);
            return std::nullopt;
        }
        // Only the shape is tested, two letters from A to Z after upper-casing; "ny" is stored as
        // "NY", and no list of real states or provinces is consulted.
        const QString state = fields.at(2).trimmed().toUpper();
        if (!state_code.match(state).hasMatch()) {
            *reason = QStringLiteral("%1 is not a two-letter state or province code").arg(state);
            return std::nullopt;
        }
        // The order must be that of the table's fields, because replace_rows binds values by
        // position. City and county are shortened to their column's width, while code and state
        // have a fixed length by now.
        QStringList row{code, cut(fields.at(1), t.fields[1].width), state};
        if (!canada) {
            // A county left off becomes an empty text, so a US row has four values either way.
            row << (fields.size() > 3 ? cut(fields.at(3), t.fields[3].width) : QString());
        }
        return row;
    };
    return read_tsv(path, QStringLiteral("zipcode"), check, error);
}

std::optional<Rows> read_countries(const QString& path, QString* error) {
    const int width = store::table(u"countries").fields[0].width;
    // The width is captured by value. A line with a tab in it splits into two fields and is
    // refused rather than stored with part of the name missing.
    auto check = [width](const QStringList& fields, QString* reason) -> std::optional<QStringList> {
        if (fields.size() != 1) {
            *reason = QStringLiteral("expected one country name per line");
            return std::nullopt;
        }
        return QStringList{cut(fields.at(0), width)};
    };
    return read_tsv(path, QStringLiteral("country"), check, error);
}

std::optional<Rows> read_help_texts(const QString& path, QString* error) {
    toml::table doc;
    // The parser reports a syntax error by throwing; it is caught here so that callers see the
    // same nullopt and reason as from the other readers.
    try {
        doc = toml::parse_file(path.toStdString());
    } catch (const toml::parse_error& e) {
        // The description is a view with a length, so it is converted by that length and not as a
        // zero-terminated string.
        const auto d = e.description();
        *error = QStringLiteral("%1 line %2: %3")
                     .arg(path)
                     .arg(e.source().begin.line)
                     .arg(QString::fromUtf8(d.data(), static_cast<qsizetype>(d.size())));
        return std::nullopt;
    }
    const int width = store::table(u"tavix_help").fields[0].width;
    Rows rows;
    for (const auto& [key, node] : doc) {
        const QString topic =
            QString::fromUtf8(key.str().data(), static_cast<qsizetype>(key.str().size()));
        // Yields a value only for a TOML string. A number, a nested table or an array under a
        // topic fails the file, with the line of that entry in the message.
        const auto text = node.value<std::string>();
        if (!text) {
            *error = QStringLiteral("%1 line %2: the help text of %3 must be a string")
                         .arg(path)
                         .arg(node.source().begin.line)
                         .arg(topic);
            return std::nullopt;
        }
        // The topic is cut to its column's width; the text loses only its outer whitespace, so
        // line breaks inside a multi-line string survive.
        rows.push_back({cut(topic, width), QString::fromStdString(*text).trimmed()});
    }
    return rows;
}

// Column names and placeholders are derived from the table definition, so the same code loads
// tables of different shapes. Either all the rows are in place afterwards or the transaction is
// rolled back.
bool replace_rows(store::Database& db, const store::Table& table, const Rows& rows,
                  QString* error) {
    QSqlDatabase conn = db.connection();
    QStringList columns;
    QStringList marks;
    for (const store::Field& f : table.fields) {
        columns << store::quoted(f.name);
        marks << QStringLiteral("?");
    }
    // For a table of three columns this is "(?,?,?)"; statement(2) then ends in "VALUES
    // (?,?,?),(?,?,?)".
    const QString one_row = u'(' + marks.join(u',') + u')';
    const QString insert = QStringLiteral("INSERT INTO ") + store::quoted(table.name) + u'(' +
                           columns.join(u',') + QStringLiteral(") VALUES ");
    auto statement = [&](qsizetype count) {
        QStringList values;
        values.reserve(count);
        for (qsizetype i = 0; i < count; ++i) {
            values << one_row;
        }
        return insert + values.join(u',');
    };
    QSqlQuery q(conn);
    // Used once the transaction is open. The error text is taken before the rollback, and the
    // false it returns lets a failing step report and leave in one line.
    auto failed = [&](const QString& what) {
        *error = QStringLiteral("%1 of %2: %3").arg(what, table.name, q.lastError().text());
        db.rollback();
        return false;
    };
    // Nothing has begun when this fails, so it returns directly instead of going through failed(),
    // which would roll back.
    if (!db.begin_exclusive()) {
        *error = QStringLiteral("cannot start a transaction on %1").arg(table.name);
        return false;
    }
    // The delete belongs to the same transaction as the inserts, so a load that fails later brings
    // the old rows back.
    if (!q.exec(QStringLiteral("DELETE FROM ") + store::quoted(table.name))) {
        return failed(QStringLiteral("emptying"));
    }
    const auto total = static_cast<qsizetype>(rows.size());
    qsizetype prepared_for = 0;
    // At 200 rows a table of four columns binds 800 values per statement. A fifth column would
    // make it 1000 and pass the limit of 999, so a wider table needs a smaller batch.
    for (qsizetype start = 0; start < total; start += rows_per_statement) {
        const qsizetype count = std::min(rows_per_statement, total - start);
        // The SQL text depends only on the row count, so it is prepared again only when that
        // changes. For 450 rows the batches are 200, 200 and 50, which takes two prepares. With no
        // rows the loop does not run and the table ends up empty.
        if (count != prepared_for) {
            if (!q.prepare(statement(count))) {
                return failed(QStringLiteral("preparing the load"));
            }
            prepared_for = count;
        }
        for (qsizetype r = start; r < start + count; ++r) {
            const QStringList& row = rows[static_cast<size_t>(r)];
            for (size_t c = 0; c < table.fields.size(); ++c) {
                const auto ci = static_cast<qsizetype>(c);
                // Values are positional: row by row, and within a row in field order, matching the
                // placeholders. exec() restarts the position, so the next batch overwrites the
                // values of the last one. A row shorter than the table passes a null string for
                // the missing columns, and extra values are ignored.
                q.addBindValue(
                    db.to_sql(table.fields[c], ci < row.size() ? row.at(ci) : QString()));
            }
        }
        if (!q.exec()) {
            return failed(QStringLiteral("loading"));
        }
    }
    if (!db.commit()) {
        *error = QStringLiteral("committing %1 failed").arg(table.name);
        db.rollback();
        return false;
    }
    return true;
}

bool load_lookup_data(store::Database& db, const QString& source_dir, QTextStream& log,
                      QString* error) {
    const QDir dir(source_dir);
    // Ties a table to its file and reader. The reader is a plain function pointer, so the lambdas
    // in the list must not capture anything; they exist to fix the `canada` argument.
    struct Source {
        const char* table;
        const char* file;
        std::optional<Rows> (*read)(const QString&, QString*);
    };
    const Source sources[] = {
        {"zipcode", zipcodes_us_file,
         [](const QString& p, QString* e) { return read_postal_codes(p, false, e); }},
        {"zipcode_canada", zipcodes_canada_file,
         [](const QString& p, QString* e) { return read_postal_codes(p, true, e); }},
        {"countries", countries_file, &read_countries},
        {"tavix_help", help_file, &read_help_texts},
    };
    for (const Source& s : sources) {
        auto rows = s.read(dir.filePath(QString::fromLatin1(s.file)), error);
        // Each table has its own transaction. If the third source fails, the first two tables keep
        // their new rows and the remaining one is not attempted. The log line follows the commit,
        // so it names only tables that were really replaced.
        if (!rows || !replace_rows(db, store::table(QString::fromLatin1(s.table)), *rows, error)) {
            return false;
        }
        log << "  " << s.table << ": " << rows->size() << " rows from " << s.file << "\n";
    }
    return true;
}

int cmd_import_postal_codes(const QStringList& args, QTextStream& out, QTextStream& err) {
    constexpr const char* command = "import-postal-codes";
    QString error;
    auto o = parse_options(args, {QStringLiteral("--data")}, {QStringLiteral("--canada")}, &error);
    if (!o) {
        return fail(err, command, error);
    }
    // Checked here because parse_options accepts any number of positional words.
    if (o->positional.size() != 1) {
        return fail(err, command,
                    QStringLiteral("give one FILE (see ffl import-postal-codes --help)"));
    }
    const bool canada = o->has(QStringLiteral("--canada"));
    // Read the whole file first: a bad line must not leave the table half replaced.
    auto rows = read_postal_codes(o->positional.first(), canada, &error);
    if (!rows) {
        return fail(err, command, error);
    }
    // open_folder has already written its reason to err, so only the exit code is left to return.
    auto db = open_folder(*o, command, err);
    if (!db) {
        return 1;
    }
    const store::Table& t = store::table(canada ? u"zipcode_canada" : u"zipcode");
    if (!replace_rows(*db, t, *rows, &error)) {
        return fail(err, command, error);
    }
    out << t.name << ": " << rows->size() << " rows\n";
    return 0;
}

} // namespace ffl
