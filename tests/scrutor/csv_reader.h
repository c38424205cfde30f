#pragma once
// A strict RFC 4180 reader for the tests: it knows nothing of the writer, and records how each
// field and each line was written, so a test sees quoting and line ends as a spreadsheet would.

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace scrutor_tests {

struct CsvField {
    QString text;
    bool quoted = false;
};

struct CsvRecord {
    std::vector<CsvField> fields;
    bool crlf = false; // ended by CR LF (false: LF alone, or the end of the file)
};

struct CsvFile {
    std::vector<CsvRecord> records;
    QString error; // empty when the text is well formed
};

inline CsvFile read_csv(const QByteArray& bytes) {
    CsvFile out;
    const QString text = QString::fromUtf8(bytes);
    qsizetype i = 0;
    const qsizetype n = text.size();
    CsvRecord record;
    CsvField field;
    auto fail = [&](const char* what) {
        out.error = QStringLiteral("%1 at %2").arg(QLatin1String(what)).arg(i);
        return out;
    };
    while (i < n) {
        // One field.
        if (text.at(i) == u'"') {
            field.quoted = true;
            ++i;
            for (;;) {
                if (i >= n) {
                    return fail("unterminated quotes");
                }
                if (text.at(i) == u'"') {
                    if (i + 1 < n && text.at(i + 1) == u'"') {
                        field.text += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field.text += text.at(i++);
            }
        } else {
            while (i < n && text.at(i) != u',' && text.at(i) != u'\r' && text.at(i) != u'\n') {
                if (text.at(i) == u'"') {
                    return fail("quote inside an unquoted field");
                }
                field.text += text.at(i++);
            }
        }
        record.fields.push_back(field);
        field = CsvField();
        if (i >= n) {
            out.records.push_back(record);
            return out;
        }
        if (text.at(i) == u',') {
            ++i;
            continue;
        }
        if (text.at(i) == u'\r') {
            if (i + 1 >= n || text.at(i + 1) != u'\n') {
                return fail("carriage return without line feed");
            }
            record.crlf = true;
            i += 2;
        } else if (text.at(i) == u'\n') {
            ++i;
        } else {
            return fail("text after a closing quote");
        }
        out.records.push_back(record);
        record = CsvRecord();
    }
    return out;
}

} // namespace scrutor_tests
