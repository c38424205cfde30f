// What a screen reader hears of a one-line text box, and what it may type into it: a masked
// date box empty, part typed and filled, a hidden password, and a box open, locked or shut.
#include "runtime/ui/text_box_accessible.h"

#include <QAccessible>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

struct BoxCase {
    const char* what;
    const char* mask; // empty: none
    const char* typed;
    QLineEdit::EchoMode echo;
    bool read_only, enabled;
    const char* heard;
    bool takes_edits;
};

const BoxCase cases[] = {
    {"an open answer", "", "Smith", QLineEdit::Normal, false, true, "Smith", true},
    {"an empty date", "99/99/9999;_", "", QLineEdit::Normal, false, true, "", true},
    {"a part-typed date", "99/99/9999;_", "12", QLineEdit::Normal, false, true, "12/  /    ", true},
    {"a date", "99/99/9999;_", "01021990", QLineEdit::Normal, false, true, "01/02/1990", true},
    {"a password", "", "abc", QLineEdit::Password, false, true, "***", true},
    {"a locked answer", "", "Smith", QLineEdit::Normal, true, false, "Smith", false},
    {"a read-only value", "", "Smith", QLineEdit::Normal, true, true, "Smith", false},
    {"a shut empty date", "99/99/9999;_", "", QLineEdit::Normal, false, false, "", false},
};

TEST(TextBoxAccessible, EachBoxIsHeardAsShownAndTakesTypingOnlyWhenOpen) {
    runtime_ui::install_text_box_accessibility();
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.what);
        QLineEdit box;
        if (*c.mask != '\0') {
            box.setInputMask(QString::fromLatin1(c.mask));
        }
        box.setEchoMode(c.echo);
        box.setCursorPosition(0);
        box.insert(QString::fromLatin1(c.typed));
        box.setReadOnly(c.read_only);
        box.setEnabled(c.enabled);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&box);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->text(QAccessible::Value).toStdString(), c.heard);
        ASSERT_NE(iface->textInterface(), nullptr);
        EXPECT_EQ(iface->textInterface()->text(0, -1).toStdString(), c.heard);
        EXPECT_EQ(iface->textInterface()->characterCount(), QString::fromLatin1(c.heard).size());
        EXPECT_EQ(iface->state().readOnly, c.read_only);
        EXPECT_EQ(iface->state().editable, c.takes_edits);
        EXPECT_EQ(iface->state().passwordEdit, c.echo != QLineEdit::Normal);
        EXPECT_EQ(iface->editableTextInterface() != nullptr, c.takes_edits);
        const QString before = box.text();
        iface->setText(QAccessible::Value, QStringLiteral("7"));
        EXPECT_EQ(box.text() != before, c.takes_edits) << box.text().toStdString();
    }
}

} // namespace
