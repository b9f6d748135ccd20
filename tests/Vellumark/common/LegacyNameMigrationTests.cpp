#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDir>
#include <QFile>

#include "tests/support/FileFaults.h"
#include "Vellumark/common/LegacyNameMigration.h"
#include "Vellumark/pages/PagesRecords.h"
#include "platform/core/Files.h"
#include "platform/core/PreferenceStore.h"
#include "tests/support/TestServices.h"

namespace vm {
namespace {

namespace M = LegacyNameMigration;

// The store, the files and handOffs outlive a call of runWith, so a second call in the same test
// stands for the next launch.
class LegacyNameMigrationTest : public ::testing::Test {
protected:
    LegacyNameMigrationTest() {
        locations = {t.root() + "/config", t.root() + "/data"};
        // The store's own rule gives the file name, so the test writes where a store for that
        // domain would keep its values.
        legacyDomainFile = PreferenceStore::fileForDomain(locations.preferencesFolder + "/Harrowleaf",
                                                          "com.harrowleaf.Harrowleaf");
        legacyLibrary = locations.applicationSupportFolder + "/Harrowleaf/TemplateLibrary.json";
        currentLibrary = locations.applicationSupportFolder + "/Vellumark/TemplateLibrary.json";
    }
    void writeLegacyDomain(const QVariantMap& values) {
        QDir().mkpath(QFileInfo(legacyDomainFile).path());
        PreferenceStore legacy(legacyDomainFile, nullptr);
        for (auto it = values.cbegin(); it != values.cend(); ++it) legacy.set(it.key(), it.value());
        // The values must be on disk before the migration runs, as it opens the file by itself. A
        // failed assertion leaves only this helper, and the test goes on.
        ASSERT_TRUE(legacy.flush());
    }
    static void writeFile(const QString& path, const QByteArray& bytes) {
        // QFile creates no parent folders, so the path is made first.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The marker keeps a file that cannot be opened apart from one that is there but empty.
    static QByteArray readFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
    }
    void runWith(Result<bool> keychainOutcome, const AppEnvironment* environment = nullptr) {
        M::run(environment ? *environment : *t.services().environment, t.preferences(), locations,
               [&](const QString& service, std::function<void(Result<bool>)> finished) {
                   handOffs << service;
                   // The outcome is posted instead of given inside the hand-off, so the migration
                   // has to finish from a later queue task. Without the runUntilIdle below, the
                   // assertions would run before the completed flag could be set.
                   t.queue().post([finished, keychainOutcome] { finished(keychainOutcome); });
               });
        t.queue().runUntilIdle();
    }
    bool completed() { return t.preferences().boolValue(M::kCompletedKey, false); }

    test::TestServices t;
    M::Locations locations;
    QString legacyDomainFile, legacyLibrary, currentLibrary;
    QStringList handOffs;
};

TEST_F(LegacyNameMigrationTest, CarriesPreferencesLibraryAndKeyOverOnce) {
    // Each "Harrowleaf" in a key is replaced, not just the prefix: "Harrowleaf.a.Harrowleaf"
    // arrives as "Vellumark.a.Vellumark". The match is case-sensitive, so "harrowleaf.lower" keeps
    // its name, as does a key without the word.
    writeLegacyDomain({
        {"Harrowleaf.toolFavorites", QVariantList{"ai|윤문"}},
        {"Harrowleaf.templateRecents.v1", QVariantList{"A"}},
        {"editingToolLayout.v1", QByteArray("{}")},
        {"Harrowleaf.a.Harrowleaf", qint64(7)},
        {"harrowleaf.lower", true},
    });
    const QByteArray domainBefore = readFile(legacyDomainFile);
    writeFile(legacyLibrary, R"([{"name":"폴더"}])");
    // A value already stored under the new name wins: "local|x" stays and the legacy favorites are
    // dropped.
    t.preferences().setArray("Vellumark.toolFavorites", {"local|x"});

    runWith(true);

    auto& store = t.preferences();
    EXPECT_EQ(store.arrayValue("Vellumark.toolFavorites"), (QVariantList{"local|x"}));
    EXPECT_EQ(store.arrayValue("Vellumark.templateRecents.v1"), (QVariantList{"A"}));
    EXPECT_EQ(store.dataValue("editingToolLayout.v1"), QByteArray("{}"));
    EXPECT_EQ(store.integerValue("Vellumark.a.Vellumark"), 7);
    EXPECT_EQ(store.boolValue("harrowleaf.lower"), true);
    EXPECT_EQ(readFile(currentLibrary), QByteArray(R"([{"name":"폴더"}])"));
    // The library and the preference file are copied, not moved, so both legacy files keep their
    // bytes.
    EXPECT_EQ(readFile(legacyLibrary), QByteArray(R"([{"name":"폴더"}])"));
    EXPECT_EQ(readFile(legacyDomainFile), domainBefore);
    EXPECT_EQ(handOffs, (QStringList{"Harrowleaf.OpenAI"}));
    EXPECT_TRUE(completed());

    // Once done, a launch reads only the flag.
    store.remove("Vellumark.templateRecents.v1");
    // Both carried items are gone now while their legacy sources remain, so a second copy would
    // bring them back.
    QFile::remove(currentLibrary);
    runWith(true);
    EXPECT_FALSE(store.contains("Vellumark.templateRecents.v1"));
    EXPECT_EQ(readFile(currentLibrary), QByteArray("<absent>"));
    EXPECT_EQ(handOffs.size(), 1);
}

// A failed Keychain step is tried again at the next launch, but the preferences were copied
// once: what the person changed or removed in between stays so.
TEST_F(LegacyNameMigrationTest, AFailedKeychainStepIsRetriedWithoutCopyingPreferencesAgain) {
    writeLegacyDomain({{"Harrowleaf.keepAIHistory", true}, {"Harrowleaf.other", "x"}});
    runWith(std::unexpected(Error(AppError("Keychain 읽기 실패 (-25308)"))));
    EXPECT_FALSE(completed());
    EXPECT_EQ(t.preferences().boolValue("Vellumark.keepAIHistory"), true);
    // This flag is set although the Keychain step failed, and it is what keeps the next run from
    // copying again.
    EXPECT_EQ(t.preferences().boolValue(M::kDefaultsCopiedKey), true);

    t.preferences().setBool("Vellumark.keepAIHistory", false);
    // A removed key is the harder case: leaving existing keys alone would protect the changed
    // value, but only the copied flag stops "Vellumark.other" from coming back.
    t.preferences().remove("Vellumark.other");
    // False is still an outcome without an error, so it completes the migration; only an error
    // asks for another try.
    runWith(false);
    EXPECT_TRUE(completed());
    EXPECT_EQ(t.preferences().boolValue("Vellumark.keepAIHistory"), false);
    EXPECT_FALSE(t.preferences().contains("Vellumark.other"));
    EXPECT_EQ(handOffs.size(), 2);
}

TEST_F(LegacyNameMigrationTest, TheLibraryStepNeverOverwritesAndFailsOnlyWhenACopyWasNeeded) {
    const QString support = locations.applicationSupportFolder;
    struct Case {
        const char* name;
        std::function<void()> arrange;
        // The expected return value: true also when there was nothing to copy or the current
        // library was already there.
        bool done;
        QByteArray current;
        std::optional<test::ScopedWriteFault::Fault> fault = std::nullopt;  // a disk that runs full
    };
    const Case cases[] = {
        {"no legacy library", [] {}, true, "<absent>"},
        {"both libraries",
         [&] {
             writeFile(legacyLibrary, "legacy");
             writeFile(currentLibrary, "current");
         },
         true, "current"},
        {"legacy library only", [&] { writeFile(legacyLibrary, "legacy"); }, true, "legacy"},
        {"a file where the current folder belongs",
         [&] {
             writeFile(legacyLibrary, "legacy");
             // A plain file with the folder's name keeps the folder from being created, so the
             // copy has nowhere to go.
             writeFile(support + "/Vellumark", "in the way");
         },
         false, "<absent>"},
        {"a pipe in place of the legacy library",
         [&] {
             QDir().mkpath(support + "/Harrowleaf");
             // A blocking open of a pipe for reading waits for a writer, so a step that opened it
             // that way would hang here instead of returning false.
             ASSERT_EQ(::mkfifo(QFile::encodeName(legacyLibrary).constData(), 0600), 0);
         },
         false, "<absent>"},
        // No library cut short takes the current name, so the next launch copies it again.
        {"a disk that runs full during the copy", [&] { writeFile(legacyLibrary, "legacy"); }, false,
         "<absent>", test::ScopedWriteFault::Fault{test::ScopedWriteFault::Step::write, 3, ENOSPC}},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty support folder, so no library of the case before can
        // decide its result.
        QDir(support).removeRecursively();
        c.arrange();
        {
            // The fault lives only in this block: it has to end before the checks below and before
            // the retry, which needs working writes.
            std::optional<test::ScopedWriteFault> full;
            if (c.fault) full.emplace(*c.fault);
            EXPECT_EQ(M::migrateTemplateLibrary(support, "Harrowleaf"), c.done) << c.name;
        }
        EXPECT_EQ(readFile(currentLibrary), c.current) << c.name;
        // Counts the files beside the library too, so a partial copy left under another visible
        // name fails the case.
        EXPECT_EQ(QDir(support + "/Vellumark").entryList(QDir::Files).size(), c.current == "<absent>" ? 0 : 1)
            << c.name;
        if (c.fault) {  // the next launch, with room again
            EXPECT_TRUE(M::migrateTemplateLibrary(support, "Harrowleaf")) << c.name;
            EXPECT_EQ(readFile(currentLibrary), QByteArray("legacy")) << c.name;
        }
    }
    EXPECT_FALSE(M::migrateTemplateLibrary(QString(), "Harrowleaf"));

    // A library that could not be copied leaves the flag unset even when the Keychain step works.
    QDir(support).removeRecursively();
    writeFile(legacyLibrary, "legacy");
    writeFile(support + "/Vellumark", "in the way");
    runWith(true);
    EXPECT_FALSE(completed());
    // The loop above called the library step directly, so this one hand-off comes from runWith: a
    // failed library step does not hold back the Keychain step.
    EXPECT_EQ(handOffs.size(), 1);
}

TEST_F(LegacyNameMigrationTest, DoesNothingInTestMode) {
    writeLegacyDomain({{"Harrowleaf.toolFavorites", QVariantList{"a"}}});
    writeFile(legacyLibrary, "legacy");
    // The other tests use the environment of the test services; this one builds its own, with the
    // testing variable set.
    auto context = ProcessContext::fixed({{QStringLiteral("VELLUMARK_TESTING"), QStringLiteral("1")}},
                                         {"vellumark"}, t.root() + "/tmp");
    AppEnvironment testing(context, &t.queue());
    runWith(true, &testing);
    EXPECT_TRUE(handOffs.isEmpty());
    // No key at all means that neither flag was written, so test mode leaves no trace of a
    // finished migration.
    EXPECT_TRUE(t.preferences().keys().isEmpty());
    EXPECT_EQ(readFile(currentLibrary), QByteArray("<absent>"));
}

}  // namespace
}  // namespace vm
