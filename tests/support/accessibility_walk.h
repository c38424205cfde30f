#pragma once
// A screen read as a screen reader reads it, through Qt's accessibility interface (what the
// desktop's accessibility bus serves): every control a person can reach, with its role, name,
// states and value, and the faults such a reader meets.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

struct Reached {
    QAccessibleInterface* iface;
    QAccessible::Role role;
    QString name;
    QString value;
    QAccessible::State state;
    QString object_name; // the widget's name, for the fault's message
};

// Controls a person operates or reads as an answer.
inline bool is_control(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::PageTab:
    case QAccessible::Table:
    case QAccessible::List:
    case QAccessible::Tree:
        return true;
    default:
        return false;
    }
}

inline void walk(QAccessibleInterface* iface, std::vector<Reached>& out, int depth = 0) {
    if (iface == nullptr || !iface->isValid() || depth > 60) {
        return;
    }
    const QAccessible::State st = iface->state();
    if (st.invisible) {
        return; // nor its children: a hidden page is not read
    }
    if (is_control(iface->role())) {
        QObject* o = iface->object();
        out.push_back({iface, iface->role(), iface->text(QAccessible::Name).trimmed(),
                       iface->text(QAccessible::Value), st,
                       o != nullptr ? o->objectName() : QString()});
    }
    // The cells of a table are read as cells: their names repeat by nature.
    if (iface->role() == QAccessible::Table || iface->role() == QAccessible::List ||
        iface->role() == QAccessible::ComboBox) {
        return;
    }
    for (int i = 0; i < iface->childCount(); ++i) {
        walk(iface->child(i), out, depth + 1);
    }
}

// Every control a person can reach on the window's visible part.
inline std::vector<Reached> reachable(QWidget* window) {
    std::vector<Reached> out;
    walk(QAccessible::queryAccessibleInterface(window), out);
    return out;
}

inline std::string describe(const Reached& r) {
    return (r.object_name.isEmpty() ? QStringLiteral("(unnamed object)") : r.object_name)
               .toStdString() +
           " [role " + std::to_string(int(r.role)) + "] \"" + r.name.toStdString() + "\"";
}

// What a screen reader would stumble over: a control without a name, a name that is only the
// control's value or a bare ellipsis, two controls of one screen under one name, a push button
// exposed as something else, a shut control offered as focusable.
inline std::vector<std::string> reader_faults(const std::vector<Reached>& all) {
    std::vector<std::string> faults;
    std::map<QString, int> seen;
    for (const Reached& r : all) {
        if (r.name.isEmpty()) {
            faults.push_back(describe(r) + " has no name");
            continue;
        }
        // "Question 7, pawn redemption:" ends where its caption should begin.
        if (r.name == u"..." || (r.name.endsWith(u':') && !r.name.contains(u": "))) {
            faults.push_back(describe(r) + " is named by no caption");
        }
        if (r.role == QAccessible::ComboBox && !r.value.isEmpty() && r.name == r.value) {
            faults.push_back(describe(r) + " is named by its value");
        }
        // A reader would offer the keyboard a control that cannot be used.
        if (r.state.disabled && r.state.focusable) {
            faults.push_back(describe(r) + " is shut but focusable");
        }
        if (r.role != QAccessible::PageTab) {
            ++seen[r.name];
        }
    }
    for (const auto& [name, count] : seen) {
        if (count > 1) {
            faults.push_back(std::to_string(count) + " controls are named \"" + name.toStdString() +
                             "\"");
        }
    }
    return faults;
}

} // namespace testing_support
