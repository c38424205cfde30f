/*
 * Checks the theme from its colour tables up to painted pixels. A theme name gives a row of
 * colours, a control's kind and comment words pick colours from that row, and apply_theme puts
 * them on a tree of real widgets. The first tests compare plain values and palettes; the last one
 * takes pictures of widgets, enabled and disabled, and measures how far they differ. The classic
 * row is the fallback for unknown names and the sample row for the rule and palette tests.
 */
#include "runtime/theme.h"
#include "runtime/ui/theme_ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <functional>
#include <gtest/gtest.h>

using runtime::ControlKind;
using runtime::Rgb;

namespace {

QColor qcolor(const Rgb& c) {
    return QColor(c.r, c.g, c.b);
}

const runtime::ThemeColors classic = runtime::theme_colors(runtime::classic_theme);

TEST(ThemeColors, names_prefixes_and_unknown_choices) {
    struct Case {
        const char* choice;
        Rgb ovt;
    };
    // The last three choices are unknown and fall back to the classic 17, 73, 106. "office blue"
    // is among them, so a name is matched with its case, while "Office Blue 2" is known and shares
    // its colour with "Office Blue".
    const Case cases[] = {
        {"Office Blue", {54, 95, 145}},     {"Office Blue 2", {54, 95, 145}},
        {"Office Dark Blue", {23, 54, 93}}, {"Office Tan", {72, 67, 41}},
        {"Office Aqua", {49, 132, 155}},    {"OVT Classic", {17, 73, 106}},
        {"Neon Pink", {17, 73, 106}},       {"", {17, 73, 106}},
        {"office blue", {17, 73, 106}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runtime::theme_colors(QString::fromLatin1(c.choice)).mtheme_ovt, c.ovt)
            << c.choice;
    }
    EXPECT_EQ(runtime::mtheme_list().size(), 10);
    EXPECT_EQ(runtime::mtheme_list().front(), QStringLiteral("OVT Classic"));
    EXPECT_EQ(runtime::mtheme_list().back(), QStringLiteral("Office Tan"));
}

TEST(ThemeColors, unknown_choice_sets_every_global_to_the_classic_row) {
    // This writes the process-wide colours. The unknown name leaves them on the classic row, so
    // nothing has to be put back afterwards.
    runtime::set_theme_colors(QStringLiteral("Nothing Like It"));
    const runtime::ThemeColors& g = runtime::theme_globals().colors;
    EXPECT_EQ(g.mtheme_form, (Rgb{240, 240, 240}));
    EXPECT_EQ(g.mtheme_base, (Rgb{199, 254, 192}));
    EXPECT_EQ(g.mtheme_accent, (Rgb{255, 255, 193}));
    EXPECT_EQ(g.mtheme_alert, (Rgb{128, 0, 64}));
    EXPECT_EQ(g.mtheme_help, (Rgb{214, 214, 214}));
    EXPECT_EQ(g.mtheme_ovt, (Rgb{17, 73, 106}));
}

TEST(ThemeRules, control_rule_by_kind_and_marker) {
    struct Case {
        ControlKind kind;
        QString comment;
        // An empty optional means that the rule leaves this property of the control as it is,
        // which is different from setting it to some default colour.
        std::optional<Rgb> background, disabled, text;
        std::optional<bool> transparent;
    };
    const Rgb ovt = classic.mtheme_ovt, form = classic.mtheme_form, base = classic.mtheme_base,
              accent = classic.mtheme_accent, alert = classic.mtheme_alert,
              help = classic.mtheme_help;
    // Words match in any case and inside a longer comment, as "Base panel" shows. A shape takes
    // one colour, with base before accent before help. For a screen an empty comment gives the
    // form colour but a null one gives nothing, so theme_style has to tell QString() from an empty
    // literal, although the two compare equal.
    const Case cases[] = {
        {ControlKind::screen, QStringLiteral("ovt"), ovt, {}, {}, {}},
        {ControlKind::screen, QStringLiteral(""), form, {}, {}, {}},
        {ControlKind::screen, QStringLiteral("ovt notheme"), {}, {}, {}, {}},
        {ControlKind::screen, QString(), {}, {}, {}, {}},
        {ControlKind::page, QStringLiteral("Base panel"), base, {}, {}, {}},
        {ControlKind::page, QStringLiteral(""), form, {}, {}, {}},
        {ControlKind::edit_box, QStringLiteral("accent"), {}, accent, {}, {}},
        {ControlKind::edit_box, QStringLiteral(""), {}, {}, {}, {}},
        {ControlKind::text_box, QStringLiteral(""), {}, accent, {}, {}},
        {ControlKind::text_box, QStringLiteral("ALERT base"), {}, base, alert, {}},
        {ControlKind::drop_down, QStringLiteral("alert"), {}, accent, alert, {}},
        {ControlKind::label, QStringLiteral("accent"), accent, {}, {}, false},
        {ControlKind::check_box, QStringLiteral(""), {}, {}, {}, true},
        {ControlKind::shape, QStringLiteral("base accent help"), base, {}, {}, {}},
        {ControlKind::shape, QStringLiteral("accent help"), accent, {}, {}, {}},
        {ControlKind::shape, QStringLiteral("help"), help, {}, {}, {}},
        {ControlKind::shape, QStringLiteral(""), {}, {}, {}, {}},
        {ControlKind::other, QStringLiteral("base accent"), {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        const runtime::ThemeStyle s = runtime::theme_style(c.kind, c.comment, classic);
        EXPECT_EQ(s.background, c.background)
            << static_cast<int>(c.kind) << c.comment.toStdString();
        EXPECT_EQ(s.disabled_background, c.disabled) << c.comment.toStdString();
        EXPECT_EQ(s.text, c.text) << c.comment.toStdString();
        EXPECT_EQ(s.transparent, c.transparent) << c.comment.toStdString();
    }
}

// Blanks around the word are ignored, but a second word ends the bypass: "bypass ovt" is themed
// like any other comment.
TEST(ThemeRules, bypass_is_the_whole_comment_only) {
    EXPECT_TRUE(runtime::comment_bypasses_theme(QStringLiteral("  bypass ")));
    EXPECT_FALSE(runtime::comment_bypasses_theme(QStringLiteral("bypass ovt")));
}

TEST(ApplyTheme, colours_a_screen_tree_through_pages_and_leaves_unnamed_widgets_alone) {
    QDialog screen;
    screen.setObjectName(QStringLiteral("frm_sample"));
    screen.setProperty(runtime_ui::comment_property, QStringLiteral("ovt"));
    auto* tabs = new QTabWidget(&screen);
    tabs->setObjectName(QStringLiteral("pgf_pages"));
    // Made without a parent because addTab moves the page into the tab widget's inner stack, which
    // then owns it. The page is therefore not a direct child of the tabs, and apply_theme has to
    // walk deeper to reach it and the controls on it.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("page_one"));
    page->setProperty(runtime_ui::comment_property, QStringLiteral("base"));
    tabs->addTab(page, QStringLiteral("One"));
    auto* name = new QLineEdit(page);
    name->setObjectName(QStringLiteral("txt_name"));
    name->setProperty(runtime_ui::comment_property, QStringLiteral("alert"));
    auto* shape = new QFrame(page);
    shape->setObjectName(QStringLiteral("shp_panel"));
    shape->setProperty(runtime_ui::comment_property, QStringLiteral("base"));
    auto* label = new QLabel(QStringLiteral("Name"), page);
    label->setObjectName(QStringLiteral("lbl_name"));
    // Switched on first, so that the later check can see the theme switch it off: a label without
    // a colour word lets the page show through.
    label->setAutoFillBackground(true);
    auto* unnamed = new QLineEdit(page); // no name, no comment: not one of ours
    // Read before the theme is applied, since the platform's own colour is not known in advance
    // and can only be compared with itself.
    const QColor unnamed_before = unnamed->palette().color(QPalette::Disabled, QPalette::Base);
    auto* combo = new QComboBox(page);
    combo->setObjectName(QStringLiteral("cmb_state"));
    combo->setEditable(true);

    runtime_ui::apply_theme(&screen, classic);

    EXPECT_EQ(screen.palette().color(QPalette::Window), qcolor(classic.mtheme_ovt));
    EXPECT_TRUE(screen.autoFillBackground());
    EXPECT_EQ(runtime_ui::control_kind(page), ControlKind::page);
    EXPECT_EQ(page->palette().color(QPalette::Window), qcolor(classic.mtheme_base));
    // The comment holds just "alert", which colours the text. The accent behind a disabled box
    // comes without being asked for, as in the text_box rows of the rule table.
    EXPECT_EQ(name->palette().color(QPalette::Disabled, QPalette::Base),
              qcolor(classic.mtheme_accent));
    EXPECT_EQ(name->palette().color(QPalette::Active, QPalette::Text),
              qcolor(classic.mtheme_alert));
    EXPECT_EQ(shape->palette().color(QPalette::Window), qcolor(classic.mtheme_base));
    EXPECT_FALSE(label->autoFillBackground());
    EXPECT_EQ(combo->palette().color(QPalette::Disabled, QPalette::Base),
              qcolor(classic.mtheme_accent));
    EXPECT_EQ(unnamed->palette().color(QPalette::Disabled, QPalette::Base), unnamed_before);
}

} // namespace

namespace {

// The share of pixels inside `area` that differ between two pictures of one widget.
double differing(const QImage& a, const QImage& b, const QRect& area) {
    int differ = 0;
    // QRect's bottom and right are the last row and column inside the area, hence <= in both
    // loops. The area must not be empty, or the share would be zero divided by zero. With 2
    // differing pixels in a 4 by 4 area the result is 0.125.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            differ += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
    }
    return static_cast<double>(differ) / (area.width() * area.height());
}

// The share of the commonest colour inside `area`: 1.0 for a plain fill.
double commonest_colour(const QImage& picture, const QRect& area) {
    QMap<QRgb, int> counts;
    int most = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // A colour met for the first time enters the map at 0 and is counted to 1 at once. The
            // running maximum saves a second pass: 90 equal pixels in a 10 by 10 area give 0.9.
            most = std::max(most, ++counts[picture.pixel(x, y)]);
        }
    }
    return static_cast<double>(most) / (area.width() * area.height());
}

} // namespace

// A box that cannot take input looks unlike one that can in every theme: its inside is hatched
// and its border dashed; a check box or an option button that cannot be chosen has its indicator
// marked the same way, while an enabled one looks as the platform draws it.
TEST(ApplyTheme, disabled_boxes_are_painted_hatched_in_every_theme) {
    struct Indicator {
        const char* name;
        QStyle::SubElement element;
        // Builds the button on a given parent, because each theme gets a new screen with new
        // widgets.
        std::function<QAbstractButton*(QWidget*)> make;
    };
    const Indicator indicators[] = {
        {"chk_yes", QStyle::SE_CheckBoxIndicator,
         [](QWidget* in) { return new QCheckBox(QStringLiteral("Yes"), in); }},
        {"opt_all", QStyle::SE_RadioButtonIndicator,
         [](QWidget* in) { return new QRadioButton(QStringLiteral("All History"), in); }},
    };
    for (const QString& theme : runtime::mtheme_list()) {
        QWidget screen;
        screen.setObjectName(QStringLiteral("frm_sample"));
        auto* box = new QLineEdit(&screen);
        box->setObjectName(QStringLiteral("txt_name"));
        box->setFixedSize(160, 28);
        std::vector<QAbstractButton*> buttons;
        for (const Indicator& i : indicators) {
            QAbstractButton* b = i.make(&screen);
            b->setObjectName(QString::fromLatin1(i.name));
            b->setFixedSize(120, 24);
            buttons.push_back(b);
        }
        // Applied after the widgets have their names and before any picture is taken, since
        // widgets without a name are left alone.
        runtime_ui::apply_theme(&screen, runtime::theme_colors(theme));

        const QImage box_enabled = box->grab().toImage();
        box->setEnabled(false);
        const QImage box_disabled = box->grab().toImage();
        // Four pixels are cut from each side to keep the border out of the measurement. At one
        // image pixel per widget pixel, 160 by 28 leaves 152 by 20, or 3040 pixels. More than 304
        // of them must change on disabling, and at least 152 must differ from the commonest colour
        // for the box to count as hatched.
        const QRect inside = box_disabled.rect().adjusted(4, 4, -4, -4);
        EXPECT_GT(differing(box_enabled, box_disabled, inside), 0.1) << theme.toStdString();
        EXPECT_LT(commonest_colour(box_disabled, inside), 0.95)
            << theme.toStdString() << ": not hatched";
        // The box holds no text, so its enabled inside should be nearly one colour. This shows
        // that the mixed colours of the disabled picture come from the hatching.
        EXPECT_GT(commonest_colour(box_enabled, inside), 0.95) << theme.toStdString();
        // A dashed border: the top edge changes colour along its length.
        int changes = 0;
        // Starts at 1 because each pixel is compared with its left neighbour. A solid line would
        // change colour just near its ends, far below the ten changes wanted.
        for (int x = 1; x < box_disabled.width(); ++x) {
            changes += box_disabled.pixel(x, 0) != box_disabled.pixel(x - 1, 0) ? 1 : 0;
        }
        EXPECT_GE(changes, 10) << theme.toStdString() << ": border not dashed";

        for (size_t n = 0; n < buttons.size(); ++n) {
            QAbstractButton* b = buttons[n];
            const std::string at = theme.toStdString() + ": " + indicators[n].name;
            QStyleOptionButton option;
            option.initFrom(b);
            const QRect indicator = b->style()->subElementRect(indicators[n].element, &option, b);
            // An empty rectangle would make the share below meaningless, so the test stops here
            // instead.
            ASSERT_FALSE(indicator.isEmpty()) << at;
            b->setEnabled(true);
            const QImage enabled = b->grab().toImage();
            b->setEnabled(false);
            const QImage marked = b->grab().toImage();
            // The same button as the platform alone draws it.
            QStyle* own = b->style();
            // The button is still disabled here, so the plain picture differs from the marked one
            // by the theme's marking and not by the platform's own greying. setStyle does not take
            // ownership, so the earlier style stays valid and can be put back.
            b->setStyle(QApplication::style());
            const QImage plain = b->grab().toImage();
            b->setEnabled(true);
            EXPECT_EQ(b->grab().toImage(), enabled) << at << ": enabled look changed";
            b->setStyle(own);
            EXPECT_GT(differing(plain, marked, indicator), 0.15) << at << ": indicator not marked";
            // Measured over the whole button, 120 by 24 or 2880 pixels, of which more than 86 must
            // change.
            EXPECT_GT(differing(enabled, marked, marked.rect()), 0.03) << at;
        }
    }
}
