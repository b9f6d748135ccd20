/*
 * Drives a DataPackStore over real temporary folders and judges each call by what is left on disk
 * as well as by what it returns. The builder writes a source pack, installValidatedPack checks it,
 * copies it to a staging folder, moves that under packs and then rewrites active-pack.json, and
 * loadActiveValidatedPack follows that pointer back to a pack. Tests compare the pointer's bytes
 * and the list of pack folders with their state before a failed install. Failures come from a
 * faulty source, from a hook that runs between the staging copy and the final move, or from a
 * pointer writer that returns an error.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "tests/support/QtPrinters.h"

#include "doctrinecore/DataPackStore.h"
#include "tests/doctrinecore/fixtures/DataPackBuilder.h"

namespace vm {
namespace {

using test::DataPackBuilder;
using C = DataPackError::Case;

// A file that can't be opened reads as empty bytes, so a missing pointer can't be told from an
// empty one here; tests that need absence ask QFile::exists.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT leaves only this helper, and the calling test runs on. The file closes when the
// helper returns, which puts the bytes on disk before the next store call reads them.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Success and an error of another type both give nullopt, and neither equals an expected
// DataPackError.
std::optional<DataPackError> packError(const Result<ValidatedDataPack>& result) {
    if (result) return std::nullopt;
    const auto* e = result.error().as<DataPackError>();
    return e ? std::optional<DataPackError>(*e) : std::nullopt;
}

class DataPackStoreTest : public ::testing::Test {
protected:
    // The store gets a subfolder that the fixture doesn't create, so a test can tell whether an
    // install touched the disk at all.
    QString root() const { return m_root.path() + "/store"; }
    QString pointer() const { return root() + "/active-pack.json"; }
    QString source(const QString& version, DataPackBuilder::Fault fault = DataPackBuilder::Fault::none) {
        return DataPackBuilder(version, fault).write(m_sources.path() + "/" + version);
    }
    // Staging folders have names that start with a dot, and without QDir::Hidden a leftover one
    // would escape the folder checks. The list comes sorted by name, so it can be compared in
    // order.
    QStringList packFolders() const {
        return QDir(root() + "/packs").entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    QJsonObject pointerObject() const { return QJsonDocument::fromJson(readAll(pointer())).object(); }

private:
    QTemporaryDir m_root;
    QTemporaryDir m_sources;

protected:
    // Members are initialized in the order they are declared, so m_root must stay above the store:
    // root() reads its path here.
    DataPackStore store{root(), DataPackValidator(DataPackValidator::coreVersion)};
};

TEST_F(DataPackStoreTest, InstallsThenKeepsCurrentAndPrevious) {
    EXPECT_EQ(packError(store.loadActiveValidatedPack()), DataPackError(C::noActivePack));

    const auto first = store.installValidatedPack(source("1.0.0"));
    ASSERT_TRUE(first) << first.error().description().toStdString();
    EXPECT_EQ(first->directory, root() + "/packs/1.0.0");
    // After a first install the pointer has no "previous" key at all, rather than an empty one.
    EXPECT_EQ(pointerObject(), (QJsonObject{{"current", "1.0.0"}}));

    ASSERT_TRUE(store.installValidatedPack(source("1.1.0")));
    ASSERT_TRUE(store.installValidatedPack(source("1.2.0")));
    // Each install moves "current" to "previous". With the third one 1.0.0 drops out of the
    // pointer, but its folder stays, so three folders stand beside two named versions.
    EXPECT_EQ(pointerObject(), (QJsonObject{{"current", "1.2.0"}, {"previous", "1.1.0"}}));
    EXPECT_EQ(packFolders(), (QStringList{"1.0.0", "1.1.0", "1.2.0"}));
    EXPECT_EQ(store.loadActiveValidatedPack()->manifest.packVersion, "1.2.0");

    // Any version whose folder exists is refused, current or not, and nothing changes.
    const QByteArray before = readAll(pointer());
    for (const QString& version : {QString("1.2.0"), QString("1.1.0"), QString("1.0.0")}) {
        EXPECT_EQ(packError(store.installValidatedPack(source(version))),
                  DataPackError(C::packAlreadyInstalled, version));
    }
    EXPECT_EQ(readAll(pointer()), before);
    EXPECT_EQ(packFolders().size(), 3);
}

TEST_F(DataPackStoreTest, VersionsThatDifferOnlyInNormalizationShareOneFolder) {
    ASSERT_TRUE(store.installValidatedPack(source(QString::fromUtf8("판1"))));
    // Form D splits the one Hangul syllable into three letters, so the string grows from two
    // characters to four and differs from the installed one. The refusal quotes the version as the
    // second pack spells it.
    const QString decomposed = QString::fromUtf8("판1").normalized(QString::NormalizationForm_D);
    EXPECT_EQ(packError(store.installValidatedPack(source(decomposed))),
              DataPackError(C::packAlreadyInstalled, decomposed));
    EXPECT_EQ(packFolders().size(), 1);
}

TEST_F(DataPackStoreTest, SourceFaultTouchesNothing) {
    const auto result = store.installValidatedPack(source("1.0.0", DataPackBuilder::Fault::checksumMismatch));
    EXPECT_EQ(packError(result), DataPackError(C::checksumMismatch, "meta/notes.txt"));
    // The source is validated before the store creates its own folder.
    EXPECT_FALSE(QFile::exists(root()));
}

// A file changed in the staged copy, the corpus too (whose bytes the source's validation already
// decoded), fails the install as that file's fault.
TEST_F(DataPackStoreTest, StagedCopyFaultRollsBack) {
    ASSERT_TRUE(store.installValidatedPack(source("1.0.0")));
    const QByteArray before = readAll(pointer());
    for (const QString file : {"meta/notes.txt", "corpus.json"}) {
        SCOPED_TRACE(file.toStdString());
        // Setting the hook again replaces the one of the round before. It holds the file name by
        // value because the store keeps the hook beyond this round.
        store.setAfterStagingCopyForTesting([file](const QString& staging) {
            EXPECT_TRUE(QFileInfo(staging).fileName().startsWith(".staging-"));
            EXPECT_EQ(QFileInfo(staging).fileName().size(), 9 + 36);
            QByteArray bytes = readAll(staging + "/" + file);
            // One byte is swapped for a different one, whatever it was, and the length stays the
            // same. The byte count still fits, so the checksum is what fails.
            bytes[2] = bytes[2] == 'x' ? 'y' : 'x';
            writeAll(staging + "/" + file, bytes);
        });
        EXPECT_EQ(packError(store.installValidatedPack(source("2.0.0"))), DataPackError(C::checksumMismatch, file));
        // The second round installs 2.0.0 again, which works only if the first left no such
        // folder: a leftover would be refused as packAlreadyInstalled.
        EXPECT_EQ(packFolders(), QStringList{"1.0.0"});
        EXPECT_EQ(readAll(pointer()), before);
    }
}

// The load after an install takes over the corpus the install decoded, while its file keeps the
// bytes that were checked; a corpus changed on disk since is never served.
TEST_F(DataPackStoreTest, LoadTakesOverTheInstalledCorpusOnlyWhileItsFileIsUnchanged) {
    // This older pack is what the last load falls back to once 2.0.0 is damaged.
    ASSERT_TRUE(store.installValidatedPack(source("1.0.0")));
    const auto installed = store.installValidatedPack(source("2.0.0"));
    ASSERT_TRUE(installed);
    const auto loaded = store.loadActiveValidatedPack();
    ASSERT_TRUE(loaded);
    // The handles are compared here and the contents on the next line: the load must hand out the
    // very corpus of the install, not an equal copy.
    EXPECT_EQ(loaded->corpus, installed->corpus);
    EXPECT_EQ(*loaded->corpus, DataPackBuilder("2.0.0").corpus());

    QByteArray corpus = readAll(root() + "/packs/2.0.0/corpus.json");
    corpus[2] = corpus[2] == 'x' ? 'y' : 'x';
    writeAll(root() + "/packs/2.0.0/corpus.json", corpus);
    const auto fallback = store.loadActiveValidatedPack();
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->manifest.packVersion, "1.0.0");
    EXPECT_EQ(*fallback->corpus, DataPackBuilder("1.0.0").corpus());
}

TEST_F(DataPackStoreTest, FinalMoveNeverReplacesAFolderThatAppearedMeanwhile) {
    // The folder doesn't exist when the install begins, so a check made at the start can't see it;
    // the final move itself has to refuse.
    store.setAfterStagingCopyForTesting([this](const QString&) {
        ASSERT_TRUE(QDir().mkpath(root() + "/packs/2.0.0"));
        writeAll(root() + "/packs/2.0.0/keep.txt", "keep");
    });
    EXPECT_EQ(packError(store.installValidatedPack(source("2.0.0"))),
              DataPackError(C::packAlreadyInstalled, "2.0.0"));
    // The staging folder is gone as well, and the folder that got in the way keeps its file.
    EXPECT_EQ(packFolders(), QStringList{"2.0.0"});
    EXPECT_EQ(readAll(root() + "/packs/2.0.0/keep.txt"), "keep");
    // The pointer is written after the move, so a refused move leaves none behind.
    EXPECT_FALSE(QFile::exists(pointer()));
}

TEST_F(DataPackStoreTest, PointerWriteFailureRemovesTheNewPack) {
    ASSERT_TRUE(store.installValidatedPack(source("1.0.0")));
    const QByteArray before = readAll(pointer());
    // A second store on the same root, whose third argument stands in for the writing of the
    // pointer and fails on each call. Its message comes back as a fileSystem error.
    DataPackStore failing(root(), DataPackValidator(DataPackValidator::coreVersion),
                          [](const QByteArray&, const QString&) -> VoidResult {
                              return std::unexpected(PlatformError("test", 28, "disk full"));
                          });
    EXPECT_EQ(packError(failing.installValidatedPack(source("2.0.0"))),
              DataPackError(C::fileSystem, "disk full"));
    // The new folder has to go when the pointer can't be written; if it stayed, a retry of the
    // same version would be refused as already installed.
    EXPECT_EQ(packFolders(), QStringList{"1.0.0"});
    EXPECT_EQ(readAll(pointer()), before);
}

TEST_F(DataPackStoreTest, BrokenPointer) {
    ASSERT_TRUE(store.installValidatedPack(source("1.0.0")));
    writeAll(pointer(), "{not json");
    const auto load = packError(store.loadActiveValidatedPack());
    ASSERT_TRUE(load);
    // An unreadable pointer is reported apart from noActivePack, which is kept for a store that
    // has none.
    EXPECT_EQ(load->errorCase, C::fileSystem);

    // Installation treats it as absent and replaces it.
    ASSERT_TRUE(store.installValidatedPack(source("2.0.0")));
    // The folder of 1.0.0 is still there, but "previous" is taken from the old pointer and not
    // from the folders, so it is lost with it.
    EXPECT_EQ(pointerObject(), (QJsonObject{{"current", "2.0.0"}}));

    // A pointer that is a link is replaced itself, never written through.
    const QString elsewhere = root() + "/elsewhere.json";
    writeAll(elsewhere, "keep");
    // The old pointer is removed first because QFile::link doesn't replace an existing file.
    QFile::remove(pointer());
    QFile::link(elsewhere, pointer());
    ASSERT_TRUE(store.installValidatedPack(source("3.0.0")));
    EXPECT_EQ(readAll(elsewhere), "keep");
    EXPECT_FALSE(QFileInfo(pointer()).isSymLink());
}

TEST_F(DataPackStoreTest, LoadFallsBackToPreviousAndSkipsUnsafeOrMismatchedCandidates) {
    ASSERT_TRUE(store.installValidatedPack(source("1.0.0")));
    ASSERT_TRUE(store.installValidatedPack(source("2.0.0")));
    writeAll(root() + "/packs/2.0.0/meta/notes.txt", "Synthetic notes\n");
    auto loaded = store.loadActiveValidatedPack();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->manifest.packVersion, "1.0.0");
    EXPECT_EQ(pointerObject()["current"], "2.0.0");  // loading never repairs the pointer

    // A folder named after one version that holds another is skipped.
    writeAll(pointer(), R"({"current":"9.9.9","previous":"1.0.0"})");
    // Now both candidates fail: 9.9.9 has a folder whose manifest says 1.0.0, and 1.0.0 has no
    // folder any more.
    ASSERT_TRUE(QDir().rename(root() + "/packs/1.0.0", root() + "/packs/9.9.9"));
    EXPECT_EQ(packError(store.loadActiveValidatedPack()), DataPackError(C::noValidActiveOrPreviousPack));

    // Unsafe names are never looked up.
    writeAll(pointer(), R"({"current":"..","previous":"../packs/2.0.0"})");
    EXPECT_EQ(packError(store.loadActiveValidatedPack()), DataPackError(C::noValidActiveOrPreviousPack));
}

}  // namespace
}  // namespace vm
