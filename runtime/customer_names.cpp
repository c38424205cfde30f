#include "runtime/customer_names.h"

namespace runtime {

namespace {

QString initial(const QString& name) {
    return name.isEmpty() ? QString() : QString(name[0]);
}

} // namespace

QString SAYCUST(const std::optional<store::Record>& cust) {
    if (!cust) {
        return {};
    }
    const QString middle = cust->text(u"middle").trimmed();
    return cust->text(u"first").trimmed() + u' ' +
           (middle.isEmpty() ? QString() : initial(middle) + QStringLiteral(". ")) +
           cust->text(u"last").trimmed();
}

QString SAYCUSTLAST(const std::optional<store::Record>& cust) {
    if (!cust) {
        return {};
    }
    const QString first = cust->text(u"first").trimmed();
    const QString middle = cust->text(u"middle").trimmed();
    const QString last = cust->text(u"last").trimmed();
    if (first.isEmpty() && middle.isEmpty() && last.isEmpty()) {
        return {};
    }
    if (cust->logical(u"vendor")) {
        // Only an empty middle name is left out: a vendor with a last name alone (a business)
        // begins with a blank, as the store's reports have always shown it.
        return first + u' ' + (middle.isEmpty() ? QString() : middle + u' ') + last;
    }
    return last + QStringLiteral(", ") + first +
           (middle.isEmpty() ? QString() : u' ' + initial(middle) + u'.');
}

QString SAYCSZ(const std::optional<store::Record>& cust) {
    if (!cust) {
        return {};
    }
    return cust->text(u"city").trimmed() + QStringLiteral(", ") + cust->text(u"state") +
           QStringLiteral("  ") + cust->text(u"zip").trimmed();
}

} // namespace runtime
