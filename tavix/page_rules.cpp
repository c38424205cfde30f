/*
 * Answers questions of page order, focus and list behaviour from constant tables and the arguments
 * alone, keeping no state between calls. Page names and box names are looked up by a linear
 * search, and an unknown name gives an empty string, which callers must read as no move. The city
 * functions serve one field in turn: filter_cities narrows the list while the buyer types, and
 * city_list_after_leave judges the typed text against what is left.
 */
#include "tavix/page_rules.h"

#include <array>

namespace tavix {

namespace {
struct Step {
    const char* page;
    const char* next;
    const char* back;
};
// The rows form one chain, and each link is stored twice: as `next` in one row and as `back` in
// the following one. A page put between two others needs its own row and a change in both
// neighbours. An empty string marks an end of the chain.
constexpr std::array<Step, 9> steps{{
    {"page_a", "page_b_1", ""},
    {"page_b_1", "page_b_2", "page_a"},
    {"page_b_2", "page_b_3", "page_b_1"},
    {"page_b_3", "page_b_4", "page_b_2"},
    {"page_b_4", "page_b_5", "page_b_3"},
    {"page_b_5", "page_b_6", "page_b_4"},
    {"page_b_6", "page_b_7", "page_b_5"},
    {"page_b_7", "page_cert", "page_b_6"},
    {"page_cert", "", "page_b_7"},
}};

const Step* step_of(const QString& page) {
    for (const Step& s : steps) {
        if (page == QLatin1String(s.page)) {
            return &s;
        }
    }
    return nullptr;
}

// Focus moves of the identity pages: box, target after Enter, target otherwise. A null target
// means no move in that case. `on_change` rows move on any change, not only when checked.
struct FocusMove {
    const char* box;
    const char* with_enter;
    const char* otherwise;
    bool on_change;
};
constexpr std::array<FocusMove, 12> focus_moves{{
    {"chk_10_resy", "chk_10_resu", "txt_10_add2", false},
    {"chk_10_resn", "chk_10_resu", "txt_10_add2", false},
    {"chk_10_resu", nullptr, "txt_10_add2", false},
    {"chk_11_usa", "chk_11_fore", "cmb_11_stat", true},
    {"chk_11_fore", "chk_11_fore", "cmb_11_ctry", true},
    {"chk_14_male", "chk_14_nonb", "txt_15_dob", false},
    {"chk_14_fema", "chk_14_nonb", "txt_15_dob", false},
    {"chk_14_nonb", nullptr, "txt_15_dob", false},
    {"chk_18a_hl", "chk_18a_nhl", "chk_18b_aian", false},
    {"chk_18a_nhl", nullptr, "chk_18b_aian", false},
    {"chk_20_ar", "chk_20_i94", "txt_20_num", false},
    {"chk_20_usc", "chk_20_i94", "txt_20_num", false},
}};
} // namespace

QString next_page(const QString& page) {
    const Step* s = step_of(page);
    return s == nullptr ? QString() : QString::fromLatin1(s->next);
}

QString back_page(const QString& page) {
    const Step* s = step_of(page);
    return s == nullptr ? QString() : QString::fromLatin1(s->back);
}

QString focus_after_box(const QString& control, bool checked, bool enter) {
    // This box has no row in focus_moves. Clearing it, or checking it with Enter, moves nothing.
    if (control == u"chk_20_i94") {
        return checked && !enter ? QStringLiteral("txt_20_num") : QString();
    }
    for (const FocusMove& m : focus_moves) {
        if (control != QLatin1String(m.box)) {
            continue;
        }
        // For example, chk_11_usa checked with Enter leads to chk_11_fore, but cleared with Enter
        // it leads to cmb_11_stat. chk_11_fore checked with Enter names itself, so focus stays
        // there.
        if (m.on_change) {
            // Place of birth: Enter moves on only when the box became checked.
            return QString::fromLatin1(checked && enter ? m.with_enter : m.otherwise);
        }
        if (!checked) {
            return {};
        }
        const char* target = enter ? m.with_enter : m.otherwise;
        return target == nullptr ? QString() : QString::fromLatin1(target);
    }
    return {};
}

QString focus_after_birth_state(bool enter) {
    return enter ? QStringLiteral("txt_11_city") : QString();
}

QStringList filter_cities(const QStringList& cities, const QString& typed, bool last_key_space) {
    QString key = typed.trimmed().toUpper();
    // Trimming removed the blank, so it is put back here. With the space bar last, "new " becomes
    // "NEW " and keeps New York but not Newark; without it the key is "NEW" and both stay. Text of
    // blanks only leaves the key empty and gets the whole list.
    if (last_key_space && typed.endsWith(u' ') && !key.isEmpty()) {
        key += u' ';
    }
    if (key.isEmpty()) {
        return cities;
    }
    QStringList kept;
    for (const QString& c : cities) {
        if (c.trimmed().toUpper().startsWith(key)) {
            kept << c;
        }
    }
    return kept;
}

CityListAfterLeave city_list_after_leave(const QString& typed,
                                         const std::optional<QString>& current_row_city,
                                         int list_rows, bool enter) {
    const QString city = typed.trimmed();
    // The match is tested first, so a name equal to the current row, such as "boise " for Boise,
    // never raises the question, even with Enter.
    if (current_row_city && city.compare(current_row_city->trimmed(), Qt::CaseInsensitive) == 0) {
        return CityListAfterLeave::disable;
    }
    // Fewer than three characters are not taken for a new city: with Boise as current row, "Boi"
    // and Enter asks, while "Bo" and Enter falls through. A list without a current row never asks.
    if (city.size() >= 3 && current_row_city && enter) {
        return CityListAfterLeave::ask_unknown;
    }
    if (list_rows == 0) {
        return CityListAfterLeave::disable;
    }
    return CityListAfterLeave::leave_enabled;
}

QString unknown_city_question(const QString& city) {
    return QStringLiteral("Are you adding the unknown city \"") + city.trimmed() +
           QStringLiteral("\" ?");
}

// The first of several equal entries wins. An empty value finds an entry only if the list holds a
// blank one.
int list_entry_of(const QStringList& entries, const QString& value) {
    const QString wanted = value.trimmed();
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).trimmed().compare(wanted, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

} // namespace tavix
