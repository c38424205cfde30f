#include "ffl/validation.h"

#include "runtime/functions.h"
#include "runtime/text.h"
#include "store/open.h"

namespace ffl {
namespace {

bool is_control(QChar c) {
    return runtime::is_control_character(c);
}

QString escape(QChar c) {
    switch (c.unicode()) {
    case u'\n':
        return QStringLiteral("\\n");
    case u'\r':
        return QStringLiteral("\\r");
    case u'\t':
        return QStringLiteral("\\t");
    default:
        break;
    }
    return c.unicode() < 0x100 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'))
                               : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
}

QString& database_failure() {
    static QString failure;
    return failure;
}

} // namespace

QString printable(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (is_control(c)) {
            out += escape(c);
        } else {
            out += c;
        }
    }
    return out;
}

QString control_character_problem(const QString& field, const QString& value) {
    for (const QChar c : value) {
        if (is_control(c)) {
            return QStringLiteral("%1 cannot hold the control character %2").arg(field, escape(c));
        }
    }
    return {};
}

std::optional<qint64> whole_number(const QString& field, const QString& text, qint64 low,
                                   qint64 high, QString* reason) {
    bool ok = false;
    // Blanks around the number are allowed. Empty text, a fraction or a value beyond 64 bits
    // clears ok and gets the same reason as one out of range.
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (ok && n >= low && n <= high) {
        return n;
    }
    *reason = QStringLiteral("%1 must be a whole number from %2 to %3, not \"%4\"")
                  .arg(field)
                  .arg(low)
                  .arg(high)
                  .arg(text);
    return std::nullopt;
}

int fail_line(QTextStream& err, const QString& command, const QString& reason) {
    QString line = reason;
    if (const QString db = take_database_failure(); !db.isEmpty()) {
        line += QStringLiteral(" (database error: ") + db + u')';
    }
    // Escaping comes last so that it covers the database's text as well.
    err << "ffl " << command << ": " << printable(store::one_line(line)) << "\n";
    return 1;
}

void note_database_failure(const QString& message) {
    // The first failure is kept, as later ones may only follow from it. An empty slot means no
    // failure, so an empty message is replaced by a text.
    if (database_failure().isEmpty()) {
        database_failure() = message.isEmpty() ? QStringLiteral("a statement failed") : message;
    }
}

QString take_database_failure() {
    // Emptied as it is read, so one failure is not reported twice.
    return std::exchange(database_failure(), QString());
}

} // namespace ffl
