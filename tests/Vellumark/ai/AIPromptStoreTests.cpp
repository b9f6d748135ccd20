/*
 * Checks how the prompts, options, proposal modes, personal defaults and execution mode of the AI
 * tools are read from and written to the preference store. Loading lays usable stored values over
 * the built-in ones of the catalogue handed to the store, so a missing or malformed value falls
 * back instead of failing. Saving prompts replaces the whole stored map, while saving a personal
 * default changes only that tool's entry. The tests write raw values under the store's keys to
 * reach states that its own saving would not produce.
 */
#include <gtest/gtest.h>

#include "Vellumark/ai/AIPromptStore.h"
#include "platform/core/PreferenceStore.h"

namespace vm {
namespace {

using Store = AIPromptStore;

// A slice of the catalogue with each kind of tool: inline and whole by default, a tool
// outside the palette, and one whose option is typed freely.
const QList<Store::Tool> kTools = {
    {QStringLiteral("윤문"), QStringLiteral("문장을 {option} 윤문하세요."), QStringLiteral("균형 있게"), true,
     Store::kInlineMode},
    {QStringLiteral("글자 수 줄이기"), QStringLiteral("{option} 수준으로 줄이세요."),
     QStringLiteral("30% 줄이기"), true, Store::kWholeMode},
    {QStringLiteral("번역"), QStringLiteral("{language}로 번역하세요."), QStringLiteral("영어"), true,
     Store::kInlineMode},
    {QStringLiteral("수정제안 적용"), QString(), QString(), false, Store::kInlineMode},
};

// Each test starts with an empty store in memory and the small catalogue above, so expected counts
// follow from kTools.
class AIPromptStoreTest : public ::testing::Test {
protected:
    std::unique_ptr<PreferenceStore> defaults = PreferenceStore::inMemory();
    Store store{*defaults, kTools};
};

TEST_F(AIPromptStoreTest, AFreshStoreGivesTheBuiltInValues) {
    const auto prompts = store.loadPrompts();
    const auto options = store.loadOptions();
    // Four covers the tool outside the palette as well, with its empty prompt. The proposal modes
    // below list only the three palette tools.
    ASSERT_EQ(prompts.size(), 4u);
    ASSERT_EQ(options.size(), 4u);
    for (const auto& tool : kTools) {
        EXPECT_EQ(prompts.at(tool.rawValue), tool.defaultPrompt);
        EXPECT_EQ(options.at(tool.rawValue), tool.defaultOption);
    }
    EXPECT_EQ(store.loadProposalModes(), (Store::TextByTool{{"윤문", Store::kInlineMode},
                                                            {"글자 수 줄이기", Store::kWholeMode},
                                                            {"번역", Store::kInlineMode}}));
    EXPECT_TRUE(store.userDefaultTools().isEmpty());
    // No personal default is told apart from one with empty texts.
    EXPECT_EQ(store.userDefault(QStringLiteral("윤문")), std::nullopt);
    // Loading must not write the built-in values, or they would later look like the user's own
    // choice.
    EXPECT_TRUE(defaults->keys().isEmpty());
}

TEST_F(AIPromptStoreTest, ReadsStoredTextOnlyFromDictionariesOfText) {
    defaults->setDictionary(Store::kPromptsKey,
                            {{"윤문", ""}, {"번역", "다른 프롬프트"}, {"없는 도구", "x"}});
    const auto prompts = store.loadPrompts();
    // A stored empty prompt is a value in its own right and wins over the built-in one.
    EXPECT_EQ(prompts.at("윤문"), QString());
    EXPECT_EQ(prompts.at("번역"), QStringLiteral("다른 프롬프트"));
    EXPECT_FALSE(prompts.contains("없는 도구"));

    // One value that is not text spoils the whole dictionary.
    defaults->setDictionary(Store::kPromptsKey, {{"윤문", "stored"}, {"번역", 5}});
    // The entry for 윤문 is valid text, yet it is ignored because the number beside it makes the
    // whole dictionary unusable.
    EXPECT_EQ(store.loadPrompts().at("윤문"), kTools[0].defaultPrompt);
    defaults->setString(Store::kOptionsKey, QStringLiteral("not a dictionary"));
    EXPECT_EQ(store.loadOptions().at("번역"), QStringLiteral("영어"));

    defaults->setDictionary(
        Store::kProposalModesKey,
        {{"윤문", Store::kWholeMode}, {"글자 수 줄이기", "whole"}, {"수정제안 적용", Store::kWholeMode}});
    // Modes are judged one by one: the unrecognised "whole" falls back alone, and the valid entry
    // for 윤문 still counts.
    const auto modes = store.loadProposalModes();
    EXPECT_EQ(modes.at("윤문"), Store::kWholeMode);
    EXPECT_EQ(modes.at("글자 수 줄이기"), Store::kWholeMode);  // the case name is not a raw value: default
    // A tool outside the palette gets no mode even when one is stored for it.
    EXPECT_FALSE(modes.contains("수정제안 적용"));
    // This tool's default is whole, so reading inline here shows that a stored mode really is
    // used, which the equal default above could not show.
    defaults->setDictionary(Store::kProposalModesKey, {{"글자 수 줄이기", Store::kInlineMode}});
    EXPECT_EQ(store.loadProposalModes().at("글자 수 줄이기"), Store::kInlineMode);
}

// The loaded map holds the catalogue's tools only, so saving it back removes the entry of a tool
// that no longer exists.
TEST_F(AIPromptStoreTest, SavingWritesTheWholeMapAndDropsUnknownTools) {
    defaults->setDictionary(Store::kPromptsKey, {{"예전 도구", "x"}});
    auto prompts = store.loadPrompts();
    prompts["윤문"] = QStringLiteral("새 프롬프트");
    store.savePrompts(prompts);

    const auto written = defaults->dictionaryValue(Store::kPromptsKey);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->size(), 4);
    EXPECT_FALSE(written->contains("예전 도구"));
    // Tools the user did not change are written too, with their built-in text.
    EXPECT_EQ(written->value("번역").toString(), kTools[2].defaultPrompt);
    EXPECT_EQ(store.loadPrompts(), prompts);

    // Modes are written as given, without filling in the other tools.
    store.saveProposalModes({{"윤문", Store::kWholeMode}});
    EXPECT_EQ(defaults->dictionaryValue(Store::kProposalModesKey),
              (QVariantMap{{"윤문", Store::kWholeMode}}));
}

// A personal default is two entries under two keys. Saving one must leave the entries of unknown
// tools in place, unlike saving the prompts.
TEST_F(AIPromptStoreTest, PersonalDefaultsKeepOtherEntriesAndFallBackToTheBuiltInOption) {
    defaults->setDictionary(Store::kUserDefaultPromptsKey, {{"예전 도구", "p"}});
    defaults->setDictionary(Store::kUserDefaultOptionsKey, {{"예전 도구", "o"}});
    store.saveUserDefault(QStringLiteral("윤문"), QStringLiteral("내 프롬프트"), QStringLiteral("가볍게"));
    store.saveUserDefault(QStringLiteral("번역"), QStringLiteral("내 번역"), QStringLiteral("일본어"));

    EXPECT_EQ(store.userDefault("윤문"), (Store::UserDefault{"내 프롬프트", "가볍게"}));
    // The entry 예전 도구 is still stored but not reported, because the catalogue does not have it.
    EXPECT_EQ(store.userDefaultTools(), (QSet<QString>{"윤문", "번역"}));
    EXPECT_EQ(defaults->dictionaryValue(Store::kUserDefaultPromptsKey)->value("예전 도구"), QVariant("p"));
    EXPECT_EQ(defaults->dictionaryValue(Store::kUserDefaultOptionsKey)->value("예전 도구"), QVariant("o"));

    // The option entry removed by hand: the tool's built-in option stands in.
    auto options = *defaults->dictionaryValue(Store::kUserDefaultOptionsKey);
    // The prompt entry alone is enough for the personal default to exist; 영어 then comes from the
    // catalogue in place of the saved 일본어.
    options.remove("번역");
    defaults->setDictionary(Store::kUserDefaultOptionsKey, options);
    EXPECT_EQ(store.userDefault("번역"), (Store::UserDefault{"내 번역", "영어"}));
}

TEST_F(AIPromptStoreTest, ExecutionModeIsChatGPTOnlyForItsExactRawValue) {
    EXPECT_EQ(store.executionMode(), Store::kAPIExecutionMode);
    // The comparison is exact: a trailing space, another spelling or a number all give the API
    // mode, the same as when nothing is stored.
    const std::pair<QVariant, QString> cases[] = {
        {QStringLiteral("ChatGPT 연동"), Store::kChatGPTExecutionMode},
        {QStringLiteral("API 자동"), Store::kAPIExecutionMode},
        {QStringLiteral("ChatGPT 연동 "), Store::kAPIExecutionMode},
        {QStringLiteral("chatGPT"), Store::kAPIExecutionMode},
        {QVariant(qint64(1)), Store::kAPIExecutionMode},
    };
    for (const auto& [stored, expected] : cases) {
        // Written as a raw variant so that a value of the wrong type can be stored as well.
        defaults->set(Store::kExecutionModeKey, stored);
        EXPECT_EQ(store.executionMode(), expected) << stored.toString().toStdString();
    }
}

}  // namespace
}  // namespace vm
