// The answers a certified form brings back to the station (a recertification) and Section A are
// locked, not faded: each value, a ticked box's mark included, reads at 4.5:1 or more against its
// own box in every theme, measured on the pixels drawn; the screen reader hears them read-only.
#include "runtime/theme.h"
#include "runtime/ui/theme_ui.h"
#include "tests/certify/certify_fixture.h"
#include "tests/support/legibility.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QStyleOptionButton>

using namespace certify_support;

namespace {

class LockedAnswers : public CertifyFixture {};

TEST_P(LockedAnswers, EveryLockedValueReadsAtFullContrastInEveryTheme) {
    const qint64 number = certified_sale();
    ASSERT_GT(number, 0);
    // The answers locked during a recertification, then during an edit that opens only the
    // certification; on the tablet and at the designed 1024x768.
    const struct {
        QStringList reopen;
        const char* state;
    } reopenings[] = {
        {{s("recertify"), s("--form"), QString::number(number)}, "NICSCUST"},
        {{s("edit"), s("--form"), QString::number(number), s("--allow"), s("bct")}, "EDITCUST"},
    };
    double least = 100;
    int measured = 0;
    for (const auto& reopening : reopenings) {
        SCOPED_TRACE(reopening.state);
        store_ends_the_event();
        store_reopens(reopening.reopen);
        ASSERT_EQ(state.form_state, s(reopening.state));
        for (const QSize size : {window_size, QSize(1024, 768)}) {
            for (const QString& theme : runtime::mtheme_list()) {
                runtime::set_theme_colors(theme);
                runtime_ui::apply_theme(main.get());
                // The window is resized after the theme is applied (the kiosk takes the display, a
                // desktop window is dragged): the look must survive the controls' rescaling.
                main->resize(1100, 780);
                QApplication::processEvents();
                main->resize(size);
                QApplication::processEvents();
                for (int i = 0; i < main->pageframe()->count(); ++i) {
                    QWidget* page = main->pageframe()->widget(i);
                    for (QWidget* w : page->findChildren<QWidget*>()) {
                        if (w->isEnabled() || w->isHidden() || w->objectName().isEmpty()) {
                            continue;
                        }
                        auto* edit = qobject_cast<QLineEdit*>(w);
                        auto* combo = qobject_cast<QComboBox*>(w);
                        auto* box = qobject_cast<QCheckBox*>(w);
                        QRect area;
                        if (edit != nullptr && !edit->text().isEmpty() &&
                            edit->parentWidget() != nullptr &&
                            qobject_cast<QComboBox*>(edit->parentWidget()) == nullptr) {
                            // The value's start; the lock mark sits at the right end.
                            area = QRect(4, 4, std::min(w->width() - 8, 80), w->height() - 8);
                        } else if (combo != nullptr && !combo->currentText().isEmpty()) {
                            area = QRect(4, 4, std::min(w->width() - 8, 80), w->height() - 8);
                        } else if (box != nullptr && (box->isChecked() || !box->text().isEmpty())) {
                            QStyleOptionButton option;
                            option.initFrom(box);
                            if (!box->text().isEmpty()) {
                                // The caption, read like the question beside it.
                                const QRect caption = box->style()->subElementRect(
                                    QStyle::SE_CheckBoxContents, &option, box);
                                const double c =
                                    testing_support::drawn_contrast(box->grab().toImage(), caption);
                                ++measured;
                                least = std::min(least, c);
                                EXPECT_GE(c, 4.5) << theme.toStdString() << ": the caption of "
                                                  << w->objectName().toStdString();
                            }
                            if (!box->isChecked()) {
                                continue;
                            }
                            area = box->style()
                                       ->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box)
                                       .adjusted(3, 3, -3, -3);
                        } else {
                            continue;
                        }
                        const double c = testing_support::drawn_contrast(w->grab().toImage(), area);
                        ++measured;
                        least = std::min(least, c);
                        EXPECT_GE(c, 4.5)
                            << theme.toStdString() << ": " << w->objectName().toStdString();
                    }
                }
            }
        }
    }
    runtime::set_theme_colors(runtime::classic_theme);
    EXPECT_GT(measured, 100);
    std::printf("measured: %d locked values, least contrast as drawn in any theme %.2f:1\n",
                measured, least);
}

// What a screen reader hears of a locked answer: read-only, not editable, and its text interface
// takes no edit; the date the buyer enters now is open, and reads empty until it holds a date.
TEST_P(LockedAnswers, ALockedAnswerIsReadOnlyToAScreenReader) {
    const qint64 number = certified_sale();
    ASSERT_GT(number, 0);
    store_ends_the_event();
    store_reopens({s("recertify"), s("--form"), QString::number(number)});
    for (const char* name : {"txt_9_last", "txt_12_feet", "txt_6_qty", "txt_15_dob"}) {
        auto* box = control<QLineEdit>(s(name));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(iface, nullptr) << name;
        EXPECT_TRUE(iface->state().readOnly) << name;
        EXPECT_FALSE(iface->state().editable) << name;
        EXPECT_EQ(iface->editableTextInterface(), nullptr) << name;
        iface->setText(QAccessible::Value, s("7"));
        EXPECT_NE(box->text(), s("7")) << name << ": changed through the reader";
        ASSERT_NE(iface->textInterface(), nullptr) << name;
        const QString value = iface->textInterface()->text(0, -1);
        EXPECT_EQ(value, iface->text(QAccessible::Value)) << name;
        EXPECT_FALSE(value.isEmpty()) << name << ": the buyer's answer is heard";
    }
    // A date is heard as written.
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(control(s("txt_15_dob")))->text(QAccessible::Value),
        control<QLineEdit>(s("txt_15_dob"))->text());

    auto* date = control<QLineEdit>(s("txt_d_date"));
    QAccessibleInterface* open = QAccessible::queryAccessibleInterface(date);
    EXPECT_FALSE(open->state().readOnly);
    EXPECT_TRUE(open->state().editable);
    ASSERT_TRUE(date->text().isEmpty() || date->text() == s("//")) << date->text().toStdString();
    // Empty: no "//" for the reader to spell out.
    EXPECT_EQ(open->text(QAccessible::Value), QString());
    ASSERT_NE(open->textInterface(), nullptr);
    EXPECT_EQ(open->textInterface()->characterCount(), 0);
    EXPECT_EQ(open->textInterface()->text(0, -1), QString());
    // Typed through the reader's editable text, the box takes it as the buyer's typing.
    ASSERT_NE(open->editableTextInterface(), nullptr);
    open->editableTextInterface()->insertText(0, s("01022027"));
    EXPECT_EQ(date->text(), s("01/02/2027"));
    EXPECT_EQ(open->text(QAccessible::Value), s("01/02/2027"));
    EXPECT_EQ(open->textInterface()->text(0, -1), s("01/02/2027"));
    // Part of a date reads as far as it goes, the blanks as spaces.
    date->clear();
    open->editableTextInterface()->insertText(0, s("12"));
    EXPECT_EQ(open->text(QAccessible::Value), s("12/  /    "));
}

// Whatever a client does to a shut control during a recertification or an edit (its actions,
// a value set, text typed through its text interface), hidden ones and the shut Start tab
// included: the page, the store's view of the station, the form and every box stay as they were.
TEST_P(LockedAnswers, NoActionOnAShutControlChangesAnything) {
    const qint64 number = certified_sale();
    ASSERT_GT(number, 0);
    const auto certified = [&] {
        return db->find(store::table(u"tavix_forms"), u"tavix_num", number)->values();
    };
    for (const QStringList& reopen :
         {QStringList{s("recertify"), s("--form"), QString::number(number)},
          QStringList{s("edit"), s("--form"), QString::number(number), s("--allow"), s("9")}}) {
        SCOPED_TRACE(reopen.first().toStdString());
        store_ends_the_event();
        store_reopens(reopen);
        const QString page = current_page();
        const QString custpage = control_record().text(u"custpage");
        const auto form = certified();
        std::map<QLineEdit*, QString> texts;
        for (QLineEdit* box : main->findChildren<QLineEdit*>()) {
            texts[box] = box->text();
        }
        std::vector<QAccessibleInterface*> all{QAccessible::queryAccessibleInterface(main.get())};
        for (size_t i = 0; i < all.size(); ++i) {
            for (int c = 0; c < all[i]->childCount(); ++c) {
                if (QAccessibleInterface* child = all[i]->child(c)) {
                    all.push_back(child);
                }
            }
        }
        int shut = 0;
        for (QAccessibleInterface* iface : all) {
            auto* w = qobject_cast<QWidget*>(iface->object());
            const bool is_shut = w != nullptr ? !w->isEnabled() : iface->state().disabled;
            if (!is_shut) {
                continue;
            }
            ++shut;
            if (QAccessibleActionInterface* actions = iface->actionInterface()) {
                for (const QString& action : actions->actionNames()) {
                    actions->doAction(action);
                }
            }
            iface->setText(QAccessible::Value, s("7"));
            if (QAccessibleEditableTextInterface* typed = iface->editableTextInterface()) {
                typed->insertText(0, s("7"));
            }
        }
        QTest::qWait(300); // a pressed button shows its press a moment before it clicks
        main->tick();
        EXPECT_GT(shut, 50);
        EXPECT_EQ(current_page(), page);
        EXPECT_EQ(control_record().text(u"custpage"), custpage);
        EXPECT_EQ(certified(), form);
        for (const auto& [box, text] : texts) {
            EXPECT_EQ(box->text(), text) << box->objectName().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, LockedAnswers, ::testing::Values(store::Engine::sqlite),
                         testing_support::EngineName());

} // namespace
