#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <memory>
#include <thread>

#include "DoctrineDisciplineUI/DoctrineAsync.h"
#include "platform/core/BackgroundThreads.h"

using namespace vm;

namespace {

// A future that a pool thread finishes: the answer waits for the main thread and comes through
// the queue; an owner gone by then hears nothing, even when its queue is gone too.
TEST(DoctrineAsync, AFutureFinishedOffTheMainThreadAnswersOnTheMainThreadOnly) {
    struct Case {
        bool ownerLives;
        bool cancelled;
    };
    for (const Case c : {Case{true, false}, Case{true, true}, Case{false, false}, Case{false, true}}) {
        auto queue = std::make_unique<ManualMainQueue>();
        auto owner = std::make_unique<QObject>();
        QPromise<int> promise;
        promise.start();
        std::optional<std::optional<int>> heard;
        awaitFuture<int>(promise.future(), *queue, owner.get(), [&](std::optional<int> value) { heard = value; });

        std::thread([&] {
            if (c.cancelled) promise.future().cancel();
            else promise.addResult(7);
            promise.finish();
        }).join();
        EXPECT_TRUE(queue->isIdle()) << "nothing reaches the queue from the pool thread";
        if (!c.ownerLives) {
            owner.reset();
            queue.reset();
        }
        QCoreApplication::processEvents();
        if (!c.ownerLives) {
            EXPECT_FALSE(heard.has_value());
            continue;
        }
        EXPECT_FALSE(heard.has_value()) << "never before a queue turn";
        queue->runUntilIdle();
        ASSERT_TRUE(heard.has_value());
        EXPECT_EQ(*heard, c.cancelled ? std::nullopt : std::optional(7));
    }
}

// The reader's blocking work runs on the program's own threads: Qt's global pool stays free for
// the image work the window's thread hands it and waits for.
TEST(DoctrineAsync, WorkRunsOnTheProgramsThreadsAndNeverInQtsGlobalPool) {
    ThreadPoolDoctrineWork work;
    QFuture<std::pair<bool, bool>> where = work.run([] {
        const QThread* thread = QThread::currentThread();
        return std::pair{QThreadPool::globalInstance()->contains(thread), backgroundThreads()->contains(thread)};
    });
    where.waitForFinished();
    EXPECT_EQ(where.result(), std::pair(false, true));
}

}  // namespace
