#include "runtime/dates.h"

#include <QList>

namespace runtime {
namespace {

// How far past this year a two-digit year may reach: far enough for an expiry date, not so far
// that an old acquisition typed as 85 lands in the future.
constexpr int years_ahead = 10;

// A number of one to `max_digits` digits, else -1.
int digits_value(QStringView part, qsizetype min_digits, qsizetype max_digits) {
    if (part.size() < min_digits || part.size() > max_digits) {
        return -1;
    }
    int value = 0;
    for (const QChar c : part) {
        if (c < u'0' || c > u'9') {
            return -1;
        }
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

QString format_date(const QDate& date) {
    if (!date.isValid()) {
        return {};
    }
    // Composed by hand: the lists, the data file and the reports write a date for every row,
    // and QDate::toString parses its format each time.
    const int y = date.year();
    if (y < 0) {
        return date.toString(QStringLiteral("MM/dd/yy"));
    }
    const int parts[3] = {date.month(), date.day(), y % 100};
    QString out(8, u'/');
    for (int k = 0; k < 3; ++k) {
        out[3 * k] = QChar(u'0' + parts[k] / 10);
        out[3 * k + 1] = QChar(u'0' + parts[k] % 10);
    }
    return out;
}

QString format_date_long(const QDate& date) {
    return date.isValid() ? date.toString(QStringLiteral("MM/dd/yyyy")) : QString();
}

QString iso_date(const QDate& date) {
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

std::optional<QDate> parse_iso_date(QStringView text) {
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-') {
        return std::nullopt;
    }
    const int y = digits_value(text.mid(0, 4), 4, 4);
    const int m = digits_value(text.mid(5, 2), 2, 2);
    const int d = digits_value(text.mid(8, 2), 2, 2);
    const QDate date(y, m, d);
    if (y < 0 || m < 0 || d < 0 || !date.isValid()) {
        return std::nullopt;
    }
    return date;
}

int year_of_two_digits(int yy, const QDate& today) {
    const int last = (today.isValid() ? today.year() : QDate::currentDate().year()) + years_ahead;
    int year = last - (last % 100) + yy;
    if (year > last) {
        year -= 100;
    }
    return year;
}

TypedDate parse_typed_date(QStringView text_in, const QDate& today) {
    const QStringView text = text_in.trimmed();
    if (text.isEmpty()) {
        return {};
    }
    const TypedDate invalid{TypedDate::State::invalid, {}};
    if (const auto iso = parse_iso_date(text)) {
        return {TypedDate::State::date, *iso};
    }
    const QChar separator = text.contains(u'/') ? u'/' : u'-';
    const QList<QStringView> parts = text.split(separator);
    if (parts.size() != 3) {
        return invalid;
    }
    const int month = digits_value(parts[0], 1, 2);
    const int day = digits_value(parts[1], 1, 2);
    int year = -1;
    if (parts[2].size() == 2) {
        const int yy = digits_value(parts[2], 2, 2);
        year = yy < 0 ? -1 : year_of_two_digits(yy, today);
    } else {
        year = digits_value(parts[2], 4, 4);
    }
    const QDate date(year, month, day);
    if (month < 0 || day < 0 || year < 0 || !date.isValid()) {
        return invalid;
    }
    return {TypedDate::State::date, date};
}

QString invalid_date_message(const QString& typed) {
    return QStringLiteral("\"%1\" is not a date. Type the date as MM/DD/YY.").arg(typed.trimmed());
}

} // namespace runtime
