#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Files.h"

using namespace vm;

class FilesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    void write(const QString& name, const QByteArray& bytes) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(FilesTest, ReadsOnlyRegularFilesWithinTheBound) {
    write(QStringLiteral("ten"), QByteArray(10, 'x'));
    EXPECT_EQ(Files::readRegularFile(path(QStringLiteral("ten")), 10).value().size(), 10);
    EXPECT_EQ(Files::readRegularFile(path(QStringLiteral("ten")), 9).error().kind, FileError::Kind::TooLarge);
    EXPECT_EQ(Files::readRegularFile(path(QStringLiteral("missing")), 9).error().kind, FileError::Kind::NotFound);
    EXPECT_EQ(Files::readRegularFile(dir.path(), 9).error().kind, FileError::Kind::NotRegularFile);

    const QByteArray fifo = QFile::encodeName(path(QStringLiteral("fifo")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    EXPECT_EQ(Files::readRegularFile(path(QStringLiteral("fifo")), 9).error().kind, FileError::Kind::NotRegularFile);

    ASSERT_TRUE(QFile::link(path(QStringLiteral("ten")), path(QStringLiteral("link"))));
    EXPECT_TRUE(Files::readRegularFile(path(QStringLiteral("link")), 10));
    EXPECT_FALSE(Files::readRegularFile(path(QStringLiteral("link")), 10, /*followLinks=*/false));
    EXPECT_EQ(Files::kindOf(path(QStringLiteral("link"))), FileKind::SymbolicLink);
    EXPECT_EQ(Files::kindFollowingLinks(path(QStringLiteral("link"))), FileKind::Regular);
    EXPECT_EQ(Files::kindOf(path(QStringLiteral("fifo"))), FileKind::Other);
}

TEST_F(FilesTest, AtomicWriteReplacesWithPrivateMode) {
    write(QStringLiteral("f"), "old");
    ASSERT_TRUE(Files::writeAtomically(path(QStringLiteral("f")), "new"));
    EXPECT_EQ(Files::readRegularFile(path(QStringLiteral("f")), 100).value(), QByteArray("new"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("f"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FilesTest, CreatesPrivateFolders) {
    const QString deep = path(QStringLiteral("a/b/c"));
    ASSERT_TRUE(Files::createPrivateDirectory(deep));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("a/b"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    write(QStringLiteral("plain"), "x");
    EXPECT_FALSE(Files::createPrivateDirectory(path(QStringLiteral("plain/sub"))));
}

TEST_F(FilesTest, ResolvesLinksForPathsThatDoNotExistYet) {
    const QString real = Files::resolvingLinks(dir.path());
    QDir(dir.path()).mkpath(QStringLiteral("target"));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("target")), path(QStringLiteral("via"))));
    EXPECT_EQ(Files::resolvingLinks(path(QStringLiteral("via/not/yet"))), real + QStringLiteral("/target/not/yet"));
    EXPECT_EQ(Files::resolvingLinks(path(QStringLiteral("target/./x/../y"))), real + QStringLiteral("/target/y"));
    EXPECT_EQ(Files::standardized(QStringLiteral("/a//b/./c/../d/")), QStringLiteral("/a/b/d"));
}
