#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdio>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "tests/support/DiagnosticsLogCapture.h"
#include "tests/support/FileFaults.h"
#include "Vellumark/templates/TemplateLibraryCodec.h"
#include "Vellumark/templates/TemplateLibraryStore.h"
#include "platform/core/Encoding.h"
#include "platform/core/Files.h"
#include "tests/Vellumark/templates/TemplateTestSupport.h"

using namespace vm;
using namespace vm::test;

namespace {

const QString kFolder = QStringLiteral("/support");
const QString kLibrary = QStringLiteral("/support/TemplateLibrary.json");
const QString kBackup = QStringLiteral("/support/TemplateLibrary.backup.json");

QList<TemplateFolder> library(const QString& name) {
    return {makeFolder(1, name,
                       {makeTemplate(2, QStringLiteral("T"), {item(QStringLiteral("public.rtf"), "r")})})};
}

QByteArray encoded(const QString& name) {
    return *TemplateLibraryCodec::encode(library(name), fixedDate());
}

class TemplateLibraryStoreTest : public ::testing::Test {
protected:
    MemoryFiles fs;
    TemplateLibraryStore store{kLibrary, fs.access()};

    void expectBlocked() {
        EXPECT_FALSE(store.isWritable());
        const auto files = fs.files;
        const auto save = store.save(library(QStringLiteral("A")));
        ASSERT_FALSE(save.has_value());
        EXPECT_EQ(*save.error().as<TemplateLibraryError>(), TemplateLibraryError::writesBlocked());
        const auto check = store.ensureUnchangedOnDisk();
        ASSERT_FALSE(check.has_value());
        EXPECT_EQ(*check.error().as<TemplateLibraryError>(), TemplateLibraryError::writesBlocked());
        EXPECT_EQ(fs.files, files);  // touched nothing
    }
};

}  // namespace

TEST_F(TemplateLibraryStoreTest, FirstStartGivesOneEmptyFolderAndTheFirstSaveWritesNoBackup) {
    EXPECT_FALSE(store.isWritable());
    const auto folders = store.load();
    ASSERT_TRUE(folders.has_value());
    ASSERT_EQ(folders->size(), 1);
    EXPECT_EQ(folders->first().name, QStringLiteral("내 템플릿"));
    EXPECT_TRUE(folders->first().templates.isEmpty());
    EXPECT_TRUE(fs.writes.isEmpty());
    EXPECT_TRUE(store.isWritable());
    EXPECT_FALSE(store.expectedData().has_value());

    ASSERT_TRUE(store.save(*folders).has_value());
    EXPECT_TRUE(fs.folders.contains(kFolder));
    EXPECT_EQ(fs.writes, QStringList{kLibrary});
    EXPECT_EQ(store.expectedData(), fs.files.value(kLibrary));
    EXPECT_EQ(*TemplateLibraryCodec::decode(fs.files.value(kLibrary)), *folders);
}

TEST_F(TemplateLibraryStoreTest, TwoSavesLeaveTheFirstInTheBackup) {
    ASSERT_TRUE(store.load().has_value());
    ASSERT_TRUE(store.save(library(QStringLiteral("첫째"))).has_value());
    const QByteArray first = fs.files.value(kLibrary);
    ASSERT_TRUE(store.save(library(QStringLiteral("둘째"))).has_value());
    EXPECT_EQ(fs.files.value(kBackup), first);
    EXPECT_EQ(TemplateLibraryCodec::decode(fs.files.value(kLibrary))->first().name, QStringLiteral("둘째"));
    EXPECT_EQ(fs.writes, (QStringList{kLibrary, kBackup, kLibrary}));
}

TEST_F(TemplateLibraryStoreTest, ALegacyFileLoadsAndIsKeptUnchangedAsTheBackup) {
    const QByteArray legacy =
        R"([{"id": "A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D", "name": "옛 폴더", "templates": []}])";
    fs.files.insert(kLibrary, legacy);
    const auto folders = store.load();
    ASSERT_TRUE(folders.has_value());
    ASSERT_TRUE(store.save(*folders).has_value());
    EXPECT_EQ(fs.files.value(kBackup), legacy);
    EXPECT_TRUE(fs.files.value(kLibrary).contains("\"formatVersion\": 1"));
}

TEST_F(TemplateLibraryStoreTest, AChangeByAnotherWriterBlocksWritesUntilALoad) {
    struct Case {
        const char* label;
        std::optional<QByteArray> before;               // the file at load
        std::function<void(MemoryFiles&)> otherWriter;  // what happens after the load
    };
    const Case cases[] = {
        {"a file appears after a first start", std::nullopt,
         [](MemoryFiles& f) { f.files.insert(kLibrary, encoded(QStringLiteral("다른 곳"))); }},
        {"the file is edited", encoded(QStringLiteral("원래")),
         [](MemoryFiles& f) { f.files.insert(kLibrary, encoded(QStringLiteral("다른 곳"))); }},
        {"the file vanishes", encoded(QStringLiteral("원래")),
         [](MemoryFiles& f) { f.files.remove(kLibrary); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs = MemoryFiles{};
        if (c.before)
            fs.files.insert(kLibrary, *c.before);
        ASSERT_TRUE(store.load().has_value());
        ASSERT_TRUE(store.ensureUnchangedOnDisk().has_value());
        c.otherWriter(fs);
        const auto others = fs.files;

        const auto save = store.save(library(QStringLiteral("A")));
        ASSERT_FALSE(save.has_value());
        EXPECT_EQ(*save.error().as<TemplateLibraryError>(), TemplateLibraryError::changedOnDisk());
        EXPECT_EQ(fs.files, others);  // the other writer's file stays as it was written
        expectBlocked();

        ASSERT_TRUE(store.load().has_value());
        EXPECT_TRUE(store.save(library(QStringLiteral("A"))).has_value());
    }
}

TEST_F(TemplateLibraryStoreTest, EnsureUnchangedOnDiskBlocksOnAChange) {
    fs.files.insert(kLibrary, encoded(QStringLiteral("원래")));
    ASSERT_TRUE(store.load().has_value());
    fs.files.insert(kLibrary, encoded(QStringLiteral("원래")) + " ");  // one byte is enough
    const auto check = store.ensureUnchangedOnDisk();
    ASSERT_FALSE(check.has_value());
    EXPECT_EQ(*check.error().as<TemplateLibraryError>(), TemplateLibraryError::changedOnDisk());
    expectBlocked();
}

TEST_F(TemplateLibraryStoreTest, AnUnreadableOrInvalidFileBlocksWritesAndKeepsTheFile) {
    struct Case {
        const char* label;
        QByteArray contents;
        bool unreadable;
        QString expected;
    };
    const Case cases[] = {
        {"unreadable", encoded("A"), true, QStringLiteral("read /support/TemplateLibrary.json")},
        {"not a library", "[]", false, QStringLiteral("라이브러리는 1~1,000개의 폴더를 포함해야 합니다.")},
        {"a newer version", R"({"formatVersion": 2})", false,
         QStringLiteral("지원하지 않는 백업 버전입니다 (2). 원본 파일을 보존했습니다.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs = MemoryFiles{};
        fs.files.insert(kLibrary, encoded(QStringLiteral("처음")));
        ASSERT_TRUE(store.load().has_value());  // writable and remembering the first file
        const auto remembered = store.expectedData();
        fs.files.insert(kLibrary, c.contents);
        if (c.unreadable)
            fs.failingReads.insert(kLibrary);

        const auto load = store.load();
        ASSERT_FALSE(load.has_value());
        EXPECT_EQ(load.error().description(), c.expected);
        EXPECT_EQ(store.expectedData(), remembered);
        EXPECT_EQ(fs.files.value(kLibrary), c.contents);
        EXPECT_TRUE(fs.writes.isEmpty());
        expectBlocked();
    }
}

TEST_F(TemplateLibraryStoreTest, RestoreKeepsTheReplacedFileAsAPreservedCopy) {
    const QByteArray backup = encoded(QStringLiteral("백업"));
    fs.files.insert(kBackup, backup);
    fs.files.insert(kLibrary, "not a library");
    ASSERT_FALSE(store.load().has_value());

    const auto restored = store.restoreBackup();
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->first().name, QStringLiteral("백업"));
    EXPECT_TRUE(store.isWritable());
    EXPECT_EQ(store.expectedData(), backup);
    EXPECT_EQ(fs.files.value(kLibrary), backup);
    EXPECT_EQ(fs.files.value(kBackup), backup);
    const QStringList preserved = fs.preservedCopies();
    ASSERT_EQ(preserved.size(), 1);
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^/support/TemplateLibrary-preserved-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-"
                                   "[0-9A-F]{4}-[0-9A-F]{12}\\.json$"))
                    .match(preserved.first())
                    .hasMatch());
    EXPECT_EQ(fs.files.value(preserved.first()), QByteArray("not a library"));

    // A second restore keeps a second copy; none is ever removed.
    ASSERT_TRUE(store.restoreBackup().has_value());
    EXPECT_EQ(fs.preservedCopies().size(), 2);
}

TEST_F(TemplateLibraryStoreTest, RestoreWithoutALibraryFileWritesNoPreservedCopy) {
    const QByteArray backup = encoded(QStringLiteral("백업"));
    fs.files.insert(kBackup, backup);
    ASSERT_TRUE(store.restoreBackup().has_value());
    EXPECT_TRUE(fs.folders.contains(kFolder));
    EXPECT_EQ(fs.writes, QStringList{kLibrary});
    EXPECT_EQ(fs.files.value(kLibrary), backup);
}

TEST_F(TemplateLibraryStoreTest, AFailedRestoreBlocksWritesEvenWhenTheyWereAllowed) {
    struct Case {
        const char* label;
        std::function<void(MemoryFiles&)> arrange;
        QString expected;  // empty: the file system's error, passed on
    };
    const Case cases[] = {
        {"no backup", [](MemoryFiles&) {}, QStringLiteral("복원할 정상 백업 파일이 없습니다.")},
        {"backup unreadable", [](MemoryFiles& f) { f.failingReads.insert(kBackup); }, {}},
        {"backup not a library", [](MemoryFiles& f) { f.files.insert(kBackup, "{}"); },
         QStringLiteral("백업 형식 버전이 없거나 올바르지 않습니다.")},
        {"folder creation fails", [](MemoryFiles& f) { f.failCreateDirectory = true; }, {}},
        {"library unreadable", [](MemoryFiles& f) { f.failingReads.insert(kLibrary); }, {}},
        {"preserved copy not written",
         [](MemoryFiles& f) { f.failingWrites.append(QStringLiteral("preserved")); },
         {}},
        {"library not written", [](MemoryFiles& f) { f.failingWrites.append(kLibrary); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs = MemoryFiles{};
        fs.files.insert(kLibrary, encoded(QStringLiteral("현재")));
        ASSERT_TRUE(store.load().has_value());
        if (QString(c.label) != QLatin1String("no backup"))
            fs.files.insert(kBackup, encoded(QStringLiteral("백업")));
        c.arrange(fs);
        const auto restore = store.restoreBackup();
        ASSERT_FALSE(restore.has_value());
        if (c.expected.isEmpty()) {
            EXPECT_EQ(restore.error().as<PlatformError>()->domain, QStringLiteral("test"));
        } else {
            EXPECT_EQ(restore.error().description(), c.expected);
        }
        EXPECT_EQ(fs.files.value(kLibrary), encoded(QStringLiteral("현재")));
        expectBlocked();
    }
}

// A failed save leaves the library and the backup as they were: the backup turns over only
// once the new library is completely written.
TEST_F(TemplateLibraryStoreTest, AFailedSaveKeepsTheFilesAndKeepsOrBlocksWritesByItsCause) {
    struct Case {
        const char* label;
        std::function<void(MemoryFiles&)> arrange;
        QList<TemplateFolder> folders;
        bool staysWritable;
        QStringList writes;  // what reached the disk
    };
    const auto good = library(QStringLiteral("새것"));
    const Case cases[] = {
        {"the library breaks a rule", [](MemoryFiles&) {}, {}, true, {}},
        {"the file cannot be read now",
         [](MemoryFiles& f) { f.failingReads.insert(kLibrary); },
         good,
         false,
         {}},
        {"the folder cannot be made", [](MemoryFiles& f) { f.failCreateDirectory = true; }, good, true, {}},
        {"the backup cannot be written",
         [](MemoryFiles& f) { f.failingWrites.append(kBackup); },
         good,
         true,
         {}},
        {"the library cannot be written",
         [](MemoryFiles& f) { f.failingWrites.append(kLibrary); },
         good,
         true,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs = MemoryFiles{};
        const QByteArray original = encoded(QStringLiteral("원래"));
        const QByteArray olderBackup = encoded(QStringLiteral("그 전"));
        fs.files.insert(kLibrary, original);
        fs.files.insert(kBackup, olderBackup);
        ASSERT_TRUE(store.load().has_value());
        c.arrange(fs);

        ASSERT_FALSE(store.save(c.folders).has_value());
        EXPECT_EQ(store.isWritable(), c.staysWritable);
        EXPECT_EQ(fs.writes, c.writes);
        EXPECT_EQ(fs.files.value(kLibrary), original);
        EXPECT_EQ(fs.files.value(kBackup), olderBackup);
        EXPECT_EQ(store.expectedData(), original);

        if (c.staysWritable) {  // the cause gone, the next save succeeds against the same bytes
            fs.failingWrites.clear();
            fs.failCreateDirectory = false;
            ASSERT_TRUE(store.save(good).has_value());
            EXPECT_EQ(fs.files.value(kBackup), original);
        }
    }
}

// No library file, but a backup that reads: not a first start. Nothing is written and writes
// stay refused, so the saves of a new library can never turn the backup over; restoring it
// brings the library back and leaves the backup as it was. A backup that does not read is no
// library to keep: the start is a first start.
TEST_F(TemplateLibraryStoreTest, AMissingLibraryBesideABackupThatReadsIsNoFirstStart) {
    const QByteArray six = *TemplateLibraryCodec::encode(
        {makeFolder(1, QStringLiteral("1")), makeFolder(2, QStringLiteral("2")),
         makeFolder(3, QStringLiteral("3")), makeFolder(4, QStringLiteral("4")),
         makeFolder(5, QStringLiteral("5")), makeFolder(6, QStringLiteral("6"))},
        fixedDate());
    fs.files.insert(kBackup, six);
    const auto load = store.load();
    ASSERT_FALSE(load.has_value());
    EXPECT_EQ(*load.error().as<TemplateLibraryError>(), TemplateLibraryError::onlyBackupFound());
    EXPECT_TRUE(fs.writes.isEmpty());
    expectBlocked();

    const auto restored = store.restoreBackup();
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->size(), 6);
    EXPECT_EQ(fs.files.value(kLibrary), six);
    EXPECT_EQ(fs.files.value(kBackup), six);
    EXPECT_TRUE(fs.preservedCopies().isEmpty());
    EXPECT_TRUE(store.isWritable());

    for (const auto& [label, arrange] : std::initializer_list<std::pair<const char*, std::function<void()>>>{
             {"a backup that does not decode", [&] { fs.files.insert(kBackup, "{"); }},
             {"a backup that cannot be read", [&] { fs.failingReads.insert(kBackup); }}}) {
        SCOPED_TRACE(label);
        fs = MemoryFiles{};
        arrange();
        const auto first = store.load();
        ASSERT_TRUE(first.has_value());
        ASSERT_EQ(first->size(), 1);
        EXPECT_EQ(first->first().name, QStringLiteral("내 템플릿"));
        EXPECT_TRUE(store.isWritable());
    }
}

// The real file system running full: whether the new library or the turned-over backup does
// not fit, the save fails and both files stay byte for byte; once there is room, it succeeds.
// The backup needs room of its own only where the file system cannot exchange two names.
TEST(TemplateLibraryFileAccess, ASaveOnAFullDiskKeepsTheLibraryAndTheBackupByteForByte) {
    QTemporaryDir dir;
    // A file system that cannot exchange two names in one step (an old kernel, FAT).
    struct NoExchange : test::ForwardingFileSystemCalls {
        int exchange(const char*, const char*) override {
            errno = EINVAL;
            return -1;
        }
        Files::ScopedFileSystemCalls scope{*this};
    };
    TemplateLibraryStore store(TemplateLibraryStore::libraryPath(dir.path()), TemplateLibraryFileAccess::live());
    const auto read = [](const QString& path) {
        return Files::readRegularFile(path, 1 << 20).value_or("missing");
    };
    QList<TemplateFolder> big;
    for (int i = 1; i <= 6; ++i) {
        QList<SavedTemplate> templates;
        for (int j = 0; j < 3; ++j)
            templates.append(makeTemplate(100 + 10 * i + j, QStringLiteral("템플릿 %1").arg(j)));
        big.append(makeFolder(10 + i, QStringLiteral("폴더 %1").arg(i), templates));
    }
    const auto small = library(QStringLiteral("작은"));
    ASSERT_TRUE(store.load().has_value());
    ASSERT_TRUE(store.save(small).has_value());
    ASSERT_TRUE(store.save(big).has_value());  // the library holds six folders, the backup one
    const QByteArray library = read(store.url()), backup = read(store.backupURL());
    ASSERT_GT(library.size(), 2 * backup.size());

    struct Case {
        const char* label;
        qint64 atByte;
        bool exchanges;
    };
    // The new library is the small one: a cut between its size and the current library's
    // lets the library through and stops the backup.
    const Case cases[] = {{"the new library does not fit", backup.size() / 2, true},
                          {"the backup does not fit", (backup.size() + library.size()) / 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        {
            std::optional<NoExchange> noExchange;
            if (!c.exchanges) noExchange.emplace();
            test::ScopedWriteFault full({test::ScopedWriteFault::Step::write, c.atByte, ENOSPC});
            const auto saved = store.save(small);
            ASSERT_FALSE(saved.has_value());
            EXPECT_EQ(saved.error().as<PlatformError>()->domain, QStringLiteral("vm.files"));
        }
        EXPECT_EQ(read(store.url()), library);
        EXPECT_EQ(read(store.backupURL()), backup);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
        EXPECT_TRUE(store.isWritable());
    }
    // With room again the backup is the library replaced: a copy, or the file itself.
    {
        NoExchange noExchange;
        ASSERT_TRUE(store.save(small).has_value());
    }
    EXPECT_EQ(read(store.backupURL()), library);
    const QByteArray smallOnDisk = read(store.url());
    ASSERT_TRUE(store.save(big).has_value());
    EXPECT_EQ(read(store.backupURL()), smallOnDisk);
}

// The real file system: whatever is at the library's path, a read takes only a regular file
// and never more than the limit plus one byte.
TEST_F(TemplateLibraryStoreTest, HalfASurrogatePairNeverReachesTheFile) {
    ASSERT_TRUE(store.load().has_value());
    ASSERT_TRUE(store.save(library(QStringLiteral("A"))).has_value());
    const auto files = fs.files;
    const QList<TemplateFolder> halves = {makeFolder(1, "A" + QString(QChar(0xD800))),
                                          makeFolder(2, "A" + QString(QChar(0xDC00)))};
    const auto save = store.save(halves);
    ASSERT_FALSE(save.has_value());
    EXPECT_EQ(save.error().description(), QStringLiteral("폴더와 템플릿 이름은 1~240자여야 합니다."));
    EXPECT_EQ(fs.files, files);
    EXPECT_TRUE(store.isWritable());

    // A file that holds half a pair is refused as it is read, and writes stay blocked.
    fs.files.insert(kLibrary, QStringLiteral(R"([{"id": "%1", "name": "A\uDC00", "templates": []}])")
                                  .arg(uuidString(uuidFor(1)))
                                  .toUtf8());
    const auto load = store.load();
    ASSERT_FALSE(load.has_value());
    EXPECT_EQ(load.error().as<PlatformError>()->domain, QStringLiteral("vm.json"));
    expectBlocked();
}

TEST(TemplateLibraryFileAccess, LiveReadsOnlyBoundedRegularFiles) {
    QTemporaryDir dir;
    const auto live = TemplateLibraryFileAccess::live();
    const QString path = dir.filePath(QStringLiteral("TemplateLibrary.json"));

    const auto missing = live.read(path);
    ASSERT_TRUE(missing.has_value());
    EXPECT_FALSE(missing->has_value());

    struct Case {
        const char* label;
        std::function<void()> place;
        QString expected;  // empty: a file system error
    };
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }, {}},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(path)); }, {}},
        {"a link to an endless device",
         [&] { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path)); },
         {}},
        // Links to real files are followed; one to itself is a file that cannot be read.
        {"a link to itself", [&] { ASSERT_TRUE(QFile::link(path, path)); },
         QStringLiteral("‘TemplateLibrary.json’ 파일을 읽을 수 없습니다.")},
        {"a file one byte past the limit",
         [&] {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             ASSERT_TRUE(f.resize(TemplateLibraryLimits::kMaxLibraryBytes + 1));  // sparse
         },
         QStringLiteral("라이브러리 파일이 64 MB를 초과합니다.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        c.place();
        const auto read = live.read(path);
        ASSERT_FALSE(read.has_value());
        if (c.expected.isEmpty()) {
            EXPECT_EQ(read.error().as<PlatformError>()->domain, QStringLiteral("vm.files"));
        } else {
            EXPECT_EQ(read.error().description(), c.expected);
        }
        if (!QFile::remove(path))
            QDir().rmdir(path);
    }
}

// The store notices another writer by comparing the file with the bytes it last read or wrote,
// without decoding it: every change of a byte, of the size or of the file's being there counts,
// and only a rewrite of the very same bytes does not.
TEST(TemplateLibraryFileAccess, AnotherWriterIsNoticedByTheBytesAloneOnTheRealFileSystem) {
    const auto rewrite = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    struct Case {
        const char* label;
        bool firstStart;  // no library file at the load
        std::function<void(const QString& path, QByteArray bytes)> otherWriter;
        bool noticed;
    };
    const Case cases[] = {
        {"one byte in the middle, the size kept", false,
         [&](const QString& path, QByteArray bytes) {
             const qsizetype middle = bytes.indexOf("\"T\"");
             bytes[middle + 1] = 'U';
             rewrite(path, bytes);
         },
         true},
        {"one byte added", false, [&](const QString& path, const QByteArray& bytes) { rewrite(path, bytes + ' '); },
         true},
        {"emptied", false, [&](const QString& path, const QByteArray&) { rewrite(path, {}); }, true},
        {"removed", false, [](const QString& path, const QByteArray&) { ASSERT_TRUE(QFile::remove(path)); }, true},
        {"created after a first start", true,
         [&](const QString& path, const QByteArray&) { rewrite(path, encoded(QStringLiteral("다른 곳"))); }, true},
        {"the very same bytes written again", false,
         [&](const QString& path, const QByteArray& bytes) { rewrite(path, bytes); }, false},
    };
    for (const auto& c : cases) {
        for (const bool bySave : {true, false}) {
            SCOPED_TRACE(std::string(c.label) + (bySave ? ", by a save" : ", by the check before an import"));
            QTemporaryDir dir;
            TemplateLibraryStore store(TemplateLibraryStore::libraryPath(dir.path()), TemplateLibraryFileAccess::live());
            const QString backup = store.backupURL();
            if (!c.firstStart) {
                ASSERT_TRUE(Files::writeAtomically(store.url(), encoded(QStringLiteral("원래"))));
                ASSERT_TRUE(Files::writeAtomically(backup, encoded(QStringLiteral("백업"))));
            }
            ASSERT_TRUE(store.load().has_value());
            c.otherWriter(store.url(), store.expectedData().value_or(QByteArray()));
            const auto contents = [](const QString& path) -> std::optional<QByteArray> {
                auto bytes = Files::readRegularFile(path, 1'000'000);
                return bytes ? std::optional<QByteArray>(*bytes) : std::nullopt;
            };
            const auto onDisk = contents(store.url());
            const auto backupOnDisk = contents(backup);

            const VoidResult result = bySave ? store.save(library(QStringLiteral("A"))) : store.ensureUnchangedOnDisk();
            if (!c.noticed) {
                EXPECT_TRUE(result.has_value());
                continue;
            }
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(*result.error().as<TemplateLibraryError>(), TemplateLibraryError::changedOnDisk());
            EXPECT_FALSE(store.isWritable());
            EXPECT_EQ(contents(store.url()), onDisk);
            EXPECT_EQ(contents(backup), backupOnDisk);
        }
    }
}

TEST(TemplateLibraryFileAccess, LiveStoreWritesItsFilesPrivatelyBesideTheLibrary) {
    QTemporaryDir dir;
    const QString support = dir.filePath(QStringLiteral("data/Vellumark"));
    TemplateLibraryStore store(TemplateLibraryStore::libraryPath(support), TemplateLibraryFileAccess::live());
    EXPECT_EQ(store.backupURL(), support + QStringLiteral("/TemplateLibrary.backup.json"));

    const auto folders = store.load();
    ASSERT_TRUE(folders.has_value());
    ASSERT_TRUE(store.save(*folders).has_value());
    ASSERT_TRUE(store.save(library(QStringLiteral("둘째"))).has_value());
    ASSERT_TRUE(store.restoreBackup().has_value());

    QStringList names = QDir(support).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names[0],
              QStringLiteral("TemplateLibrary-preserved-") + names[0].mid(26, 36) + QStringLiteral(".json"));
    EXPECT_EQ(names.mid(1), (QStringList{QStringLiteral("TemplateLibrary.backup.json"),
                                         QStringLiteral("TemplateLibrary.json")}));
    for (const QString& name : names) {  // neither group nor others may read
        EXPECT_EQ(QFile::permissions(QDir(support).filePath(name)).toInt() & 0x77, 0) << name.toStdString();
    }
    // The restored library is the first save, the replaced one the preserved copy.
    QFile restored(store.url()), preserved(QDir(support).filePath(names[0]));
    ASSERT_TRUE(restored.open(QIODevice::ReadOnly) && preserved.open(QIODevice::ReadOnly));
    EXPECT_EQ(*TemplateLibraryCodec::decode(restored.readAll()), *folders);
    EXPECT_EQ(TemplateLibraryCodec::decode(preserved.readAll())->first().name, QStringLiteral("둘째"));
}

namespace {

using Call = ScriptedFileSystemCalls::Call;

// A live store over a temporary support folder that holds a library "A" and its backup.
struct LiveLibrary {
    QTemporaryDir dir;
    TemplateLibraryStore store{TemplateLibraryStore::libraryPath(dir.path()), TemplateLibraryFileAccess::live()};

    LiveLibrary() {
        EXPECT_TRUE(store.load());
        EXPECT_TRUE(store.save(library(QStringLiteral("older"))));
        EXPECT_TRUE(store.save(library(QStringLiteral("A"))));
    }
    QByteArray bytesOf(const QString& path) const {
        return Files::readRegularFile(path, 1 << 20).value_or(QByteArray("<none>"));
    }
    QString nameIn(const QString& path) const {
        const auto folders = TemplateLibraryCodec::decode(bytesOf(path));
        return folders ? folders->first().name : QStringLiteral("<unreadable>");
    }
    ino_t inodeOf(const QString& path) const {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
    }
    QStringList names() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
    QStringList preservedCopies() const {
        QStringList copies;
        for (const QString& name : QDir(dir.path()).entryList({QStringLiteral("TemplateLibrary-preserved-*.json")}, QDir::Files))
            copies.append(QDir(dir.path()).filePath(name));
        return copies;
    }
};

}  // namespace

// A folder sync that fails after the rename: the new library is in place, the store takes its
// bytes as the file's, says it may not be safely on disk yet, and the next save goes ahead.
TEST(TemplateLibraryFileAccess, AFolderSyncFailingAfterTheRenameStillCountsTheNewLibrary) {
    LiveLibrary live;
    const auto saved = [&] {
        ScriptedFileSystemCalls calls;
        calls.failAt(Call::syncFolder, 1, EIO);
        return live.store.save(TemplateLibraryEncoder().encode(::library(QStringLiteral("B")), fixedDate()).value());
    }();
    ASSERT_TRUE(saved.has_value());
    ASSERT_TRUE(saved->notSafelyOnDisk);
    EXPECT_EQ(live.nameIn(live.store.url()), QStringLiteral("B"));
    EXPECT_EQ(live.store.expectedData(), live.bytesOf(live.store.url()));
    EXPECT_TRUE(live.store.isWritable());
    EXPECT_TRUE(live.store.save(library(QStringLiteral("C"))));
    EXPECT_EQ(live.nameIn(live.store.backupURL()), QStringLiteral("B"));
}

// Another program's library renamed over this one at any step of a save, up to the replacement
// itself: the save is refused as a change on disk, writes stay blocked, the other program's file
// is the library, the backup is as it was, and nothing of the save is left beside them.
TEST(TemplateLibraryFileAccess, AnotherWritersFileRenamedInAtAnyStepStaysInPlace) {
    for (const Call step : {Call::makeTemporary, Call::write, Call::sync, Call::close, Call::exchange}) {
        SCOPED_TRACE(int(step));
        LiveLibrary live;
        const QByteArray backup = live.bytesOf(live.store.backupURL());
        const QByteArray theirs = encoded(QStringLiteral("W1"));
        VoidResult saved;
        {
            ScriptedFileSystemCalls calls;
            calls.before(step, 1, [&] {
                const QString other = QDir(live.dir.path()).filePath(QStringLiteral("other.json"));
                ASSERT_TRUE(Files::writeNewFile(other, theirs));
                ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(live.store.url()).constData()),
                          0);
            });
            saved = live.store.save(library(QStringLiteral("B")));
        }
        ASSERT_FALSE(saved.has_value());
        EXPECT_EQ(*saved.error().as<TemplateLibraryError>(), TemplateLibraryError::changedOnDisk());
        EXPECT_FALSE(live.store.isWritable());
        EXPECT_EQ(live.bytesOf(live.store.url()), theirs);
        EXPECT_EQ(live.bytesOf(live.store.backupURL()), backup);
        EXPECT_EQ(live.names(), (QStringList{"TemplateLibrary.backup.json", "TemplateLibrary.json"}));
    }
}

// A program killed between any two steps of a save: the next start finds a library and a backup
// that each hold a whole generation, on files of their own, and no temporary file beside them.
// The generation last written is never lost: when neither file holds it (the crash came between
// the exchange and the backup's rename) it is kept as a preserved copy, and so is a whole new
// library that never took its name; the diagnostics log says so.
TEST(TemplateLibraryFileAccess, TheNextStartTidiesAfterACrashBetweenAnyTwoSteps) {
    qsizetype steps = 0;
    {
        LiveLibrary live;
        ScriptedFileSystemCalls calls;
        ASSERT_TRUE(live.store.save(library(QStringLiteral("B"))));
        steps = calls.steps().size();
    }
    ASSERT_GE(steps, 4);
    bool keptOne = false;
    for (qsizetype crash = 0; crash <= steps; ++crash) {
        SCOPED_TRACE(crash);
        LiveLibrary live;
        {
            ScriptedFileSystemCalls calls;
            calls.crashAfter(int(crash));
            (void)live.store.save(library(QStringLiteral("B")));
        }
        test::DiagnosticsLogCapture log;
        TemplateLibraryStore restarted(live.store.url(), TemplateLibraryFileAccess::live());
        const auto folders = restarted.load();
        ASSERT_TRUE(folders.has_value());
        const QString generation = folders->first().name;
        EXPECT_TRUE(generation == QStringLiteral("A") || generation == QStringLiteral("B"));
        const QString backup = live.nameIn(live.store.backupURL());
        EXPECT_TRUE(backup == QStringLiteral("A") || backup == QStringLiteral("older")) << backup.toStdString();
        QStringList held{generation, backup};
        for (const QString& copy : live.preservedCopies()) {
            held.append(live.nameIn(copy));
            EXPECT_TRUE(log.text().contains(QFileInfo(copy).fileName())) << log.text().toStdString();
            keptOne = true;
        }
        EXPECT_TRUE(held.contains(QStringLiteral("A"))) << held.join(u',').toStdString();
        EXPECT_FALSE(held.contains(QStringLiteral("<unreadable>")));
        EXPECT_EQ(held.size(), QSet<QString>(held.cbegin(), held.cend()).size()) << "a copy of what a file holds";
        EXPECT_NE(live.inodeOf(live.store.url()), live.inodeOf(live.store.backupURL()));
        EXPECT_EQ(live.names().size(), 2 + live.preservedCopies().size());
        EXPECT_TRUE(live.names().contains(QStringLiteral("TemplateLibrary.json")));
        EXPECT_TRUE(live.names().contains(QStringLiteral("TemplateLibrary.backup.json")));
    }
    EXPECT_TRUE(keptOne);
}

// The start-up tidy beside the person's own copies of the library, named as people name them,
// and the program's leftovers: only the program's hidden temporary files are looked at; one cut
// short, one that is no library and one that the library or the backup holds go; one that holds
// a library found in neither is kept as a preserved copy, which the log names. A second start
// finds nothing more to do.
TEST(TemplateLibraryFileAccess, TheStartUpTidyTouchesOnlyTheProgramsOwnLeftovers) {
    LiveLibrary live;
    const QDir folder(live.dir.path());
    const QByteArray current = live.bytesOf(live.store.url()), previous = live.bytesOf(live.store.backupURL());
    const QByteArray unsaved = encoded(QStringLiteral("저장 전")), older = encoded(QStringLiteral("더 전"));
    const auto put = [&](const QString& name, const QByteArray& bytes) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const QStringList persons = {"TemplateLibrary.json.backup",        "TemplateLibrary.json.20241225",
                                 "TemplateLibrary.json.before",        "TemplateLibrary.backup.json.20261217",
                                 "TemplateLibrary.backup.json.backup", "TemplateLibrary.json.Ab3xY9",
                                 "TemplateLibrary.backup.json.0a1b2c3d"};
    for (const QString& name : persons) put(name, current);
    put(QStringLiteral(".TemplateLibrary.json.vellumark-saving-cut001"), unsaved.left(unsaved.size() / 2));
    put(QStringLiteral(".TemplateLibrary.json.vellumark-saving-nolib1"), "{}");
    put(QStringLiteral(".TemplateLibrary.json.vellumark-saving-same01"), current);
    put(QStringLiteral(".TemplateLibrary.backup.json.vellumark-saving-same02"), previous);
    put(QStringLiteral(".TemplateLibrary.json.vellumark-saving-keep01"), unsaved);
    put(QStringLiteral(".TemplateLibrary.backup.json.vellumark-saving-keep02"), older);

    test::DiagnosticsLogCapture log;
    TemplateLibraryStore restarted(live.store.url(), TemplateLibraryFileAccess::live());
    ASSERT_TRUE(restarted.load());
    for (const QString& name : persons) EXPECT_EQ(live.bytesOf(folder.filePath(name)), current) << name.toStdString();
    EXPECT_EQ(live.bytesOf(live.store.url()), current);
    EXPECT_EQ(live.bytesOf(live.store.backupURL()), previous);
    QList<QByteArray> kept;
    for (const QString& copy : live.preservedCopies()) kept.append(live.bytesOf(copy));
    EXPECT_EQ(QSet<QByteArray>(kept.cbegin(), kept.cend()), (QSet<QByteArray>{unsaved, older}));
    EXPECT_EQ(live.names().size(), 2 + persons.size() + 2);
    for (const char* name : {".TemplateLibrary.json.vellumark-saving-keep01",
                             ".TemplateLibrary.backup.json.vellumark-saving-keep02"})
        EXPECT_TRUE(log.text().contains(name)) << log.text().toStdString();

    const QStringList after = live.names();
    ASSERT_TRUE(TemplateLibraryStore(live.store.url(), TemplateLibraryFileAccess::live()).load());
    EXPECT_EQ(live.names(), after);
}

// What an older version could leave: the library and its backup as one file, and a temporary
// copy of the library. The next start gives the backup a file of its own and removes the
// copy, before anything else.
TEST(TemplateLibraryFileAccess, TheNextStartSeparatesALibraryAndBackupOnOneFile) {
    LiveLibrary live;
    const QByteArray url = QFile::encodeName(live.store.url()), backup = QFile::encodeName(live.store.backupURL());
    ASSERT_EQ(::unlink(backup.constData()), 0);
    ASSERT_EQ(::link(url.constData(), backup.constData()), 0);
    QFile leftover(QDir(live.dir.path()).filePath(QStringLiteral(".TemplateLibrary.backup.json.vellumark-saving-0a1b2c")));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write(live.bytesOf(live.store.url()));
    leftover.close();

    TemplateLibraryStore restarted(live.store.url(), TemplateLibraryFileAccess::live());
    ASSERT_TRUE(restarted.load());
    EXPECT_NE(live.inodeOf(live.store.url()), live.inodeOf(live.store.backupURL()));
    EXPECT_EQ(live.nameIn(live.store.backupURL()), QStringLiteral("A"));
    EXPECT_EQ(live.names(), (QStringList{"TemplateLibrary.backup.json", "TemplateLibrary.json"}));
    // A change in place of the library no longer reaches the backup.
    QFile library(live.store.url());
    ASSERT_TRUE(library.open(QIODevice::ReadWrite));
    library.write("{");
    library.close();
    EXPECT_EQ(live.nameIn(live.store.backupURL()), QStringLiteral("A"));
}
