// Writing and moving the data folder's files: a failed write leaves the old file whole and says
// why, a move never takes another file's place unless told to.
#include "store/safe_file.h"
#include "tests/support/small_disk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// An unreadable file gives "<missing>" rather than empty bytes, so a comparison fails visibly
// instead of taking a lost file for an empty one.
QByteArray content_of(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Hidden files are listed too, so a temporary file left behind under a dot name shows up. Sorting
// by name lets a whole listing be compared at once.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// GoogleTest builds a new fixture object for each test, so each one works in a temporary folder of
// its own, deleted again with the fixture.
class SafeFile : public ::testing::Test {
protected:
    QString file(const char* name) const { return tmp.filePath(QString::fromLatin1(name)); }
    QTemporaryDir tmp;
};

TEST_F(SafeFile, ReplacesAFileWholeAndKeepsItsPermissions) {
    const QString path = file("default.mem");
    QString error;
    ASSERT_TRUE(store::write_file_safely(path, "first\n", &error)) << error.toStdString();
    // Owner-only bits differ from what a usual umask gives a new file, so the check after the
    // second write can tell kept permissions from fresh ones.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(store::write_file_safely(path, "second\n", &error)) << error.toStdString();
    EXPECT_EQ(content_of(path), QByteArray("second\n"));
    // Owner, group and other bits (Qt adds the "user" bits of whoever asks).
    EXPECT_EQ(QFile::permissions(path) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
    // A single entry shows that neither write left its temporary file beside the target.
    EXPECT_EQ(entries(tmp.path()), QStringList{QStringLiteral("default.mem")});
}

TEST_F(SafeFile, AFolderThatIsNotThereIsReported) {
    QString error;
    // Neither "no" nor "such" exists. The write has to fail rather than create them, and the
    // message has to name the path that was asked for.
    EXPECT_FALSE(store::write_file_safely(file("no/such/default.mem"), "x", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("no/such/default.mem"))) << error.toStdString();
}

TEST_F(SafeFile, MoveRefusesATakenNameUnlessToldToReplace) {
    QString error;
    ASSERT_TRUE(store::write_file_safely(file("a.pdf"), "a", &error));
    ASSERT_TRUE(store::write_file_safely(file("b.pdf"), "b", &error));
    // The contents "a" and "b" differ, so the two checks that follow prove that a refused move
    // touched neither the source nor the target.
    EXPECT_FALSE(store::move_file_safely(file("a.pdf"), file("b.pdf"), &error));
    EXPECT_EQ(content_of(file("a.pdf")), QByteArray("a"));
    EXPECT_EQ(content_of(file("b.pdf")), QByteArray("b"));
    // The last argument allows the replacement: b.pdf now holds "a" and the name a.pdf is gone.
    ASSERT_TRUE(store::move_file_safely(file("a.pdf"), file("b.pdf"), &error, true))
        << error.toStdString();
    EXPECT_EQ(content_of(file("b.pdf")), QByteArray("a"));
    EXPECT_FALSE(QFile::exists(file("a.pdf")));
    ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("2023")));
    ASSERT_TRUE(store::move_file_safely(file("b.pdf"), file("2023/b.pdf"), &error))
        << error.toStdString();
    EXPECT_EQ(content_of(file("2023/b.pdf")), QByteArray("a"));
}

TEST_F(SafeFile, AStreamReplacesTheFileOnlyWhenCommitted) {
    const QString path = file("tavix-1.pdf");
    QString error;
    ASSERT_TRUE(store::write_file_safely(path, "old", &error));
    {
        // This stream leaves its scope without commit(), so its destructor has to drop the 13
        // bytes and the temporary file holding them.
        store::SafeFile abandoned(path);
        ASSERT_TRUE(abandoned.open(QIODevice::WriteOnly));
        EXPECT_EQ(abandoned.write("half of a new"), 13);
        EXPECT_EQ(entries(tmp.path()).size(), 2); // the old file and the one being written
    }
    EXPECT_EQ(content_of(path), QByteArray("old"));
    EXPECT_EQ(entries(tmp.path()), QStringList{QStringLiteral("tavix-1.pdf")});

    store::SafeFile stream(path);
    // A refused mode must not spoil the object: the same stream is opened for writing on the next
    // line.
    EXPECT_FALSE(stream.open(QIODevice::ReadWrite));
    ASSERT_TRUE(stream.open(QIODevice::WriteOnly));
    for (int page = 1; page <= 3; ++page) {
        // With one-digit page numbers each piece is 7 bytes long: "page ", the digit and the
        // newline.
        EXPECT_EQ(stream.write("page " + QByteArray::number(page) + "\n"), 7);
    }
    // All 21 bytes are written by now, yet readers of the path still get the old content until
    // commit() puts the new file in place.
    EXPECT_EQ(content_of(path), QByteArray("old"));
    ASSERT_TRUE(stream.commit()) << stream.errorString().toStdString();
    EXPECT_EQ(content_of(path), QByteArray("page 1\npage 2\npage 3\n"));
    EXPECT_EQ(entries(tmp.path()), QStringList{QStringLiteral("tavix-1.pdf")});
}

TEST_F(SafeFile, AFullDiskKeepsTheOldFileWholeAndLeavesNothingBehind) {
    const QString disk = tmp.path();
    QString why;
    // The checks run in a lambda, so a failed ASSERT inside leaves only the lambda and
    // on_small_disk() still gets control back.
    const bool mounted = testing_support::on_small_disk(
        disk, 256 * 1024,
        [&] {
            const QString path = QDir(disk).filePath(QStringLiteral("default.mem"));
            // The old and new contents differ in letter and length (3000 against 6000), so a
            // cut-off or mixed file could not pass for the old one.
            const QByteArray old(3000, 'o');
            QString error;
            ASSERT_TRUE(store::write_file_safely(path, old, &error)) << error.toStdString();
            testing_support::fill_disk(disk);
            EXPECT_FALSE(store::write_file_safely(path, QByteArray(6000, 'n'), &error));
            // The message has to carry the system's own text for a full disk, not just say that
            // the write failed.
            EXPECT_TRUE(error.contains(QString::fromLocal8Bit(strerror(ENOSPC))))
                << error.toStdString();
            EXPECT_EQ(content_of(path), old);
            EXPECT_EQ(entries(disk),
                      (QStringList{QStringLiteral("default.mem"), QStringLiteral("fill")}));

            // A stream that runs out of room fails at the write and at the commit.
            store::SafeFile stream(path);
            ASSERT_TRUE(stream.open(QIODevice::WriteOnly));
            bool refused = false;
            // The loop offers up to 100 x 4096 = 409600 bytes to a disk of 262144, so a refusal
            // must come before it runs out of turns.
            for (int i = 0; i < 100 && !refused; ++i) {
                refused = stream.write(QByteArray(4096, 's')) < 0;
            }
            EXPECT_TRUE(refused);
            // Earlier blocks may have been accepted, but one failed write must make the commit
            // fail as well, or a shortened file would replace the old one.
            EXPECT_FALSE(stream.commit());
            EXPECT_TRUE(stream.errorString().contains(QString::fromLocal8Bit(strerror(ENOSPC))))
                << stream.errorString().toStdString();
            EXPECT_EQ(content_of(path), old);

            // Copying across disks needs room on the target too; the source stays where it was.
            QTemporaryDir elsewhere;
            const QString source = elsewhere.filePath(QStringLiteral("tavix-1.pdf"));
            ASSERT_TRUE(store::write_file_safely(source, QByteArray(8000, 'p'), &error));
            EXPECT_FALSE(store::move_file_safely(
                source, QDir(disk).filePath(QStringLiteral("tavix-1.pdf")), &error));
            EXPECT_EQ(content_of(source), QByteArray(8000, 'p'));

            // Removing the filler frees the space, and the very same move now succeeds. Only then
            // may the source disappear.
            ASSERT_TRUE(QFile::remove(QDir(disk).filePath(QStringLiteral("fill"))));
            EXPECT_TRUE(store::move_file_safely(
                source, QDir(disk).filePath(QStringLiteral("tavix-1.pdf")), &error))
                << error.toStdString();
            EXPECT_FALSE(QFile::exists(source));
            EXPECT_TRUE(store::write_file_safely(path, "new\n", &error)) << error.toStdString();
            EXPECT_EQ(content_of(path), QByteArray("new\n"));
        },
        &why);
    // The skip stands outside the lambda because GTEST_SKIP returns from the function it is
    // written in, which has to be the test itself.
    if (!mounted) {
        GTEST_SKIP() << why.toStdString();
    }
}

} // namespace
