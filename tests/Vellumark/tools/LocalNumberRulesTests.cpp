/*
 * Runs the number, money, age and date rules through tables of input and expected text, then tests
 * the arithmetic beneath the change analysis directly. Rules that depend on the day read a clock
 * held by the fixture, which the tests set to fixed moments in Seoul time. Many rows show text
 * that must come back unchanged: input a rule cannot read with certainty is left as written. Rules
 * that insert a date are asked through insertionText, since transform leaves the text alone for
 * them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Vellumark/tools/LocalTextTransforms.h"
#include "tests/Vellumark/tools/ToolTestSupport.h"

using namespace vm;
using vm::test::expectRules;
using T = LocalEditingTool;

// Grouping starts at four digits and knows nothing of meaning, so the year 2026 becomes 2,026 like
// any other number. Removing separators takes out commas between digits only: the comma after "3"
// and those between letters stay.
TEST(LocalNumberRules, GroupingPhonesAndExtraction) {
    test::RulesFixture f;
    // Phone numbers are split from both ends: the last four digits, the area code in front, and
    // three or four digits between them. The code 02 has two digits, so 0212345678 gives
    // 02-1234-5678, while 031 and 010 have three. A run without a leading 0 or with too many
    // digits stays. Circled numbers cover 1 to 20; 0, 21 and 05 with its leading zero are left
    // alone. Extracted numbers keep their sign and commas and go one to a line, and no number
    // gives an empty text.
    expectRules(
        f.rules,
        {
            {T::addThousandsSeparators, QStringLiteral("총 1234567명, 12,345원, 2026년"),
             QStringLiteral("총 1,234,567명, 12,345원, 2,026년")},
            // Runs touching a comma and runs of three digits stay.
            {T::addThousandsSeparators, QStringLiteral("1234,5678 999"), QStringLiteral("1234,5678 999")},
            // Past 64 bits no digit may be rounded away.
            {T::addThousandsSeparators, QStringLiteral("1234567890123456789012345"),
             QStringLiteral("1,234,567,890,123,456,789,012,345")},
            // Digits of other scripts have no plain decimal reading.
            {T::addThousandsSeparators, QStringLiteral("\u0661\u0662\u0663\u0664"),
             QStringLiteral("\u0661\u0662\u0663\u0664")},
            {T::removeNumberSeparators, QStringLiteral("1,234,567과 a, b, 3,"),
             QStringLiteral("1234567과 a, b, 3,")},
            {T::normalizePhoneNumbers, QStringLiteral("01012345678"), QStringLiteral("010-1234-5678")},
            {T::normalizePhoneNumbers, QStringLiteral("02 123 4567"), QStringLiteral("02-123-4567")},
            {T::normalizePhoneNumbers, QStringLiteral("0212345678"), QStringLiteral("02-1234-5678")},
            {T::normalizePhoneNumbers, QStringLiteral("031-123-4567"), QStringLiteral("031-123-4567")},
            {T::normalizePhoneNumbers, QStringLiteral("031 1234 5678"), QStringLiteral("031-1234-5678")},
            {T::normalizePhoneNumbers, QStringLiteral("123456789"), QStringLiteral("123456789")},
            {T::normalizePhoneNumbers, QStringLiteral("0101234567890"), QStringLiteral("0101234567890")},
            // The space or hyphen after the number belongs to the text around it.
            {T::normalizePhoneNumbers, QStringLiteral("전화 01012345678 주세요"),
             QStringLiteral("전화 010-1234-5678 주세요")},
            {T::normalizePhoneNumbers, QStringLiteral("010 1234 5678-내선"),
             QStringLiteral("010-1234-5678-내선")},
            {T::extractNumbers, QStringLiteral("가격 -1,200.50원, 수량 3개"), QStringLiteral("-1,200.50\n3")},
            {T::extractNumbers, QStringLiteral("숫자 없음"), QString()},
            {T::arabicToCircled, QStringLiteral("1, 12, 20, 21, 0, 05"),
             QStringLiteral("①, ⑫, ⑳, 21, 0, 05")},
            {T::circledToArabic, QStringLiteral("①, ⑫, ⑳, ㉑"), QStringLiteral("1, 12, 20, ㉑")},
        });
}

// The amount appears twice, in figures grouped by the locale and in words. Commas and a closing 원
// in the input are accepted, and text that cannot be read as an amount comes back whole.
TEST(LocalNumberRules, AmountsInFiguresAndWords) {
    test::RulesFixture f;
    expectRules(
        f.rules,
        {
            {T::koreanMoney, QStringLiteral("12340"), QStringLiteral("금12,340원(금일만이천삼백사십원)")},
            {T::koreanMoney, QStringLiteral("12,340원"), QStringLiteral("금12,340원(금일만이천삼백사십원)")},
            {T::koreanMoney, QStringLiteral("0"), QStringLiteral("금0원(금영원)")},
            {T::koreanMoney, QStringLiteral("금액 없음"), QStringLiteral("금액 없음")},
            // Too many digits for 64 bits, and number characters that are no ASCII digits.
            {T::koreanMoney, QStringLiteral("99999999999999999999"), QStringLiteral("99999999999999999999")},
            {T::koreanMoney, QStringLiteral("① 100"), QStringLiteral("① 100")},
        });

    // Words are formed in groups of four digits: 12340 is 1 만 and 2340. Inside a group a 1 is not
    // spoken before 천, 백 or 십, so 1111 is 천백십일, but a group of 1 is, so 10000 is 일만. Zeros add
    // nothing: 20030005 is 2003 만 and 5. A negative value has no words and gives an empty string.
    const std::pair<qint64, QString> words[] = {
        {12340, QStringLiteral("일만이천삼백사십")},
        {10000, QStringLiteral("일만")},
        {100000000, QStringLiteral("일억")},
        {20030005, QStringLiteral("이천삼만오")},
        {1000, QStringLiteral("천")},
        {1111, QStringLiteral("천백십일")},
        {0, QStringLiteral("영")},
        {-5, QString()},
        {std::numeric_limits<qint64>::max(),
         QStringLiteral("구백이십이경삼천삼백칠십이조삼백육십팔억오천사백칠십칠만오천팔백칠")},
    };
    for (const auto& [value, text] : words) EXPECT_EQ(LocalToolRules::koreanNumber(value), text) << value;

    // The locale changes the separator in the figures, a dot in German, while the words stay
    // Korean.
    const LocalToolRules german(f.clock, test::seoul(), QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(german.formattedInteger(1234567), QStringLiteral("1.234.567"));
    EXPECT_EQ(german.transform(QStringLiteral("12345"), T::koreanMoney),
              QStringLiteral("금12.345원(금일만이천삼백사십오원)"));
}

TEST(LocalNumberRules, FullAgeCountsFromTheBirthday) {
    test::RulesFixture f;
    // One minute before midnight on the eve of the birthday: 2026 - 1993 is 33, less one because 5
    // July has not come yet. The two-digit year 27 is above 26 and is read as 1927, which gives
    // 99.
    f.clock.set(test::seoulTime(2026, 7, 4, 23, 59));
    expectRules(f.rules, {
                             {T::fullAge, QStringLiteral("19930705"), QStringLiteral("19930705(만 32세)")},
                             {T::fullAge, QStringLiteral("930705-1234567"), QStringLiteral("930705-1234567")},
                             {T::fullAge, QStringLiteral("1993705"), QStringLiteral("1993705")},
                             // Two-digit years above this year's are last century's.
                             {T::fullAge, QStringLiteral("260101"), QStringLiteral("260101(만 0세)")},
                             {T::fullAge, QStringLiteral("270101"), QStringLiteral("270101(만 99세)")},
                             {T::fullAge, QStringLiteral("생일 1993.07.05"),
                              QStringLiteral("생일 1993.07.05(만 32세)")},
                             // A date in the future counts as no years.
                             {T::fullAge, QStringLiteral("20301231"), QStringLiteral("20301231(만 0세)")},
                             // Impossible dates are no birth dates.
                             {T::fullAge, QStringLiteral("19931332"), QStringLiteral("19931332")},
                             {T::fullAge, QStringLiteral("19930230"), QStringLiteral("19930230")},
                         });
    // The day turns in Seoul, not in UTC.
    f.clock.set(test::seoulTime(2026, 7, 5, 0, 1));
    // Two minutes after the first moment the age has risen to 33. In UTC it is still 15:01 on 4
    // July, so a reckoning in UTC would have stayed at 32.
    EXPECT_EQ(f.rules.transform(QStringLiteral("19930705"), T::fullAge), QStringLiteral("19930705(만 33세)"));
}

// A date is a run of exactly eight ASCII digits that exists in the calendar. Nine digits in a row
// are no date, even if the first eight would be one, and 20240229 is accepted because 2024 is a
// leap year.
TEST(LocalNumberRules, OfficialDatesAndDateInsertions) {
    test::RulesFixture f;
    expectRules(f.rules,
                {
                    {T::officialDate, QStringLiteral("회의 20260101, 전화 202601011"),
                     QStringLiteral("회의 2026. 1. 1.(목), 전화 202601011")},
                    {T::officialDate, QStringLiteral("20261225/20240229"),
                     QStringLiteral("2026. 12. 25.(금)/2024. 2. 29.(목)")},
                    // Month 13, day 32 and 29 February of a common year stay as written.
                    {T::officialDate, QStringLiteral("20261332 20260132 20260229"),
                     QStringLiteral("20261332 20260132 20260229")},
                    {T::officialDate, QStringLiteral("\uFF12\uFF10\uFF12\uFF16\uFF10\uFF11\uFF10\uFF11"),
                     QStringLiteral("\uFF12\uFF10\uFF12\uFF16\uFF10\uFF11\uFF10\uFF11")},
                });

    EXPECT_EQ(f.rules.officialDateString(test::seoulTime(2026, 1, 1)), QStringLiteral("2026. 1. 1.(목)"));
    // 16:00 UTC on New Year's Eve is already New Year's Day in Seoul.
    EXPECT_EQ(f.rules.officialDateString(QDateTime(QDate(2025, 12, 31), QTime(16, 0), Qt::UTC)),
              QStringLiteral("2026. 1. 1.(목)"));

    struct Insertion {
        QDateTime now;
        T tool;
        QString text;
    };
    // Next week runs from the first Monday after today to its Sunday, so Saturday 3 January and
    // Sunday 4 January give the same range. Next month is counted from the month and not from the
    // day: 31 January gives 1 to 28 February, and December moves on to the next year.
    const Insertion insertions[] = {
        {test::seoulTime(2026, 12, 25), T::todayDate, QStringLiteral("2026. 12. 25.(금)")},
        // Monday gives the next week's Monday, Sunday the next day.
        {test::seoulTime(2026, 1, 5), T::nextWeekRange,
         QStringLiteral("2026. 1. 12.(월) ~ 2026. 1. 18.(일)")},
        {test::seoulTime(2026, 1, 4), T::nextWeekRange, QStringLiteral("2026. 1. 5.(월) ~ 2026. 1. 11.(일)")},
        {test::seoulTime(2026, 1, 3), T::nextWeekRange, QStringLiteral("2026. 1. 5.(월) ~ 2026. 1. 11.(일)")},
        {test::seoulTime(2026, 1, 31), T::nextMonthRange,
         QStringLiteral("2026. 2. 1.(일) ~ 2026. 2. 28.(토)")},
        {test::seoulTime(2026, 12, 31), T::nextMonthRange,
         QStringLiteral("2027. 1. 1.(금) ~ 2027. 1. 31.(일)")},
    };
    for (const Insertion& i : insertions) {
        f.clock.set(i.now);
        EXPECT_EQ(f.rules.insertionText(i.tool), i.text) << i.now.toString(Qt::ISODate).toStdString();
        // An insertion tool has its text from the clock, so transform hands the input back
        // unchanged.
        EXPECT_EQ(f.rules.transform(QStringLiteral("x"), i.tool), QStringLiteral("x"));
    }
    // nullopt tells the caller that the tool rewrites text and has nothing to insert, even for a
    // tool that deals with dates.
    EXPECT_EQ(f.rules.insertionText(T::officialDate), std::nullopt);
    EXPECT_EQ(f.rules.insertionText(T::collapseSpaces), std::nullopt);
}

// The rate is the difference divided by the old value: 10 of 30 gives 33.3%, with one decimal.
// From 0 there is no rate, so the sentence names the difference alone. The result replaces the
// whole text: the word before the first number and the lines after the match are gone, and the
// plus sign of +1.25 is dropped. Without an arrow between the numbers nothing changes.
TEST(LocalNumberRules, ChangeAnalysis) {
    test::RulesFixture f;
    expectRules(
        f.rules,
        {
            {T::changeAnalysis, QStringLiteral("30명 > 40명"),
             QStringLiteral("30명 → 40명으로 33.3% 증가(10명 ↑)")},
            {T::changeAnalysis, QStringLiteral("40 → 30"), QStringLiteral("40 → 30으로 25.0% 감소(10 ↓)")},
            {T::changeAnalysis, QStringLiteral("0명 > 5명"), QStringLiteral("0명 → 5명으로 증가(5명 ↑)")},
            {T::changeAnalysis, QStringLiteral("2.5kg -> 2.5kg"),
             QStringLiteral("2.5kg → 2.5kg으로 0.0% 변동 없음(0kg -)")},
            {T::changeAnalysis, QStringLiteral("작년 -2.5% > +1.25%"),
             QStringLiteral("-2.5% → 1.25%으로 150.0% 증가(3.75% ↑)")},
            // The unit ends with its line; what follows on later lines is no unit.
            {T::changeAnalysis, QStringLiteral("30명 > 40명\n"),
             QStringLiteral("30명 → 40명으로 33.3% 증가(10명 ↑)")},
            {T::changeAnalysis, QStringLiteral("30명 > 40명\r\n다음 줄"),
             QStringLiteral("30명 → 40명으로 33.3% 증가(10명 ↑)")},
            {T::changeAnalysis, QStringLiteral("30에서 40으로"), QStringLiteral("30에서 40으로")},
            {T::changeAnalysis, QStringLiteral("\u0663 > \u0664"), QStringLiteral("\u0663 > \u0664")},
        });
}

// finiteChange gives a result only if both inputs and everything computed from them are finite.
// 1.7e308 less -1.7e308 is 3.4e308, above the largest double of about 1.8e308; 1e10 divided by
// 1e-320 passes that limit too.
TEST(LocalTextTransforms, FiniteChangeAndCompactNumbers) {
    using namespace LocalTextTransforms;
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(finiteChange(inf, 1), std::nullopt);
    EXPECT_EQ(finiteChange(1, std::nan("")), std::nullopt);
    EXPECT_EQ(finiteChange(-1.7e308, 1.7e308), std::nullopt);  // the difference overflows
    EXPECT_EQ(finiteChange(1e-320, 1e10), std::nullopt);       // so does the rate
    const auto fromZero = finiteChange(0, 5);
    ASSERT_TRUE(fromZero);
    EXPECT_EQ(fromZero->difference, 5);
    // A start of 0 is no failure: the difference is still given, and only the rate is missing,
    // since it would divide by zero.
    EXPECT_EQ(fromZero->rate, std::nullopt);
    // The rate divides by the size of the old value without its sign: from -4 to 2 is a rise of 6,
    // and 6 / 4 gives 150. Dividing by -4 would report a fall.
    EXPECT_DOUBLE_EQ(finiteChange(-4, 2)->rate.value(), 150);

    // Numbers are rounded to two decimals and lose their trailing zeros, so 9.999 becomes 10 and
    // 2.5 stays 2.5. Small negative values round to zero and must not keep their minus sign.
    // Infinity and NaN give a fixed text instead of a number.
    const std::pair<double, QString> numbers[] = {
        {40, QStringLiteral("40")},
        {-5, QStringLiteral("-5")},
        {33.333, QStringLiteral("33.33")},
        {2.5, QStringLiteral("2.5")},
        {0.001, QStringLiteral("0")},
        {-0.001, QStringLiteral("0")},
        {-0.0, QStringLiteral("0")},
        {9.999, QStringLiteral("10")},
        {1e20, QStringLiteral("1e+20")},
        {inf, QStringLiteral("계산 불가")},
        {std::nan(""), QStringLiteral("계산 불가")},
    };
    for (const auto& [value, text] : numbers) EXPECT_EQ(compactNumber(value), text) << value;
}
