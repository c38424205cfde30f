#pragma once
// The completeness rules a form must pass before the buyer may certify it: the first failing
// rule names its message and the page-qualified control it leads to.

#include "store/record.h"
#include "tavix/station_state.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace tavix {

struct CompletenessRule {
    QString message;
    QString object; // "page_b_2.txt_9_last"
    std::function<bool(const store::Record& form, const QDate& today)> fails;
};

// The rules in the order they are checked (the business entity first, 21(n) last).
const std::vector<CompletenessRule>& completeness_rules();

// The first rule the working copy fails, as its position in completeness_rules().
std::optional<size_t> first_failing_rule(const store::Record& form, const QDate& today);

// Empties cert_error and cert_object, then validates the working copy: false at once outside
// CUST, NICSCUST and EDITCUST; otherwise the first failing rule sets both and gives false.
bool ok_to_certify(StationState& state, const QDate& today);

} // namespace tavix
