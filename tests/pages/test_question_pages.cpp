// Question 21's pages carry every answer box by its field's name, in question order, with
// asterisks only on the required questions; the firearms list is a proper read-only model.
#include "tavix/ui/firearms_model.h"
#include "tavix/ui/question_pages.h"

#include <QAbstractItemModelTester>
#include <QAbstractProxyModel>
#include <QCheckBox>
#include <QLabel>
#include <QTableView>
#include <gtest/gtest.h>

using namespace tavix::ui;

namespace {
// Builds FirearmsModel and the question pages directly from records held in memory, then inspects
// them through Qt's object names and child lookups. key_text takes the place of the form's
// wording: it returns the key in brackets, so a label's text shows which key its page asked for.
// two_guns makes the vector behind the model. The model goes on reading the caller's vector, so
// the vector must outlive it, and a change to the lines needs reload() before the row count is
// read.
QString key_text(const QString& key) {
    return QStringLiteral("[") + key + QStringLiteral("]");
}

// Line number, maker and serial share one number, so a cell's text tells its row: i = 2 gives
// "Maker 2" and "SN2".
std::vector<store::Record> two_guns() {
    std::vector<store::Record> guns;
    for (int i = 1; i <= 2; ++i) {
        store::Record g(store::table(u"tavix_guns"));
        g.set(u"gunline", i);
        g.set(u"gunman", QStringLiteral("Maker %1").arg(i));
        g.set(u"serial", QStringLiteral("SN%1").arg(i));
        guns.push_back(g);
    }
    return guns;
}
} // namespace

TEST(FirearmsModel, PassesTheModelTesterAndShowsTheLines) {
    auto guns = two_guns();
    FirearmsModel model(guns, {QStringLiteral("1."), QStringLiteral("2."), QStringLiteral("3."),
                               QStringLiteral("4."), QStringLiteral("5.")});
    // Stays attached until the test ends, so the reload() further down is checked as well; in
    // Fatal mode a breach of the model contract aborts the run.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 2);
    // Column 0 has its own heading, which shifts the given ones by one: column 3 shows the third
    // of them, "3.".
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("#"));
    EXPECT_EQ(model.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("3."));
    EXPECT_EQ(model.index(1, 3).data().toString(), QStringLiteral("SN2"));
    // The push alone tells the model's views nothing; reload() makes the third line known.
    guns.push_back(guns.front());
    model.reload();
    EXPECT_EQ(model.rowCount(), 3);
}

TEST(QuestionPages, CarryEveryAnswerBoxInQuestionOrder) {
    auto guns = two_guns();
    FirearmsModel model(guns, {});
    Page21A a(&model, key_text);
    Page21BE be(key_text);
    Page21FJ fj(key_text);
    Page21KN kn(key_text);
    const std::pair<QWidget*, QStringList> pages[] = {
        {&a, {QStringLiteral("21a")}},
        {&be,
         {QStringLiteral("21b"), QStringLiteral("21c"), QStringLiteral("21d"),
          QStringLiteral("21e")}},
        {&fj,
         {QStringLiteral("21f"), QStringLiteral("21g"), QStringLiteral("21h"),
          QStringLiteral("21i"), QStringLiteral("21j")}},
        {&kn,
         {QStringLiteral("21k"), QStringLiteral("21l"), QStringLiteral("21m1"),
          QStringLiteral("21m2"), QStringLiteral("21n")}}};
    for (const auto& [page, ids] : pages) {
        QStringList expected;
        for (const QString& id : ids) {
            // Each question expands to its Yes box and then its No box, and 21a adds a third, so
            // "21b" expects chk_21b_y, chk_21b_n.
            expected << QStringLiteral("chk_") + id + QStringLiteral("_y")
                     << QStringLiteral("chk_") + id + QStringLiteral("_n");
            if (id == u"21a") {
                expected << QStringLiteral("chk_21a_nrr");
            }
        }
        QStringList found;
        for (QCheckBox* b : page->findChildren<QCheckBox*>()) {
            found << b->objectName();
            EXPECT_FALSE(b->accessibleName().isEmpty());
        }
        // Whole lists are compared, so a missing, extra, misnamed or misplaced box fails here.
        EXPECT_EQ(found, expected) << page->objectName().toStdString();
    }
    ASSERT_NE(kn.findChild<QLabel*>(QStringLiteral("lbl_21m1a")), nullptr);
    EXPECT_EQ(kn.findChild<QLabel*>(QStringLiteral("lbl_21m1a"))->text(),
              QStringLiteral("[q21m1]"));
    EXPECT_NE(kn.findChild<QLabel*>(QStringLiteral("lbl_21m2b")), nullptr);
    // The grid shows the lines through a proxy, so the model handed to the page is found as the
    // proxy's source and not as the grid's own model.
    auto* shown = qobject_cast<QAbstractProxyModel*>(a.grid()->model());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->sourceModel(), &model);
    EXPECT_NE(fj.findChild<QLabel*>(QStringLiteral("lbl_21f_warning")), nullptr);
}

TEST(QuestionPages, MarkOnlyTheRequiredQuestions) {
    Page21KN kn(key_text);
    int asterisks = 0;
    for (QLabel* l : kn.findChildren<QLabel*>()) {
        // Only a label that is exactly "*" counts; wording from key_text is bracketed and can't be
        // mistaken for one.
        asterisks += l->text() == u"*" ? 1 : 0;
    }
    EXPECT_EQ(asterisks, 3); // 21.k, 21.l and 21.n; 21.m.1 and 21.m.2 carry none
}
