/*
 * Serves as the catalogue of the local editing tools and of the categories that group them. Two
 * static tables, indexed by the enum's number, supply the texts, and the small accessors read
 * single columns from them. The raw value is the identity used outside memory: JSON output writes
 * it, hashing uses it and the reverse lookups search for it. The order of the rows, the enum's
 * numbering and the table sizes therefore have to change together. The list of available tools is
 * a filtered view of the full one, and lookups from stored text deliberately go through the full
 * list.
 */
#include "Vellumark/tools/LocalEditingTool.h"

#include <QHashFunctions>
#include <array>

#include "platform/core/RawValue.h"

namespace vm {

namespace {

// One row of the catalogue. The row does not name its enum case; the link between them is the
// position alone, with rawValue as a readable hint of which case belongs there.
struct LocalToolInfo {
    // The stored identity of the tool. It has to be unique and stay unchanged, because layouts
    // written with the old text would no longer lead back to the tool. Title and detail can be
    // reworded without that effect.
    QString rawValue;
    QString title;
    QString detail;
    // A symbol name rather than a picture or a path. It does not identify a tool, since several
    // rows share one, as the first four do with "textformat".
    QString icon;
    ToolCategory category;
};

// Sizes the table and also drives the loop in allLocalEditingTools, so it has to equal the number
// of enum cases. With too many rows the table does not compile. With too few it does compile, and
// the remaining rows hold empty strings, so raising this number without adding a row gives a tool
// without id or title.
constexpr size_t kToolCount = 57;

// Strings are built once; reading a property copies a shared string and allocates nothing.
const std::array<LocalToolInfo, kToolCount>& toolTable() {
    // Rows follow the enum's numbering from 0: value 10 reads "collapseBlankLines" and value 56,
    // the last, reads "auditBibleReferences". Inserting or moving a row without the same change in
    // the enum shifts the texts of every tool behind it, and nothing reports it. The table is
    // built on the first call, which C++ makes safe against concurrent first calls, and it lives
    // until the program ends, so references to its rows stay valid.
    static const std::array<LocalToolInfo, kToolCount> table{{
        {QStringLiteral("collapseSpaces"), QStringLiteral("중복 공백 정리"),
         QStringLiteral("여러 칸의 공백과 탭을 한 칸으로 바꿉니다."), QStringLiteral("textformat"),
         ToolCategory::text},
        {QStringLiteral("trimLines"), QStringLiteral("줄 앞뒤 공백 제거"),
         QStringLiteral("각 줄 시작과 끝의 불필요한 공백을 지웁니다."), QStringLiteral("textformat"),
         ToolCategory::text},
        {QStringLiteral("removeAllSpaces"), QStringLiteral("모든 공백 제거"),
         QStringLiteral("줄바꿈은 유지하고 가로 공백을 모두 지웁니다."), QStringLiteral("textformat"),
         ToolCategory::text},
        {QStringLiteral("normalizeKoreanSpacing"), QStringLiteral("문장부호 앞 공백 제거"),
         QStringLiteral("쉼표·마침표·괄호 앞의 잘못된 공백을 정리합니다."), QStringLiteral("textformat"),
         ToolCategory::text},
        {QStringLiteral("lowercaseEnglish"), QStringLiteral("영문 소문자"),
         QStringLiteral("영문자를 모두 소문자로 바꿉니다."), QStringLiteral("character.cursor.ibeam"),
         ToolCategory::text},
        {QStringLiteral("uppercaseEnglish"), QStringLiteral("영문 대문자"),
         QStringLiteral("영문자를 모두 대문자로 바꿉니다."), QStringLiteral("character.cursor.ibeam"),
         ToolCategory::text},
        {QStringLiteral("capitalizeSentences"), QStringLiteral("영문 문장 첫 글자 대문자"),
         QStringLiteral("영문 문장의 첫 알파벳을 대문자로 바꿉니다."),
         QStringLiteral("character.cursor.ibeam"), ToolCategory::text},
        {QStringLiteral("removeEmoji"), QStringLiteral("이모지 제거"),
         QStringLiteral("그림 이모지와 장식용 기호를 제거합니다."), QStringLiteral("face.smiling.inverse"),
         ToolCategory::text},
        {QStringLiteral("applyParentheticalSuggestions"), QStringLiteral("괄호 수정사항 적용"),
         QStringLiteral("빨간색 (→ 수정안) 괄호를 실제 본문으로 확정합니다."),
         QStringLiteral("checkmark.circle.fill"), ToolCategory::text},
        {QStringLiteral("applyPurpleAIRevision"), QStringLiteral("AI 수정본 적용"),
         QStringLiteral("원문 아래의 보라색 AI 수정본을 실제 본문으로 확정합니다."),
         QStringLiteral("wand.and.stars"), ToolCategory::text},
        {QStringLiteral("collapseBlankLines"), QStringLiteral("빈 줄 하나로 정리"),
         QStringLiteral("연속된 빈 줄을 빈 줄 하나로 줄입니다."), QStringLiteral("paragraphsign"),
         ToolCategory::paragraph},
        {QStringLiteral("removeBlankLines"), QStringLiteral("빈 줄 모두 제거"),
         QStringLiteral("내용이 없는 줄을 모두 제거합니다."), QStringLiteral("paragraphsign"),
         ToolCategory::paragraph},
        {QStringLiteral("joinLines"), QStringLiteral("줄바꿈을 문장으로 합치기"),
         QStringLiteral("문단 내부 줄바꿈을 공백으로 연결합니다."), QStringLiteral("paragraphsign"),
         ToolCategory::paragraph},
        {QStringLiteral("splitSentences"), QStringLiteral("문장마다 줄바꿈"),
         QStringLiteral("마침표·물음표·느낌표 뒤에서 줄을 나눕니다."), QStringLiteral("paragraphsign"),
         ToolCategory::paragraph},
        {QStringLiteral("pdfCleanup"), QStringLiteral("PDF 복사문 한 번에 정리"),
         QStringLiteral("PDF에서 생긴 줄바꿈·큰 공백·문장부호 공백을 한 번에 정리합니다."),
         QStringLiteral("paragraphsign"), ToolCategory::paragraph},
        {QStringLiteral("bulletList"), QStringLiteral("글머리 기호 목록"),
         QStringLiteral("선택한 각 줄 앞에 • 기호를 붙입니다."), QStringLiteral("list.bullet"),
         ToolCategory::paragraph},
        {QStringLiteral("squareList"), QStringLiteral("□ 주요 항목"),
         QStringLiteral("각 줄을 □ 주요내용 형식으로 정리합니다."), QStringLiteral("list.bullet"),
         ToolCategory::paragraph},
        {QStringLiteral("circleList"), QStringLiteral("○ 세부 항목"),
         QStringLiteral("각 줄을 ○ 세부내용 형식으로 정리합니다."), QStringLiteral("list.bullet"),
         ToolCategory::paragraph},
        {QStringLiteral("dashList"), QStringLiteral("- 하위 항목"),
         QStringLiteral("각 줄을 - 하위내용 형식으로 정리합니다."), QStringLiteral("list.bullet"),
         ToolCategory::paragraph},
        {QStringLiteral("referenceList"), QStringLiteral("※ 참고 항목"),
         QStringLiteral("각 줄을 ※ 참고내용 형식으로 정리합니다."), QStringLiteral("list.bullet"),
         ToolCategory::paragraph},
        {QStringLiteral("asteriskList"), QStringLiteral("* 주석 항목"),
         QStringLiteral("각 줄을 * 주석내용 형식으로 정리합니다."), QStringLiteral("list.bullet"),
         ToolCategory::paragraph},
        {QStringLiteral("numberedList"), QStringLiteral("번호 목록"),
         QStringLiteral("선택한 줄을 1. 2. 3. 형식으로 만듭니다."), QStringLiteral("list.number"),
         ToolCategory::paragraph},
        {QStringLiteral("quoteLines"), QStringLiteral("인용문 표시"),
         QStringLiteral("각 줄 앞에 > 표시를 붙입니다."), QStringLiteral("quote.opening"),
         ToolCategory::paragraph},
        {QStringLiteral("indentLines"), QStringLiteral("문단 들여쓰기"),
         QStringLiteral("각 내용 줄 앞에 전각 공백을 넣습니다."), QStringLiteral("increase.indent"),
         ToolCategory::paragraph},
        {QStringLiteral("addThousandsSeparators"), QStringLiteral("숫자 천 단위 쉼표"),
         QStringLiteral("긴 정수에 1,000 단위 쉼표를 추가합니다."), QStringLiteral("number"),
         ToolCategory::number},
        {QStringLiteral("removeNumberSeparators"), QStringLiteral("숫자 쉼표 제거"),
         QStringLiteral("숫자 사이에 있는 쉼표만 제거합니다."), QStringLiteral("number"),
         ToolCategory::number},
        {QStringLiteral("normalizePhoneNumbers"), QStringLiteral("전화번호 하이픈 정리"),
         QStringLiteral("한국 전화번호를 하이픈 형식으로 정리합니다."), QStringLiteral("phone"),
         ToolCategory::number},
        {QStringLiteral("extractNumbers"), QStringLiteral("숫자만 추출"),
         QStringLiteral("선택 영역에서 숫자 덩어리만 줄별로 추출합니다."), QStringLiteral("number"),
         ToolCategory::number},
        {QStringLiteral("arabicToCircled"), QStringLiteral("1–20을 원문자 숫자로"),
         QStringLiteral("독립된 숫자 1–20을 ①–⑳으로 바꿉니다."), QStringLiteral("1.circle"),
         ToolCategory::number},
        {QStringLiteral("circledToArabic"), QStringLiteral("원문자 숫자를 일반 숫자로"),
         QStringLiteral("①–⑳을 일반 숫자로 되돌립니다."), QStringLiteral("1.circle"), ToolCategory::number},
        {QStringLiteral("koreanMoney"), QStringLiteral("금액 한글화"),
         QStringLiteral("12340을 금12,340원(금일만이천삼백사십원) 형식으로 바꿉니다."),
         QStringLiteral("wonsign.circle"), ToolCategory::number},
        {QStringLiteral("fullAge"), QStringLiteral("생년월일로 만 나이"),
         QStringLiteral("930705 또는 19930705 뒤에 오늘 기준 만 나이를 붙입니다."),
         QStringLiteral("person.text.rectangle"), ToolCategory::number},
        {QStringLiteral("officialDate"), QStringLiteral("공문 날짜 형식"),
         QStringLiteral("20260101을 2026. 1. 1.(목) 형식으로 바꿉니다."), QStringLiteral("calendar"),
         ToolCategory::number},
        {QStringLiteral("todayDate"), QStringLiteral("오늘 날짜 입력"),
         QStringLiteral("현재 커서 위치에 오늘 날짜를 공문 형식으로 넣습니다."), QStringLiteral("calendar"),
         ToolCategory::number},
        {QStringLiteral("nextWeekRange"), QStringLiteral("다음 주간 입력"),
         QStringLiteral("다음 주 월요일부터 일요일까지의 기간을 넣습니다."), QStringLiteral("calendar"),
         ToolCategory::number},
        {QStringLiteral("nextMonthRange"), QStringLiteral("다음 달 기간 입력"),
         QStringLiteral("다음 달 첫날부터 마지막 날까지의 기간을 넣습니다."), QStringLiteral("calendar"),
         ToolCategory::number},
        {QStringLiteral("changeAnalysis"), QStringLiteral("증감·퍼센트 분석"),
         QStringLiteral("30명 > 40명을 증감 수치와 증감률이 포함된 문장으로 바꿉니다."),
         QStringLiteral("chart.line.uptrend.xyaxis"), ToolCategory::number},
        {QStringLiteral("straightQuotes"), QStringLiteral("따옴표를 일반형으로"),
         QStringLiteral("곡선 따옴표를 키보드 따옴표로 바꿉니다."), QStringLiteral("quote.opening"),
         ToolCategory::symbol},
        {QStringLiteral("smartQuotes"), QStringLiteral("따옴표를 곡선형으로"),
         QStringLiteral("일반 따옴표를 읽기 좋은 곡선 따옴표로 바꿉니다."), QStringLiteral("quote.opening"),
         ToolCategory::symbol},
        {QStringLiteral("normalizeDashes"), QStringLiteral("대시·하이픈 통일"),
         QStringLiteral("여러 종류의 대시를 하이픈(-)으로 통일합니다."), QStringLiteral("ellipsis"),
         ToolCategory::symbol},
        {QStringLiteral("normalizeEllipsis"), QStringLiteral("말줄임표 통일"),
         QStringLiteral("점이 세 개 이상인 부분을 … 하나로 통일합니다."), QStringLiteral("ellipsis"),
         ToolCategory::symbol},
        {QStringLiteral("removeRepeatedPunctuation"), QStringLiteral("반복 문장부호 정리"),
         QStringLiteral("!!!, ??? 같은 반복을 하나로 줄입니다."), QStringLiteral("ellipsis"),
         ToolCategory::symbol},
        {QStringLiteral("normalizeBrackets"), QStringLiteral("전각 괄호를 반각으로"),
         QStringLiteral("전각 괄호와 대괄호를 일반 괄호로 바꿉니다."), QStringLiteral("curlybraces"),
         ToolCategory::symbol},
        {QStringLiteral("wrapParentheses"), QStringLiteral("괄호로 둘러싸기"),
         QStringLiteral("선택한 내용의 양쪽에 ( )를 붙입니다."), QStringLiteral("curlybraces"),
         ToolCategory::symbol},
        {QStringLiteral("wrapCornerQuotes"), QStringLiteral("홑낫표로 둘러싸기"),
         QStringLiteral("선택한 내용의 양쪽에 「 」를 붙입니다."), QStringLiteral("curlybraces"),
         ToolCategory::symbol},
        {QStringLiteral("removeSymbols"), QStringLiteral("특수기호 제거"),
         QStringLiteral("글자·숫자·기본 문장부호 외 기호를 제거합니다."), QStringLiteral("eraser"),
         ToolCategory::symbol},
        {QStringLiteral("tabsToSpaces"), QStringLiteral("탭을 공백 4칸으로"),
         QStringLiteral("탭 문자를 공백 네 칸으로 바꿉니다."), QStringLiteral("arrow.left.arrow.right"),
         ToolCategory::convert},
        {QStringLiteral("spacesToTabs"), QStringLiteral("공백 4칸을 탭으로"),
         QStringLiteral("연속 공백 네 칸을 탭 문자로 바꿉니다."), QStringLiteral("arrow.left.arrow.right"),
         ToolCategory::convert},
        {QStringLiteral("fullWidthToHalfWidth"), QStringLiteral("전각 영숫자를 반각으로"),
         QStringLiteral("전각 영문·숫자를 일반 폭으로 바꿉니다."), QStringLiteral("textformat.size"),
         ToolCategory::convert},
        {QStringLiteral("halfWidthToFullWidth"), QStringLiteral("반각 영숫자를 전각으로"),
         QStringLiteral("일반 영문·숫자를 전각 문자로 바꿉니다."), QStringLiteral("textformat.size"),
         ToolCategory::convert},
        {QStringLiteral("sortLines"), QStringLiteral("가나다·ABC 순 정렬"),
         QStringLiteral("빈 줄을 제외하고 줄을 오름차순 정렬합니다."), QStringLiteral("arrow.up.arrow.down"),
         ToolCategory::convert},
        {QStringLiteral("sortLinesDescending"), QStringLiteral("역순 정렬"),
         QStringLiteral("빈 줄을 제외하고 줄을 내림차순 정렬합니다."), QStringLiteral("arrow.up.arrow.down"),
         ToolCategory::convert},
        {QStringLiteral("removeDuplicateLines"), QStringLiteral("중복 줄 제거"),
         QStringLiteral("처음 나온 순서를 유지하며 중복 줄을 제거합니다."),
         QStringLiteral("rectangle.on.rectangle.slash"), ToolCategory::convert},
        {QStringLiteral("reverseLines"), QStringLiteral("줄 순서 뒤집기"),
         QStringLiteral("첫 줄과 마지막 줄의 순서를 뒤집습니다."),
         QStringLiteral("arrow.up.arrow.down.square"), ToolCategory::convert},
        {QStringLiteral("estimateSermonTime"), QStringLiteral("예상 설교 시간"),
         QStringLiteral("선택한 원고의 글자 수를 계산해 예상 낭독 시간을 알려줍니다."),
         QStringLiteral("clock"), ToolCategory::sermon},
        {QStringLiteral("normalizeBibleReferences"), QStringLiteral("성경구절 표기 통일"),
         QStringLiteral("창1:1, 창 1장 1절 같은 표기를 창세기 1장 1절 형식으로 통일합니다."),
         QStringLiteral("book.pages"), ToolCategory::sermon},
        {QStringLiteral("auditBibleReferences"), QStringLiteral("인용 성경구절 찾기·검사"),
         QStringLiteral("원고의 성경 인용을 모아 실제 장·절이 존재하는지 검사합니다."),
         QStringLiteral("checkmark.magnifyingglass"), ToolCategory::sermon},
    }};
    return table;
}

const LocalToolInfo& info(LocalEditingTool tool) {
    // The index is not range checked, so the tool has to be a real enum case. A number taken from
    // outside should not be cast to the enum; text goes through localEditingToolFromRawValue
    // instead.
    return toolTable()[static_cast<size_t>(tool)];
}

const std::array<QString, 7>& categoryNames() {
    // Positions follow ToolCategory's numbering: index 0 is the name for text, index 5 the one for
    // sermon and index 6 the one for ai. These Korean names are more than labels, because rawValue
    // returns them and toJson writes them, so rewording one also changes the stored form of its
    // category.
    static const std::array<QString, 7> names{
        QStringLiteral("글자"),    QStringLiteral("문단"), QStringLiteral("숫자"),
        QStringLiteral("기호"),    QStringLiteral("변환"), QStringLiteral("설교 보조"),
        QStringLiteral("AI 도움"),
    };
    return names;
}

}  // namespace

QString rawValue(ToolCategory category) {
    return categoryNames()[static_cast<size_t>(category)];
}

std::optional<ToolCategory> toolCategoryFromRawValue(const QString& raw) {
    // The result is optional because the text may match no category, for example after a name was
    // changed. Callers have to handle the empty case.
    return caseWithRawValue(allToolCategories(), raw);
}

const QList<ToolCategory>& allToolCategories() {
    // Written out by hand, so a new category has to be added here as well as in categoryNames, or
    // the lookup by raw value will not consider it. The ai entry belongs in the list although no
    // row of the local tool table uses it.
    static const QList<ToolCategory> all{ToolCategory::text,   ToolCategory::paragraph, ToolCategory::number,
                                         ToolCategory::symbol, ToolCategory::convert,   ToolCategory::sermon,
                                         ToolCategory::ai};
    return all;
}

QJsonValue toJson(ToolCategory category) {
    return rawValue(category);
}

size_t qHash(ToolCategory category, size_t seed) {
    // Hashes the name instead of the enum's number, and passes the seed on so that QHash can vary
    // its hashes. Equal categories have equal names, which keeps the hash consistent with
    // equality. The leading :: selects Qt's overload for QString rather than the ones declared in
    // vm.
    return ::qHash(rawValue(category), seed);
}

QString rawValue(LocalEditingTool tool) {
    return info(tool).rawValue;
}

std::optional<LocalEditingTool> localEditingToolFromRawValue(const QString& raw) {
    // Searches the full list, not availableLocalEditingTools. A stored layout that mentions
    // "smartQuotes" can thus still be read, although that tool is no longer among the available
    // ones. Text that matches no tool gives an empty optional.
    return caseWithRawValue(allLocalEditingTools(), raw);
}

const QList<LocalEditingTool>& allLocalEditingTools() {
    // The lambda runs once, on the first call, and later calls return a reference to the same
    // list. A caller that wants to change the list has to copy it first.
    static const QList<LocalEditingTool> all = [] {
        QList<LocalEditingTool> tools;
        // Casting each number from 0 to 56 yields the cases in table order. This relies on the
        // enum being numbered without gaps; a case with an explicit value outside that range would
        // not appear here or in the lookup.
        for (size_t i = 0; i < kToolCount; ++i) tools.append(static_cast<LocalEditingTool>(i));
        return tools;
    }();
    return all;
}

// Builds a new list on each call, unlike the shared one above, so the caller owns the result and
// may reorder it. The order of the catalogue is kept. With 57 tools and four left out, the result
// has 53 entries.
QList<LocalEditingTool> availableLocalEditingTools() {
    QList<LocalEditingTool> tools;
    // Reserves room for the full catalogue, slightly more than needed, so that appending does not
    // have to grow the list.
    tools.reserve(kToolCount);
    for (LocalEditingTool tool : allLocalEditingTools()) {
        switch (tool) {
            // These four keep their table rows and raw values, so their titles, JSON form and
            // lookups go on working; they are just not offered in this list. Deleting their rows
            // instead would shift the index of the tools after them.
            case LocalEditingTool::applyParentheticalSuggestions:
            case LocalEditingTool::applyPurpleAIRevision:
            case LocalEditingTool::straightQuotes:
            case LocalEditingTool::smartQuotes:
                // Leaves the switch only; the loop goes on with the next tool.
                break;
            // A newly added tool lands here and becomes available without further work. One that
            // should stay out of the list needs its own case label above.
            default:
                tools.append(tool);
        }
    }
    return tools;
}

QString title(LocalEditingTool tool) {
    // Returns the catalogue title. A title the person has typed lives in EditingToolLayout and is
    // not considered here, and the same holds for the description returned by detail.
    return info(tool).title;
}
QString detail(LocalEditingTool tool) {
    return info(tool).detail;
}
QString icon(LocalEditingTool tool) {
    return info(tool).icon;
}
ToolCategory category(LocalEditingTool tool) {
    return info(tool).category;
}

QJsonValue toJson(LocalEditingTool tool) {
    // Writes the raw text rather than the enum's number, so stored data survives a reordering of
    // the enum and its table. Reading it back takes localEditingToolFromRawValue.
    return rawValue(tool);
}

size_t qHash(LocalEditingTool tool, size_t seed) {
    // Follows the same scheme as the category hash: distinct raw values keep tools apart, and the
    // result does not depend on the enum's numbering.
    return ::qHash(rawValue(tool), seed);
}

}  // namespace vm
