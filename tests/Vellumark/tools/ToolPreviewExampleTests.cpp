/*
 * Checks the before and after samples that explain each editing tool. Date samples are computed
 * from a clock and a time zone, so the tests set a manual clock and compare the text for chosen
 * days; the other samples are fixed strings with a presentation and an optional note. A further
 * test runs the real rules on the samples to keep the two in step, and the last one covers
 * equality of preview targets.
 */
#include <gtest/gtest.h>

#include "Vellumark/tools/ToolPreviewExample.h"
#include "tests/Vellumark/tools/ToolTestSupport.h"

using namespace vm;
using T = LocalEditingTool;
using P = ToolPreviewPresentation;

namespace {

// The clock lives just for this call; the example is returned by value and can be kept after it.
ToolPreviewExample exampleAt(T tool, const QDateTime& now) {
    const ManualClock clock(now);
    return previewExample(tool, clock, test::seoul());
}

}  // namespace

TEST(ToolPreviewExample, DateTextsFollowTheClock) {
    ManualClock clock(test::seoulTime(2026, 9, 1));
    EXPECT_EQ(ToolPreviewDateText::officialDate(clock.now(), test::seoul()),
              QStringLiteral("2026. 9. 1.(화)"));

    struct Row {
        QDateTime now;
        QString nextWeek;
        QString nextMonth;
    };
    // Weeks run from Monday to Sunday. Sunday 6 September still has the 7th as its next Monday,
    // while on Monday the 7th the next week starts on the 14th. The January row needs a month of
    // 28 days, although the current day is the 31st, and the December row moves into the next
    // year.
    const Row rows[] = {
        {test::seoulTime(2026, 9, 1), QStringLiteral("2026. 9. 7.(월) ~ 2026. 9. 13.(일)"),
         QStringLiteral("2026. 10. 1.(목) ~ 2026. 10. 31.(토)")},
        {test::seoulTime(2026, 9, 6), QStringLiteral("2026. 9. 7.(월) ~ 2026. 9. 13.(일)"),
         QStringLiteral("2026. 10. 1.(목) ~ 2026. 10. 31.(토)")},
        {test::seoulTime(2026, 9, 7), QStringLiteral("2026. 9. 14.(월) ~ 2026. 9. 20.(일)"),
         QStringLiteral("2026. 10. 1.(목) ~ 2026. 10. 31.(토)")},
        {test::seoulTime(2026, 1, 31), QStringLiteral("2026. 2. 2.(월) ~ 2026. 2. 8.(일)"),
         QStringLiteral("2026. 2. 1.(일) ~ 2026. 2. 28.(토)")},
        {test::seoulTime(2026, 12, 15), QStringLiteral("2026. 12. 21.(월) ~ 2026. 12. 27.(일)"),
         QStringLiteral("2027. 1. 1.(금) ~ 2027. 1. 31.(일)")},
    };
    for (const Row& row : rows) {
        clock.set(row.now);
        // Names the date of the failing row, because the rows share the same two assertions.
        SCOPED_TRACE(row.now.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(ToolPreviewDateText::nextWeekRange(clock, test::seoul()), row.nextWeek);
        EXPECT_EQ(ToolPreviewDateText::nextMonthRange(clock, test::seoul()), row.nextMonth);
    }

    // The sample birth date is 5 July 1993. One day before the birthday in 2026 the age is 32, and
    // on the day itself it is 2026 - 1993 = 33.
    clock.set(test::seoulTime(2026, 7, 4));
    EXPECT_EQ(ToolPreviewDateText::fullAge(clock, test::seoul()), 32);
    clock.set(test::seoulTime(2026, 7, 5));
    EXPECT_EQ(ToolPreviewDateText::fullAge(clock, test::seoul()), 33);
}

TEST(ToolPreviewExample, DateSamplesAreBuiltAtEveryRead) {
    const QDateTime september = test::seoulTime(2026, 9, 1);
    // Compares the whole example, with presentation and note; the checks after it look at the
    // after text alone. The bar marks the caret, which ends up behind the inserted date.
    EXPECT_EQ(
        exampleAt(T::todayDate, september),
        (ToolPreviewExample{QStringLiteral("설교일: │"), QStringLiteral("설교일: 2026. 9. 1.(화)│"), P::plain,
                            QStringLiteral("Pages의 현재 커서 위치에 오늘 날짜를 넣습니다.")}));
    EXPECT_EQ(exampleAt(T::nextWeekRange, september).after,
              QStringLiteral("기간: 2026. 9. 7.(월) ~ 2026. 9. 13.(일)│"));
    EXPECT_EQ(exampleAt(T::nextMonthRange, september).after,
              QStringLiteral("기간: 2026. 10. 1.(목) ~ 2026. 10. 31.(토)│"));
    EXPECT_EQ(exampleAt(T::fullAge, test::seoulTime(2026, 7, 5)).after, QStringLiteral("19930705(만 33세)"));

    // Across midnight the same tool gives a new sample.
    ManualClock clock(test::seoulTime(2026, 9, 1, 23, 59));
    const ToolPreviewExample before = previewExample(T::todayDate, clock, test::seoul());
    // Moves the clock from 23:59 into 2 September. A sample stored at the first read would still
    // show the 1st.
    clock.advance(120);
    const ToolPreviewExample after = previewExample(T::todayDate, clock, test::seoul());
    EXPECT_NE(before.after, after.after);
    EXPECT_EQ(after.after, QStringLiteral("설교일: 2026. 9. 2.(수)│"));
}

TEST(ToolPreviewExample, FixedSamplesWithTheirPresentationAndNote) {
    const QDateTime now = test::seoulTime(2026, 9, 1);
    struct Row {
        T tool;
        ToolPreviewExample example;
    };
    // The indentLines row has the same text before and after, because the shift is carried by its
    // indentation presentation and not by characters. In the changeAnalysis row, going from 30 to
    // 40 adds 10, and 10 / 30 gives the 33.3%. Rows with std::nullopt expect no note at all, which
    // is not the same as an empty one.
    const Row rows[] = {
        {T::collapseSpaces,
         {QStringLiteral("은혜가  충만합니다"), QStringLiteral("은혜가 충만합니다"), P::visibleSpaces,
          QStringLiteral("연속된 띄어쓰기를 한 칸으로 줄입니다.")}},
        {T::indentLines,
         {QStringLiteral("본문 설명\n적용 내용"), QStringLiteral("본문 설명\n적용 내용"), P::indentation,
          QStringLiteral("적용 결과는 각 줄이 오른쪽으로 한 단계 들어갑니다.")}},
        {T::tabsToSpaces,
         {QStringLiteral("믿음\t소망"), QStringLiteral("믿음    소망"), P::whitespaceTokens,
          QStringLiteral("탭 1개를 공백 4칸으로 바꿉니다.")}},
        {T::changeAnalysis,
         {QStringLiteral("30명 → 40명"), QStringLiteral("33.3% 증가\n10명 늘어남"), P::metric,
          QStringLiteral("두 수의 차이와 증감률을 읽기 쉬운 문장으로 계산합니다.")}},
        {T::estimateSermonTime,
         {QStringLiteral("설교문 6,200자"), QStringLiteral("약 19\u201324분"), P::metric,
          QStringLiteral("원고 분량을 바탕으로 예상 설교 시간을 계산합니다.")}},
        {T::auditBibleReferences,
         {QStringLiteral("요 3:16\n창 1:999"),
          QStringLiteral("\u2705 요한복음 3장 16절\n\u26A0\uFE0F 창세기 1장 999절 \u00B7 없는 구절"),
          P::validation, QStringLiteral("정상 구절은 초록색, 확인이 필요한 구절은 주황색으로 구분합니다.")}},
        {T::straightQuotes,
         {QStringLiteral("\u201C믿음\u201D"), QStringLiteral("\"믿음\""), P::plain, std::nullopt}},
        {T::smartQuotes,
         {QStringLiteral("\"믿음\""), QStringLiteral("\u201C믿음\u201D"), P::plain, std::nullopt}},
        {T::normalizeDashes,
         {QStringLiteral("믿음\u2014소망\u2013사랑"), QStringLiteral("믿음-소망-사랑"), P::plain,
          std::nullopt}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(exampleAt(row.tool, now), row.example) << rawValue(row.tool).toStdString();
    }
}

// The samples are written by hand; where a tool's rule applies to its own sample, running the
// rule must give the sample's "after", which catches a slip in either.
TEST(ToolPreviewExample, SamplesAgreeWithTheRules) {
    test::RulesFixture f;
    // AI follow-ups, a sample drawn indented, samples built from the clock, summaries of a
    // result, and a rule that needs the sermon service.
    const QSet<T> illustrative{
        T::applyParentheticalSuggestions,
        T::applyPurpleAIRevision,
        T::indentLines,
        T::fullAge,
        T::todayDate,
        T::nextWeekRange,
        T::nextMonthRange,
        T::changeAnalysis,
        T::estimateSermonTime,
        T::auditBibleReferences,
        T::normalizeBibleReferences,
    };
    // Goes through the full list of tools, so a new tool is checked against its rule unless it is
    // added to the set above.
    for (T tool : allLocalEditingTools()) {
        const ToolPreviewExample example = previewExample(tool, f.clock, test::seoul());
        // This holds for the illustrative tools as well: every preview needs something to start
        // from.
        EXPECT_FALSE(example.before.isEmpty()) << rawValue(tool).toStdString();
        if (!illustrative.contains(tool)) {
            // Without this check a sample that shows no change would pass as long as its rule left
            // the text alone.
            EXPECT_NE(example.before, example.after) << rawValue(tool).toStdString();
            EXPECT_EQ(f.rules.transform(example.before, tool), example.after) << rawValue(tool).toStdString();
        }
    }
}

TEST(EditingToolPreviewTarget, EqualByCaseAndTool) {
    using Target = EditingToolPreviewTarget;
    EXPECT_EQ(Target::local(T::sortLines), Target::local(T::sortLines));
    EXPECT_NE(Target::local(T::sortLines), Target::local(T::reverseLines));
    // A local and an AI target must differ whatever tools they hold, so the kind of target is part
    // of the comparison.
    EXPECT_NE(Target::local(T::collapseSpaces), Target::ai(AIToolKind::polish));
    EXPECT_EQ(Target::ai(AIToolKind::translate), Target::ai(AIToolKind::translate));
}
