#include "runtime/text.h"

namespace runtime {

namespace {

int two_digits(QStringView text) {
    auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    if (text.size() != 2 || !digit(text[0]) || !digit(text[1])) {
        return -1;
    }
    return (text[0].unicode() - u'0') * 10 + (text[1].unicode() - u'0');
}

} // namespace

QString convert_time(QStringView time, bool with_seconds, bool pad_hour) {
    const QStringView t = time.trimmed();
    if (t.size() != 8 || t[2] != u':' || t[5] != u':') {
        return {};
    }
    const int hour = two_digits(t.mid(0, 2));
    const int minute = two_digits(t.mid(3, 2));
    const int second = two_digits(t.mid(6, 2));
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return {};
    }
    const bool am = hour < 12;
    int shown = am ? hour : hour - 12;
    if (shown == 0) {
        shown = 12;
    }
    QString out = pad_hour ? QStringLiteral("%1").arg(shown, 2, 10, QLatin1Char('0'))
                           : QString::number(shown);
    out += u':';
    out += t.mid(3, 2);
    if (with_seconds) {
        out += u':';
        out += t.mid(6, 2);
    }
    out += am ? QStringLiteral(" am") : QStringLiteral(" pm");
    return out;
}

QString just_digits(const QVariant& value) {
    if (value.typeId() != QMetaType::QString) {
        return {};
    }
    QString out;
    for (const QChar c : value.toString()) {
        if (c >= u'0' && c <= u'9') {
            out += c;
        }
    }
    return out;
}

bool is_control_character(QChar c) {
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

QString without_control_characters(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!is_control_character(c)) {
            out += c;
        } else if (c == u'\t' || c == u'\n' || c == u'\r' || c == QChar::LineSeparator ||
                   c == QChar::ParagraphSeparator) {
            // One blank for a line break however it was written (CR LF).
            if (!out.endsWith(u' ')) {
                out += u' ';
            }
        }
    }
    return out;
}

int age_in_years(const QDate& dob, const QDate& ref) {
    if (!dob.isValid() || !ref.isValid()) {
        return 0;
    }
    int years = ref.year() - dob.year() - 1;
    if (ref.month() > dob.month() || (ref.month() == dob.month() && ref.day() >= dob.day())) {
        ++years;
    }
    return years;
}

bool text_equals(QStringView left, QStringView right) {
    return left.startsWith(right);
}

bool text_equals_exactly(QStringView left, QStringView right) {
    return left.trimmed() == right.trimmed();
}

} // namespace runtime
