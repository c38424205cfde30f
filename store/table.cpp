#include "store/table.h"

#include "store/database.h"

#include <cstdio>
#include <cstdlib>

#include <QHash>
#include <unordered_map>

namespace store {

struct FieldLookup {
    struct Hash {
        size_t operator()(QStringView v) const { return qHash(v); }
    };
    // Views of the names of the table's own fields, which live as long as the table.
    std::unordered_map<QStringView, int, Hash> exact;
    // The quoted field list of every SELECT and INSERT: built once, as a record of 200 fields is
    // read on every poll.
    QString columns;
};

namespace {

QString quoted_field_list(const std::vector<Field>& fields) {
    QString list;
    for (const Field& f : fields) {
        if (!list.isEmpty()) {
            list += u',';
        }
        list += quoted(f.name);
    }
    return list;
}

} // namespace

QString Table::column_list() const {
    // A description made on the spot (a test's, a migration's) has no lookup: built each time.
    return lookup ? lookup->columns : quoted_field_list(fields);
}

void Table::build_lookup() {
    auto l = std::make_shared<FieldLookup>();
    for (size_t i = 0; i < fields.size(); ++i) {
        l->exact.emplace(QStringView(fields[i].name), static_cast<int>(i));
    }
    l->columns = quoted_field_list(fields);
    lookup = std::move(l);
}

int Table::field_index(QStringView field_name) const {
    if (lookup) {
        const auto it = lookup->exact.find(field_name);
        if (it != lookup->exact.end() && size_t(it->second) < fields.size() &&
            fields[size_t(it->second)].name == field_name) {
            return it->second;
        }
    }
    // Another case of the name (the engine's column names, a caller's spelling).
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name.compare(field_name, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

const Field* Table::field(QStringView field_name) const {
    const int i = field_index(field_name);
    return i < 0 ? nullptr : &fields[static_cast<size_t>(i)];
}

const Table* find_table(QStringView name) {
    for (const Table& t : all_tables()) {
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) {
            return &t;
        }
    }
    return nullptr;
}

const Table& table(QStringView name) {
    const Table* t = find_table(name);
    if (t == nullptr) {
        std::fprintf(stderr, "unknown table %s\n", name.toUtf8().constData());
        std::abort();
    }
    return *t;
}

} // namespace store
