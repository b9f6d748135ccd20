/*
 * Checks how a process is recognized as a test run and where it then keeps its files and
 * preferences. Variables and arguments come from a fixed context, so the outcome doesn't depend on
 * the environment the tests run in. The tests go from the yes-or-no rule, through the check of one
 * requested folder, to the folders an environment finally gives out. In test mode the session id
 * ties these together, as it ends both the folder path and the suite name.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <sys/stat.h>

#include "Vellumark/pages/AppEnvironment.h"
#include "platform/core/Files.h"
#include "platform/core/MainQueue.h"
#include "platform/core/PreferenceStore.h"

using namespace vm;

namespace {
// Upper case matters: the path check compares the session letter by letter, and the lower-case
// form is used below to show it.
const QString kSession = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
}

TEST(AppEnvironment, TestModeRules) {
    using Vars = QHash<QString, QString>;
    // The three kinds of signal follow different rules. VELLUMARK_TESTING counts only when it is
    // exactly "1", the two XCTest variables count by being present, even when empty, and the
    // argument must match as a whole but may stand at any position, the first included.
    struct Case {
        const char* name;
        Vars vars;
        QStringList args;
        bool testing;
    } cases[] = {
        {"nothing", {}, {"/usr/bin/vellumark"}, false},
        {"VELLUMARK_TESTING=1", {{"VELLUMARK_TESTING", "1"}}, {}, true},
        {"VELLUMARK_TESTING=true", {{"VELLUMARK_TESTING", "true"}}, {}, false},
        {"VELLUMARK_TESTING empty", {{"VELLUMARK_TESTING", ""}}, {}, false},
        {"VELLUMARK_TESTING=0 but bundle path",
         {{"VELLUMARK_TESTING", "0"}, {"XCTestBundlePath", "/x"}},
         {},
         true},
        {"empty configuration path", {{"XCTestConfigurationFilePath", ""}}, {}, true},
        {"empty bundle path", {{"XCTestBundlePath", ""}}, {}, true},
        {"ui-testing argument", {}, {"/usr/bin/vellumark", "--ui-testing"}, true},
        {"argument with more text", {}, {"/usr/bin/vellumark", "--ui-testing=1"}, false},
        {"program path itself", {}, {"--ui-testing"}, true},
    };
    for (const auto& c : cases) {
        auto ctx = ProcessContext::fixed(c.vars, c.args, QStringLiteral("/tmp"));
        EXPECT_EQ(AppEnvironment::isTestProcess(ctx.variable, ctx.arguments), c.testing) << c.name;
    }
}

// Gives each test its own root on disk, passed in as the temporary folder, so links and folders
// made by one test can't change the result of another.
class TestDirectoryCheck : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString tmp() const { return dir.filePath(QStringLiteral("tmp")); }
    // Accepted paths come back with links resolved, and the system's temporary folder may itself
    // lie behind a link, so expected values must be built from this form.
    QString resolvedTmp() const { return Files::resolvingLinks(tmp()); }
    // Vellumark-Tests is deliberately not made here: a path that doesn't exist yet must also be
    // accepted.
    void SetUp() override { QDir(dir.path()).mkpath(QStringLiteral("tmp")); }
    std::optional<QString> check(const QString& path, const QString& session = kSession) const {
        return AppEnvironment::validatedTestingDirectory(path, session, tmp());
    }
};

TEST_F(TestDirectoryCheck, AcceptsOnlyTheSessionFolderSpelledThroughARoot) {
    const QString expected = resolvedTmp() + QStringLiteral("/Vellumark-Tests/") + kSession;
    EXPECT_EQ(check(tmp() + QStringLiteral("/Vellumark-Tests/") + kSession), expected);
    // The path is cleaned before it is compared, so "x/.." drops out even though x doesn't exist.
    EXPECT_EQ(check(tmp() + QStringLiteral("/Vellumark-Tests/x/../") + kSession), expected);
    EXPECT_EQ(check(QStringLiteral("Vellumark-Tests/") + kSession), std::nullopt);  // relative
    // Only the last digit differs, F for E: a well-formed id, but that of another session.
    EXPECT_EQ(check(tmp() + QStringLiteral("/Vellumark-Tests/0F8FAD5B-D9CB-469F-A165-70867728950F")),
              std::nullopt);
    // The last component is right, but the parent isn't the test folder under the temporary root.
    EXPECT_EQ(check(dir.filePath(QStringLiteral("elsewhere/")) + kSession), std::nullopt);
    EXPECT_EQ(check(tmp() + QStringLiteral("/Vellumark-Tests/") + kSession, QStringLiteral("not-a-uuid")),
              std::nullopt);
    // A lower-case session is a valid UUID but must match the last component exactly.
    EXPECT_EQ(check(tmp() + QStringLiteral("/Vellumark-Tests/") + kSession, kSession.toLower()),
              std::nullopt);

    // Another link that leads to the session folder is refused: the parent must be a root.
    QDir(tmp()).mkpath(QStringLiteral("Vellumark-Tests/") + kSession);
    // From here alias/<session> leads to the real session folder, so a check that compared only
    // resolved paths would accept it. Without the link the refusal below would prove nothing,
    // hence the assertion.
    ASSERT_TRUE(
        QFile::link(tmp() + QStringLiteral("/Vellumark-Tests"), dir.filePath(QStringLiteral("alias"))));
    EXPECT_EQ(check(dir.filePath(QStringLiteral("alias/")) + kSession), std::nullopt);
}

// The spelling is the one accepted in the test above; what changes is that a component on disk is
// a link. First it is the shared folder, then the session folder alone.
TEST_F(TestDirectoryCheck, LinkedTestOrSessionFoldersRefuseEveryCandidate) {
    QDir(dir.path()).mkpath(QStringLiteral("real/") + kSession);
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("real")), tmp() + QStringLiteral("/Vellumark-Tests")));
    EXPECT_EQ(check(tmp() + QStringLiteral("/Vellumark-Tests/") + kSession), std::nullopt);

    // A second root is needed because the first already has a link in place of Vellumark-Tests.
    // Here that folder is real, so only the link at the session level can cause the refusal.
    QTemporaryDir other;
    QDir(other.path()).mkpath(QStringLiteral("tmp/Vellumark-Tests"));
    QDir(other.path()).mkpath(QStringLiteral("target"));
    const QString otherTmp = other.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QFile::link(other.filePath(QStringLiteral("target")),
                            otherTmp + QStringLiteral("/Vellumark-Tests/") + kSession));
    EXPECT_EQ(AppEnvironment::validatedTestingDirectory(
                  otherTmp + QStringLiteral("/Vellumark-Tests/") + kSession, kSession, otherTmp),
              std::nullopt);
}

TEST(AppEnvironment, TestModeFoldersAndSuiteAreTheSessionsOwn) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("tmp"));
    const QString tmp = dir.filePath(QStringLiteral("tmp"));
    const QString resolved = Files::resolvingLinks(tmp);
    ManualMainQueue queue;

    // The lower-case session is brought to upper case before use, so it yields the same names as
    // kSession. The relative directory is not accepted, and the default place under the temporary
    // folder is used, not the data folder passed last.
    AppEnvironment env(ProcessContext::fixed({{"VELLUMARK_TESTING", "1"},
                                              {"VELLUMARK_TEST_SESSION", kSession.toLower()},
                                              {"VELLUMARK_TEST_DIRECTORY", "relative/path"}},
                                             {}, tmp, dir.filePath(QStringLiteral("config")),
                                             dir.filePath(QStringLiteral("data"))),
                       &queue);
    EXPECT_TRUE(env.isTesting());
    EXPECT_EQ(env.defaultsSuiteName(), QStringLiteral("Vellumark.Tests.") + kSession);
    EXPECT_EQ(env.applicationSupportDirectory(), resolved + QStringLiteral("/Vellumark-Tests/") + kSession);
    // This stands before the call to defaults(), so it speaks only for the getters above.
    EXPECT_FALSE(QDir(resolved + QStringLiteral("/Vellumark-Tests")).exists());  // reading creates nothing
    EXPECT_TRUE(env.defaults().filePath().startsWith(resolved + QStringLiteral("/Vellumark-Tests/")));

    // An invalid session gets a fresh one, kept for the whole process.
    AppEnvironment fresh(
        ProcessContext::fixed({{"VELLUMARK_TESTING", "1"}, {"VELLUMARK_TEST_SESSION", "nope"}}, {}, tmp),
        &queue);
    const QString suite = fresh.defaultsSuiteName();
    // A UUID without braces has 36 characters.
    EXPECT_EQ(suite.size(), QStringLiteral("Vellumark.Tests.").size() + 36);
    EXPECT_EQ(fresh.defaultsSuiteName(), suite);
    // "Vellumark.Tests." is 16 characters long, so mid(16) leaves the session id, which must be
    // the same one that ends the folder path.
    EXPECT_TRUE(fresh.applicationSupportDirectory().endsWith(suite.mid(16)));
}

// The shared test folder and the session folder are used only when they are this user's own,
// closed to others, and not links; otherwise a private folder of this process is taken.
TEST(AppEnvironment, AnUnsafeTestFolderFallsBackToAPrivateFreshLocation) {
    struct Case {
        const char* name;
        // Receives the case's root and the path of the shared folder, which doesn't exist yet. It
        // returns nothing because the ASSERT macros work only in functions returning void.
        std::function<void(const QString& root, const QString& tests)> arrange;
    };
    const Case cases[] = {
        {"the shared folder is a link",
         [](const QString& root, const QString& tests) {
             QDir(root).mkpath(QStringLiteral("attacker"));
             ASSERT_TRUE(QFile::link(root + QStringLiteral("/attacker"), tests));
         }},
        {"the shared folder is open to others",
         [](const QString&, const QString& tests) {
             QDir().mkpath(tests);
             // chmod sets the mode exactly, whereas the mode mkpath leaves depends on the umask.
             // 0755 lets others read but not write, and that is already too open.
             ASSERT_EQ(::chmod(QFile::encodeName(tests).constData(), 0755), 0);
         }},
        {"the session folder is open to others",
         [](const QString&, const QString& tests) {
             QDir().mkpath(tests + QLatin1Char('/') + kSession);
             // The shared folder is closed first, so that only the mode of the session folder can
             // be the reason for the fallback.
             ASSERT_EQ(::chmod(QFile::encodeName(tests).constData(), 0700), 0);
             ASSERT_EQ(::chmod(QFile::encodeName(tests + QLatin1Char('/') + kSession).constData(), 0775), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new root for each case, as the folders and modes left by one would decide the next.
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("tmp"));
        const QString tmp = dir.filePath(QStringLiteral("tmp"));
        const QString tests = tmp + QStringLiteral("/Vellumark-Tests");
        c.arrange(dir.path(), tests);
        ManualMainQueue queue;
        // The variable names the very folder that was made unfit, so asking for it explicitly must
        // not get round the check.
        AppEnvironment env(ProcessContext::fixed({{"VELLUMARK_TESTING", "1"},
                                                  {"VELLUMARK_TEST_SESSION", kSession},
                                                  {"VELLUMARK_TEST_DIRECTORY", tests + QLatin1Char('/') + kSession}},
                                                 {}, tmp),
                           &queue);
        const QString support = env.applicationSupportDirectory();
        // The final hyphen matters: it separates the private folder's name from the refused
        // "Vellumark-Tests/".
        EXPECT_TRUE(support.startsWith(tmp + QStringLiteral("/Vellumark-Tests-")));
        EXPECT_TRUE(support.endsWith(kSession));
        // The private location is picked once; a second call must not lead to another folder, or
        // files written earlier would be lost from view.
        EXPECT_EQ(env.applicationSupportDirectory(), support);
        EXPECT_TRUE(env.defaults().filePath().startsWith(tmp + QStringLiteral("/Vellumark-Tests-")));
    }

    // The same folders, this user's own and closed to others, are used.
    QTemporaryDir dir;
    const QString tests = dir.filePath(QStringLiteral("tmp/Vellumark-Tests"));
    QDir().mkpath(tests + QLatin1Char('/') + kSession);
    // Both levels must be closed. Under a common umask of 022 mkpath would leave them at 0755,
    // which the cases above show being refused.
    for (const QString& folder : {tests, tests + QLatin1Char('/') + kSession})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    ManualMainQueue queue;
    AppEnvironment env(ProcessContext::fixed({{"VELLUMARK_TESTING", "1"}, {"VELLUMARK_TEST_SESSION", kSession}},
                                             {}, dir.filePath(QStringLiteral("tmp"))),
                       &queue);
    EXPECT_EQ(env.applicationSupportDirectory(), Files::resolvingLinks(tests) + QLatin1Char('/') + kSession);
}

TEST(AppEnvironment, OutsideTestModeTheFoldersAreThePersonsWhateverTheTestVariablesSay) {
    ManualMainQueue queue;
    // Neither variable switches test mode on by itself, so both are ignored and the folder comes
    // from the data path with the application's name added.
    AppEnvironment env(
        ProcessContext::fixed({{"VELLUMARK_TEST_DIRECTORY", "/tmp/x"}, {"VELLUMARK_TEST_SESSION", kSession}},
                              {}, QStringLiteral("/tmp"), QStringLiteral("/home/p/.config"),
                              QStringLiteral("/home/p/.local/share")),
        &queue);
    EXPECT_FALSE(env.isTesting());
    EXPECT_EQ(env.applicationSupportDirectory(), QStringLiteral("/home/p/.local/share/Vellumark"));
    EXPECT_EQ(env.defaultsSuiteName(), QStringLiteral("Vellumark"));
}
