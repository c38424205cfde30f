// The A & D data file's values: any texts (the input split at the unit separator 0x1F) written
// into one CSV line come back, through a CSV parser of the file's rules, as the same texts, an
// apostrophe before each one a spreadsheet would evaluate.
#include "scrutor/ad_export.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdlib>

namespace {

// RFC 4180: fields between double quotes, a doubled quote inside for one, separated by commas,
// the line ended by CR LF. nullopt when the line does not keep to that.
std::optional<QStringList> parse_line(const QByteArray& line) {
    QStringList fields;
    qsizetype i = 0;
    const qsizetype end = line.size() - 2;
    if (line.size() < 2 || line.right(2) != "\r\n") {
        return std::nullopt;
    }
    for (;;) {
        if (i >= end || line.at(i) != '"') {
            return std::nullopt;
        }
        ++i;
        QByteArray field;
        for (;;) {
            if (i >= end) {
                return std::nullopt;
            }
            if (line.at(i) == '"') {
                if (i + 1 < end && line.at(i + 1) == '"') {
                    field += '"';
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            field += line.at(i++);
        }
        fields << QString::fromUtf8(field);
        if (i == end) {
            return fields;
        }
        if (line.at(i) != ',') {
            return std::nullopt;
        }
        ++i;
    }
}

bool evaluated(const QString& v) {
    if (v.isEmpty()) {
        return false;
    }
    const QChar c = v.at(0);
    return c == u'=' || c == u'+' || c == u'@' || c == u'\t' || c == u'\r' || c == u'\n' ||
           (c == u'-' && !(v.size() > 1 && v.at(1) >= u'0' && v.at(1) <= u'9'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList values =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))
            .split(QChar(0x1f));
    QByteArray line;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0) {
            line += ',';
        }
        scrutor::append_csv_value(line, values.at(i));
    }
    line += "\r\n";
    const auto parsed = parse_line(line);
    if (!parsed || parsed->size() != values.size()) {
        std::abort();
    }
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString& v = values.at(i);
        const QString expected = evaluated(v) ? u'\'' + v : v;
        if (parsed->at(i) != expected) {
            std::abort();
        }
    }
    return 0;
}
