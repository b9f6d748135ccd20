/*
 * Follows a data pack from a chosen folder to the active pack, through the import state, its
 * message and the reload generation that tells readers to load again. The work runs in a manual
 * worker and its outcome returns over the main queue, so a held import needs the worker to run
 * first and the queue after it. Packs are built on disk with at most one chosen fault, or the
 * install operation is replaced to produce outcomes a pack cannot. A failed or repeated import
 * must leave the generation and the active pack as they were.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <limits>

#include "Vellumark/doctrine/PagesDoctrineDisciplineIntegration.h"
#include "Vellumark/pages/PagesRecords.h"
#include "platform/core/Cancellation.h"
#include "tests/doctrinecore/fixtures/DataPackBuilder.h"
#include "tests/support/TestServices.h"

using namespace vm;
using namespace vm::test;
using Fault = DataPackBuilder::Fault;
using State = PagesDoctrinePackImportState;

namespace {

// Follows the reason in failure messages, with its own leading space. The notices for a cancelled
// choice and an interrupted import have their own ending and do not carry it.
const QString kSuffix = QStringLiteral(" 현재 자료와 보관함은 변경하지 않았습니다.");
// Shared by three faults: a wrong checksum, a corpus with integrity issues and an undeclared file
// all give this one text.
const QString kChecksFailed = QStringLiteral("자료팩의 파일·해시·본문 검증을 통과하지 못했습니다.");

class IntegrationTest : public ::testing::Test {
public:
    TestServices t;
    std::shared_ptr<ManualDoctrineWork> work = std::make_shared<ManualDoctrineWork>();
    QTemporaryDir packs;

    // With an empty install the integration uses its own installation; a test passes a function to
    // decide the outcome itself.
    std::unique_ptr<PagesDoctrineDisciplineIntegration> make(
        PagesDoctrineDisciplineIntegration::InstallPack install = {}) {
        return std::make_unique<PagesDoctrineDisciplineIntegration>(
            supportFolder(), t.preferences(), *t.services().pagesCitations,
            DoctrineReaderEnvironment{&t.queue(), &t.clock(), work}, std::move(install));
    }
    QString supportFolder() const { return t.root() + QStringLiteral("/support"); }
    // Each name gives a separate folder, so one test can hold several packs side by side.
    QString pack(const QString& name, DataPackBuilder builder) {
        return builder.write(packs.path() + QLatin1Char('/') + name);
    }
    // Imports and waits for the outcome; the answer, or nothing when the caller's future has none.
    std::optional<bool> imported(PagesDoctrineDisciplineIntegration& integration, const QString& folder) {
        auto answer = integration.installSelectedPack(folder);
        // The worker has to finish before the queue runs, because its outcome is what the queue
        // then delivers.
        work->runPending();
        t.queue().runUntilIdle();
        // A cancelled future can be finished and still hold no result, and result() may not be
        // called on it, so each of these states is ruled out first.
        if (!answer.isFinished() || answer.isCanceled() || answer.resultCount() == 0) return std::nullopt;
        return answer.result();
    }
    // Asks the store on disk instead of the import state, so a test can tell what is really active
    // from what the message claims.
    static QString activeVersion(PagesDoctrineDisciplineIntegration& integration) {
        const auto active = integration.packStore()->loadActiveValidatedPack();
        return active ? active->manifest.packVersion : QStringLiteral("<none>");
    }
};

}  // namespace

TEST_F(IntegrationTest, CreationOnlyBuildsTheServices) {
    auto integration = make();
    t.queue().runUntilIdle();
    EXPECT_EQ(integration->packImportState(), State::of(State::Case::idle));
    EXPECT_FALSE(integration->packImportState().message());
    EXPECT_EQ(integration->reloadGeneration(), 0u);
    EXPECT_EQ(integration->packStore()->rootDirectory(), supportFolder() + QStringLiteral("/DoctrineDiscipline"));
    // Saved libraries live under this exact key; with another one they would no longer be found.
    EXPECT_EQ(integration->libraryStore()->storageKey(), QStringLiteral("Vellumark.doctrineDiscipline.library.v1"));
    EXPECT_EQ(integration->dataSource()->loadState().kind, DoctrineDataLoadState::Kind::notLoaded);
    // Building the services must not touch the disk or the preferences, so the support folder does
    // not exist yet.
    EXPECT_FALSE(QFileInfo::exists(supportFolder()));
    EXPECT_TRUE(t.preferences().keys().isEmpty());
}

TEST_F(IntegrationTest, ImportOutcomes) {
    // Each bad pack has a single fault, so its message can be traced to one check.
    struct Case {
        const char* name;
        QString version;
        Fault fault;
        QString message;
    } cases[] = {
        {"a good pack", QStringLiteral("2025.1"), Fault::none, QStringLiteral("자료팩 2025.1을 가져왔습니다.")},
        {"no manifest", QStringLiteral("1.0.0"), Fault::missingManifest,
         QStringLiteral("선택한 폴더에 자료팩 manifest.json이 없습니다.") + kSuffix},
        {"schema 2", QStringLiteral("1.0.0"), Fault::schemaVersion2,
         QStringLiteral("자료팩 형식 2은 이 앱이 지원하는 형식 1과 맞지 않습니다.") + kSuffix},
        {"a core too old", QStringLiteral("1.0.0"), Fault::coreTooNew,
         QStringLiteral("자료팩이 현재 교리와 장정 구성요소 0.1.0-dev과 호환되지 않습니다.") + kSuffix},
        {"not validated", QStringLiteral("1.0.0"), Fault::unvalidated,
         QStringLiteral("검증 완료로 승인된 자료팩이 아닙니다.") + kSuffix},
        {"rights unverified", QStringLiteral("1.0.0"), Fault::rightsUnverified,
         QStringLiteral("배포 권리가 승인된 자료팩이 아닙니다.") + kSuffix},
        {"an unsafe version", QStringLiteral("1.0.0"), Fault::unsafePackVersion,
         QStringLiteral("자료팩 버전 식별자가 올바르지 않습니다.") + kSuffix},
        {"a changed byte", QStringLiteral("1.0.0"), Fault::checksumMismatch, kChecksFailed + kSuffix},
        {"a corpus with integrity issues", QStringLiteral("1.0.0"), Fault::invalidCorpus, kChecksFailed + kSuffix},
        {"an undeclared file", QStringLiteral("1.0.0"), Fault::undeclaredFile, kChecksFailed + kSuffix},
    };
    int row = 0;
    for (const auto& c : cases) {
        // A support folder for each row keeps a pack installed by one row out of the next row's
        // store.
        QTemporaryDir support;
        auto integration = std::make_unique<PagesDoctrineDisciplineIntegration>(
            support.path(), t.preferences(), *t.services().pagesCitations,
            DoctrineReaderEnvironment{&t.queue(), &t.clock(), work});
        // Counts the signals separately from the generation's value, so a missing or doubled
        // notification shows up.
        int reloads = 0;
        QObject::connect(integration.get(), &PagesDoctrineDisciplineIntegration::reloadGenerationChanged,
                         [&] { ++reloads; });
        const bool good = c.fault == Fault::none;
        // A rejected pack still answers the caller, with false and not with an empty future. The
        // row number names the pack's folder, from "0" to "9".
        EXPECT_EQ(imported(*integration, pack(QString::number(row++), DataPackBuilder(c.version, c.fault))), good)
            << c.name;
        EXPECT_EQ(integration->packImportState().message(), c.message) << c.name;
        EXPECT_EQ(integration->packImportState().stateCase(), good ? State::Case::installed : State::Case::failed)
            << c.name;
        EXPECT_EQ(integration->reloadGeneration(), good ? 1u : 0u) << c.name;
        EXPECT_EQ(reloads, good ? 1 : 0) << c.name;
    }
    // Neither the good import nor the failed ones wrote to the preferences, where the user's
    // library is kept.
    EXPECT_TRUE(t.preferences().keys().isEmpty());
}

TEST_F(IntegrationTest, ASecondImportOfTheSameVersionChangesNothing) {
    auto integration = make();
    ASSERT_EQ(imported(*integration, pack("first", DataPackBuilder("1.0.0"))), true);
    ASSERT_EQ(imported(*integration, pack("second", DataPackBuilder("2.0.0"))), true);
    // Version 1.0.0 is installed but no longer active. Importing it again does not switch back to
    // it: 2.0.0 stays active and the generation stays at 2.
    EXPECT_EQ(imported(*integration, pack("again", DataPackBuilder("1.0.0"))), false);
    EXPECT_EQ(integration->packImportState().message(),
              QStringLiteral("자료팩 1.0.0은 이미 설치되어 있습니다.") + kSuffix);
    EXPECT_EQ(integration->reloadGeneration(), 2u);
    EXPECT_EQ(activeVersion(*integration), QStringLiteral("2.0.0"));
}

TEST_F(IntegrationTest, OneImportAtATime) {
    auto integration = make();
    // Holding the work keeps the first import in its importing state while the other calls arrive.
    work->setRunsAtOnce(false);
    auto first = integration->installSelectedPack(pack("first", DataPackBuilder("1.0.0")));
    auto second = integration->installSelectedPack(pack("second", DataPackBuilder("2.0.0")));
    // The second call is refused at once, with no turn of the worker or the queue.
    ASSERT_TRUE(second.isFinished());
    EXPECT_FALSE(second.result());
    // A chooser failure while the import runs is dropped.
    integration->recordPackSelectionFailure(PagesDoctrineDisciplineIntegration::folderChoiceCancelled());
    integration->recordPackSelectionFailure(Error(AppError(QStringLiteral("선택 실패"))));
    EXPECT_EQ(integration->packImportState(), State::of(State::Case::importing));
    EXPECT_EQ(integration->packImportState().message(), QStringLiteral("자료팩을 검증하고 가져오는 중입니다…"));
    // One piece of work is waiting, the first import's; the refused call queued nothing.
    EXPECT_EQ(work->pendingCount(), 1);
    work->runPending();
    t.queue().runUntilIdle();
    EXPECT_TRUE(first.result());
    EXPECT_EQ(activeVersion(*integration), QStringLiteral("1.0.0"));
    EXPECT_EQ(integration->reloadGeneration(), 1u);
}

TEST_F(IntegrationTest, FolderChooserOutcomes) {
    auto integration = make();
    // A cancelled choice arrives as an error value but is shown as a plain notice, not as a
    // failure.
    integration->recordPackSelectionFailure(PagesDoctrineDisciplineIntegration::folderChoiceCancelled());
    EXPECT_EQ(integration->packImportState().message(),
              QStringLiteral("자료팩 선택을 취소했습니다. 현재 자료는 그대로 유지됩니다."));
    // Of the platform error only the description reaches the user; the domain and the number 257
    // do not appear in the message.
    integration->recordPackSelectionFailure(
        Error(PlatformError(QStringLiteral("NSCocoaErrorDomain"), 257, QStringLiteral("폴더를 읽을 수 없습니다."))));
    EXPECT_EQ(integration->packImportState(), State::failed(QStringLiteral("폴더를 읽을 수 없습니다.") + kSuffix));
}

TEST_F(IntegrationTest, InstallOperationOutcomes) {
    struct Case {
        const char* name;
        std::function<QFuture<Result<QString>>()> install;
        State state;
    } cases[] = {
        {"reports a cancellation",
         [] { return QtFuture::makeReadyFuture(Result<QString>(std::unexpected(Error(CancellationError())))); },
         State::of(State::Case::interrupted)},
        {"its future cancelled",
         [] {
             // Gives a future that is finished and cancelled without holding a result. The
             // integration has to notice this before it asks for one.
             QPromise<Result<QString>> promise;
             promise.start();
             promise.future().cancel();
             promise.finish();
             return promise.future();
         },
         State::of(State::Case::interrupted)},
        {"another failure",
         [] { return QtFuture::makeReadyFuture(Result<QString>(std::unexpected(Error(AppError(QStringLiteral("디스크 오류")))))); },
         State::failed(QStringLiteral("디스크 오류") + kSuffix)},
    };
    for (const auto& c : cases) {
        // The replaced operation ignores the folder, so the path "/any" need not exist.
        auto integration = make([&c](const QString&) { return c.install(); });
        // Interrupted or failed, the caller gets false as an answer.
        EXPECT_EQ(imported(*integration, QStringLiteral("/any")), false) << c.name;
        EXPECT_EQ(integration->packImportState(), c.state) << c.name;
        EXPECT_EQ(integration->reloadGeneration(), 0u) << c.name;
    }
    EXPECT_EQ(State::of(State::Case::interrupted).message(),
              QStringLiteral("자료팩 가져오기가 중단되었습니다. 현재 자료와 보관함은 그대로 유지됩니다."));
}

TEST_F(IntegrationTest, AFinishedInstallCountsAfterItsCallerGaveUp) {
    auto integration = make();
    // Starts at 18446744073709551615, so the next successful import adds one and gives 0. The
    // generation therefore signals a change by being different, not by being larger.
    integration->setReloadGenerationForTesting(std::numeric_limits<quint64>::max());
    work->setRunsAtOnce(false);
    auto answer = integration->installSelectedPack(pack("pack", DataPackBuilder("3.0.0")));
    // The caller gives up while the work is still held, so the install runs from start to end with
    // nobody waiting for its answer.
    answer.cancel();
    work->runPending();
    t.queue().runUntilIdle();
    EXPECT_EQ(integration->packImportState(), State::installed(QStringLiteral("3.0.0")));
    EXPECT_EQ(integration->reloadGeneration(), 0u);  // wrapped
    // The pack is on disk and active, so the state and the generation have to report it even
    // though the caller's own future stays cancelled.
    EXPECT_EQ(activeVersion(*integration), QStringLiteral("3.0.0"));
    EXPECT_TRUE(answer.isCanceled());
}
