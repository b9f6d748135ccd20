#include <gtest/gtest.h>

#include <QSemaphore>
#include <QThread>
#include <stdexcept>

#include "platform/core/SerialJobQueue.h"
#include "tests/support/QtPrinters.h"

using namespace vm;

// On its own thread: jobs run one at a time in the order asked, each without waiting for the
// main thread, one that throws ends there and the next still runs, and the end of the program
// can wait for what is left, naming what has not ended.
TEST(SerialJobQueue, RunsJobsOneAtATimeInOrderOffTheCallingThread) {
    SerialJobQueue queue;
    QSemaphore firstMayEnd;
    QStringList order;  // written by the worker only
    QList<QThread*> threads;
    int running = 0;
    int mostAtOnce = 0;
    const auto job = [&](const QString& name, bool throws = false) {
        return [&, name, throws] {
            mostAtOnce = std::max(mostAtOnce, ++running);
            threads.append(QThread::currentThread());
            if (name == QLatin1String("first")) firstMayEnd.acquire();
            order.append(name);
            --running;
            if (throws) throw std::runtime_error("disk gone");
        };
    };
    queue.enqueue(QStringLiteral("first"), job(QStringLiteral("first")));
    queue.enqueue(QStringLiteral("throws"), job(QStringLiteral("throws"), true));
    queue.enqueue(QStringLiteral("last"), job(QStringLiteral("last")));
    EXPECT_EQ(queue.unfinished(), (QStringList{"first", "throws", "last"}));
    EXPECT_FALSE(queue.waitUntilIdle(0));

    firstMayEnd.release();
    ASSERT_TRUE(queue.waitUntilIdle(10'000));
    EXPECT_EQ(order, (QStringList{"first", "throws", "last"}));
    EXPECT_EQ(mostAtOnce, 1);
    for (QThread* thread : threads) EXPECT_NE(thread, QThread::currentThread());
    EXPECT_TRUE(queue.unfinished().isEmpty());
}

// A job that more work joined before it started says so; the label is its own to the end.
TEST(SerialJobQueue, AJobThatWorkJoinedIsRelabelled) {
    SerialJobQueue queue(SerialJobQueue::Mode::held);
    const quint64 first = queue.enqueue(QStringLiteral("a"), [] {});
    const quint64 second = queue.enqueue(QStringLiteral("b"), [] {});
    queue.relabel(second, QStringLiteral("b, c"));
    EXPECT_EQ(queue.unfinishedJobs(),
              (QList<SerialJobQueue::Job>{{first, QStringLiteral("a")}, {second, QStringLiteral("b, c")}}));
    EXPECT_TRUE(queue.runNext());
    queue.relabel(first, QStringLiteral("gone"));  // an ended job is no longer there to relabel
    EXPECT_EQ(queue.unfinished(), QStringList{QStringLiteral("b, c")});
}

// A job stuck past the wait: the program tells what has not ended and leaves without it.
TEST(SerialJobQueue, AnAbandonedJobIsNotWaitedForAtTheEnd) {
    QSemaphore release;
    QSemaphore ended;
    {
        SerialJobQueue queue;
        queue.enqueue(QStringLiteral("stuck"), [&] {
            release.acquire();
            ended.release();
        });
        queue.enqueue(QStringLiteral("after"), [] {});
        EXPECT_FALSE(queue.waitUntilIdle(20));
        EXPECT_EQ(queue.unfinished(), (QStringList{"stuck", "after"}));
        queue.abandon();
        // Work asked for while the window goes still finds the queue, behind the stuck job.
        queue.enqueue(QStringLiteral("asked later"), [&] { ended.release(); });
    }
    // The jobs themselves still end safely once the device answers.
    release.release();
    EXPECT_TRUE(ended.tryAcquire(2, 10'000));
}

// Tests drive the queue by hand, or have every job run as it is asked for.
TEST(SerialJobQueue, HeldAndInPlaceJobsRunOnTheCallingThread) {
    QStringList order;
    SerialJobQueue held(SerialJobQueue::Mode::held);
    held.enqueue(QStringLiteral("a"), [&] { order << QStringLiteral("a"); });
    held.enqueue(QStringLiteral("b"), [&] { throw 1; });
    held.enqueue(QStringLiteral("c"), [&] { order << QStringLiteral("c"); });
    EXPECT_TRUE(order.isEmpty());
    EXPECT_TRUE(held.runNext());
    EXPECT_EQ(held.unfinished(), (QStringList{"b", "c"}));
    EXPECT_EQ(held.runAll(), 2);
    EXPECT_EQ(order, (QStringList{"a", "c"}));
    EXPECT_FALSE(held.runNext());

    SerialJobQueue inPlace(SerialJobQueue::Mode::inPlace);
    inPlace.enqueue(QStringLiteral("d"), [&] { order << QStringLiteral("d"); });
    EXPECT_EQ(order.last(), QStringLiteral("d"));
    EXPECT_TRUE(inPlace.isIdle());
}
