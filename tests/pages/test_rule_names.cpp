// Every name the customer station's rules decide is a control of its screens: a rule written for
// a name no screen has decides nothing, silently. (The screen's side, every control of a ruled
// kind having a rule, is checked by expect_screen_follows_rules.)
#include "station_fixture.h"

#include "tavix/control_names.h"
#include "tavix/enabling.h"
#include "tavix/form_logic.h"

#include <QFile>
#include <QRegularExpression>
#include <set>

namespace {

using namespace station_support;

class RuleNames : public StationFixture {
protected:
    // The screen's own lookup of a rule's name, as it applies the enabling.
    bool on_screen(const QString& name) const {
        if (name == u"cmd_exit") {
            return main->findChild<QWidget*>(name) != nullptr;
        }
        QWidget* w = main->control(name);
        if (w != nullptr && name.startsWith(u"page_") && !name.contains(u'.')) {
            return main->pageframe()->indexOf(w) >= 0; // a page is a tab of the frame
        }
        return w != nullptr;
    }
};

TEST_P(RuleNames, EveryNameTheEnablingDecidesIsOnTheScreens) {
    tavix::EnablingInputs inputs;
    inputs.pad_installed = true;
    inputs.today = QDate(2026, 12, 22);
    // Every picture's file exists, so that every picture is named.
    inputs.existing_image = [](const QString& kind) -> std::optional<QString> { return kind; };
    std::set<QString> names;
    for (const char* st :
         {"READY", "FFL1", "CUST", "FFL2", "NICSCUST", "NICSFFL", "EDITCUST", "FFL REVIEW", ""}) {
        tavix::StationState decided = state;
        decided.form_state = s(st);
        const tavix::Enabling e = tavix::set_controls(decided, inputs);
        for (const auto& [name, flags] : e.controls) {
            names.insert(name);
        }
        for (const auto& [name, file] : e.pictures) {
            names.insert(name);
        }
    }
    EXPECT_GT(names.size(), 100u);
    for (const QString& name : names) {
        EXPECT_TRUE(on_screen(name)) << "no control " << name.toStdString();
    }
}

TEST_P(RuleNames, EveryAnswerTheSideRulesActOnIsOnTheScreens) {
    const QStringList& answers = tavix::side_rule_answers();
    EXPECT_GT(answers.size(), 40);
    for (const QString& answer : answers) {
        int controls = 0;
        for (const tavix::ControlKind& kind : tavix::control_kinds) {
            if (kind.answer &&
                main->pageframe()->findChild<QWidget*>(kind.prefix.toString() + answer)) {
                ++controls;
            }
        }
        EXPECT_EQ(controls, 1) << "answer " << answer.toStdString();
    }
}

// The list of answers stays beside the side rules: every answer the rules compare a saved
// answer's name with is in it.
TEST(SideRuleAnswers, ListEveryNameTheRulesCompare) {
    QFile source(QStringLiteral(SOURCE_ROOT "/tavix/form_logic.cpp"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(source.readAll());
    static const QRegularExpression compared(QStringLiteral(R"(\bname == u"([^"]+)\")"));
    int seen = 0;
    for (const QRegularExpressionMatch& m : compared.globalMatch(text)) {
        ++seen;
        EXPECT_TRUE(tavix::side_rule_answers().contains(m.captured(1)))
            << m.captured(1).toStdString() << " is not in side_rule_answers()";
    }
    EXPECT_GT(seen, 20);
}

INSTANTIATE_TEST_SUITE_P(Engines, RuleNames, ::testing::Values(store::Engine::sqlite),
                         testing_support::EngineName());

} // namespace
