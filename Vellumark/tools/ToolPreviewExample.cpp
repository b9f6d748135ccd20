/*
 * Supplies a before and after sample for a local editing tool, with a drawing style and, for some
 * tools, a note. The pairs are written out by hand and the tools themselves are not run here, so a
 * change in what a tool does has to be carried over to its sample. Four samples depend on the
 * present day: they go through the small date helpers, which take the day from the clock in the
 * given time zone and leave the calendar work to officialdates. No state is kept between calls.
 */
#include "Vellumark/tools/ToolPreviewExample.h"

#include "Vellumark/tools/OfficialDates.h"
#include "platform/core/MainQueue.h"

namespace vm {

namespace ToolPreviewDateText {

// The birth date has to match the literal 19930705 in the fullAge sample below; change both
// together. On 4 July 2026 the result is 32, a day later it is 33.
int fullAge(const Clock& clock, const QTimeZone& timeZone) {
    return officialdates::wholeYears(QDate(1993, 7, 5), officialdates::today(clock, timeZone));
}

// The moment is moved to the time zone before its date is taken. In the other order 31 August
// 16:00 UTC would give 31 August, although in Seoul it is already 1 September.
QString officialDate(const QDateTime& date, const QTimeZone& timeZone) {
    return officialdates::officialDateText(date.toTimeZone(timeZone).date());
}

// The week is counted from the day in timeZone, so late on a Sunday two zones can give ranges a
// week apart. The range is optional, and value_or keeps the sample readable without it.
QString nextWeekRange(const Clock& clock, const QTimeZone& timeZone) {
    return officialdates::nextWeekRange(officialdates::today(clock, timeZone))
        .value_or(QStringLiteral("다음 주 월요일 ~ 일요일"));
}

// The zone matters most at a month's end: at 31 August 16:00 UTC the next month is September in
// UTC, but October in Seoul, where September has begun.
QString nextMonthRange(const Clock& clock, const QTimeZone& timeZone) {
    return officialdates::nextMonthRange(officialdates::today(clock, timeZone))
        .value_or(QStringLiteral("다음 달 1일 ~ 마지막 날"));
}

}  // namespace ToolPreviewDateText

// Each case fills the struct in member order: before, after, presentation, note. The order matters
// because before and after are both strings and would swap without an error. std::nullopt means
// that the tool has no note.
ToolPreviewExample previewExample(LocalEditingTool tool, const Clock& clock, const QTimeZone& timeZone) {
    using T = LocalEditingTool;
    using P = ToolPreviewPresentation;
    // "│" stands for the text cursor in Pages, before and after the insertion.
    const QString cursor = QStringLiteral("│");
    // Shared by the two quote tools, whose samples mirror each other: it is the result of
    // straightQuotes and the input of smartQuotes.
    const QString quotedFaith = QStringLiteral("\"믿음\"");
    switch (tool) {
        // The texts differ by one space between the words, which is why the spaces are made
        // visible.
        case T::collapseSpaces:
            return {QStringLiteral("은혜가  충만합니다"), QStringLiteral("은혜가 충만합니다"),
                    P::visibleSpaces, QStringLiteral("연속된 띄어쓰기를 한 칸으로 줄입니다.")};
        // Two spaces go at either end; the one between the words stays.
        case T::trimLines:
            return {QStringLiteral("  말씀을 전합니다  "), QStringLiteral("말씀을 전합니다"),
                    P::visibleSpaces, QStringLiteral("문장 앞뒤에 붙은 불필요한 띄어쓰기만 지웁니다.")};
        case T::removeAllSpaces:
            return {QStringLiteral("설 교 제 목"), QStringLiteral("설교제목"), P::visibleSpaces,
                    QStringLiteral("선택한 글의 띄어쓰기를 모두 제거합니다.")};
        // Only the space in front of a comma goes. The one after it is kept.
        case T::normalizeKoreanSpacing:
            return {QStringLiteral("믿음 , 소망 , 사랑"), QStringLiteral("믿음, 소망, 사랑"),
                    P::visibleSpaces, QStringLiteral("쉼표와 마침표 앞의 잘못된 띄어쓰기를 정리합니다.")};
        case T::lowercaseEnglish:
            return {QStringLiteral("FAITH AND HOPE"), QStringLiteral("faith and hope"), P::plain,
                    std::nullopt};
        case T::uppercaseEnglish:
            return {QStringLiteral("faith and hope"), QStringLiteral("FAITH AND HOPE"), P::plain,
                    std::nullopt};
        case T::capitalizeSentences:
            return {QStringLiteral("god is love. amen."), QStringLiteral("God is love. Amen."), P::plain,
                    std::nullopt};
        // The space between the words is not part of an emoji and stays.
        case T::removeEmoji:
            return {QStringLiteral("기쁨😊 은혜✨"), QStringLiteral("기쁨 은혜"), P::plain, std::nullopt};
        // The text after the arrow replaces both the phrase in front and the parentheses
        // themselves.
        case T::applyParentheticalSuggestions:
            return {QStringLiteral("배달음식을 (→ 배달 음식을)"), QStringLiteral("배달 음식을"), P::plain,
                    QStringLiteral("AI가 빨간 괄호로 표시한 수정안을 본문에 반영합니다.")};
        // The input has three lines: the original, a marker line and the revision. Only the
        // revision is left.
        case T::applyPurpleAIRevision:
            return {QStringLiteral("원래 설교문\n↓ AI 수정본\n다듬어진 설교문"),
                    QStringLiteral("다듬어진 설교문"), P::lineBlocks,
                    QStringLiteral("원문과 보라색 AI 수정본을 함께 선택한 뒤 적용합니다.")};
        // Three line breaks in a row are two blank lines; the two that remain are one blank line.
        case T::collapseBlankLines:
            return {QStringLiteral("서론\n\n\n본론"), QStringLiteral("서론\n\n본론"), P::lineBlocks,
                    QStringLiteral("여러 빈 줄을 하나의 빈 줄로 정리합니다.")};
        case T::removeBlankLines:
            return {QStringLiteral("서론\n\n본론"), QStringLiteral("서론\n본론"), P::lineBlocks,
                    QStringLiteral("중간의 빈 줄을 없애고 문단을 이어 붙입니다.")};
        case T::joinLines:
            return {QStringLiteral("하나님은\n사랑이십니다"), QStringLiteral("하나님은 사랑이십니다"),
                    P::lineBlocks, QStringLiteral("줄마다 끊긴 글을 자연스러운 한 문장으로 합칩니다.")};
        case T::splitSentences:
            return {QStringLiteral("믿으십시오. 기도하십시오."), QStringLiteral("믿으십시오.\n기도하십시오."),
                    P::lineBlocks, QStringLiteral("문장이 끝날 때마다 새 줄로 나눕니다.")};
        // Three repairs in one sample: the line break with its two spaces becomes one space, the
        // run of three spaces becomes one, and the space before the full stop goes.
        case T::pdfCleanup:
            return {QStringLiteral("말씀이\n  우리를   살립니다 ."),
                    QStringLiteral("말씀이 우리를 살립니다."), P::lineBlocks,
                    QStringLiteral("PDF 복사로 생긴 줄 끊김·중복 공백·문장부호 앞 공백을 함께 정리합니다.")};
        case T::bulletList:
            return {QStringLiteral("믿음\n소망"), QStringLiteral("• 믿음\n• 소망"), P::lineBlocks,
                    std::nullopt};
        case T::squareList:
            return {QStringLiteral("주요 내용\n보충 내용"), QStringLiteral("□ 주요 내용\n□ 보충 내용"),
                    P::lineBlocks, std::nullopt};
        case T::circleList:
            return {QStringLiteral("첫 번째 항목\n두 번째 항목"),
                    QStringLiteral("○ 첫 번째 항목\n○ 두 번째 항목"), P::lineBlocks, std::nullopt};
        case T::dashList:
            return {QStringLiteral("하위 내용\n세부 내용"), QStringLiteral("- 하위 내용\n- 세부 내용"),
                    P::lineBlocks, std::nullopt};
        case T::referenceList:
            return {QStringLiteral("참고 말씀\n참고 문헌"), QStringLiteral("※ 참고 말씀\n※ 참고 문헌"),
                    P::lineBlocks, std::nullopt};
        case T::asteriskList:
            return {QStringLiteral("주석 내용\n추가 설명"), QStringLiteral("* 주석 내용\n* 추가 설명"),
                    P::lineBlocks, std::nullopt};
        case T::numberedList:
            return {QStringLiteral("서론\n본론"), QStringLiteral("1. 서론\n2. 본론"), P::lineBlocks,
                    std::nullopt};
        case T::quoteLines:
            return {QStringLiteral("내가 너와 함께하리라\n두려워하지 말라"),
                    QStringLiteral("> 내가 너와 함께하리라\n> 두려워하지 말라"), P::lineBlocks, std::nullopt};
        // Both texts are equal, so the indentation presentation has to show the difference. A
        // check that before and after differ would fail for this tool.
        case T::indentLines:
            return {QStringLiteral("본문 설명\n적용 내용"), QStringLiteral("본문 설명\n적용 내용"),
                    P::indentation, QStringLiteral("적용 결과는 각 줄이 오른쪽으로 한 단계 들어갑니다.")};
        case T::addThousandsSeparators:
            return {QStringLiteral("1200000원"), QStringLiteral("1,200,000원"), P::plain, std::nullopt};
        case T::removeNumberSeparators:
            return {QStringLiteral("1,200,000원"), QStringLiteral("1200000원"), P::plain, std::nullopt};
        case T::normalizePhoneNumbers:
            return {QStringLiteral("01012345678"), QStringLiteral("010-1234-5678"), P::plain, std::nullopt};
        // The counting words are dropped with the rest of the sentence: 120명 and 8명 give two
        // lines, 120 and 8.
        case T::extractNumbers:
            return {QStringLiteral("참석 120명, 새가족 8명"), QStringLiteral("120\n8"), P::lineBlocks,
                    QStringLiteral("문장 속 숫자만 찾아 한 줄에 하나씩 모읍니다.")};
        case T::arabicToCircled:
            return {QStringLiteral("1 2 3"), QStringLiteral("① ② ③"), P::plain, std::nullopt};
        case T::circledToArabic:
            return {QStringLiteral("① ② ③"), QStringLiteral("1 2 3"), P::plain, std::nullopt};
        // The reading adds up by place: 일만 is 10,000, 이천 2,000, 삼백 300 and 사십 40, together 12,340.
        case T::koreanMoney:
            return {QStringLiteral("12340"), QStringLiteral("금12,340원(금일만이천삼백사십원)"), P::plain,
                    std::nullopt};
        // A fixed date, independent of the clock. The month 09 and the day 01 lose their leading
        // zeros, and 1 September 2026 is a Tuesday, hence 화.
        case T::officialDate:
            return {QStringLiteral("20260901"), QStringLiteral("2026. 9. 1.(화)"), P::plain, std::nullopt};
        // The first number is the base: 40 - 30 = 10, and 10 / 30 is 33.3%.
        case T::changeAnalysis:
            return {QStringLiteral("30명 → 40명"), QStringLiteral("33.3% 증가\n10명 늘어남"), P::metric,
                    QStringLiteral("두 수의 차이와 증감률을 읽기 쉬운 문장으로 계산합니다.")};
        case T::normalizeDashes:
            return {QStringLiteral("믿음—소망–사랑"), QStringLiteral("믿음-소망-사랑"), P::plain,
                    std::nullopt};
        case T::normalizeEllipsis:
            return {QStringLiteral("주여....."), QStringLiteral("주여…"), P::plain, std::nullopt};
        case T::removeRepeatedPunctuation:
            return {QStringLiteral("아멘!!! 정말입니까???"), QStringLiteral("아멘! 정말입니까?"), P::plain,
                    std::nullopt};
        case T::normalizeBrackets:
            return {QStringLiteral("（말씀）［본문］"), QStringLiteral("(말씀)[본문]"), P::plain,
                    std::nullopt};
        case T::wrapParentheses:
            return {QStringLiteral("참고"), QStringLiteral("(참고)"), P::plain, std::nullopt};
        case T::wrapCornerQuotes:
            return {QStringLiteral("성경 인용"), QStringLiteral("「성경 인용」"), P::plain, std::nullopt};
        case T::removeSymbols:
            return {QStringLiteral("은혜★ 사랑◆"), QStringLiteral("은혜 사랑"), P::plain, std::nullopt};
        // One tab against four spaces. The two can look alike on screen, so this sample and its
        // inverse below are drawn as whitespace tokens.
        case T::tabsToSpaces:
            return {QStringLiteral("믿음\t소망"), QStringLiteral("믿음    소망"), P::whitespaceTokens,
                    QStringLiteral("탭 1개를 공백 4칸으로 바꿉니다.")};
        case T::spacesToTabs:
            return {QStringLiteral("믿음    소망"), QStringLiteral("믿음\t소망"), P::whitespaceTokens,
                    QStringLiteral("연속된 공백 4칸을 탭 1개로 바꿉니다.")};
        case T::fullWidthToHalfWidth:
            return {QStringLiteral("ＡＢＣ１２３"), QStringLiteral("ABC123"), P::plain, std::nullopt};
        case T::halfWidthToFullWidth:
            return {QStringLiteral("ABC123"), QStringLiteral("ＡＢＣ１２３"), P::plain, std::nullopt};
        // 믿음 comes first by its initial consonant; 사랑 and 소망 share theirs, so the vowel decides, ㅏ
        // before ㅗ.
        case T::sortLines:
            return {QStringLiteral("소망\n믿음\n사랑"), QStringLiteral("믿음\n사랑\n소망"), P::lineBlocks,
                    std::nullopt};
        case T::sortLinesDescending:
            return {QStringLiteral("믿음\n사랑\n소망"), QStringLiteral("소망\n사랑\n믿음"), P::lineBlocks,
                    std::nullopt};
        // The second 은혜 goes and the first keeps its place, so the order of the remaining lines
        // does not change.
        case T::removeDuplicateLines:
            return {QStringLiteral("은혜\n말씀\n은혜"), QStringLiteral("은혜\n말씀"), P::lineBlocks,
                    QStringLiteral("처음 나온 줄은 남기고 같은 내용의 줄은 제거합니다.")};
        case T::reverseLines:
            return {QStringLiteral("첫째\n둘째\n셋째"), QStringLiteral("셋째\n둘째\n첫째"), P::lineBlocks,
                    std::nullopt};
        // The input names a length instead of carrying a manuscript, and the minutes are a
        // literal, so a different reading speed in the tool does not reach this sample.
        case T::estimateSermonTime:
            return {QStringLiteral("설교문 6,200자"), QStringLiteral("약 19–24분"), P::metric,
                    QStringLiteral("원고 분량을 바탕으로 예상 설교 시간을 계산합니다.")};
        case T::normalizeBibleReferences:
            return {QStringLiteral("창1:1-3"), QStringLiteral("창세기 1장 1-3절"), P::plain, std::nullopt};
        // One line for either outcome: John 3:16 exists, while Genesis 1 ends at verse 31, so 999
        // is reported as missing.
        case T::auditBibleReferences:
            return {
                QStringLiteral("요 3:16\n창 1:999"),
                QStringLiteral("✅ 요한복음 3장 16절\n⚠️ 창세기 1장 999절 · 없는 구절"),
                P::validation,
                QStringLiteral("정상 구절은 초록색, 확인이 필요한 구절은 주황색으로 구분합니다.")};
        // Only the age is computed; arg puts it in place of %1 behind the unchanged digits.
        case T::fullAge:
            return {QStringLiteral("19930705"),
                    QStringLiteral("19930705(만 %1세)").arg(ToolPreviewDateText::fullAge(clock, timeZone)),
                    P::plain, std::nullopt};
        // The moment is passed on as it is, since officialDate does the zone conversion. The
        // cursor mark ends both texts, showing that the date goes in ahead of it.
        case T::todayDate:
            return {QStringLiteral("설교일: │"),
                    QStringLiteral("설교일: ") + ToolPreviewDateText::officialDate(clock.now(), timeZone) +
                        cursor,
                    P::plain, QStringLiteral("Pages의 현재 커서 위치에 오늘 날짜를 넣습니다.")};
        case T::nextWeekRange:
            return {QStringLiteral("기간: │"),
                    QStringLiteral("기간: ") + ToolPreviewDateText::nextWeekRange(clock, timeZone) + cursor,
                    P::plain,
                    QStringLiteral("Pages의 현재 커서 위치에 다음 주 월요일부터 일요일까지 넣습니다.")};
        case T::nextMonthRange:
            return {QStringLiteral("기간: │"),
                    QStringLiteral("기간: ") + ToolPreviewDateText::nextMonthRange(clock, timeZone) + cursor,
                    P::plain, QStringLiteral("Pages의 현재 커서 위치에 다음 달 전체 기간을 넣습니다.")};
        case T::straightQuotes:
            return {QStringLiteral("“믿음”"), quotedFaith, P::plain, std::nullopt};
        case T::smartQuotes:
            return {quotedFaith, QStringLiteral("“믿음”"), P::plain, std::nullopt};
    }
    // Reached only with a value that names no tool, such as a cast integer, and gives empty texts,
    // the plain style and no note. As the switch has no default label, a compiler with switch
    // warnings on can point out a new tool that has no sample.
    return {};
}

}  // namespace vm
