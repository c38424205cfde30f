// Form PDF names with their year folders, the filing of PDFs left in the home folder, the form
// type texts, and handing a file to the desktop's default application.
#include "scrutor/form_files.h"
#include "scrutor/open_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace scrutor;

namespace {

// Gives each test a temporary data folder with an empty `tavix` folder in it, and checks how form
// PDFs are named, filed by year and opened. tavix_form_filename returns paths relative to the data
// folder, so the tests resolve them through root_ before they look at the disk. It also has side
// effects, creating the year folder and moving loose files, so tests lay out their files with
// touch before they call it.
class FormFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        root_ = QDir(dir_.path());
        root_.mkpath(QStringLiteral("tavix"));
    }
    // Creates the parent folder first, because QFile::open does not. The file is closed when f
    // goes out of scope, so it is complete on disk before the test goes on.
    void touch(const QString& relative) {
        root_.mkpath(QFileInfo(root_.filePath(relative)).path());
        QFile f(root_.filePath(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
    }
    QTemporaryDir dir_;
    QDir root_;
};

// Version 2 adds (2) and version 0 adds nothing; the 3310 name drops the version altogether. An
// invalid date goes to folder 000000, and a negative number keeps its sign, hence the double
// hyphen in tavix--3.
TEST_F(FormFiles, NamesByNumberVersionYearAndKind) {
    struct Case {
        qint64 number;
        int version;
        QDate date;
        bool is_3310;
        const char* path;
    };
    const Case cases[] = {
        {1234, 2, QDate(2023, 6, 1), false, "tavix/2023/tavix-1234(2).pdf"},
        {1234, 0, QDate(2023, 6, 1), false, "tavix/2023/tavix-1234.pdf"},
        {1234, 2, QDate(2023, 6, 1), true, "tavix/2023/tavix-1234-3310.pdf"},
        {77, 0, QDate(), false, "tavix/000000/tavix-77.pdf"},
        {-3, 0, QDate(2024, 1, 2), false, "tavix/2024/tavix--3.pdf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tavix_form_filename(dir_.path(), c.number, c.version, c.date, c.is_3310),
                  QString::fromLatin1(c.path));
        EXPECT_TRUE(
            QFileInfo(root_.filePath(QFileInfo(QString::fromLatin1(c.path)).path())).isDir())
            << "year folder created for " << c.path;
    }
}

TEST_F(FormFiles, MovesALooseFileIntoItsYearFolder) {
    touch(QStringLiteral("tavix/tavix-512.pdf"));
    const QString path = tavix_form_filename(dir_.path(), 512, 0, QDate(2022, 3, 3), false);
    EXPECT_EQ(path, QStringLiteral("tavix/2022/tavix-512.pdf"));
    EXPECT_TRUE(QFile::exists(root_.filePath(path)));
    EXPECT_FALSE(QFile::exists(root_.filePath(QStringLiteral("tavix/tavix-512.pdf"))));
}

// The plain file named 2022 keeps the folder from being created, so the PDF cannot move and the
// returned path must still lead to it.
TEST_F(FormFiles, ALooseFileThatCannotBeFiledIsFoundWhereItLies) {
    touch(QStringLiteral("tavix/tavix-512.pdf"));
    touch(QStringLiteral("tavix/2022")); // a file where the year folder belongs
    const QString path = tavix_form_filename(dir_.path(), 512, 0, QDate(2022, 3, 3), false);
    EXPECT_EQ(path, QStringLiteral("tavix/tavix-512.pdf"));
    EXPECT_TRUE(QFile::exists(root_.filePath(path)));
}

// Filing must not overwrite: with a copy already in 2021, the loose file stays where it is.
TEST_F(FormFiles, KeepsTheFiledCopyWhenBothExist) {
    touch(QStringLiteral("tavix/tavix-9.pdf"));
    touch(QStringLiteral("tavix/2021/tavix-9.pdf"));
    tavix_form_filename(dir_.path(), 9, 0, QDate(2021, 1, 1), false);
    EXPECT_TRUE(QFile::exists(root_.filePath(QStringLiteral("tavix/tavix-9.pdf"))));
    EXPECT_TRUE(QFile::exists(root_.filePath(QStringLiteral("tavix/2021/tavix-9.pdf"))));
}

// The blanks in ` T ` show that the code is trimmed first; an unknown letter and an empty code
// both end as Error Form.
TEST(SayTavixType, EveryKind) {
    const std::pair<const char*, const char*> cases[] = {
        {"D", "Redemption"},      {"S", "Sale"},
        {"L", "Layaway Payoff"},  {"M", "Manual Entry"},
        {" T ", "Training Form"}, {"P", "Error Form"},
        {"", "Error Form"},
    };
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(say_tavix_type(QString::fromLatin1(code)), QString::fromLatin1(text)) << code;
    }
}

TEST_F(FormFiles, OpensOnlyExistingFilesInsideTheDataFolder) {
    touch(QStringLiteral("tavix/2023/tavix-1.pdf"));
    QTemporaryDir outside;
    QFile other(QDir(outside.path()).filePath(QStringLiteral("x.pdf")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    // The link lies inside the data folder but its target does not, so its case is refused only if
    // links are followed before the location is judged.
    QFile::link(other.fileName(), root_.filePath(QStringLiteral("tavix/link.pdf")));

    std::vector<QUrl> opened;
    // Records the address and reports success without starting an application, so a false result
    // comes from open_with_default_app itself.
    const UrlOpener opener = [&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    struct Case {
        QString path;
        bool opens;
    };
    const Case cases[] = {
        {QStringLiteral("tavix/2023/tavix-1.pdf"), true},
        {QStringLiteral("\"tavix/2023/tavix-1.pdf\""), true},
        {root_.filePath(QStringLiteral("tavix/2023/tavix-1.pdf")), true},
        {QStringLiteral("tavix/2023/missing.pdf"), false},
        {QStringLiteral("tavix/2023"), false},
        {QStringLiteral("../") + QFileInfo(outside.path()).fileName() + QStringLiteral("/x.pdf"),
         false},
        {other.fileName(), false},
        {QStringLiteral("tavix/link.pdf"), false},
        {QStringLiteral("tavix/2023/tavix-1.pdf; rm -rf ~"), false},
        {QString(), false},
    };
    for (const Case& c : cases) {
        opened.clear();
        EXPECT_EQ(open_with_default_app(c.path, dir_.path(), opener), c.opens)
            << c.path.toStdString();
        // An ASSERT, because front() below must not be called on an empty vector.
        ASSERT_EQ(opened.size(), c.opens ? 1u : 0u) << c.path.toStdString();
        if (c.opens) {
            EXPECT_TRUE(opened.front().isLocalFile());
            // Compared in canonical form, since the temporary folder may itself be reached through
            // a link.
            EXPECT_EQ(opened.front().toLocalFile(),
                      QFileInfo(root_.filePath(QStringLiteral("tavix/2023/tavix-1.pdf")))
                          .canonicalFilePath());
        }
    }
}

} // namespace
