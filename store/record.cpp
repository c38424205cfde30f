#include "store/record.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace store {

QVariant blank_value(const Field& field) {
    switch (field.type) {
    case FieldType::text:
    case FieldType::memo:
        return QString();
    case FieldType::logical:
        return false;
    case FieldType::number:
        return field.decimals > 0 ? QVariant(0.0) : QVariant(qint64{0});
    case FieldType::date:
        return QDate();
    }
    return {};
}

QVariant normalised(const Field& field, const QVariant& value) {
    if (value.isNull() || !value.isValid()) {
        return blank_value(field);
    }
    switch (field.type) {
    case FieldType::text:
        return value.toString().trimmed();
    case FieldType::memo:
        return value.toString();
    case FieldType::logical:
        // Text is matched against the spellings of true here, because QVariant::toBool takes
        // nearly all non-empty text as true: "F" or "n" would read as set.
        if (value.typeId() == QMetaType::QString) {
            const QString s = value.toString().trimmed().toLower();
            return s == u"1" || s == u"t" || s == u"true" || s == u"y" || s == u".t.";
        }
        return value.toBool();
    case FieldType::number:
        if (field.decimals > 0) {
            return value.toDouble();
        }
        {
            // A whole number past what a qint64 holds (or no number at all) has no value to
            // round to: converting it would be undefined, so it reads as the blank.
            const double d = value.toDouble();
            if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) {
                return blank_value(field);
            }
            // The cast cuts the fraction, so half is added away from zero first: 2.5 becomes 3.0
            // and gives 3, -2.5 becomes -3.0 and gives -3.
            return static_cast<qint64>(d < 0 ? d - 0.5 : d + 0.5);
        }
    case FieldType::date:
        if (value.typeId() == QMetaType::QDate) {
            return value.toDate();
        }
        if (value.typeId() == QMetaType::QDateTime) {
            return value.toDateTime().date();
        }
        // Ten characters are the date part of an ISO date and time: 2024-03-05T10:15:00 gives
        // 2024-03-05. Text that does not parse gives a null date, the field's blank.
        return QDate::fromString(value.toString().left(10), Qt::ISODate);
    }
    return value;
}

Record::Record(const Table& table) : table_(&table) {
    values_.reserve(table.fields.size());
    for (const Field& f : table.fields) {
        values_.push_back(blank_value(f));
    }
}

QVariant Record::value(QStringView field) const {
    if (table_ == nullptr) {
        return {};
    }
    const int i = table_->field_index(field);
    // An unknown name gives an invalid QVariant, which the typed reads turn into a blank; set()
    // ends the program instead.
    return i < 0 ? QVariant() : values_[static_cast<size_t>(i)];
}

void Record::set(QStringView field, const QVariant& value) {
    const int i = table_ == nullptr ? -1 : table_->field_index(field);
    if (i < 0) {
        std::fprintf(stderr, "unknown field %s\n", field.toUtf8().constData());
        std::abort();
    }
    values_[static_cast<size_t>(i)] = normalised(table_->fields[static_cast<size_t>(i)], value);
}

QString Record::text(QStringView field) const {
    return value(field).toString();
}
bool Record::logical(QStringView field) const {
    return value(field).toBool();
}
double Record::number(QStringView field) const {
    return value(field).toDouble();
}
qint64 Record::integer(QStringView field) const {
    return value(field).toLongLong();
}
QDate Record::date(QStringView field) const {
    return value(field).toDate();
}

bool Record::operator==(const Record& other) const {
    // Descriptions are compared by address: equal rows of two copies of a table are not equal
    // records.
    return table_ == other.table_ && values_ == other.values_;
}

} // namespace store
