#include "runtime/theme.h"
#include "runtime/ui/box_screen.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/test_seam.h"
#include "runtime/ui/theme_ui.h"
#include "tests/support/accessibility_walk.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace seam = runtime_ui::test_seam;

namespace {

// Provides a visible caller window and a seam without leftovers. The reset after the test matters
// too: queued actions may hold references to the test's local variables.
class BoxesTest : public ::testing::Test {
protected:
    void SetUp() override {
        seam::reset();
        caller.setObjectName(QStringLiteral("frm_caller"));
        caller.show();
    }
    void TearDown() override { seam::reset(); }

    QDialog caller;
};

// One row of the box table. The screen name says where the answer is queued, and answer is the
// button's caption without its access-key mark.
struct BoxCase {
    const char* name;
    std::function<bool(QWidget*)> open; // the answer it returns, or true for no-result boxes
    QString screen, answer, caption;
    QStringList buttons;
    bool result;
};

// The caller is looked at twice: the seam notes that it is hidden while the box is open, and after
// the call it must be visible again.
TEST_F(BoxesTest, each_box_returns_the_answer_and_hides_its_caller_while_open) {
    const BoxCase cases[] = {
        {"message",
         [](QWidget* c) {
             runtime_ui::message_box(QStringLiteral("Saved."), c);
             return true;
         },
         runtime_ui::message_box_name,
         QStringLiteral("Continue"),
         QStringLiteral("System Message"),
         {"Continue"},
         true},
        {"help",
         [](QWidget* c) {
             runtime_ui::help_box(QStringLiteral("Saved."), c);
             return true;
         },
         runtime_ui::help_box_name,
         QStringLiteral("Continue"),
         QStringLiteral("System Help"),
         {"Continue"},
         true},
        {"question yes",
         [](QWidget* c) { return runtime_ui::response_box(QStringLiteral("Saved."), c); },
         runtime_ui::question_box_name,
         QStringLiteral("Yes"),
         QStringLiteral("System Question"),
         {"Yes", "No"},
         true},
        {"question no",
         [](QWidget* c) { return runtime_ui::response_box(QStringLiteral("Saved."), c); },
         runtime_ui::question_box_name,
         QStringLiteral("No"),
         QStringLiteral("System Question"),
         {"Yes", "No"},
         false},
    };
    for (const BoxCase& c : cases) {
        // Clears the record of the previous row, so that the first entry below belongs to this
        // one.
        seam::reset();
        // Has to come before the box opens, since the next call does not return until the box is
        // dealt with.
        seam::queue_answer(c.screen, c.answer);
        EXPECT_EQ(c.open(&caller), c.result) << c.name;
        ASSERT_EQ(seam::shown().size(), 1u) << c.name;
        const seam::Shown& shown = seam::shown()[0];
        EXPECT_TRUE(shown.answered) << c.name;
        EXPECT_EQ(shown.caption, c.caption) << c.name;
        EXPECT_EQ(shown.text, QStringLiteral("Saved.")) << c.name;
        EXPECT_EQ(shown.buttons, c.buttons) << c.name;
        EXPECT_FALSE(shown.caller_visible) << c.name;
        EXPECT_TRUE(caller.isVisible()) << c.name;
    }
}

// Goes through each theme with each of the three boxes. The values are collected while the box is
// open, because the dialog may be gone once the call returns.
TEST_F(BoxesTest, each_box_shows_its_caption_as_a_heading_inside_the_window) {
    struct HeadingCase {
        QString screen, answer;
        std::function<void()> open;
    };
    const HeadingCase cases[] = {
        {runtime_ui::message_box_name, QStringLiteral("Continue"),
         [] { runtime_ui::message_box(QStringLiteral("Saved & closed.")); }},
        {runtime_ui::help_box_name, QStringLiteral("Continue"),
         [] { runtime_ui::help_box(QStringLiteral("Saved.")); }},
        {runtime_ui::question_box_name, QStringLiteral("No"),
         [] { runtime_ui::response_box(QStringLiteral("Saved?")); }},
    };
    // In every theme, whatever colour the box takes, its heading reads at 4.5:1 at least.
    for (const QString& theme : runtime::mtheme_list()) {
        runtime::set_theme_colors(theme);
        for (const HeadingCase& c : cases) {
            seam::reset();
            const std::string at = theme.toStdString() + ", " + c.screen.toStdString();
            QString caption, heading;
            // Starts at the failing value, as does the ratio, so a box without the label cannot
            // pass.
            bool heading_visible = false;
            double ratio = 0;
            // Captures local variables by reference; that works because the action runs inside the
            // open call below, while they still exist.
            seam::queue_action(c.screen, [&](QDialog* box) {
                caption = box->windowTitle();
                if (auto* label = box->findChild<QLabel*>(QStringLiteral("lbl_caption"))) {
                    heading = label->text();
                    heading_visible = label->isVisible();
                    ratio = runtime_ui::contrast_ratio(label->palette().color(QPalette::WindowText),
                                                       box->palette().color(QPalette::Window));
                }
                // An action replaces a queued answer, so it must press the button itself to let
                // the call return.
                qobject_cast<runtime_ui::BoxScreen*>(box)->press(c.answer);
            });
            c.open();
            EXPECT_FALSE(caption.isEmpty()) << at;
            EXPECT_EQ(heading, caption) << at;
            EXPECT_TRUE(heading_visible) << at;
            EXPECT_GE(ratio, 4.5) << at;
        }
    }
    // Theme colours belong to the whole program; the classic theme is set again so that later
    // tests do not inherit the last one of the list.
    runtime::set_theme_colors(runtime::classic_theme);
}

// A reader hears every part of a box by a name: the message too, its text as the value.
TEST_F(BoxesTest, a_reader_hears_every_part_of_a_box_by_name) {
    std::vector<std::string> faults;
    QString message;
    seam::queue_action(runtime_ui::question_box_name, [&](QDialog* box) {
        for (const testing_support::Reached& r : testing_support::reachable(box)) {
            if (r.name == u"Message") {
                message = r.value;
            }
        }
        faults = testing_support::reader_faults(testing_support::reachable(box));
        qobject_cast<runtime_ui::BoxScreen*>(box)->press(QStringLiteral("No"));
    });
    runtime_ui::response_box(QStringLiteral("Saved?"));
    EXPECT_EQ(message, QStringLiteral("Saved?"));
    for (const std::string& fault : faults) {
        ADD_FAILURE() << fault;
    }
}

// The box is built but never opened, so nothing needs to be queued. The label must be absent
// altogether, not merely empty.
TEST_F(BoxesTest, an_empty_caption_gets_no_heading) {
    runtime_ui::BoxLayout layout{
        QStringLiteral("frm_plain_box"), QString(), runtime_ui::BoxIcon::info, {}, true};
    runtime_ui::BoxScreen box(layout, QStringLiteral("Text"));
    EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("lbl_caption")), nullptr);
}

// Qt makes the letter after an ampersand the access key, so "&Yes" answers to Alt+Y. The texts are
// compared in order, which also fixes Yes before No, while press takes the plain caption "No".
TEST_F(BoxesTest, question_box_has_access_keys_y_and_n) {
    runtime_ui::BoxScreen* open_box = nullptr;
    QStringList texts;
    seam::queue_action(runtime_ui::question_box_name, [&](QDialog* box) {
        open_box = qobject_cast<runtime_ui::BoxScreen*>(box);
        for (QPushButton* b : box->findChildren<QPushButton*>()) {
            texts << b->text();
        }
        open_box->press(QStringLiteral("No"));
    });
    EXPECT_FALSE(runtime_ui::response_box(QStringLiteral("Cancel this form?")));
    // Shows that the action ran and found a BoxScreen. The pointer is only compared with null, as
    // the box itself may no longer exist.
    EXPECT_NE(open_box, nullptr);
    EXPECT_EQ(texts, (QStringList{"&Yes", "&No"}));
}

// From the keyboard: Enter takes the default button (the only one, or No in the question box,
// Retry in the error box), and a button's access key answers without Alt.
TEST_F(BoxesTest, enter_takes_the_default_button_and_access_keys_answer_without_alt) {
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool yes;
    } keys[] = {{Qt::Key_Return, {}, false},
                {Qt::Key_Enter, Qt::KeypadModifier, false},
                {Qt::Key_Y, {}, true},
                {Qt::Key_N, {}, false},
                {Qt::Key_Y, Qt::AltModifier, true}};
    for (const auto& k : keys) {
        seam::queue_action(runtime_ui::question_box_name, [&](QDialog* box) {
            QTest::keyClick(box->focusWidget() != nullptr ? box->focusWidget() : box, k.key,
                            k.modifiers);
            if (box->isVisible()) {
                ADD_FAILURE() << "key " << int(k.key) << " left the question open";
                qobject_cast<runtime_ui::BoxScreen*>(box)->press(QStringLiteral("No"));
            }
        });
        EXPECT_EQ(runtime_ui::response_box(QStringLiteral("Cancel this form?")), k.yes)
            << int(k.key);
    }
    bool closed = false;
    seam::queue_action(runtime_ui::message_box_name, [&](QDialog* box) {
        QTest::keyClick(box->focusWidget() != nullptr ? box->focusWidget() : box, Qt::Key_Return);
        closed = !box->isVisible();
        if (!closed) {
            qobject_cast<runtime_ui::BoxScreen*>(box)->press(QStringLiteral("Continue"));
        }
    });
    runtime_ui::message_box(QStringLiteral("Saved."));
    EXPECT_TRUE(closed) << "Enter did not close the message box";
    EXPECT_TRUE(seam::unanswered().empty());
}

// QDialog turns Escape into reject(), and close() is what the window's close button leads to.
// Visibility is noted after both and before Continue is pressed, which is the way such a box is
// meant to end.
TEST_F(BoxesTest, escape_and_closing_the_window_do_not_close_a_box) {
    bool still_open = false;
    seam::queue_action(runtime_ui::message_box_name, [&](QDialog* box) {
        box->reject();
        box->close();
        still_open = box->isVisible();
        qobject_cast<runtime_ui::BoxScreen*>(box)->press(QStringLiteral("Continue"));
    });
    runtime_ui::message_box(QStringLiteral("Hello"));
    EXPECT_TRUE(still_open);
}

// In Qt, hiding a dialog that runs exec() ends it as rejected. A box must therefore get its modal
// caller out of sight without ending that loop.
TEST_F(BoxesTest, a_modal_caller_stays_open_through_a_box) {
    QDialog modal;
    modal.setObjectName(QStringLiteral("frm_modal"));
    bool modal_visible_after_box = false;
    seam::queue_answer(runtime_ui::message_box_name, QStringLiteral("Continue"));
    // Scheduled before exec(), which blocks; the timer fires once the dialog's own event loop is
    // running, so the box opens from within the modal screen.
    QTimer::singleShot(0, &modal, [&] {
        runtime_ui::message_box(QStringLiteral("Within a modal screen"), &modal);
        modal_visible_after_box = modal.isVisible();
        modal.accept();
    });
    // Accepted can only come from the accept() call above; a loop ended by the box would give
    // Rejected.
    EXPECT_EQ(modal.exec(), QDialog::Accepted);
    EXPECT_TRUE(modal_visible_after_box);
    ASSERT_EQ(seam::shown().size(), 1u);
    EXPECT_FALSE(seam::shown()[0].caller_visible);
}

// Calls go through the runtime::Dialogs base, as program logic without any window code would make
// them, and must still open the real boxes.
TEST_F(BoxesTest, box_dialogs_serve_the_logic_interface_with_real_boxes) {
    runtime_ui::BoxDialogs dialogs(&caller);
    seam::queue_answer(runtime_ui::question_box_name, QStringLiteral("Yes"));
    seam::queue_answer(runtime_ui::help_box_name, QStringLiteral("Continue"));
    runtime::Dialogs& logic_side = dialogs;
    EXPECT_TRUE(logic_side.question(QStringLiteral("Proceed?")));
    logic_side.help(QStringLiteral("Question 9 asks for your name."));
    ASSERT_EQ(seam::shown().size(), 2u);
    // The record keeps the order of opening, so the help box comes second.
    EXPECT_EQ(seam::shown()[1].screen, runtime_ui::help_box_name);
}

// The seam closes such a box instead of letting the test hang. The call then returns false, just
// as for No, so the unanswered list is what tells the two apart.
TEST_F(BoxesTest, a_box_without_a_queued_answer_is_closed_and_reported) {
    EXPECT_FALSE(runtime_ui::response_box(QStringLiteral("Nobody answers")));
    ASSERT_EQ(seam::unanswered().size(), 1u);
    EXPECT_EQ(seam::unanswered()[0].screen, runtime_ui::question_box_name);
}

} // namespace
