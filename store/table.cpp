#include "store/table.h"

#include <cstdio>
#include <cstdlib>

namespace store {

int Table::field_index(QStringView field_name) const {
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
