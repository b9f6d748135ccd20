/*
 * Holds the fixed texts and defaults of the AI tools in one table and answers questions about a
 * tool by looking up its row. The enum value is the row index, so the table and the enum must keep
 * the same order. The same table yields the list of tools, and the title column serves as raw
 * value, hash source and JSON form. The two mode enums have no table; each pairs a rawValue
 * function with a list of its cases for reading a text back. Tables, lists and format texts are
 * built on first use and then shared by reference.
 */
#include "Vellumark/ai/AIToolKind.h"

#include <array>

#include "platform/core/RawValue.h"

namespace vm {

namespace {

// One row of the table. Rows are filled by position, so the field order here is the order of the
// values in each row, and a new field in the middle means touching them all.
struct AIToolInfo {
    // Shown to the person and also used as the tool's raw value.
    QString title;
    QString icon;
    QString detail;
    QString optionTitle;
    QStringList optionChoices;
    // Where a row offers choices, this is one of them, spelled identically. Translation offers
    // none and still has a default language.
    QString defaultOption;
    // A placeholder, where there is one, stands in the first line, and Korean particles are
    // attached to it. The choices must fit them: "{option}가" works for 일반 독자 and 비전문가, which end
    // in a vowel, and "{option}을" for 전체 흐름, which ends in a consonant.
    QStringList promptLines;
    // False for titles, subtitles and translation; true for the other rows.
    bool supportsProposalMode;
    // Whole for shortening, expanding and summarizing, inline elsewhere. Rows that don't support a
    // proposal mode carry a value here too.
    AIProposalMode defaultProposalMode;
};

constexpr auto kWhole = AIProposalMode::whole;
constexpr auto kInline = AIProposalMode::inline_;

// The texts stay on one line each, exactly as they are sent and shown.
// clang-format off
const std::array<AIToolInfo, 16>& toolTable() {
    // Row order must match AIToolKind: changeTone is the sixth case, so it has index 5 and reads
    // the sixth row. The array size is written out: a row too many doesn't compile, but a row too
    // few does and leaves a blank last entry, so a new tool needs its case, its row and a new size
    // together. A local static is built on the first call, which lets other static objects use the
    // table during start-up.
    static const std::array<AIToolInfo, 16> table{{
        {QStringLiteral("윤문"),
         QStringLiteral("wand.and.stars"),
         QStringLiteral("뜻은 유지하고 어색한 문장과 번역투를 자연스럽게 다듬습니다."),
         QStringLiteral("다듬기 강도"),
         {QStringLiteral("가볍게"), QStringLiteral("균형 있게"), QStringLiteral("적극적으로")},
         QStringLiteral("균형 있게"),
         {QStringLiteral("원문의 의미, 사실, 수치와 고유명사를 유지하면서 문장을 {option} 윤문하세요."),
          QStringLiteral(
              "어색한 번역투, 불필요하게 긴 표현과 부자연스러운 어순을 고치되 글쓴이의 의도와 말투는 보존하세요."),
          QStringLiteral("원문에 없는 정보나 주장을 추가하지 마세요."),
          QStringLiteral("설명이나 머리말 없이 수정된 본문만 출력하세요.")},
         true,
         kInline},
        {QStringLiteral("오타·맞춤법 수정"),
         QStringLiteral("checkmark.circle"),
         QStringLiteral("오탈자부터 문법까지 선택한 범위에 맞춰 교정합니다."),
         QStringLiteral("교정 범위"),
         {QStringLiteral("오탈자만"), QStringLiteral("맞춤법·띄어쓰기"), QStringLiteral("문법까지")},
         QStringLiteral("문법까지"),
         {QStringLiteral("원문을 {option} 범위로 교정하세요."),
          QStringLiteral("선택한 범위를 넘는 문체 변경이나 내용 재작성은 하지 말고, 사실·수치·고유명사·문단 구조를 유지하세요."),
          QStringLiteral("수정할 필요가 없는 표현은 그대로 두세요."),
          QStringLiteral("설명 없이 교정된 본문만 출력하세요.")},
         true,
         kInline},
        {QStringLiteral("글자 수 줄이기"),
         QStringLiteral("arrow.down.right"),
         QStringLiteral("중요한 사실은 남기고 원하는 분량으로 압축합니다."),
         QStringLiteral("목표 분량"),
         {QStringLiteral("약간 줄이기"), QStringLiteral("30% 줄이기"), QStringLiteral("절반으로"),
          QStringLiteral("핵심만")},
         QStringLiteral("30% 줄이기"),
         {QStringLiteral("원문을 {option} 수준으로 줄이세요."),
          QStringLiteral("결론, 핵심 주장, 필수 근거, 수치, 결정 사항과 주의점은 반드시 보존하세요."),
          QStringLiteral("반복, 장황한 도입, 예시와 부차적인 설명부터 줄이고 새로운 사실은 만들지 마세요."),
          QStringLiteral("설명 없이 축약된 본문만 출력하세요.")},
         true,
         kWhole},
        {QStringLiteral("내용 늘리기"),
         QStringLiteral("arrow.up.right"),
         QStringLiteral("원문에 없는 사실을 만들지 않고 설명을 보강합니다."),
         QStringLiteral("확장 분량"),
         {QStringLiteral("약 1.2배"), QStringLiteral("약 1.5배"), QStringLiteral("약 2배")},
         QStringLiteral("약 1.5배"),
         {QStringLiteral("원문의 목적과 방향을 유지하며 분량을 {option} 정도로 확장하세요."),
          QStringLiteral("이미 제시된 내용을 더 분명하게 설명하고 문장 사이 연결을 보강하되, 근거 없는 사실·수치·사례를 새로 만들지 마세요."),
          QStringLiteral("원문의 말투와 문단 형식을 가능한 한 유지하세요."),
          QStringLiteral("설명 없이 확장된 본문만 출력하세요.")},
         true,
         kWhole},
        {QStringLiteral("핵심 요약"),
         QStringLiteral("text.alignleft"),
         QStringLiteral("핵심 주장, 근거와 결론을 선택한 형식으로 요약합니다."),
         QStringLiteral("요약 형식"),
         {QStringLiteral("한 문단"), QStringLiteral("3줄 요약"), QStringLiteral("글머리표")},
         QStringLiteral("글머리표"),
         {QStringLiteral("원문을 {option} 형식으로 요약하세요."),
          QStringLiteral("핵심 결론을 먼저 제시하고 주요 주장, 근거, 수치, 결정 사항과 주의점을 포함하세요."),
          QStringLiteral("원문에 없는 해석이나 의견은 추가하지 말고 중복과 예시는 생략하세요."),
          QStringLiteral("요약문만 출력하세요.")},
         true,
         kWhole},
        {QStringLiteral("문체 변경"),
         QStringLiteral("person.wave.2"),
         QStringLiteral("내용은 유지하면서 독자와 목적에 맞는 문체로 바꿉니다."),
         QStringLiteral("변경할 문체"),
         {QStringLiteral("자연스럽게"), QStringLiteral("격식 있게"), QStringLiteral("학술적으로"),
          QStringLiteral("친근하게"), QStringLiteral("설득력 있게"), QStringLiteral("간결하게")},
         QStringLiteral("자연스럽게"),
         {QStringLiteral("원문의 내용, 사실, 수치와 논리 구조는 유지하고 문체를 {option} 바꾸세요."),
          QStringLiteral("단어 선택, 문장 길이와 높임말을 해당 문체에 일관되게 맞추되 과장하거나 새로운 주장을 넣지 마세요."),
          QStringLiteral("설명 없이 변경된 본문만 출력하세요.")},
         true,
         kInline},
        {QStringLiteral("중복 표현 제거"),
         QStringLiteral("repeat"),
         QStringLiteral("삭제할 중복 표현을 원문에 빨간 취소선으로 표시합니다."),
         QStringLiteral("정리 강도"),
         {QStringLiteral("가볍게"), QStringLiteral("균형 있게"), QStringLiteral("적극적으로")},
         QStringLiteral("균형 있게"),
         {QStringLiteral("원문에서 반복되는 단어, 구절, 문장과 같은 의미의 중복 설명을 {option} 정리하세요."),
          QStringLiteral("필요한 강조, 핵심 근거, 수치와 고유명사는 보존하고 문장이 지나치게 짧거나 뜻이 달라지지 않게 하세요."),
          QStringLiteral("설명 없이 정리된 본문만 출력하세요.")},
         true,
         kInline},
        {QStringLiteral("문장 연결 개선"),
         QStringLiteral("link"),
         QStringLiteral("문장과 문단의 연결을 매끄럽고 논리적으로 만듭니다."),
         QStringLiteral("개선 범위"),
         {QStringLiteral("문장 연결"), QStringLiteral("문단 흐름"), QStringLiteral("전체 흐름")},
         QStringLiteral("전체 흐름"),
         {QStringLiteral("원문의 {option}을 중심으로 연결과 흐름을 개선하세요."),
          QStringLiteral("문장 순서, 접속 표현과 문단 전환을 조정해 원인과 결과, 주장과 근거의 관계가 분명하게 보이게 하세요."),
          QStringLiteral("사실과 핵심 내용은 삭제하거나 새로 만들지 마세요."),
          QStringLiteral("설명 없이 개선된 본문만 출력하세요.")},
         true,
         kInline},
        {QStringLiteral("쉬운 표현으로"),
         QStringLiteral("textformat.size.smaller"),
         QStringLiteral("복잡한 문장과 전문용어를 대상 독자가 이해하기 쉽게 풉니다."),
         QStringLiteral("대상 독자"),
         {QStringLiteral("어린 독자"), QStringLiteral("일반 독자"), QStringLiteral("비전문가")},
         QStringLiteral("일반 독자"),
         {QStringLiteral("{option}가 쉽게 이해할 수 있도록 원문을 바꾸세요."),
          QStringLiteral("어려운 용어는 쉬운 말로 풀고 긴 문장은 나누되, 꼭 필요한 전문용어에는 짧은 설명을 붙이세요."),
          QStringLiteral("의미, 수치, 고유명사와 중요한 조건은 정확히 보존하세요."),
          QStringLiteral("설명 없이 쉬워진 본문만 출력하세요.")},
         true,
         kInline},
        {QStringLiteral("전문적인 표현으로"),
         QStringLiteral("briefcase"),
         QStringLiteral("문서를 정확하고 신뢰감 있는 전문 문체로 바꿉니다."),
         QStringLiteral("문서 용도"),
         {QStringLiteral("일반 업무"), QStringLiteral("공문·보고서"), QStringLiteral("학술 문서")},
         QStringLiteral("공문·보고서"),
         {QStringLiteral("원문을 {option}에 어울리는 정확하고 신뢰감 있는 전문 문체로 바꾸세요."),
          QStringLiteral("모호한 표현은 구체화하고 용어, 높임말과 문장 종결을 일관되게 맞추세요."),
          QStringLiteral("과장, 홍보성 수식과 근거 없는 단정은 추가하지 말고 원문의 사실을 유지하세요."),
          QStringLiteral("설명 없이 수정된 본문만 출력하세요.")},
         true,
         kInline},
        {QStringLiteral("제목 추천"),
         QStringLiteral("textformat"),
         QStringLiteral("내용을 대표하는 서로 다른 제목 후보를 만듭니다."),
         QStringLiteral("제목 개수"),
         {QStringLiteral("3개"), QStringLiteral("5개"), QStringLiteral("10개")},
         QStringLiteral("5개"),
         {QStringLiteral("원문의 핵심 주제와 목적을 정확히 반영하는 제목을 {option} 추천하세요."),
          QStringLiteral("서로 비슷한 제목을 반복하지 말고, 짧고 구체적인 후보와 설명형 후보를 적절히 섞으세요."),
          QStringLiteral("원문에 없는 사실이나 과장 표현은 사용하지 마세요."),
          QStringLiteral("번호를 붙인 제목 목록만 출력하세요.")},
         false,
         kInline},
        {QStringLiteral("소제목 추천"),
         QStringLiteral("list.bullet"),
         QStringLiteral("글의 흐름에 맞는 소제목과 배치 위치를 제안합니다."),
         QStringLiteral("소제목 개수"),
         {QStringLiteral("자동"), QStringLiteral("3개"), QStringLiteral("5개"), QStringLiteral("7개")},
         QStringLiteral("자동"),
         {QStringLiteral("원문의 논리 흐름과 주제 변화에 맞는 소제목을 {option} 제안하세요."),
          QStringLiteral("각 소제목은 짧고 서로 겹치지 않게 만들고, 어느 문단 앞에 넣을지 알아볼 수 있도록 해당 부분의 첫 문구를 함께 표시하세요."),
          QStringLiteral("소제목 제안 목록만 출력하세요.")},
         false,
         kInline},
        {QStringLiteral("번역"),
         QStringLiteral("character.book.closed"),
         QStringLiteral("의미, 수치와 고유명사를 보존해 지정 언어로 번역합니다."),
         QStringLiteral("번역 언어"),
         {},
         QStringLiteral("영어"),
         {QStringLiteral("원문을 {language}로 정확하고 자연스럽게 번역하세요."),
          QStringLiteral("의미, 수치, 날짜, 단위, 고유명사와 문단 구조를 보존하고 대상 언어에서 자연스러운 어순과 표현을 사용하세요."),
          QStringLiteral("애매한 내용을 임의로 확정하거나 설명을 추가하지 마세요."),
          QStringLiteral("번역문만 출력하세요.")},
         false,
         kInline},
        {QStringLiteral("논리·구조 개선"),
         QStringLiteral("arrow.triangle.branch"),
         QStringLiteral("정보를 보존하면서 논리 순서와 문단 구조를 다시 설계합니다."),
         QStringLiteral("구성 방식"),
         {QStringLiteral("원문 형식 유지"), QStringLiteral("서론·본론·결론"), QStringLiteral("핵심 우선"),
          QStringLiteral("항목식")},
         QStringLiteral("핵심 우선"),
         {QStringLiteral("원문의 모든 핵심 정보와 사실을 보존하면서 글을 {option} 방식으로 재구성하세요."),
          QStringLiteral("핵심 결론과 목적이 빠르게 보이도록 정보 순서와 문단을 조정하고, 주장과 근거 및 원인과 결과의 관계를 명확하게 하세요."),
          QStringLiteral("새로운 사실이나 근거를 만들지 마세요."),
          QStringLiteral("설명 없이 재구성된 본문만 출력하세요.")},
         true,
         kInline},
        {QStringLiteral("AI에게 직접 요청"),
         QStringLiteral("bubble.left.and.text.bubble.right"),
         QStringLiteral("선택한 글에 사용자가 입력한 요청을 그대로 수행합니다."),
         QStringLiteral("직접 요청"),
         {},
         QString(),
         {QStringLiteral("다음 사용자 요청을 선택한 원문에 적용하세요: {request}"),
          QStringLiteral("사용자가 달리 지시하지 않는 한 원문의 사실, 수치와 고유명사를 보존하고 새로운 정보를 만들지 마세요."),
          QStringLiteral("작업 과정이나 설명 없이 최종 결과만 출력하세요.")},
         true,
         kInline},
        {QStringLiteral("수정제안 적용"),
         QStringLiteral("checkmark.circle.fill"),
         QStringLiteral("Pages에서 빨간 괄호 수정사항이 포함된 범위를 선택해 제안대로 확정합니다."),
         QStringLiteral("적용 방식"),
         {},
         QString(),
         {},
         true,
         kInline},
    }};
    return table;
}

// clang-format on

const AIToolInfo& info(AIToolKind tool) {
    // Indexing is unchecked, so the value must be a declared case. Build one from stored text with
    // aiToolKindFromRawValue rather than by casting a number.
    return toolTable()[static_cast<size_t>(tool)];
}

// A prompt text: its lines joined by one line feed, with no line feed at the end.
QString joinedLines(const QStringList& lines) {
    // Three lines give two line feeds; an empty list gives an empty text.
    return lines.join(QLatin1Char('\n'));
}

// An output format is appended to a prompt, so it starts on a line of its own.
QString outputFormat(const QStringList& lines) {
    // Relies on the prompt having no line feed at its end. The one added here then closes the
    // prompt's last line, and the format follows with no blank line between.
    return QLatin1Char('\n') + joinedLines(lines);
}

}  // namespace

// These texts are also what toJson writes and what aiProposalModeFromRawValue matches, so
// rewording one would leave values saved earlier unrecognised.
QString rawValue(AIProposalMode mode) {
    return mode == AIProposalMode::whole ? QStringLiteral("전체 수정 제안")
                                         : QStringLiteral("괄호로 수정사항 제안");
}

std::optional<AIProposalMode> aiProposalModeFromRawValue(const QString& raw) {
    // The search runs over the list of cases, so a new mode must be added to allAIProposalModes as
    // well as to rawValue. A text that matches no case gives an empty optional.
    return caseWithRawValue(allAIProposalModes(), raw);
}

const QList<AIProposalMode>& allAIProposalModes() {
    static const QList<AIProposalMode> all{AIProposalMode::whole, AIProposalMode::inline_};
    return all;
}

QString rawValue(AIExecutionMode mode) {
    // Anything other than api takes the second text, so a third mode would need its own branch
    // here to stay distinguishable.
    return mode == AIExecutionMode::api ? QStringLiteral("API 자동") : QStringLiteral("ChatGPT 연동");
}

std::optional<AIExecutionMode> aiExecutionModeFromRawValue(const QString& raw) {
    // Works as for the proposal modes: a case left out of allAIExecutionModes could be written by
    // toJson but not read back.
    return caseWithRawValue(allAIExecutionModes(), raw);
}

const QList<AIExecutionMode>& allAIExecutionModes() {
    static const QList<AIExecutionMode> all{AIExecutionMode::api, AIExecutionMode::chatGPT};
    return all;
}

QString rawValue(AIToolKind tool) {
    // The same field that title() returns. A change to a title in the table therefore also changes
    // the JSON form, the hash and the text that aiToolKindFromRawValue accepts.
    return info(tool).title;
}

std::optional<AIToolKind> aiToolKindFromRawValue(const QString& raw) {
    return caseWithRawValue(allAIToolKinds(), raw);
}

const QList<AIToolKind>& allAIToolKinds() {
    // The lambda runs once, when the list is first asked for; later calls return the same list.
    static const QList<AIToolKind> all = [] {
        QList<AIToolKind> tools;
        // The reverse of the cast in info(): indexes 0 to 15 become polish to applySuggestions.
        // The loop follows the table's size, so a new row appears here without an edit, provided
        // the enum has a case at that index.
        for (size_t i = 0; i < toolTable().size(); ++i) tools.append(static_cast<AIToolKind>(i));
        return tools;
    }();
    return all;
}

size_t qHash(AIToolKind tool, size_t seed) {
    // The leading :: picks Qt's hash for strings instead of this namespace's overload. Equal tools
    // have equal titles and so equal hashes, as QHash and QSet require. Titles must stay distinct
    // for the lookup by raw value, not for the hash.
    return ::qHash(rawValue(tool), seed);
}

QList<AIToolKind> availableAIToolKinds() {
    // Works on a copy, because the shared list must keep all 16 cases for aiToolKindFromRawValue.
    // The caller gets 15.
    QList<AIToolKind> tools = allAIToolKinds();
    tools.removeAll(AIToolKind::applySuggestions);
    return tools;
}

QString title(AIToolKind tool) {
    return info(tool).title;
}
QString detail(AIToolKind tool) {
    return info(tool).detail;
}
QString icon(AIToolKind tool) {
    return info(tool).icon;
}
QString optionTitle(AIToolKind tool) {
    return info(tool).optionTitle;
}
QStringList optionChoices(AIToolKind tool) {
    // Translation, the custom request and applySuggestions return an empty list.
    return info(tool).optionChoices;
}
QString defaultOption(AIToolKind tool) {
    return info(tool).defaultOption;
}
QString defaultPrompt(AIToolKind tool) {
    // applySuggestions has no prompt lines, so its result is empty. For changeTone, three lines
    // are joined by two line feeds, and the placeholder is still in the text.
    return joinedLines(info(tool).promptLines);
}
bool supportsProposalMode(AIToolKind tool) {
    // Independent of defaultProposalMode, which returns a mode even for a tool that gives false
    // here, so ask this first.
    return info(tool).supportsProposalMode;
}
AIProposalMode defaultProposalMode(AIToolKind tool) {
    return info(tool).defaultProposalMode;
}

QJsonValue toJson(AIToolKind tool) {
    // QJsonValue is built from the string, so the result is a JSON string rather than the enum's
    // number; reordering the cases leaves saved values readable.
    return rawValue(tool);
}
QJsonValue toJson(AIProposalMode mode) {
    return rawValue(mode);
}
QJsonValue toJson(AIExecutionMode mode) {
    return rawValue(mode);
}

// clang-format off
const QString& suggestionOutputFormat() {
    // Asks for an array of objects with the keys "original" and "replacement". Seven lines give
    // seven line feeds: the leading one and six between the lines. The sample is escaped for C++,
    // so the model sees plain quotation marks.
    static const QString text = outputFormat({
        QStringLiteral("[수정 제안 출력 형식]"),
        QStringLiteral("최종 본문을 통째로 출력하지 말고, 바꿀 부분만 아래 JSON 배열로 출력하세요."),
        QStringLiteral("[{\"original\":\"원문에서 그대로 복사한 정확한 문자열\",\"replacement\":\"바꿀 문자열\"}]"),
        QStringLiteral("- original은 반드시 원문에 실제로 존재하는 연속 문자열이어야 합니다."),
        QStringLiteral("- 서로 겹치지 않는 최소 범위만 제안하고, 수정이 필요 없는 부분은 넣지 마세요."),
        QStringLiteral("- 요약·번역·제목 추천처럼 전체를 바꾸어야 할 때만 original에 원문 전체를 정확히 넣으세요."),
        QStringLiteral("- JSON 밖의 설명, 인사말, 마크다운 코드 블록은 출력하지 마세요."),
    });
    return text;
}

const QString& deletionOutputFormat() {
    // Keeps the two keys of the suggestion format but demands an empty replacement, so each entry
    // can only remove text. It also leaves out the clause that lets a whole source text be given
    // as "original", which here would mean deleting everything.
    static const QString text = outputFormat({
        QStringLiteral("[삭제 제안 출력 형식]"),
        QStringLiteral("최종 본문을 출력하지 말고, 원문에서 삭제할 중복 표현만 아래 JSON 배열로 출력하세요."),
        QStringLiteral("[{\"original\":\"원문에서 그대로 복사한 삭제 대상 문자열\",\"replacement\":\"\"}]"),
        QStringLiteral("- original은 반드시 원문에 실제로 존재하는 연속 문자열이어야 합니다."),
        QStringLiteral("- replacement는 반드시 빈 문자열이어야 합니다."),
        QStringLiteral("- 문장을 새 표현으로 바꾸지 말고, 없어도 뜻이 유지되는 중복 부분만 최소 범위로 고르세요."),
        QStringLiteral("- 서로 겹치는 항목과 JSON 밖의 설명은 출력하지 마세요."),
    });
    return text;
}

// clang-format on

}  // namespace vm
