#pragma once
// One description per shared table: it creates the schema on both engines, blanks a record and
// maps a record to and from SQL.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <initializer_list>
#include <memory>
#include <vector>

namespace store {

enum class FieldType {
    text,    // trimmed on write; width is the entry width
    memo,    // long text
    logical, // 0/1 in SQLite, BOOLEAN in PostgreSQL
    number,  // INTEGER when decimals == 0, else NUMERIC(width, decimals)
    date,    // YYYY-MM-DD text in SQLite, DATE in PostgreSQL, NULL when empty
};

struct Field {
    QString name;
    FieldType type = FieldType::text;
    int width = 0;
    int decimals = 0;
};

struct Index {
    QString name;       // the index order's name, as the stations and the store call it
    QStringList fields; // key fields in order
};

struct FieldLookup;

struct Table {
    QString name;
    std::vector<Field> fields;
    std::vector<Index> indexes;
    // The fields by their exact name, so that reading a field of a 200-field record every poll
    // does not compare it with every name; built once for the tables of all_tables().
    std::shared_ptr<const FieldLookup> lookup = nullptr;

    const Field* field(QStringView field_name) const;
    int field_index(QStringView field_name) const; // -1 when absent
    bool has_field(QStringView field_name) const { return field_index(field_name) >= 0; }
    // The quoted names of all fields, comma-separated, in field order.
    QString column_list() const;
    void build_lookup();
};

// Shorthands used by the table descriptions.
inline Field text(const char* name, int width = 0) {
    return {QString::fromLatin1(name), FieldType::text, width, 0};
}
inline Field memo(const char* name) {
    return {QString::fromLatin1(name), FieldType::memo, 0, 0};
}
inline Field logical(const char* name) {
    return {QString::fromLatin1(name), FieldType::logical, 1, 0};
}
inline Field number(const char* name, int digits = 10, int decimals = 0) {
    return {QString::fromLatin1(name), FieldType::number, digits, decimals};
}
inline Field date(const char* name) {
    return {QString::fromLatin1(name), FieldType::date, 10, 0};
}

// Every table the data folder holds, in creation order.
const std::vector<Table>& all_tables();
// The description of a table by name; aborts on an unknown name (a programming error).
const Table& table(QStringView name);
const Table* find_table(QStringView name);

// Current schema version; a change to a table is a numbered migration.
constexpr int schema_version = 4;

enum class Engine; // store/database.h

// A field a migration adds to an existing table (made from its description above).
struct NewField {
    QString table;
    QString field;
};

// One numbered step from the version before `version` to `version`: the tables and the fields
// it adds (made from their descriptions above), and whether it records that sealing begins.
struct Migration {
    int version;
    QStringList new_tables;
    std::vector<NewField> new_fields = {};
    // Statements the step runs after adding them (triggers), for the folder's engine.
    QStringList (*statements)(Engine engine) = nullptr;
    // Whether the step records that sealing begins (the store's seals from then on are checked
    // against that record).
    bool begins_sealing = false;
};
// Every step, in order; a folder of version N runs the steps after N.
const std::vector<Migration>& migrations();

} // namespace store
