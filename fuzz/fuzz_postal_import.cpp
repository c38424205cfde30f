// A postal-code file of any content is imported or refused with a reason; every row taken has
// a code of its country's form and texts within their fields' widths.
#include "ffl/lookup_data.h"
#include "fuzz/fuzz_input_file.h"
#include "store/table.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool canada = (data[0] & 1) != 0;
    const QString path = fuzzing::input_file("codes.tsv", data + 1, size - 1);
    QString error;
    const auto rows = ffl::read_postal_codes(path, canada, &error);
    if (!rows) {
        if (error.isEmpty()) {
            std::abort();
        }
        return 0;
    }
    static const QRegularExpression us(QStringLiteral("^[0-9]{5}$"));
    static const QRegularExpression ca(QStringLiteral("^[A-Z0-9]{6}$"));
    const store::Table& t = store::table(canada ? u"zipcode_canada" : u"zipcode");
    for (const QStringList& row : *rows) {
        if (row.size() != static_cast<qsizetype>(t.fields.size()) ||
            !(canada ? ca : us).match(row.at(0)).hasMatch()) {
            std::abort();
        }
        for (qsizetype i = 1; i < row.size(); ++i) {
            if (row.at(i).size() > t.fields[static_cast<size_t>(i)].width ||
                row.at(i) != row.at(i).trimmed()) {
                std::abort();
            }
        }
    }
    return 0;
}
