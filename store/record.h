#pragma once
// One row of a shared table, held by field position of its table description.

#include "store/table.h"

#include <QDate>
#include <QVariant>
#include <vector>

namespace store {

class Record {
public:
    Record() = default;
    explicit Record(const Table& table); // every field blank for its type

    const Table& table() const { return *table_; }
    bool valid() const { return table_ != nullptr; }

    QVariant value(QStringView field) const;
    void set(QStringView field, const QVariant& value); // unknown field: a programming error

    // Typed reads; a blank or absent value reads as the type's blank.
    QString text(QStringView field) const;
    bool logical(QStringView field) const;
    double number(QStringView field) const;
    qint64 integer(QStringView field) const;
    QDate date(QStringView field) const;

    const std::vector<QVariant>& values() const { return values_; }
    QVariant& at(size_t i) { return values_[i]; }
    const QVariant& at(size_t i) const { return values_[i]; }

    bool operator==(const Record& other) const;

private:
    const Table* table_ = nullptr;
    std::vector<QVariant> values_;
};

// The blank value of a field's type: empty text, false, 0, an empty (null) date.
QVariant blank_value(const Field& field);
// A value brought to the field's type (text trimmed, numbers and logicals converted).
QVariant normalised(const Field& field, const QVariant& value);

} // namespace store
