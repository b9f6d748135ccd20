#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <cstring>
#include <functional>

#include "platform/core/Files.h"
#include "tests/support/QtPrinters.h"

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

TEST_F(FilesTest, ComparesAFileWithBytesAsItReadsIt) {
    // Longer than one piece read, so a difference past the first piece counts too.
    QByteArray bytes(200'000, 'a');
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char('a' + i % 26);
    QByteArray lastByteDiffers = bytes;
    lastByteDiffers[bytes.size() - 1] = 'Z';
    struct Case {
        const char* label;
        QByteArray onDisk;
        bool equal;
    };
    const Case cases[] = {
        {"the same bytes", bytes, true},
        {"the same size, the last byte differs", lastByteDiffers, false},
        {"one byte shorter", bytes.chopped(1), false},
        {"one byte longer", bytes + 'a', false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        write(QStringLiteral("file"), c.onDisk);
        const auto equal = Files::regularFileEquals(path(QStringLiteral("file")), bytes, 1'000'000);
        ASSERT_TRUE(equal.has_value());
        EXPECT_EQ(*equal, c.equal);
    }
    write(QStringLiteral("empty"), {});
    EXPECT_EQ(Files::regularFileEquals(path(QStringLiteral("empty")), {}, 10), true);

    EXPECT_EQ(Files::regularFileEquals(path(QStringLiteral("file")), bytes, 1000).error().kind,
              FileError::Kind::TooLarge);
    EXPECT_EQ(Files::regularFileEquals(path(QStringLiteral("missing")), bytes, 1'000'000).error().kind,
              FileError::Kind::NotFound);
    const QByteArray fifo = QFile::encodeName(path(QStringLiteral("fifo")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    EXPECT_EQ(Files::regularFileEquals(path(QStringLiteral("fifo")), {}, 10).error().kind,
              FileError::Kind::NotRegularFile);
}

// A second name for a file: the target is replaced in one step by the file itself, through a
// link at the source, and keeps its bytes when the source is replaced afterwards.
TEST_F(FilesTest, ATargetReplacedWithTheSameFileKeepsItsBytesWhenTheSourceIsReplaced) {
    write(QStringLiteral("library"), "first");
    write(QStringLiteral("backup"), "old backup");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("library")), path(QStringLiteral("link"))));
    ASSERT_TRUE(Files::replaceWithSameFile(path(QStringLiteral("link")), path(QStringLiteral("backup"))));
    EXPECT_EQ(Files::kindOf(path(QStringLiteral("backup"))), FileKind::Regular);
    ASSERT_TRUE(Files::writeAtomically(path(QStringLiteral("library")), "second"));
    EXPECT_EQ(Files::readRegularFile(path(QStringLiteral("backup")), 100).value(), "first");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System).size(), 3);  // no name left behind

    const auto missing = Files::replaceWithSameFile(path(QStringLiteral("missing")), path(QStringLiteral("backup")));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, FileError::Kind::NotFound);
    EXPECT_EQ(Files::readRegularFile(path(QStringLiteral("backup")), 100).value(), "first");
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

namespace {

using Fault = Files::ScopedWriteFault::Fault;
using Step = Files::ScopedWriteFault::Step;

QByteArray numbered(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) bytes[i] = char('a' + i % 23);
    return bytes;
}

QString reasonOf(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

// A full disk met at any step of a replacement: the old file stays byte for byte, the failure is
// reported with the system's reason, and no temporary file is left beside it.
TEST_F(FilesTest, AReplacementThatFailsAtAnyStepKeepsTheOldFileAndSaysWhy) {
    const QByteArray old = numbered(3000);
    const QByteArray fresh = QByteArray(5000, 'N');
    struct Case {
        const char* label;
        Fault fault;
    };
    const Case cases[] = {
        {"no byte lands", {Step::write, 0, ENOSPC}},
        {"cut in the middle", {Step::write, 2500, ENOSPC}},
        {"one byte short", {Step::write, 4999, EDQUOT}},
        {"cut after interrupted short writes", {Step::write, 64, ENOSPC, /*choppy=*/true}},
        {"the flush to disk fails", {Step::sync, 0, EIO}},
        {"the close fails", {Step::close, 0, EDQUOT}},
    };
    using Writer = std::function<std::expected<void, FileError>(const QString&, const QByteArray&)>;
    const std::pair<const char*, Writer> writers[] = {
        {"writeAtomically",
         [](const QString& p, const QByteArray& b) { return Files::writeAtomically(p, b); }},
        {"replaceWithoutFollowingLinks", &Files::replaceWithoutFollowingLinks},
    };
    for (const auto& [name, writer] : writers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.label);
            write(QStringLiteral("f"), old);
            {
                Files::ScopedWriteFault fault(c.fault);
                const auto written = writer(path(QStringLiteral("f")), fresh);
                ASSERT_FALSE(written.has_value());
                EXPECT_EQ(written.error().path, path(QStringLiteral("f")));
                EXPECT_EQ(written.error().detail, reasonOf(c.fault.error));
            }
            EXPECT_EQ(Files::readRegularFile(path(QStringLiteral("f")), 10000).value(), old);
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                      QStringList{QStringLiteral("f")});
        }
    }
}

// A new file that cannot be written completely is not left behind half written.
TEST_F(FilesTest, ANewFileThatFailsIsRemovedAndAnExistingOneIsNeverReplaced) {
    {
        Files::ScopedWriteFault fault({Step::write, 10, ENOSPC});
        const auto written = Files::writeNewFile(path(QStringLiteral("new")), numbered(100));
        ASSERT_FALSE(written.has_value());
        EXPECT_EQ(written.error().detail, reasonOf(ENOSPC));
    }
    EXPECT_EQ(Files::kindOf(path(QStringLiteral("new"))), FileKind::None);

    ASSERT_TRUE(Files::writeNewFile(path(QStringLiteral("new")), "first", 0640));
    EXPECT_EQ(Files::writeNewFile(path(QStringLiteral("new")), "second").error().kind,
              FileError::Kind::AlreadyExists);
    EXPECT_EQ(Files::readRegularFile(path(QStringLiteral("new")), 100).value(), QByteArray("first"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("new"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A copy is read and written a piece at a time: every byte lands, through short writes too, with
// the mode asked for; a source refused as a read refuses it, or a write that fails past the first
// piece, leaves no file; an existing file is never replaced.
TEST_F(FilesTest, ACopyLandsEveryByteOrLeavesNoFile) {
    const QByteArray bytes = numbered(200'000);  // several pieces
    write(QStringLiteral("source"), bytes);
    {
        Files::ScopedWriteFault choppy({std::nullopt, 0, 0, /*choppy=*/true});
        ASSERT_TRUE(Files::copyToNewFile(path(QStringLiteral("source")), path(QStringLiteral("copy")), 200'000,
                                         /*followLinks=*/false, 0640));
    }
    EXPECT_EQ(Files::readRegularFile(path(QStringLiteral("copy")), 1'000'000).value(), bytes);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("copy"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Files::copyToNewFile(path(QStringLiteral("source")), path(QStringLiteral("copy")), 200'000).error().kind,
              FileError::Kind::AlreadyExists);

    ASSERT_TRUE(QFile::link(path(QStringLiteral("source")), path(QStringLiteral("link"))));
    struct Case {
        const char* label;
        QString from;
        qint64 maxBytes;
        std::optional<Files::ScopedWriteFault::Fault> fault;
        FileError::Kind kind;
    };
    const Case cases[] = {
        {"larger than allowed", path(QStringLiteral("source")), 199'999, std::nullopt, FileError::Kind::TooLarge},
        {"a link", path(QStringLiteral("link")), 200'000, std::nullopt, FileError::Kind::IsLink},
        {"missing", path(QStringLiteral("missing")), 200'000, std::nullopt, FileError::Kind::NotFound},
        {"a full disk past the first piece", path(QStringLiteral("source")), 200'000,
         Files::ScopedWriteFault::Fault{Step::write, 150'000, ENOSPC}, FileError::Kind::NoSpace},
        {"a full disk at the flush", path(QStringLiteral("source")), 200'000,
         Files::ScopedWriteFault::Fault{Step::sync, 0, ENOSPC}, FileError::Kind::NoSpace},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::optional<Files::ScopedWriteFault> fault;
        if (c.fault) fault.emplace(*c.fault);
        const auto copied = Files::copyToNewFile(c.from, path(QStringLiteral("failed")), c.maxBytes,
                                                 /*followLinks=*/false);
        ASSERT_FALSE(copied.has_value());
        EXPECT_EQ(copied.error().kind, c.kind);
        EXPECT_EQ(Files::kindOf(path(QStringLiteral("failed"))), FileKind::None);
    }
}

// Pieces read one after another make up the file; a file over the bound is refused before a
// piece is handed on.
TEST_F(FilesTest, ReadsAFilePieceByPiece) {
    const QByteArray bytes = numbered(200'000);
    write(QStringLiteral("file"), bytes);
    QByteArray joined;
    qsizetype pieces = 0;
    const auto take = [&](QByteArrayView piece) {
        joined.append(piece);
        ++pieces;
    };
    ASSERT_TRUE(Files::readRegularFilePieces(path(QStringLiteral("file")), 200'000, false, take));
    EXPECT_EQ(joined, bytes);
    EXPECT_GT(pieces, 1);
    pieces = 0;
    EXPECT_EQ(Files::readRegularFilePieces(path(QStringLiteral("file")), 199'999, false, take).error().kind,
              FileError::Kind::TooLarge);
    EXPECT_EQ(pieces, 0);
}

// Writes that are interrupted or move only a few bytes at a time still land every byte, with
// exactly the mode asked for whatever the umask.
TEST_F(FilesTest, InterruptedAndShortWritesLandEveryByteWithTheModeAskedFor) {
    const QByteArray fresh = numbered(1000);
    const mode_t umask = ::umask(077);
    {
        Files::ScopedWriteFault choppy({std::nullopt, 0, 0, /*choppy=*/true});
        ASSERT_TRUE(Files::writeAtomically(path(QStringLiteral("f")), fresh, 0644));
    }
    ::umask(umask);
    EXPECT_EQ(Files::readRegularFile(path(QStringLiteral("f")), 10000).value(), fresh);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("f"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// A staged replacement takes the name only on commit; dropped, it leaves nothing behind.
TEST_F(FilesTest, AStagedReplacementTakesTheNameOnlyWhenCommitted) {
    write(QStringLiteral("f"), "old");
    {
        auto staged = Files::stageReplacement(path(QStringLiteral("f")), "dropped");
        ASSERT_TRUE(staged.has_value());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("f")});
    EXPECT_EQ(Files::readRegularFile(path(QStringLiteral("f")), 100).value(), QByteArray("old"));

    auto staged = Files::stageReplacement(path(QStringLiteral("f")), "new");
    ASSERT_TRUE(staged.has_value());
    EXPECT_EQ(Files::readRegularFile(path(QStringLiteral("f")), 100).value(), QByteArray("old"));
    ASSERT_TRUE(staged->commit());
    EXPECT_EQ(Files::readRegularFile(path(QStringLiteral("f")), 100).value(), QByteArray("new"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("f")});
}

// A link at the path: writeAtomically replaces the file it leads to and keeps the link;
// replaceWithoutFollowingLinks replaces the link itself and leaves the file it led to.
TEST_F(FilesTest, LinksAreFollowedOrReplacedAsEachWriterSays) {
    write(QStringLiteral("target"), "target");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("target")), path(QStringLiteral("link"))));
    ASSERT_TRUE(Files::writeAtomically(path(QStringLiteral("link")), "through"));
    EXPECT_EQ(Files::kindOf(path(QStringLiteral("link"))), FileKind::SymbolicLink);
    EXPECT_EQ(Files::readRegularFile(path(QStringLiteral("target")), 100).value(), QByteArray("through"));

    ASSERT_TRUE(Files::replaceWithoutFollowingLinks(path(QStringLiteral("link")), "itself"));
    EXPECT_EQ(Files::kindOf(path(QStringLiteral("link"))), FileKind::Regular);
    EXPECT_EQ(Files::readRegularFile(path(QStringLiteral("link")), 100).value(), QByteArray("itself"));
    EXPECT_EQ(Files::readRegularFile(path(QStringLiteral("target")), 100).value(), QByteArray("through"));
}

// A real file system that stops the file from growing (the file-size limit, which a full disk
// behaves like): a small write, which fits in any write buffer, and a large one both fail, and
// the old file stays byte for byte. Each runs in a child process, so the limit and the ignored
// SIGXFSZ never reach the rest of this test program.
TEST_F(FilesTest, AFileSizeLimitFailsTheWriteAndKeepsTheOldFile) {
    enum Outcome { failedWithTheLimit = 10, succeeded, failedOtherwise, couldNotLimit };
    struct Case {
        const char* label;
        qsizetype size;
        rlim_t limit;
    };
    const Case cases[] = {
        {"small", 200, 50},
        {"large", 1 << 20, 64 * 1024},
    };
    const QByteArray old = numbered(5000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        write(QStringLiteral("f"), old);
        const QByteArray fresh(c.size, 'N');
        const QString target = path(QStringLiteral("f"));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limit { c.limit, c.limit };
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(couldNotLimit);
            const auto written = Files::writeAtomically(target, fresh);
            ::_exit(written                                     ? succeeded
                    : written.error().detail == reasonOf(EFBIG) ? failedWithTheLimit
                                                                : failedOtherwise);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), failedWithTheLimit);
        EXPECT_EQ(Files::readRegularFile(target, 10000).value(), old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("f")});
    }
}
