// The pieces every page is built from: the control-to-field naming rule, the binder that commits
// each answer once, and the NEXT/BACK button's colours.
#include "tavix/form_logic.h"
#include "tavix/ui/field_binder.h"
#include "tavix/ui/nav_button.h"

#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavix::ui;

// The first part of the name is dropped and "e" is put before the rest, so txt_9_last gives
// e9_last and chk_b_cert gives eb_cert. Names that begin with cmd or help give an empty string, as
// does an empty name.
TEST(FieldOfControl, FollowsTheNamingRule) {
    const std::pair<const char*, const char*> cases[] = {{"txt_9_last", "e9_last"},
                                                         {"chk_21m1_y", "e21m1_y"},
                                                         {"cmb_11_stat", "e11_stat"},
                                                         {"chk_b_cert", "eb_cert"},
                                                         {"txt_d_date", "ed_date"},
                                                         {"cmd_exit", ""},
                                                         {"help_9", ""},
                                                         {"", ""}};
    for (const auto& [control, field] : cases) {
        EXPECT_EQ(tavix::field_of_control(QString::fromLatin1(control)), QString::fromLatin1(field))
            << control;
    }
}

TEST(FieldBinder, CommitsALeftAnswerOnceAndLoadsWithoutCommitting) {
    // The binder writes into this very record: the checks below read each committed answer back
    // from it. Declared before the binder, it also outlives it.
    store::Record copy(store::table(u"tavix_forms"));
    copy.set(u"e9_last", QStringLiteral("Smith"));
    std::vector<QString> commits;
    QWidget page;
    auto* last = new QLineEdit(&page);
    last->setObjectName(QStringLiteral("txt_9_last"));
    auto* male = new QCheckBox(&page);
    male->setObjectName(QStringLiteral("chk_14_male"));
    auto* other = new QLineEdit(&page);
    // Never bound, although its name starts like a text box's. It gives the focus somewhere to go,
    // so that leaving the name box adds no second commit from the box entered next.
    other->setObjectName(QStringLiteral("txt_not_a_field"));
    // The callback receives the control's name, txt_9_last, and not the field's name, e9_last.
    FieldBinder binder(copy, [&](const QString& name) { commits.push_back(name); });
    binder.bind_children(&page);
    EXPECT_EQ(binder.controls().size(), 2u);

    binder.load();
    EXPECT_EQ(last->text(), QStringLiteral("Smith"));
    EXPECT_TRUE(commits.empty());

    // Leaving a box commits it, typed in or not (the rules of the answer run on what it holds).
    page.show();
    // Qt delivers focus events only within the active window. Without this wait the focus moves
    // below could pass unnoticed and no commit would come.
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    other->setFocus();
    last->setFocus();
    other->setFocus();
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0], QStringLiteral("txt_9_last"));
    EXPECT_EQ(copy.text(u"e9_last"), QStringLiteral("Smith"));
    // Enter commits at once; leaving afterwards without typing more does not repeat it.
    last->setFocus();
    // Selecting the old text makes the typed letters replace "Smith"; otherwise they would be
    // added to it and the record would not hold "Jones".
    last->selectAll();
    QTest::keyClicks(last, QStringLiteral("Jones"));
    QTest::keyClick(last, Qt::Key_Return);
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_EQ(copy.text(u"e9_last"), QStringLiteral("Jones"));
    other->setFocus();
    EXPECT_EQ(commits.size(), 2u);
    // A box the program only passes through while applying the rules is neither entered nor left.
    binder.set_quiet(true);
    // The same trip outside quiet mode committed the untouched "Smith" earlier, so a count still
    // at two shows that quiet mode held this one back.
    last->setFocus();
    other->setFocus();
    binder.set_quiet(false);
    EXPECT_EQ(commits.size(), 2u);

    // A check box commits on the click itself, without waiting to lose the focus.
    male->click();
    ASSERT_EQ(commits.size(), 3u);
    EXPECT_TRUE(copy.logical(u"e14_male"));
}

TEST(ApplyControlStates, SetsEnabledAndVisibleByName) {
    QWidget page;
    auto* a = new QLineEdit(&page);
    a->setObjectName(QStringLiteral("txt_9_last"));
    auto* b = new QLineEdit(&page);
    b->setObjectName(QStringLiteral("txt_9_frst"));
    page.show();
    // A control for which the callback returns nullopt keeps its state, which is why txt_9_frst
    // stays enabled. In ControlState the first value is enabled and the second visible.
    apply_control_states(&page, [](const QString& name) -> std::optional<ControlState> {
        if (name == u"txt_9_last") {
            return ControlState{false, true};
        }
        return std::nullopt;
    });
    EXPECT_FALSE(a->isEnabled());
    EXPECT_TRUE(b->isEnabled());
    // A later pass overrides an earlier one: the box disabled above is enabled again and hidden.
    // The page must be shown for this, since isVisible is false for any child of a hidden window.
    apply_control_states(&page, [](const QString&) { return ControlState{true, false}; });
    EXPECT_TRUE(a->isEnabled());
    EXPECT_FALSE(a->isVisible());
}

TEST(NavButton, HighlightsUnderTheMouseAndClicksAsOneButton) {
    struct Case {
        NavButton::Kind kind;
        QColor normal, highlight;
    };
    // Both kinds carry the same caption, so the colour is seen to follow the kind and not the
    // text.
    for (const Case& c : {Case{NavButton::Kind::forward, mbutton_blue, mbutton_blue_highlight},
                          Case{NavButton::Kind::backward, mbutton_red, mbutton_red_highlight}}) {
        NavButton b(QStringLiteral("NEXT"), c.kind);
        b.show();
        EXPECT_EQ(b.fill(), c.normal);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&b, &enter);
        EXPECT_EQ(b.fill(), c.highlight);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&b, &leave);
        EXPECT_EQ(b.fill(), c.normal);
        // The highlight is put back on and then cleared with no Leave event, so reset_fill alone
        // must restore the normal colour.
        QApplication::sendEvent(&b, &enter);
        b.reset_fill();
        EXPECT_EQ(b.fill(), c.normal);

        // One mouse click and one press of the space bar must give one signal each; a button that
        // signalled twice for either would push the count past two.
        QSignalSpy clicked(&b, &NavButton::clicked);
        QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::keyClick(&b, Qt::Key_Space);
        EXPECT_EQ(clicked.count(), 2);
        EXPECT_GE(b.sizeHint().height(), 48); // a finger-sized target
    }
}
