/*
 * Fixes when queued tasks run and in what order. ManualMainQueue runs tasks when the test calls
 * runPending, advance or runUntilIdle, and its time starts at zero, so delays are checked without
 * waiting. QtMainQueue is checked against a real Qt event loop turn.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include "platform/core/MainQueue.h"

using namespace vm;

TEST(ManualMainQueue, PostNeverRunsBeforeTheCallerReturns) {
    ManualMainQueue q;
    bool ran = false;
    q.post([&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(q.runPending(), 1);
    EXPECT_TRUE(ran);
}

TEST(ManualMainQueue, DelayedTasksRunInDueOrderThenPostingOrder) {
    ManualClock clock;
    const QDateTime start = clock.now();
    ManualMainQueue q(&clock);
    QStringList order;
    q.postAfter(0.45, [&] { order << QStringLiteral("0.45"); });
    q.postAfter(0.15, [&] { order << QStringLiteral("0.15a"); });
    q.postAfter(0.15, [&] { order << QStringLiteral("0.15b"); });
    q.post([&] {
        order << QStringLiteral("now");
        // A task posted while running goes after what is already due.
        q.postAfter(0.15, [&] { order << QStringLiteral("nested"); });
    });

    q.advance(0.2);
    EXPECT_EQ(order, (QStringList{"now", "0.15a", "0.15b", "nested"}));
    EXPECT_DOUBLE_EQ(q.now(), 0.2);
    EXPECT_EQ(clock.now(), start.addMSecs(200));
    // Time is now 0.4, still short of 0.45, so the size stays 4; the further 0.05 makes the last
    // task due.
    q.advance(0.2);
    EXPECT_EQ(order.size(), 4);
    q.advance(0.05);
    EXPECT_EQ(order.last(), QStringLiteral("0.45"));
    EXPECT_TRUE(q.isIdle());
}

TEST(ManualMainQueue, RunUntilIdleJumpsTimeAndDropsTasksWhoseContextIsGone) {
    ManualMainQueue q;
    int count = 0;
    auto* context = new QObject;
    q.postAfter(10, [&] { ++count; }, context);
    q.postAfter(5, [&] { ++count; });
    // The context dies before its task is due, so only the task at 5 counts. Time still ends at
    // 10, the due time of the dropped task.
    delete context;
    q.runUntilIdle();
    EXPECT_EQ(count, 1);
    EXPECT_DOUBLE_EQ(q.now(), 10.0);
}

TEST(QtMainQueue, PostRunsOnALaterLoopTurn) {
    QtMainQueue q;
    bool ran = false;
    q.post([&] { ran = true; });
    EXPECT_FALSE(ran);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}
