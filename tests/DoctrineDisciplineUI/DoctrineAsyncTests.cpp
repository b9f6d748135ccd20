#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPromise>
#include <memory>
#include <thread>

#include "DoctrineDisciplineUI/DoctrineAsync.h"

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

}  // namespace
