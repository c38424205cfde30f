#pragma once
// The ten colour themes and the rules that colour a screen's controls by the marker words of
// their comments. No widgets here: runtime_ui applies the resulting styles to a screen.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace runtime {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct ThemeColors {
    Rgb mtheme_form, mtheme_base, mtheme_accent, mtheme_alert, mtheme_help, mtheme_ovt;
    bool operator==(const ThemeColors&) const = default;
};

inline const QString classic_theme = QStringLiteral("OVT Classic");

// The ten theme names in their listed order.
const QStringList& mtheme_list();
// The colours of a theme choice; a choice that matches no name gives the "OVT Classic" colours.
ThemeColors theme_colors(QStringView mtheme_choice);

// The program's theme: chosen once at start-up from theme.mem, read by every screen it opens.
struct ThemeGlobals {
    QString mtheme_choice;
    ThemeColors colors = theme_colors(classic_theme);
};
const ThemeGlobals& theme_globals();
// Sets the choice and the six colours from it.
void set_theme_colors(const QString& mtheme_choice);

// The kinds of control the theme rules tell apart.
enum class ControlKind {
    screen,
    page,
    edit_box,
    text_box,
    drop_down,
    label,
    check_box,
    option_group,
    option_button,
    shape,
    other,
};

// What the rules change on one control; an empty member is left as designed.
struct ThemeStyle {
    std::optional<Rgb> background;
    std::optional<Rgb> disabled_background;
    std::optional<Rgb> text;
    std::optional<bool> transparent; // labels and check boxes: see-through or filled
    bool changes_anything() const {
        return background || disabled_background || text || transparent;
    }
};

// The control rule. `comment` is null when the control carries no comment at all.
ThemeStyle theme_style(ControlKind kind, const QString& comment, const ThemeColors& colors);

// A screen whose whole comment is BYPASS keeps its designed colours.
bool comment_bypasses_theme(const QString& comment);

} // namespace runtime
