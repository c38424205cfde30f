#pragma once
// Window preferences per screen and computer in the shared table `form_preferences`. The rules
// live here without widgets; runtime_ui reads them off a screen and applies what they decide.

#include "store/database.h"

#include <QString>
#include <optional>

namespace runtime {

// Window states as `windowstat` stores them.
inline constexpr int window_normal = 0;
inline constexpr int window_minimised = 1;
inline constexpr int window_maximised = 2;

struct WindowPlacement {
    int width = 0, height = 0, left = 0, top = 0;
    int windowstat = window_normal;
    // The screen's designed size: the first record of a screen carries it from the start.
    int designed_width = 0, designed_height = 0;
};

// What a screen opens with when its record is found.
struct OpeningPlacement {
    int minimum_width = 0, minimum_height = 0; // the designed size
    bool maximised = false;
    int width = 0, height = 0, left = 0, top = 0; // when not maximised
};

class FormPreferences {
public:
    // `machine` is the computer's name (COMPUTERNAME); it is stored upper-cased.
    FormPreferences(store::Database& db, const QString& machine);

    // Finds this screen's record; records the designed size in it. nullopt when this screen has
    // never been closed on this computer: it keeps its designed size and placement.
    std::optional<OpeningPlacement> load(const QString& screen_name, int designed_width,
                                         int designed_height);
    // Stores the screen's state on closing; `current` is its normal geometry.
    void save(const QString& screen_name, const WindowPlacement& current);

    const QString& machine() const { return machine_; }

private:
    std::optional<store::Record> find(const QString& formname);

    store::Database& db_;
    QString machine_;
};

// The key a screen's object name gives.
QString formname_of(const QString& screen_name);

} // namespace runtime
