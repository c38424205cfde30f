#pragma once
// The forms of a customer record's name and address the report layouts print.

#include "store/record.h"

#include <QString>
#include <optional>

namespace runtime {

// Forms of a `cust` record; empty text when there is no customer.
QString SAYCUST(const std::optional<store::Record>& cust);
QString SAYCUSTLAST(const std::optional<store::Record>& cust);
QString SAYCSZ(const std::optional<store::Record>& cust);

} // namespace runtime
