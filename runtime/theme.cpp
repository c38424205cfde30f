#include "runtime/theme.h"

#include "runtime/text.h"

#include <array>

namespace runtime {
namespace {

// Rows are filled by position, so the triples must follow the field order of ThemeColors: form,
// base, accent, alert, help, ovt. A triple in the wrong place still compiles.
struct ThemeRow {
    const char* name;
    ThemeColors colors;
};

constexpr Rgb help_grey{214, 214, 214};
constexpr Rgb office_alert{255, 0, 0};

const std::array<ThemeRow, 10>& theme_rows() {
    // An eleventh row does not compile until the count is raised; with only nine, the last entry
    // would have a null name and all-black colours.
    static const std::array<ThemeRow, 10> rows{{
        {"OVT Classic",
         {{240, 240, 240},
          {199, 254, 192},
          {255, 255, 193},
          {128, 0, 64},
          help_grey,
          {17, 73, 106}}},
        {"Office Aqua",
         {{218, 238, 243},
          {182, 221, 232},
          {218, 238, 243},
          office_alert,
          help_grey,
          {49, 132, 155}}},
        {"Office Blue",
         {{219, 229, 241},
          {184, 204, 228},
          {219, 229, 241},
          office_alert,
          help_grey,
          {54, 95, 145}}},
        {"Office Dark Blue",
         {{198, 217, 241},
          {141, 179, 226},
          {198, 217, 241},
          office_alert,
          help_grey,
          {23, 54, 93}}},
        {"Office Grey",
         {{242, 242, 242},
          {216, 216, 216},
          {242, 242, 242},
          office_alert,
          help_grey,
          {127, 127, 127}}},
        {"Office Olive",
         {{234, 241, 221},
          {214, 227, 188},
          {234, 241, 221},
          office_alert,
          help_grey,
          {118, 146, 60}}},
        {"Office Orange",
         {{253, 233, 217},
          {251, 212, 180},
          {253, 233, 217},
          office_alert,
          help_grey,
          {227, 108, 10}}},
        {"Office Purple",
         {{229, 223, 236},
          {204, 192, 217},
          {229, 223, 236},
          office_alert,
          help_grey,
          {95, 73, 122}}},
        {"Office Red",
         {{242, 219, 219},
          {229, 184, 183},
          {242, 219, 219},
          office_alert,
          help_grey,
          {148, 54, 52}}},
        {"Office Tan",
         {{221, 216, 194},
          {196, 188, 150},
          {221, 216, 194},
          office_alert,
          help_grey,
          {72, 67, 41}}},
    }};
    return rows;
}

ThemeGlobals& globals() {
    // Built on first use with the colours of the fallback theme, while mtheme_choice stays empty
    // until set_theme_colors runs.
    static ThemeGlobals g;
    return g;
}

// Finds the word anywhere in the comment, so one comment can carry several markers, and a marker
// inside a longer word counts too.
bool marked(const QString& comment, const char* word) {
    return comment.contains(QLatin1String(word), Qt::CaseInsensitive);
}

} // namespace

const QStringList& mtheme_list() {
    static const QStringList names = [] {
        QStringList list;
        for (const ThemeRow& row : theme_rows()) {
            list << QString::fromLatin1(row.name);
        }
        return list;
    }();
    return names;
}

ThemeColors theme_colors(QStringView mtheme_choice) {
    for (const ThemeRow& row : theme_rows()) {
        if (text_equals(mtheme_choice, QString::fromLatin1(row.name))) {
            return row.colors;
        }
    }
    // The fallback is the first row whatever its name, so "OVT Classic" has to stay first.
    return theme_rows().front().colors;
}

const ThemeGlobals& theme_globals() {
    return globals();
}

void set_theme_colors(const QString& mtheme_choice) {
    // The choice is stored as given even when no row matches; only the colours fall back.
    globals().mtheme_choice = mtheme_choice;
    globals().colors = theme_colors(mtheme_choice);
}

bool comment_bypasses_theme(const QString& comment) {
    return text_equals_exactly(comment.toUpper(), u"BYPASS");
}

ThemeStyle theme_style(ControlKind kind, const QString& comment, const ThemeColors& colors) {
    ThemeStyle style;
    // Only a null comment stops here: an empty one goes on and gives a text box the accent as its
    // disabled background.
    if (comment.isNull() || marked(comment, "NOTHEME")) {
        return style;
    }
    switch (kind) {
    case ControlKind::screen:
        style.background = marked(comment, "OVT") ? colors.mtheme_ovt : colors.mtheme_form;
        break;
    case ControlKind::page:
        style.background = marked(comment, "BASE") ? colors.mtheme_base : colors.mtheme_form;
        break;
    case ControlKind::edit_box:
        // An edit box has to ask for the accent, while a text box or drop-down gets it unless
        // marked BASE.
        if (marked(comment, "ACCENT")) {
            style.disabled_background = colors.mtheme_accent;
        }
        break;
    case ControlKind::text_box:
    case ControlKind::drop_down:
        style.disabled_background =
            marked(comment, "BASE") ? colors.mtheme_base : colors.mtheme_accent;
        if (marked(comment, "ALERT")) {
            style.text = colors.mtheme_alert;
        }
        break;
    case ControlKind::label:
    case ControlKind::check_box:
    case ControlKind::option_group:
    case ControlKind::option_button:
        if (marked(comment, "ACCENT")) {
            style.transparent = false;
            style.background = colors.mtheme_accent;
        } else {
            style.transparent = true;
        }
        break;
    case ControlKind::shape:
        // The first match wins: "base accent" gives the base colour, and a shape with no marker
        // keeps an empty style.
        if (marked(comment, "BASE")) {
            style.background = colors.mtheme_base;
        } else if (marked(comment, "ACCENT")) {
            style.background = colors.mtheme_accent;
        } else if (marked(comment, "HELP")) {
            style.background = colors.mtheme_help;
        }
        break;
    case ControlKind::other:
        break;
    }
    return style;
}

} // namespace runtime
