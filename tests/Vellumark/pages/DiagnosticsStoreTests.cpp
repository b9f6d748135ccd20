/*
 * Tests the session's diagnostics log, which stamps each entry from a clock passed in and keeps a
 * limited number in memory. The manual clock makes times exact, so the text export can be compared
 * in full. Entries hold only a time, a category and a code, and the last test covers their names
 * and JSON form.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "Vellumark/pages/DiagnosticsStore.h"
#include "platform/core/MainQueue.h"

using namespace vm;
using Category = DiagnosticsStore::Category;
using Code = DiagnosticsStore::Code;

TEST(DiagnosticsStore, EmptyLogExportsOnlyTheHeader) {
    ManualClock clock;
    DiagnosticsStore store(clock);
    // No line break follows the header. Each record brings its own before it, so the export never
    // ends in one.
    EXPECT_EQ(
        store.exportText(),
        QStringLiteral("# Vellumark diagnostics (session only; not persisted)\ntimestamp\tcategory\tcode"));
    EXPECT_TRUE(store.records().isEmpty());
}

TEST(DiagnosticsStore, ExportWritesUtcMillisecondsInRecordOrder) {
    qputenv("TZ", "Asia/Seoul");  // the export is UTC whatever the local zone
    // Seoul is nine hours ahead of UTC, so 13:05:09.007 is exported as 04:05:09.007Z. Advancing by
    // 1.5 seconds gives 04:05:10.507Z.
    ManualClock clock(QDateTime(QDate(2026, 12, 16), QTime(13, 5, 9, 7), QTimeZone("Asia/Seoul")));
    DiagnosticsStore store(clock);
    store.record(Category::storage, Code::failure);
    store.record(Category::pages, Code::success);  // same millisecond: order kept
    clock.advance(1.5);
    store.record(Category::pages, Code::pagesAXSelectedText);
    EXPECT_EQ(store.exportText(), QStringLiteral("# Vellumark diagnostics (session only; not persisted)\n"
                                                 "timestamp\tcategory\tcode\n"
                                                 "2026-12-16T04:05:09.007Z\tstorage\tfailure\n"
                                                 "2026-12-16T04:05:09.007Z\tpages\tsuccess\n"
                                                 "2026-12-16T04:05:10.507Z\tpages\tpagesAXSelectedText"));
}

TEST(DiagnosticsStore, RingKeepsTheLastHundredInOrder) {
    // 100 just fills the ring, 101 pushes out one record, and 250 goes round more than twice.
    for (int total : {100, 101, 250}) {
        ManualClock clock;
        const QDateTime start = clock.now();
        DiagnosticsStore store(clock);
        for (int i = 0; i < total; ++i) {
            store.record(Category::ai, Code::success);
            clock.advance(1);
        }
        const auto records = store.records();
        ASSERT_EQ(records.size(), 100) << total;
        // Record i is stamped i seconds after the start, because the clock moves after each one.
        // With 250 records, 0 to 149 are gone, so the first kept is at 150 and the last at 249.
        EXPECT_EQ(records.first().timestamp, start.addSecs(total - 100)) << total;
        EXPECT_EQ(records.last().timestamp, start.addSecs(total - 1)) << total;
    }
}

// Emptying a ring that has wrapped starts it over: the records after it are the only ones, in order.
TEST(DiagnosticsStore, ClearingAWrappedRingStartsItOver) {
    ManualClock clock;
    DiagnosticsStore store(clock);
    // In a ring of 100, 150 records leave the oldest one in the middle, so clearing must reset
    // where reading begins and not just the count.
    for (int i = 0; i < 150; ++i) store.record(Category::ai, Code::success);
    store.clear();
    EXPECT_EQ(store.exportText(), DiagnosticsStore::kExportHeader);
    store.record(Category::storage, Code::failure);
    clock.advance(1);
    store.record(Category::pages, Code::cancelled);
    const auto records = store.records();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].category, Category::storage);
    EXPECT_EQ(records[1].code, Code::cancelled);
}

TEST(DiagnosticsStore, RawValuesAndRecordJson) {
    EXPECT_EQ(DiagnosticsStore::codeFromRawValue(QStringLiteral("pagesAXFrontmost")), Code::pagesAXFrontmost);
    // Names are matched with their case: "Success" is not "success", and an unknown name gives no
    // value instead of a default.
    EXPECT_EQ(DiagnosticsStore::codeFromRawValue(QStringLiteral("Success")), std::nullopt);
    EXPECT_EQ(DiagnosticsStore::categoryFromRawValue(QStringLiteral("ai")), Category::ai);

    // 978,307,200 seconds after the Unix epoch is the start of 2001 in UTC. JSON times count
    // seconds from there, so this instant becomes 1.5.
    const DiagnosticsStore::Record r{QDateTime::fromMSecsSinceEpoch(978307201500LL, Qt::UTC), Category::pages,
                                     Code::cancelled};
    const QJsonObject json = r.toJson();
    EXPECT_EQ(json.value(QStringLiteral("timestamp")).toDouble(), 1.5);
    EXPECT_EQ(DiagnosticsStore::Record::fromJson(json).value(), r);
    // Each bad object differs from the valid one in a single field, so that field alone explains
    // the failure.
    QJsonObject unknown = json;
    unknown[QStringLiteral("code")] = QStringLiteral("nope");
    EXPECT_FALSE(DiagnosticsStore::Record::fromJson(unknown));
    QJsonObject missing = json;
    missing.remove(QStringLiteral("category"));
    EXPECT_FALSE(DiagnosticsStore::Record::fromJson(missing));
}
