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

#include "tests/support/FileFaults.h"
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

    // A link to itself: followed, a loop that ends in nothing to read; not followed, a link.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("loop")), path(QStringLiteral("loop"))));
    const auto loop = Files::readRegularFile(path(QStringLiteral("loop")), 10);
    ASSERT_FALSE(loop);
    EXPECT_EQ(loop.error().kind, FileError::Kind::LinkLoop);
    EXPECT_EQ(loop.error().description(), QStringLiteral("‘loop’ 파일을 읽을 수 없습니다."));
    EXPECT_EQ(Files::readRegularFile(path(QStringLiteral("loop")), 10, /*followLinks=*/false).error().kind,
              FileError::Kind::IsLink);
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

// The new file is written under a hidden name that says whose it is and what for, beside the
// file; a name too long to take that mark is cut, never refused.
TEST_F(FilesTest, AtomicWriteReplacesWithPrivateModeThroughAHiddenTemporaryName) {
    const QString longest = QString(250, u'l') + QStringLiteral(".json");
    for (const QString& name : {QStringLiteral("f"), longest}) {
        SCOPED_TRACE(name.size());
        write(name, "old");
        QStringList besideIt;
        {
            test::ScriptedFileSystemCalls calls;
            calls.before(test::ScriptedFileSystemCalls::Call::rename, 1,
                         [&] { besideIt = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); });
            ASSERT_TRUE(Files::writeAtomically(path(name), "new"));
        }
        ASSERT_EQ(besideIt.size(), 2);
        const QString temporary = besideIt.first();
        EXPECT_TRUE(temporary.startsWith(QStringLiteral(".") + name.left(20))) << temporary.toStdString();
        EXPECT_LE(QFile::encodeName(temporary).size(), 255);
        EXPECT_EQ(temporary.chopped(6).right(18), QStringLiteral(".vellumark-saving-"));
        if (name == QLatin1String("f")) {
            EXPECT_EQ(Files::leftoverTemporaries(path(name)), QStringList{}) << "gone once renamed";
        }
        EXPECT_EQ(Files::readRegularFile(path(name), 100).value(), QByteArray("new"));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path(name)).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
        QFile::remove(path(name));
    }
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

using Fault = test::ScopedWriteFault::Fault;
using Step = test::ScopedWriteFault::Step;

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
                test::ScopedWriteFault fault(c.fault);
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
        test::ScopedWriteFault fault({Step::write, 10, ENOSPC});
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
        test::ScopedWriteFault choppy({std::nullopt, 0, 0, /*choppy=*/true});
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
        std::optional<test::ScopedWriteFault::Fault> fault;
        FileError::Kind kind;
    };
    const Case cases[] = {
        {"larger than allowed", path(QStringLiteral("source")), 199'999, std::nullopt, FileError::Kind::TooLarge},
        {"a link", path(QStringLiteral("link")), 200'000, std::nullopt, FileError::Kind::IsLink},
        {"missing", path(QStringLiteral("missing")), 200'000, std::nullopt, FileError::Kind::NotFound},
        {"a full disk past the first piece", path(QStringLiteral("source")), 200'000,
         test::ScopedWriteFault::Fault{Step::write, 150'000, ENOSPC}, FileError::Kind::NoSpace},
        {"a full disk at the flush", path(QStringLiteral("source")), 200'000,
         test::ScopedWriteFault::Fault{Step::sync, 0, ENOSPC}, FileError::Kind::NoSpace},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::optional<test::ScopedWriteFault> fault;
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
        test::ScopedWriteFault choppy({std::nullopt, 0, 0, /*choppy=*/true});
        ASSERT_TRUE(Files::writeAtomically(path(QStringLiteral("f")), fresh, 0644));
    }
    ::umask(umask);
    EXPECT_EQ(Files::readRegularFile(path(QStringLiteral("f")), 10000).value(), fresh);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("f"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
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

// --- Replacing a file and keeping the one it replaces --------------------------------------

namespace {

using Call = test::ScriptedFileSystemCalls::Call;

class KeepingPreviousTest : public FilesTest {
protected:
    QString library() const { return path(QStringLiteral("library")); }
    QString backup() const { return path(QStringLiteral("backup")); }
    ino_t inodeOf(const QString& p) const {
        struct stat st {};
        return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? st.st_ino : 0;
    }
    mode_t modeOf(const QString& p) const {
        struct stat st {};
        ::stat(QFile::encodeName(p).constData(), &st);
        return st.st_mode & 0777;
    }
    QByteArray bytesOf(const QString& p) const {
        return Files::readRegularFile(p, 1 << 20).value_or(QByteArray("<none>"));
    }
    QStringList names() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    // Library "A", written by another program with its own mode, beside an older backup, alone.
    void SetUp() override {
        for (const QString& name : names()) QFile::remove(path(name));
        write(QStringLiteral("library"), "A");
        ::chmod(QFile::encodeName(library()).constData(), 0644);
        write(QStringLiteral("backup"), "older");
    }
    // Both names' bytes and files, as a test compares them before and after.
    struct Names {
        QByteArray library, backup;
        ino_t libraryInode, backupInode;
        bool operator==(const Names&) const = default;
    };
    Names names2() const { return {bytesOf(library()), bytesOf(backup()), inodeOf(library()), inodeOf(backup())}; }
    std::expected<Files::Replacement, FileError> replace(const QByteArray& bytes = "B") {
        return Files::replaceKeepingPrevious(library(), bytes, backup(), Files::stampOf(library()));
    }
};

}  // namespace

// The new bytes take the name and the replaced file itself becomes the backup, private like the
// library, and the two names are never one file. The replaced file gets its mode only once it is
// no longer the library, and only where its owner allows: a library someone else owns still
// saves. Where the file system cannot exchange two names, the backup is a copy of the replaced
// file.
TEST_F(KeepingPreviousTest, TheReplacedFileItselfBecomesThePreviousOne) {
    struct Case {
        const char* label;
        bool exchanges;
        int modeError;
        mode_t backupMode;
    };
    const Case cases[] = {
        {"exchanged", true, 0, 0600},
        {"exchanged, the old file's mode not ours to change", true, EPERM, 0644},
        {"no exchange on this file system", false, 0, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        const ino_t a = inodeOf(library());
        QByteArray libraryWhenModeChanged;
        std::expected<Files::Replacement, FileError> replaced;
        {
            test::ScriptedFileSystemCalls calls;
            if (!c.exchanges) calls.failAt(Call::exchange, 1, EINVAL);
            calls.before(Call::changeModeAt, 1, [&] { libraryWhenModeChanged = bytesOf(library()); });
            if (c.modeError) calls.failAt(Call::changeModeAt, 1, c.modeError);
            replaced = replace();
        }
        ASSERT_TRUE(replaced.has_value());
        EXPECT_FALSE(replaced->afterReplacing);
        EXPECT_EQ(bytesOf(library()), "B");
        EXPECT_EQ(bytesOf(backup()), "A");
        if (c.exchanges) {
            EXPECT_EQ(inodeOf(backup()), a);
            EXPECT_EQ(libraryWhenModeChanged, "B") << "the mode changed while the file was still the library";
        }
        EXPECT_NE(inodeOf(library()), inodeOf(backup()));
        EXPECT_EQ(modeOf(library()), 0600u);
        EXPECT_EQ(modeOf(backup()), c.backupMode);
        EXPECT_EQ(names(), (QStringList{"backup", "library"}));
    }
}

// Where there was no file, none that appeared meanwhile is replaced, and no backup is made.
TEST_F(KeepingPreviousTest, WhereThereWasNoFileOneThatAppearedIsLeftAlone) {
    const QString fresh = path(QStringLiteral("fresh"));
    const FileStamp none = Files::stampOf(fresh);
    ASSERT_FALSE(none.exists);
    ASSERT_TRUE(Files::replaceKeepingPrevious(fresh, "first", path(QStringLiteral("fresh-backup")), none));
    EXPECT_EQ(bytesOf(fresh), "first");
    EXPECT_EQ(Files::kindOf(path(QStringLiteral("fresh-backup"))), FileKind::None);

    const auto appeared = Files::replaceKeepingPrevious(library(), "B", backup(), none);
    ASSERT_FALSE(appeared.has_value());
    EXPECT_EQ(appeared.error().kind, FileError::Kind::Changed);
    EXPECT_EQ(bytesOf(library()), "A");
    EXPECT_EQ(names(), (QStringList{"backup", "fresh", "library"}));
}

// A failure at any step before the new file has its name leaves both names exactly as they were,
// files and bytes, with no temporary file (without the exchange, the backup may already hold a
// copy of the library). A failure after it is told as such, with the new file in place and the
// replaced one never removed: failing its rename it stays beside them.
TEST_F(KeepingPreviousTest, AFailureAtAnyStepLeavesBothNamesAsTheyWereOrSaysTheNewFileIsInPlace) {
    struct Case {
        const char* label;
        bool exchanges;
        QList<std::pair<Call, int>> failing;  // the call and which of its kind
        enum { unchanged, replacedWithWarning } outcome;
        QByteArray backupAfter;
        QStringList leftovers;  // what is beside the two names after
    };
    const QStringList none;
    const Case cases[] = {
        {"creating the temporary file", true, {{Call::makeTemporary, 1}}, Case::unchanged, "older", none},
        {"writing", true, {{Call::write, 1}}, Case::unchanged, "older", none},
        {"flushing", true, {{Call::sync, 1}}, Case::unchanged, "older", none},
        {"closing", true, {{Call::close, 1}}, Case::unchanged, "older", none},
        {"exchanging", true, {{Call::exchange, 1}}, Case::unchanged, "older", none},
        {"renaming the old file", true, {{Call::rename, 1}}, Case::replacedWithWarning, "older", {"A"}},
        {"syncing the folder", true, {{Call::syncFolder, 1}}, Case::replacedWithWarning, "A", none},
        {"no exchange: copying the old file", false, {{Call::makeTemporary, 2}}, Case::unchanged, "older", none},
        {"no exchange: renaming the copy", false, {{Call::rename, 1}}, Case::unchanged, "older", none},
        {"no exchange: renaming the new file", false, {{Call::rename, 2}}, Case::unchanged, "A", none},
        {"no exchange: syncing the folder", false, {{Call::syncFolder, 1}}, Case::replacedWithWarning, "A", none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        const Names before = names2();
        std::expected<Files::Replacement, FileError> replaced;
        {
            test::ScriptedFileSystemCalls calls;
            if (!c.exchanges) calls.failAt(Call::exchange, 1, EINVAL);
            for (const auto& [call, nth] : c.failing) calls.failAt(call, nth, EIO);
            replaced = replace();
        }
        if (c.outcome == Case::unchanged) {
            ASSERT_FALSE(replaced.has_value());
            EXPECT_EQ(bytesOf(library()), "A");
            EXPECT_EQ(inodeOf(library()), before.libraryInode);
            if (c.backupAfter == before.backup) {
                EXPECT_EQ(inodeOf(backup()), before.backupInode);
            }
        } else {
            ASSERT_TRUE(replaced.has_value());
            ASSERT_TRUE(replaced->afterReplacing);
            EXPECT_EQ(bytesOf(library()), "B");
        }
        EXPECT_EQ(bytesOf(backup()), c.backupAfter);
        QStringList leftovers;
        for (const QString& leftover : Files::leftoverTemporaries(library())) leftovers.append(bytesOf(leftover));
        EXPECT_EQ(leftovers, c.leftovers);
        EXPECT_EQ(names().size(), 2 + c.leftovers.size());
    }
}

// Another program that puts its own file in the library's place, or writes in it, at any step of
// a replacement up to the exchange: the file that comes out is not the one checked, so it goes
// back, the other program's file stays in place, ours goes, and the replacement is refused.
// Without the exchange it is caught up to the rename, as before.
TEST_F(KeepingPreviousTest, AnotherWriterIsCaughtAtEveryStepUpToTheExchange) {
    struct Case {
        const char* label;
        Call before;
        bool inPlace;
        bool exchanges = true;
    };
    const Case cases[] = {
        {"replaced while the new bytes are written", Call::write, false},
        {"replaced while the new bytes are flushed", Call::sync, false},
        {"written in place while the new bytes are flushed", Call::sync, true},
        {"replaced just before the exchange", Call::exchange, false},
        {"written in place just before the exchange", Call::exchange, true},
        {"no exchange: replaced while the new bytes are flushed", Call::sync, false, false},
        {"no exchange: written in place while the new bytes are flushed", Call::sync, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        const FileStamp checked = Files::stampOf(library());
        std::expected<Files::Replacement, FileError> replaced;
        {
            test::ScriptedFileSystemCalls calls;
            if (!c.exchanges) calls.failAt(Call::exchange, 1, EINVAL);
            calls.before(c.before, 1, [&] {
                if (c.inPlace) {
                    // Within one tick of the clock the file's times may not move: its size does.
                    QFile f(library());
                    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                    f.write("WW");
                } else {
                    write(QStringLiteral("other"), "W");
                    ASSERT_EQ(::rename(QFile::encodeName(path(QStringLiteral("other"))).constData(),
                                       QFile::encodeName(library()).constData()),
                              0);
                }
            });
            replaced = Files::replaceKeepingPrevious(library(), "B", backup(), checked);
        }
        ASSERT_FALSE(replaced.has_value());
        EXPECT_EQ(replaced.error().kind, FileError::Kind::Changed);
        EXPECT_EQ(bytesOf(library()), c.inPlace ? "WW" : "W");
        EXPECT_EQ(bytesOf(backup()), "older");
        EXPECT_EQ(names(), (QStringList{"backup", "library"}));
    }
}

// The put-back after another writer was caught can go wrong too: the exchange back fails, or a
// third file takes the library's name before it. Whatever comes out then is not ours and is
// never removed: it stays beside the library under the temporary name, for the next start to
// keep, and the replacement is still refused.
TEST_F(KeepingPreviousTest, APutBackThatGoesWrongRemovesNoOneElsesFile) {
    struct Case {
        const char* label;
        bool putBackFails;
        QByteArray libraryAfter;
        QStringList leftovers;  // the bytes beside the two names after
    };
    const Case cases[] = {
        {"the exchange back fails", true, "B", {"W"}},
        {"a third file comes in before the exchange back", false, "W", {"X"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        const FileStamp checked = Files::stampOf(library());
        const auto renameIn = [&](const char* bytes) {
            write(QStringLiteral("other"), bytes);
            ASSERT_EQ(::rename(QFile::encodeName(path(QStringLiteral("other"))).constData(),
                               QFile::encodeName(library()).constData()),
                      0);
        };
        std::expected<Files::Replacement, FileError> replaced;
        {
            test::ScriptedFileSystemCalls calls;
            calls.before(Call::exchange, 1, [&] { renameIn("W"); });
            if (c.putBackFails) calls.failAt(Call::exchange, 2, EIO);
            else calls.before(Call::exchange, 2, [&] { renameIn("X"); });
            replaced = Files::replaceKeepingPrevious(library(), "B", backup(), checked);
        }
        ASSERT_FALSE(replaced.has_value());
        EXPECT_EQ(replaced.error().kind, FileError::Kind::Changed);
        EXPECT_EQ(bytesOf(library()), c.libraryAfter);
        EXPECT_EQ(bytesOf(backup()), "older");
        QStringList leftovers;
        for (const QString& leftover : Files::leftoverTemporaries(library())) leftovers.append(bytesOf(leftover));
        EXPECT_EQ(leftovers, c.leftovers);
        EXPECT_EQ(names().size(), 2 + c.leftovers.size());
    }
}

// A program killed between any two steps leaves beside the two names at most temporary files,
// never the two names on one file: the library and the backup are each a whole generation, and
// the generation last written is in one of them or in a whole temporary file.
TEST_F(KeepingPreviousTest, ACrashBetweenAnyTwoStepsLeavesEveryGenerationSomewhere) {
    for (const bool exchanges : {true, false}) {
        QList<Call> allSteps;
        {
            SetUp();
            test::ScriptedFileSystemCalls calls;
            if (!exchanges) calls.failAt(Call::exchange, 1, EINVAL);
            ASSERT_TRUE(replace());
            allSteps = calls.steps();
        }
        ASSERT_GE(allSteps.size(), 4);
        for (qsizetype crash = 0; crash <= allSteps.size(); ++crash) {
            SCOPED_TRACE(std::to_string(crash) + (exchanges ? "" : ", no exchange"));
            SetUp();
            {
                test::ScriptedFileSystemCalls calls;
                if (!exchanges) calls.failAt(Call::exchange, 1, EINVAL);
                calls.crashAfter(int(crash));
                (void)replace();
            }
            EXPECT_NE(inodeOf(library()), inodeOf(backup()));
            EXPECT_TRUE(bytesOf(library()) == "A" || bytesOf(library()) == "B");
            EXPECT_TRUE(bytesOf(backup()) == "older" || bytesOf(backup()) == "A");
            QList<QByteArray> everywhere{bytesOf(library()), bytesOf(backup())};
            const QStringList leftovers = Files::leftoverTemporaries(library());
            for (const QString& leftover : leftovers) everywhere.append(bytesOf(leftover));
            EXPECT_TRUE(everywhere.contains("A"));
            for (const QString& leftover : leftovers) ASSERT_TRUE(Files::removeLeftoverTemporary(leftover));
            EXPECT_EQ(names(), (QStringList{"backup", "library"}));
        }
    }
}

// Two names on one file, as an older writer could leave them, are separated: the second name
// gets a private copy of its own.
TEST_F(KeepingPreviousTest, TwoNamesOnOneFileAreSeparated) {
    ASSERT_EQ(::unlink(QFile::encodeName(backup()).constData()), 0);
    ASSERT_TRUE(QFile::link(library(), path(QStringLiteral("symlink"))));
    ASSERT_EQ(::link(QFile::encodeName(library()).constData(), QFile::encodeName(backup()).constData()), 0);
    ASSERT_TRUE(Files::separateSharedFile(library(), backup()));
    EXPECT_NE(inodeOf(library()), inodeOf(backup()));
    EXPECT_EQ(bytesOf(backup()), "A");
    EXPECT_EQ(modeOf(backup()), 0600u);
    // Files that are not one are left alone, a link beside the library and what it leads to too.
    const ino_t separate = inodeOf(backup());
    ASSERT_TRUE(Files::separateSharedFile(library(), backup()));
    EXPECT_EQ(inodeOf(backup()), separate);
}

// Only the writers' own temporary names are leftovers: never a person's copy, whatever its name
// looks like, nor a link or a folder of that form.
TEST_F(KeepingPreviousTest, LeftoversAreOnlyFilesOfTheWritersOwnForm) {
    for (const char* name : {".library.vellumark-saving-Ab3xY9", ".backup.vellumark-saving-Zz0000",
                             // a person's copies and names of other forms
                             "library.Ab3xY9", "library.0a1b2c3d", "library.backup", "library.20241225",
                             ".library.vellumark-saving-Ab3x", ".library.vellumark-saving-Ab3xY9~",
                             "library.vellumark-saving-Ab3xY9", ".libraryX.vellumark-saving-Ab3xY9"})
        write(QString::fromLatin1(name), "t");
    ASSERT_TRUE(QFile::link(library(), path(QStringLiteral(".library.vellumark-saving-L1nk00"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral(".library.vellumark-saving-D1r000")));
    EXPECT_EQ(Files::leftoverTemporaries(library()), QStringList{path(".library.vellumark-saving-Ab3xY9")});
    EXPECT_EQ(Files::leftoverTemporaries(backup()), QStringList{path(".backup.vellumark-saving-Zz0000")});

    const QStringList before = names();
    for (const char* name : {"library.Ab3xY9", "library.backup", ".library.vellumark-saving-Ab3x"}) {
        const auto removed = Files::removeLeftoverTemporary(path(QString::fromLatin1(name)));
        ASSERT_FALSE(removed.has_value()) << name;
    }
    EXPECT_EQ(names(), before);
    ASSERT_TRUE(Files::removeLeftoverTemporary(path(".library.vellumark-saving-Ab3xY9")));
    EXPECT_FALSE(names().contains(".library.vellumark-saving-Ab3xY9"));
}
