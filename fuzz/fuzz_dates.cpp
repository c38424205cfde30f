// Dates and times typed or stored as text: the 12-hour clock text, a value typed for a
// settings file, a date or number field's value from text and the date picker's passed date.
// Each gives a sound value or none, never a crash or a hang.
#include "datepicker/date_picker.h"
#include "runtime/functions.h"
#include "runtime/settings.h"
#include "runtime/text.h"
#include "store/record.h"

#include <QRegularExpression>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    static const QRegularExpression clock(
        QStringLiteral("^(1[0-2]|0?[1-9]):[0-5][0-9](:[0-5][0-9])? (am|pm)$"));
    for (const bool seconds : {false, true}) {
        for (const bool pad : {false, true}) {
            const QString shown = runtime::convert_time(text, seconds, pad);
            if (!shown.isEmpty() && !clock.match(shown).hasMatch()) {
                std::abort();
            }
        }
    }
    const runtime::MemValue typed = runtime::parse_mem_value(text);
    if (const QDate* d = std::get_if<QDate>(&typed); d != nullptr && !d->isValid()) {
        std::abort();
    }
    const store::Field date = store::date("e15_dob");
    // A date taken from text is blank or a real date, and reads back as itself.
    const QVariant stored = store::normalised(date, text);
    if (stored.toDate().isValid() &&
        store::normalised(date, stored.toDate().toString(Qt::ISODate)) != stored) {
        std::abort();
    }
    store::normalised(store::number("e13_wght", 3), text);
    const QDate today(2026, 12, 22);
    if (!datepicker::passed_or_today(text, today).isValid()) {
        std::abort();
    }
    if (stored.toDate().isValid()) {
        runtime::age_in_years(stored.toDate(), today);
        runtime::format_date(stored.toDate());
    }
    return 0;
}
