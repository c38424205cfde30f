// What a screen reader may do with the controls of both stations: a shut control is neither
// focusable nor a stop of Tab, and opened again it takes the focus as before; a box ticked
// through the reader's action is ticked as a tap ticks it, so the program hears of it.
#include "runtime/ui/accessibility.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

bool focusable(QWidget* w) {
    return QAccessible::queryAccessibleInterface(w)->state().focusable;
}

TEST(ReaderAccess, AShutControlIsNeitherFocusableNorATabStop) {
    runtime_ui::install_accessibility();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* group = new QWidget(&window);
    auto* inner = new QVBoxLayout(group);
    layout->addWidget(group);
    auto* tab_only = new QPushButton(QStringLiteral("Tab only"), group);
    tab_only->setFocusPolicy(Qt::TabFocus);
    const std::vector<QWidget*> controls = {new QPushButton(QStringLiteral("Push"), group),
                                            new QCheckBox(QStringLiteral("Box"), group),
                                            new QLineEdit(group),
                                            new QComboBox(group),
                                            tab_only,
                                            new QLabel(QStringLiteral("L"), group)};
    for (QWidget* w : controls) {
        inner->addWidget(w);
    }
    const auto each = [&](const char* how, auto shut, auto open) {
        SCOPED_TRACE(how);
        for (QWidget* w : controls) {
            SCOPED_TRACE(w->metaObject()->className());
            const Qt::FocusPolicy policy = w->focusPolicy();
            EXPECT_EQ(focusable(w), policy != Qt::NoFocus);
            shut(w);
            EXPECT_FALSE(w->isEnabled());
            EXPECT_TRUE(QAccessible::queryAccessibleInterface(w)->state().disabled);
            EXPECT_FALSE(focusable(w));
            open(w);
            EXPECT_EQ(w->focusPolicy(), policy);
            EXPECT_EQ(focusable(w), policy != Qt::NoFocus);
        }
    };
    each(
        "shut itself", [](QWidget* w) { w->setEnabled(false); },
        [](QWidget* w) { w->setEnabled(true); });
    each(
        "shut with its group", [&](QWidget*) { group->setEnabled(false); },
        [&](QWidget*) { group->setEnabled(true); });

    // A policy the program gives a shut control is the one it has when opened.
    controls[0]->setEnabled(false);
    controls[0]->setFocusPolicy(Qt::ClickFocus);
    controls[0]->setEnabled(true);
    EXPECT_EQ(controls[0]->focusPolicy(), Qt::ClickFocus);
    controls[0]->setFocusPolicy(Qt::StrongFocus);

    // Tab passes over a shut control and stops on it again once it is open.
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget* box = controls[1];
    QWidget* edit = controls[2];
    box->setEnabled(false);
    controls[0]->setFocus();
    QTest::keyClick(controls[0], Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    box->setEnabled(true);
    controls[0]->setFocus();
    QTest::keyClick(controls[0], Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), box);
}

TEST(ReaderAccess, ABoxTickedThroughTheReaderIsTickedAsATapTicksIt) {
    runtime_ui::install_accessibility();
    QWidget window;
    auto* check = new QCheckBox(QStringLiteral("&Male"), &window);
    auto* option = new QRadioButton(QStringLiteral("Yes"), &window);
    option->setAccessibleName(QStringLiteral("Question 21.a: Yes"));
    const struct {
        QAbstractButton* box;
        QAccessible::Role role;
        const char* name;
    } cases[] = {{check, QAccessible::CheckBox, "Male"},
                 {option, QAccessible::RadioButton, "Question 21.a: Yes"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy clicked(c.box, &QAbstractButton::clicked);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(c.box);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), c.role);
        EXPECT_EQ(iface->text(QAccessible::Name).toStdString(), c.name);
        EXPECT_TRUE(iface->state().checkable);
        EXPECT_FALSE(iface->state().checked);
        QAccessibleActionInterface* actions = iface->actionInterface();
        ASSERT_NE(actions, nullptr);
        ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        actions->doAction(QAccessibleActionInterface::toggleAction());
        QCoreApplication::processEvents(); // the tap follows the reader's reply
        EXPECT_EQ(clicked.count(), 1);
        EXPECT_TRUE(c.box->isChecked());
        EXPECT_TRUE(iface->state().checked);
        // Shut, it offers nothing and takes nothing.
        c.box->setEnabled(false);
        EXPECT_TRUE(actions->actionNames().isEmpty());
        for (const QString& action : {QAccessibleActionInterface::toggleAction(),
                                      QAccessibleActionInterface::pressAction()}) {
            actions->doAction(action);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(clicked.count(), 1);
        EXPECT_TRUE(c.box->isChecked());
    }
}

} // namespace
