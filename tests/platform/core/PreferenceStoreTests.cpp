#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstring>

#include "tests/support/FileFaults.h"
#include "platform/core/MainQueue.h"
#include "platform/core/PreferenceStore.h"
#include "tests/support/QtPrinters.h"

using namespace vm;

class PreferenceStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ManualMainQueue queue;
    QString file() const { return dir.filePath(QStringLiteral("prefs/Vellumark.json")); }
};

TEST_F(PreferenceStoreTest, TypedValuesSurviveAReopen) {
    const QVariantMap dict{{QStringLiteral("k"), QVariant(qlonglong(1))}, {QStringLiteral("s"), QStringLiteral("값")}};
    {
        PreferenceStore store(file(), &queue);
        store.setBool(QStringLiteral("b"), true);
        store.setInteger(QStringLiteral("i"), 9007199254740993LL);  // beyond a double's exact range
        store.setDouble(QStringLiteral("d"), 0.45);
        store.setString(QStringLiteral("s"), QStringLiteral("수정 도구"));
        store.setData(QStringLiteral("data"), QByteArray("\x00\xff", 2));
        store.setArray(QStringLiteral("a"), {QStringLiteral("x"), QVariant(true)});
        store.setDictionary(QStringLiteral("m"), dict);
        EXPECT_FALSE(QFile::exists(file()));  // written on the next turn, together
        queue.runPending();
        EXPECT_TRUE(QFile::exists(file()));
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    PreferenceStore store(file(), &queue);
    EXPECT_EQ(store.boolValue(QStringLiteral("b")), true);
    EXPECT_EQ(store.integerValue(QStringLiteral("i")), 9007199254740993LL);
    EXPECT_EQ(store.doubleValue(QStringLiteral("d")), 0.45);
    EXPECT_EQ(store.stringValue(QStringLiteral("s")), QStringLiteral("수정 도구"));
    EXPECT_EQ(store.dataValue(QStringLiteral("data")), QByteArray("\x00\xff", 2));
    EXPECT_EQ(store.arrayValue(QStringLiteral("a")), (QVariantList{QStringLiteral("x"), QVariant(true)}));
    EXPECT_EQ(store.dictionaryValue(QStringLiteral("m")), dict);
}

TEST_F(PreferenceStoreTest, WrongTypeReadsAreAbsentAndReadsNeverCreateKeys) {
    auto store = PreferenceStore::inMemory(&queue);
    store->setString(QStringLiteral("k"), QStringLiteral("1"));
    EXPECT_EQ(store->integerValue(QStringLiteral("k")), std::nullopt);
    EXPECT_EQ(store->boolValue(QStringLiteral("k")), std::nullopt);
    EXPECT_EQ(store->integerValue(QStringLiteral("k"), 7), 7);
    EXPECT_EQ(store->boolValue(QStringLiteral("missing"), true), true);
    EXPECT_FALSE(store->contains(QStringLiteral("missing")));
    EXPECT_FALSE(store->set(QStringLiteral("bad"), QVariant::fromValue(QDateTime())));
}

TEST_F(PreferenceStoreTest, EmitsOneChangeSignalPerKeyAndOnlyOnChange) {
    auto store = PreferenceStore::inMemory(&queue);
    QSignalSpy spy(store.get(), &PreferenceStore::changed);
    store->setInteger(QStringLiteral("a"), 1);
    store->setInteger(QStringLiteral("a"), 1);
    store->setDouble(QStringLiteral("a"), 1.0);  // same number, other type: a change
    store->remove(QStringLiteral("a"));
    store->remove(QStringLiteral("a"));
    ASSERT_EQ(spy.size(), 3);
    EXPECT_EQ(spy[0][0].toString(), QStringLiteral("a"));
}

TEST_F(PreferenceStoreTest, PendingWriteIsFlushedOnDestructionAndReadOnlyStoresRefuseWrites) {
    {
        PreferenceStore store(file(), &queue);
        store.setString(QStringLiteral("k"), QStringLiteral("v"));
    }
    auto other = PreferenceStore::openReadOnly(file());
    EXPECT_EQ(other->stringValue(QStringLiteral("k")), QStringLiteral("v"));
    EXPECT_FALSE(other->set(QStringLiteral("k"), QStringLiteral("w")));
    EXPECT_EQ(other->stringValue(QStringLiteral("k")), QStringLiteral("v"));
}

namespace {
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
}  // namespace

// A settings file cut short: the person's values are kept aside, never overwritten.
TEST_F(PreferenceStoreTest, AnUnreadableFileIsMovedAsideBeforeAnyWrite) {
    const QByteArray truncated = R"({"Vellumark.aiModel":{"string":"my-model"},"Vellumark.keepAIHistory":{"bo)";
    const QString aside = dir.filePath(QStringLiteral("prefs/Vellumark.unreadable.json"));
    const QString second = dir.filePath(QStringLiteral("prefs/Vellumark.unreadable-2.json"));
    put(file(), truncated);
    {
        PreferenceStore store(file(), &queue);
        EXPECT_TRUE(store.loadFailed());
        EXPECT_EQ(store.movedAsidePath(), aside);
        EXPECT_TRUE(store.keys().isEmpty());
        store.setString(QStringLiteral("Vellumark.aiModel"), QStringLiteral("old-model"));
        queue.runPending();
        EXPECT_TRUE(store.lastWriteSucceeded());
    }
    EXPECT_EQ(contents(aside), truncated);

    // The next start reads what was written and moves nothing.
    {
        PreferenceStore store(file(), &queue);
        EXPECT_FALSE(store.loadFailed());
        EXPECT_EQ(store.movedAsidePath(), std::nullopt);
        EXPECT_EQ(store.stringValue(QStringLiteral("Vellumark.aiModel")), QStringLiteral("old-model"));
    }

    // Another unreadable file later never replaces the one kept before.
    put(file(), "not json");
    PreferenceStore again(file(), &queue);
    EXPECT_EQ(again.movedAsidePath(), second);
    EXPECT_EQ(contents(aside), truncated);
    EXPECT_EQ(contents(second), QByteArray("not json"));
}

// A value this version cannot read (a type tag from a newer version) reads as absent, but a
// write of the other preferences keeps it byte for byte until the key is set or removed.
TEST_F(PreferenceStoreTest, AValueItCannotReadIsKeptThroughOtherWrites) {
    put(file(), R"({"future":{"url":"https://example.org"},"gone":{"color":"red"},"name":{"string":"a"}})");
    {
        PreferenceStore store(file(), &queue);
        EXPECT_FALSE(store.loadFailed());
        EXPECT_FALSE(store.contains(QStringLiteral("future")));
        store.setString(QStringLiteral("name"), QStringLiteral("b"));
        store.remove(QStringLiteral("gone"));
        queue.runPending();
    }
    const QJsonObject written = QJsonDocument::fromJson(contents(file())).object();
    EXPECT_EQ(written.value(QStringLiteral("future")).toObject().value(QStringLiteral("url")).toString(),
              QStringLiteral("https://example.org"));
    EXPECT_FALSE(written.contains(QStringLiteral("gone")));
    {
        PreferenceStore store(file(), &queue);
        EXPECT_EQ(store.stringValue(QStringLiteral("name")), QStringLiteral("b"));
        store.setBool(QStringLiteral("future"), true);  // a new value of this version replaces it
        queue.runPending();
    }
    EXPECT_TRUE(QJsonDocument::fromJson(contents(file())).object().value(QStringLiteral("future")).toObject().value(
        QStringLiteral("bool")).toBool());
    PreferenceStore reopened(file(), &queue);
    EXPECT_EQ(reopened.boolValue(QStringLiteral("future")), true);
}

TEST_F(PreferenceStoreTest, AnUnreadableDomainOpenedForReadingIsEmptyAndLeftAlone) {
    put(file(), "{\"k\":");
    auto other = PreferenceStore::openReadOnly(file());
    EXPECT_TRUE(other->loadFailed());
    EXPECT_EQ(other->movedAsidePath(), std::nullopt);
    EXPECT_TRUE(other->keys().isEmpty());
    EXPECT_EQ(contents(file()), QByteArray("{\"k\":"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("prefs/Vellumark.unreadable.json"))));
}

// A full disk: the file keeps what it held byte for byte, the new values stay in memory, the
// failure is told once for the whole spell, and the next write that succeeds stores them all.
TEST_F(PreferenceStoreTest, AFailedWriteKeepsFileAndValuesAndIsToldOncePerSpell) {
    PreferenceStore store(file(), &queue);
    store.setDouble(QStringLiteral("size"), 16.0);
    queue.runPending();
    const QByteArray before = contents(file());
    QSignalSpy failed(&store, &PreferenceStore::writeFailed);
    QSignalSpy recovered(&store, &PreferenceStore::writeRecovered);
    {
        test::ScopedWriteFault full({test::ScopedWriteFault::Step::write, 0, ENOSPC});
        store.setDouble(QStringLiteral("size"), 17.0);
        queue.runPending();
        store.setString(QStringLiteral("name"), QStringLiteral("값"));
        queue.runPending();
        EXPECT_FALSE(store.flush());
    }
    EXPECT_EQ(failed.size(), 1);
    EXPECT_FALSE(store.lastWriteSucceeded());
    ASSERT_TRUE(store.lastWriteError().has_value());
    EXPECT_EQ(store.lastWriteError()->path, file());
    EXPECT_EQ(store.lastWriteError()->detail, QString::fromLocal8Bit(std::strerror(ENOSPC)));
    EXPECT_EQ(contents(file()), before);
    EXPECT_EQ(store.doubleValue(QStringLiteral("size")), 17.0);
    EXPECT_TRUE(recovered.isEmpty());

    store.setBool(QStringLiteral("other"), true);
    queue.runPending();
    EXPECT_EQ(recovered.size(), 1);
    EXPECT_TRUE(store.lastWriteSucceeded());
    EXPECT_FALSE(store.lastWriteError().has_value());
    auto reopened = PreferenceStore::openReadOnly(file());
    EXPECT_EQ(reopened->doubleValue(QStringLiteral("size")), 17.0);
    EXPECT_EQ(reopened->stringValue(QStringLiteral("name")), QStringLiteral("값"));

    // A new spell is told again.
    test::ScopedWriteFault full({test::ScopedWriteFault::Step::close, 0, EIO});
    store.setDouble(QStringLiteral("size"), 18.0);
    queue.runPending();
    EXPECT_EQ(failed.size(), 2);
}

// A change whose write failed is written when the store ends, if the disk has room by then.
TEST_F(PreferenceStoreTest, AChangeThatFailedToWriteIsTriedAgainAtTheEnd) {
    {
        PreferenceStore store(file(), &queue);
        {
            test::ScopedWriteFault full({test::ScopedWriteFault::Step::write, 3, ENOSPC});
            store.setString(QStringLiteral("k"), QStringLiteral("v"));
            queue.runPending();
            EXPECT_FALSE(QFile::exists(file()));
        }
    }
    EXPECT_EQ(PreferenceStore::openReadOnly(file())->stringValue(QStringLiteral("k")), QStringLiteral("v"));
}

// The program's writer: the file is written on the store's own thread.
class PreferenceWriterTest : public PreferenceStoreTest {
protected:
    // Holds the writer inside its first write (after the bytes, before the sync) until released.
    struct SlowFirstWrite {
        test::ScriptedFileSystemCalls calls;
        QSemaphore inside;
        QSemaphore release;
        SlowFirstWrite() {
            calls.before(test::ScriptedFileSystemCalls::Call::sync, 1, [this] {
                inside.release();
                release.acquire();
            });
        }
        int renames() const {
            return int(calls.steps().count(test::ScriptedFileSystemCalls::Call::rename));
        }
    };

    std::unique_ptr<PreferenceStore> threadedStore() {
        auto store = std::make_unique<PreferenceStore>(file(), &queue);
        store->setWriterMode(SerialJobQueue::Mode::thread);
        return store;
    }
    // Lets the writer end and the outcomes it sent come back to the main thread.
    static void settle(PreferenceStore& store) {
        ASSERT_TRUE(store.writer().waitUntilIdle(-1));
        QCoreApplication::processEvents();
    }
};

// While a slow disk holds one write, the window goes on changing values; the file gets them in
// the order they were made, the newest last, and a write overtaken before it began is skipped.
TEST_F(PreferenceWriterTest, ASlowWriteHoldsNoChangeBackAndTheNewestValueWins) {
    SlowFirstWrite slow;
    auto store = threadedStore();
    QObject context;
    QList<bool> told;
    store->setInteger(QStringLiteral("size"), 1);
    queue.runPending();
    slow.inside.acquire();  // the writer is inside the first write

    store->setInteger(QStringLiteral("size"), 2);
    queue.runPending();
    store->whenWritten(&context, [&](bool written) { told.append(written); });
    store->setInteger(QStringLiteral("size"), 3);
    store->setString(QStringLiteral("name"), QStringLiteral("값"));
    queue.runPending();
    store->whenWritten(&context, [&](bool written) { told.append(written); });
    EXPECT_EQ(store->integerValue(QStringLiteral("size")), 3);
    EXPECT_FALSE(QFile::exists(file()));
    EXPECT_TRUE(told.isEmpty());

    slow.release.release();
    settle(*store);
    EXPECT_EQ(told, (QList<bool>{true, true}));
    EXPECT_EQ(slow.renames(), 2);  // the first write and the newest; the second gave way
    EXPECT_TRUE(store->lastWriteSucceeded());
    auto reopened = PreferenceStore::openReadOnly(file());
    EXPECT_EQ(reopened->integerValue(QStringLiteral("size")), 3);
    EXPECT_EQ(reopened->stringValue(QStringLiteral("name")), QStringLiteral("값"));
}

// The program ends while a write is held and newer values wait, some not yet handed to the
// writer: the store's end waits for them all.
TEST_F(PreferenceWriterTest, EveryPendingValueReachesTheFileWhenTheStoreEnds) {
    SlowFirstWrite slow;
    {
        auto store = threadedStore();
        store->setInteger(QStringLiteral("size"), 1);
        queue.runPending();
        slow.inside.acquire();
        store->setInteger(QStringLiteral("size"), 2);
        queue.runPending();
        store->setBool(QStringLiteral("shown"), true);  // still in this turn
        slow.release.release();
    }
    auto reopened = PreferenceStore::openReadOnly(file());
    EXPECT_EQ(reopened->integerValue(QStringLiteral("size")), 2);
    EXPECT_EQ(reopened->boolValue(QStringLiteral("shown")), true);
}

// A failure on the writer's thread is told on the main thread as any other: once for the spell,
// with its reason, the values kept and written by the next write that succeeds.
TEST_F(PreferenceWriterTest, AFailedWriteIsToldOnTheMainThreadAndTriedAgain) {
    auto store = threadedStore();
    QSignalSpy failed(store.get(), &PreferenceStore::writeFailed);
    QSignalSpy recovered(store.get(), &PreferenceStore::writeRecovered);
    QObject context;
    std::optional<bool> told;
    {
        test::ScopedWriteFault full({test::ScopedWriteFault::Step::write, 0, ENOSPC});
        store->setDouble(QStringLiteral("size"), 17.0);
        queue.runPending();
        store->whenWritten(&context, [&](bool written) { told = written; });
        ASSERT_TRUE(store->writer().waitUntilIdle(-1));
        EXPECT_TRUE(failed.isEmpty());  // told on the main thread, not from the writer's
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(told, false);
    ASSERT_TRUE(store->lastWriteError().has_value());
    EXPECT_EQ(store->lastWriteError()->detail, QString::fromLocal8Bit(std::strerror(ENOSPC)));
    EXPECT_FALSE(QFile::exists(file()));

    // Asking again tries the pending values again, without another change.
    told.reset();
    store->whenWritten(&context, [&](bool written) { told = written; });
    queue.runPending();
    settle(*store);
    EXPECT_EQ(told, true);
    EXPECT_EQ(recovered.size(), 1);
    EXPECT_EQ(PreferenceStore::openReadOnly(file())->doubleValue(QStringLiteral("size")), 17.0);
}
