/*
 * Pins the lookup tables behind AIToolKind and the two mode enumerations: raw strings, option
 * lists, prompts and output formats. The tests share no state. They check exact literals for
 * chosen entries and apply general rules in loops over allAIToolKinds(), so a newly listed tool is
 * held to those rules at once. The Korean raw strings serve as titles, JSON values and lookup keys
 * alike, so rewording one changes all three.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "Vellumark/ai/AIToolKind.h"
#include "tests/support/QtPrinters.h"

using namespace vm;
using K = AIToolKind;

TEST(AIToolKind, TitlesAreTheRawValues) {
    EXPECT_EQ(aiToolKindFromRawValue(QStringLiteral("수정제안 적용")), K::applySuggestions);
    EXPECT_EQ(aiToolKindFromRawValue(QStringLiteral("오타\u00B7맞춤법 수정")), K::proofread);
    // Near misses: a trailing space, an English word, an ASCII full stop in place of U+00B7 and a
    // null string. The lookup neither trims nor normalises.
    for (const QString& other :
         {QStringLiteral("윤문 "), QStringLiteral("polish"), QStringLiteral("오타.맞춤법 수정"), QString()}) {
        EXPECT_EQ(aiToolKindFromRawValue(other), std::nullopt) << other.toStdString();
    }
    // The round trip also proves the raw values distinct: if two tools shared one, the second
    // would come back as the first.
    for (K tool : allAIToolKinds()) {
        EXPECT_EQ(aiToolKindFromRawValue(rawValue(tool)), tool);
        EXPECT_EQ(title(tool), rawValue(tool));
        EXPECT_FALSE(icon(tool).isEmpty());
        EXPECT_FALSE(detail(tool).isEmpty());
    }
    EXPECT_EQ(allAIToolKinds().size(), 16);
    EXPECT_EQ(allAIToolKinds().first(), K::polish);
    // The one tool held back is the last of the sixteen, so appending to the list changes which
    // one that is.
    EXPECT_EQ(availableAIToolKinds(), allAIToolKinds().mid(0, 15));
    // Wrapped in an array because a QJsonDocument holds only an array or an object at the top.
    EXPECT_EQ(QJsonDocument(QJsonArray{toJson(K::restructure)}).toJson(QJsonDocument::Compact),
              QStringLiteral("[\"논리\u00B7구조 개선\"]").toUtf8());
}

TEST(AIToolKind, OptionsAndProposalModes) {
    EXPECT_TRUE(optionChoices(K::translate).isEmpty());
    // An empty choice list does not mean there is no option: translate still has a default.
    EXPECT_EQ(defaultOption(K::translate), QStringLiteral("영어"));
    for (K tool : {K::custom, K::applySuggestions}) {
        EXPECT_TRUE(optionChoices(tool).isEmpty());
        EXPECT_EQ(defaultOption(tool), QString());
    }
    EXPECT_EQ(optionChoices(K::polish), optionChoices(K::removeRepetition));
    EXPECT_EQ(defaultOption(K::polish), QStringLiteral("균형 있게"));
    EXPECT_EQ(defaultOption(K::removeRepetition), QStringLiteral("균형 있게"));
    EXPECT_NE(defaultPrompt(K::polish), defaultPrompt(K::removeRepetition));
    EXPECT_EQ(optionChoices(K::changeTone).size(), 6);
    EXPECT_EQ(optionChoices(K::professional).at(1), QStringLiteral("공문\u00B7보고서"));

    for (K tool : allAIToolKinds()) {
        SCOPED_TRACE(rawValue(tool).toStdString());
        // A choice list, where there is one, holds the default.
        if (!optionChoices(tool).isEmpty()) {
            EXPECT_TRUE(optionChoices(tool).contains(defaultOption(tool)));
        }
        // These three offer no choice of mode, yet defaultProposalMode still answers for them:
        // titles is not in `whole` below, so it gives inline_.
        const bool fixedMode = tool == K::titles || tool == K::subtitles || tool == K::translate;
        EXPECT_EQ(supportsProposalMode(tool), !fixedMode);
        const bool whole = tool == K::shorten || tool == K::expand || tool == K::summarize;
        EXPECT_EQ(defaultProposalMode(tool), whole ? AIProposalMode::whole : AIProposalMode::inline_);
    }
}

TEST(AIToolKind, PromptTemplatesAndOutputFormats) {
    EXPECT_EQ(defaultPrompt(K::polish),
              QStringLiteral("원문의 의미, 사실, 수치와 고유명사를 유지하면서 문장을 {option} 윤문하세요.\n"
                             "어색한 번역투, 불필요하게 긴 표현과 부자연스러운 어순을 고치되 글쓴이의 의도와 "
                             "말투는 보존하세요.\n"
                             "원문에 없는 정보나 주장을 추가하지 마세요.\n"
                             "설명이나 머리말 없이 수정된 본문만 출력하세요."));
    EXPECT_EQ(defaultPrompt(K::applySuggestions), QString());
    for (K tool : allAIToolKinds()) {
        const QString prompt = defaultPrompt(tool);
        SCOPED_TRACE(rawValue(tool).toStdString());
        EXPECT_FALSE(prompt.endsWith(u'\n'));
        // The sum is taken over all three names, so together with the two checks below it fixes
        // which one appears. For translate, {language} is present and the total is 1, which leaves
        // no room for {option} or {request}.
        const int placeholders =
            int(prompt.count(QStringLiteral("{option}")) + prompt.count(QStringLiteral("{language}")) +
                prompt.count(QStringLiteral("{request}")));
        EXPECT_EQ(placeholders, tool == K::applySuggestions ? 0 : 1);
        EXPECT_EQ(prompt.contains(QStringLiteral("{language}")), tool == K::translate);
        EXPECT_EQ(prompt.contains(QStringLiteral("{request}")), tool == K::custom);
    }

    // Sizes are in UTF-8 bytes, where a Hangul syllable takes three, so adding one syllable moves
    // the number by 3.
    EXPECT_EQ(suggestionOutputFormat().toUtf8().size(), 652);
    EXPECT_EQ(deletionOutputFormat().toUtf8().size(), 593);
    for (const QString& format : {suggestionOutputFormat(), deletionOutputFormat()}) {
        // A template never ends in a line feed and a format starts with one, so joining them gives
        // exactly one break.
        EXPECT_TRUE(format.startsWith(u'\n'));
        EXPECT_FALSE(format.endsWith(u'\n'));
        EXPECT_EQ(format.count(u'\n'), 7);
    }
    // A deletion is written as an edit whose replacement is empty.
    EXPECT_TRUE(deletionOutputFormat().contains(QStringLiteral("\"replacement\":\"\"}]")));
}

TEST(AIProposalMode, RawValuesOfBothModeEnumerations) {
    EXPECT_EQ(rawValue(AIProposalMode::whole), QStringLiteral("전체 수정 제안"));
    EXPECT_EQ(rawValue(AIProposalMode::inline_), QStringLiteral("괄호로 수정사항 제안"));
    EXPECT_EQ(aiProposalModeFromRawValue(QStringLiteral("괄호로 수정사항 제안")), AIProposalMode::inline_);
    EXPECT_EQ(aiProposalModeFromRawValue(QStringLiteral("inline")), std::nullopt);
    EXPECT_EQ(toJson(AIProposalMode::whole), QJsonValue(QStringLiteral("전체 수정 제안")));

    EXPECT_EQ(rawValue(AIExecutionMode::api), QStringLiteral("API 자동"));
    EXPECT_EQ(aiExecutionModeFromRawValue(QStringLiteral("ChatGPT 연동")), AIExecutionMode::chatGPT);
    EXPECT_EQ(aiExecutionModeFromRawValue(QStringLiteral("chatGPT")), std::nullopt);
    EXPECT_EQ(allAIExecutionModes(),
              (QList<AIExecutionMode>{AIExecutionMode::api, AIExecutionMode::chatGPT}));
}
