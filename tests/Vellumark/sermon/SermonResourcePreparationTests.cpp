/*
 * Exercises how SermonResourcePreparation moves a resource between idle, loading, ready and
 * failed, and how it answers the callers waiting for it. The fixture connects one preparation
 * object to a data service whose loader is either a set of in-memory files or a gate that holds
 * each load. Outcomes come back through the manual main queue or the Qt event loop, so a test has
 * to settle before it looks at a finished run. Tests on the gate first wait until a load has
 * entered, then act, and only then release it.
 */
#include <gtest/gtest.h>
#include <QThreadPool>

#include "Vellumark/common/StatusLine.h"
#include "Vellumark/pages/PagesRecords.h"
#include "Vellumark/sermon/SermonResourcePreparation.h"
#include "tests/Vellumark/sermon/SermonTestSupport.h"
#include "tests/support/TestServices.h"
#include "platform/core/BackgroundThreads.h"

namespace vm {
namespace {

using Kind = SermonResourcePreparationState::Kind;

// One caller waiting for a resource: every outcome it was handed, in order.
struct Waiter {
    // Kept as a list so that a completion called twice shows up, instead of overwriting the first
    // outcome.
    QList<VoidResult> outcomes;
    // The callback holds a pointer to this Waiter, which must therefore stay alive and in place
    // until its outcome has arrived.
    SermonResourcePreparation::Completion completion() {
        return [this](VoidResult result) { outcomes.append(std::move(result)); };
    }
    bool succeededOnce() const { return outcomes.size() == 1 && outcomes[0].has_value(); }
    bool cancelledOnce() const {
        return outcomes.size() == 1 && !outcomes[0] &&
               SermonResourcePreparation::isCancellation(outcomes[0].error());
    }
    // Gives an empty string for a success, for no outcome and for more than one, so equality of
    // two failures proves something only together with a check of the text.
    QString failure() const {
        return outcomes.size() == 1 && !outcomes[0] ? outcomes[0].error().description() : QString();
    }
};

class SermonResourcePreparationTest : public ::testing::Test {
protected:
    // Member order matters from here on: the service is built from the bundle, environment and
    // files, and the preparation from the service and status, so each must be declared before its
    // users.
    test::TestServices t;
    StatusLine status;
    ResourceBundle bundle{t.root() + QStringLiteral("/bundle")};
    SermonDataService::Environment environment{bundle, t.root() + QStringLiteral("/support"), &t.queue()};
    test::MemoryResources files;
    test::GatedLoader gate;
    SharedSermonDataService shared = serviceOver(files.loader());
    // The preparation gets a function that returns the member, not a copy of the service. A test
    // can thus assign another service to shared before its first prepare call and have it used.
    SermonResourcePreparation preparation{[this]() -> const SharedSermonDataService& { return shared; },
                                          status};
    const SermonDataResource hymns = SermonDataResource::hymns();
    const SermonDataResource readings = SermonDataResource::responsiveReadings();

    ~SermonResourcePreparationTest() override {
        // Lets go of every held load before the loaders' owners go.
        gate.release.release(100);
        // Running loads use files and gate through plain pointers, and those members are destroyed
        // right after this body.
        vm::backgroundThreads()->waitForDone();
    }

    SharedSermonDataService serviceOver(ResourceDataLoader loader) {
        return std::make_shared<SermonDataService>(bundle, std::move(loader), false, environment);
    }
    Kind kind(const SermonDataResource& resource) const {
        return preparation.sermonResourcePreparationState(resource).kind;
    }
    // Waits for the run to end, not for success, so it serves the failing cases as well; callers
    // check the state themselves.
    void settle(const SermonDataResource& resource) {
        test::settleUntil(t.queue(), [&] { return !preparation.hasRunningPreparation(resource); });
    }
    void makeReady(const SermonDataResource& resource) {
        preparation.prepareSermonResource(resource, false);
        settle(resource);
        // A fatal assertion in a helper leaves only the helper. The failure is recorded, but the
        // calling test goes on.
        ASSERT_EQ(kind(resource), Kind::ready);
    }
};

TEST_F(SermonResourcePreparationTest, AReadyResourceAnswersBeforeTheCallReturnsWithoutATask) {
    files.put(QStringLiteral("Hymns"), test::hymnsJson({1}));
    makeReady(hymns);
    Waiter waiter;
    preparation.prepareSermonResource(hymns, false, waiter.completion());
    // Checked without settling, which proves that the completion ran inside the call itself.
    EXPECT_TRUE(waiter.succeededOnce());
    EXPECT_FALSE(preparation.hasRunningPreparation(hymns));
    EXPECT_EQ(kind(hymns), Kind::ready);
    EXPECT_EQ(files.reads(QStringLiteral("Hymns")), 1);
}

TEST_F(SermonResourcePreparationTest, CallersWhileLoadingShareTheOneRun) {
    files.put(QStringLiteral("Hymns"), test::hymnsJson({1}));
    Waiter first, second;
    preparation.prepareSermonResource(hymns, false, first.completion());
    EXPECT_EQ(kind(hymns), Kind::loading);
    preparation.prepareSermonResource(hymns, false, second.completion());
    // The second request must not answer the first caller early; both wait for the one load, which
    // is why the read count below is 1.
    EXPECT_TRUE(first.outcomes.isEmpty());
    settle(hymns);
    EXPECT_TRUE(first.succeededOnce());
    EXPECT_TRUE(second.succeededOnce());
    EXPECT_EQ(files.reads(QStringLiteral("Hymns")), 1);
    EXPECT_EQ(kind(hymns), Kind::ready);
}

// A retry while loading supersedes the run in flight: its late outcome is dropped, and every
// waiter, from before and after, gets the new run's outcome.
TEST_F(SermonResourcePreparationTest, ARetryWhileLoadingServesEveryWaiterWithTheNewRun) {
    shared = serviceOver(gate.loader());
    // The old run would succeed and the new one fails. If the superseded outcome leaked through,
    // the state would be ready or a waiter would hold a success.
    gate.answers = {test::hymnsJson({1}), "broken"};
    Waiter before, after;
    preparation.prepareSermonResource(hymns, false, before.completion());
    // The first load must have taken its answer before the retry starts, otherwise the two runs
    // could swap answers.
    gate.entered.acquire();
    preparation.prepareSermonResource(hymns, true, after.completion());
    gate.entered.acquire();
    EXPECT_EQ(kind(hymns), Kind::loading);
    EXPECT_TRUE(before.outcomes.isEmpty());

    gate.release.release(2);
    settle(hymns);
    // settle ends with the new run, while the old load may still be on its way. Waiting for the
    // threads and then delivering posted events gives a late outcome its chance to do damage
    // before the checks.
    vm::backgroundThreads()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(before.failure(), after.failure());
    EXPECT_TRUE(after.failure().startsWith(QStringLiteral("Hymns.json 자료 형식을 확인하지 못했습니다")))
        << after.failure().toStdString();
    EXPECT_EQ(kind(hymns), Kind::failed);
    EXPECT_EQ(preparation.sermonResourcePreparationState(hymns).failureText, after.failure());
}

TEST_F(SermonResourcePreparationTest, CancellingOneResourceEndsItsWaitersAndItsRunLeavesNoTrace) {
    shared = serviceOver(gate.loader());
    gate.answers = {test::hymnsJson({1})};
    Waiter waiter;
    preparation.prepareSermonResource(hymns, false, waiter.completion());
    gate.entered.acquire();
    preparation.cancelSermonResourcePreparation(hymns);
    // No event loop has run since the cancel, so the waiter was told within the call, while its
    // load is still held in the gate.
    EXPECT_TRUE(waiter.cancelledOnce());
    EXPECT_EQ(kind(hymns), Kind::idle);
    EXPECT_EQ(status.status(), QStringLiteral("찬송가 자료 준비를 취소했습니다."));

    // Lets the cancelled load finish with valid hymns and drains both delivery routes. The state
    // must stay idle and the waiter must not be called a second time.
    gate.release.release();
    vm::backgroundThreads()->waitForDone();
    t.queue().runUntilIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(kind(hymns), Kind::idle);
    EXPECT_EQ(waiter.outcomes.size(), 1);
}

TEST_F(SermonResourcePreparationTest, CancellingAllResetsOnlyWhatIsLoading) {
    files.put(QStringLiteral("Hymns"), test::hymnsJson({1}));
    makeReady(hymns);
    preparation.prepareSermonResource(readings, false);  // no file: fails
    settle(readings);
    ASSERT_EQ(kind(readings), Kind::failed);
    const SermonDataResource bible = SermonDataResource::bible(BibleTranslation::niv);
    Waiter waiter;
    preparation.prepareSermonResource(bible, false, waiter.completion());
    // A marker text: cancelling everything leaves the status line alone, whereas cancelling a
    // single resource writes a message there.
    status.setStatus(QStringLiteral("그대로"));

    preparation.cancelAllSermonResourcePreparation();
    EXPECT_EQ(kind(hymns), Kind::ready);
    EXPECT_EQ(kind(readings), Kind::failed);
    EXPECT_EQ(kind(bible), Kind::idle);
    EXPECT_FALSE(preparation.hasRunningPreparation(bible));
    EXPECT_TRUE(waiter.cancelledOnce());
    EXPECT_EQ(status.status(), QStringLiteral("그대로"));
}

TEST_F(SermonResourcePreparationTest, AFailedResourceFailsAgainWithoutRetryAndReloadsWithIt) {
    preparation.prepareSermonResource(hymns, false);
    settle(hymns);
    const QString message = preparation.sermonResourcePreparationState(hymns).failureText;
    EXPECT_EQ(message, QStringLiteral("Hymns.json 자료 파일을 앱에서 찾지 못했습니다."));

    // The file exists from now on, yet a request without retry does not look for it: the read
    // count stays at 1.
    files.put(QStringLiteral("Hymns"), test::hymnsJson({1}));
    Waiter cached;
    preparation.prepareSermonResource(hymns, false, cached.completion());
    // Unlike a ready resource, a failed one goes through loading again, and its remembered failure
    // arrives only after settling.
    EXPECT_EQ(kind(hymns), Kind::loading);
    settle(hymns);
    EXPECT_EQ(cached.failure(), message);  // the service's remembered failure
    EXPECT_EQ(files.reads(QStringLiteral("Hymns")), 1);

    Waiter retried;
    preparation.prepareSermonResource(hymns, true, retried.completion());
    settle(hymns);
    EXPECT_TRUE(retried.succeededOnce());
    EXPECT_EQ(kind(hymns), Kind::ready);
}

TEST_F(SermonResourcePreparationTest, WithoutAServiceEveryCallerFailsAtOnce) {
    // The service's own error text must not reach the caller, who gets a general message instead,
    // at once and without a run being started.
    shared = std::unexpected(Error(AppError(QStringLiteral("내부 사정"))));
    Waiter waiter;
    preparation.prepareSermonResource(hymns, false, waiter.completion());
    EXPECT_EQ(waiter.failure(), QStringLiteral("자료 서비스를 시작하지 못했습니다."));
    EXPECT_EQ(preparation.sermonResourcePreparationState(hymns),
              SermonResourcePreparationState::failed(QStringLiteral("자료 서비스를 시작하지 못했습니다.")));
    EXPECT_FALSE(preparation.hasRunningPreparation(hymns));
}

}  // namespace
}  // namespace vm
