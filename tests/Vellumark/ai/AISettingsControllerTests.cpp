/*
 * Drives the settings and prompt controllers directly and checks the API key, the connection test,
 * the erase of the AI history and the tools' saved texts. An action starts work that the keychain,
 * a local server or an alert answers later, and the outcome lands in the shared editing state as a
 * message, a draft or a flag. Most checks therefore follow a run of the queue, while those placed
 * before it catch the state in between. What the keychain or the store really holds is compared
 * with what the state claims.
 */
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>

#include "tests/Vellumark/ai/AIScene.h"

namespace vm {
namespace {

using test::AIScene;
using test::LocalHttpServer;
using Op = InMemoryKeychain::Operation;

const QString kModelMessage =
    QStringLiteral("모델 ID를 확인해 주세요. 영문·숫자와 점, 밑줄, 콜론, 하이픈을 사용할 수 있습니다.");

std::optional<QByteArray> storedKey(AIScene& s) {
    return s.t.keychain().item(KeychainStore::kService, KeychainStore::kAccount);
}

TEST(AISettingsTest, SavingAndDeletingTheKey) {
    struct Case {
        const char* name;
        std::function<void(AIScene&)> act;
        std::optional<QString> message;
        QString draftAfter;
        std::optional<QByteArray> keyAfter;
        bool hasKeyAfter;  // as the action read it
    };
    // Builds an action without running it. The inner lambda holds its own copy of the draft,
    // because it is called after type has returned.
    const auto type = [](const QString& draft) {
        return [draft](AIScene& s) {
            s.ai.setApiKeyDraft(draft);
            s.settings.saveAPIKey();
        };
    };
    // Returning nullopt lets the in-memory keychain answer, so reads still work; other operations
    // fail with authFailed, the -25293 in the messages. That is why the refused rows still end
    // with a key known to exist.
    const auto refuse = [](AIScene& s) {
        s.t.keychain().intercept = [](Op op, const KeychainDictionary&) -> std::optional<qint32> {
            if (op == Op::copyMatching) return std::nullopt;
            return KeychainStatus::authFailed;
        };
    };
    // The draft tells success from failure: a stored key or a completed delete empties the field,
    // while a blank entry, a refused save and a refused delete leave its text in place, so nothing
    // has to be typed again.
    const Case cases[] = {
        {"a typed key is stored trimmed",
         type(QStringLiteral("  sk-new \n")),
         QStringLiteral("API 키를 저장했습니다."),
         {},
         QByteArray("sk-new"),
         true},
        {"a blank field stores nothing", type(QStringLiteral(" \n ")),
         QStringLiteral("새 API 키를 입력해 주세요."), QStringLiteral(" \n "), test::kAPIKey.toUtf8(),
         false},  // nothing was read
        {"a refused save keeps the typed key",
         [&](AIScene& s) {
             refuse(s);
             type(QStringLiteral("sk-new"))(s);
         },
         QStringLiteral("Keychain 저장 실패 (-25293)"), QStringLiteral("sk-new"), test::kAPIKey.toUtf8(),
         true},
        {"delete",
         [](AIScene& s) { s.settings.deleteAPIKey(); },
         QStringLiteral("저장된 API 키를 삭제했습니다."),
         {},
         std::nullopt,
         false},
        {"a refused delete names both items",
         [&](AIScene& s) {
             // A delete covers the current key and one kept by a previous version. The second is
             // tried even though the first was refused, which is why the message lists two
             // failures.
             refuse(s);
             s.settings.deleteAPIKey();
         },
         QStringLiteral(
             "Keychain 삭제를 완료하지 못했습니다. 현재 API 키 삭제 실패 (-25293), 이전 버전 API 키 삭제 "
             "실패 (-25293). 남은 항목의 삭제를 다시 시도해 주세요."),
         QStringLiteral("남은 초안"), test::kAPIKey.toUtf8(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AIScene s;
        // A draft is planted beforehand, so that rows that never type can show whether their
        // action cleared it.
        s.ai.setApiKeyDraft(QStringLiteral("남은 초안"));
        c.act(s);
        s.t.queue().runUntilIdle();
        EXPECT_EQ(s.ai.aiConnectionMessage(), c.message);
        EXPECT_EQ(s.ai.apiKeyDraft(), c.draftAfter);
        EXPECT_EQ(storedKey(s), c.keyAfter);
        EXPECT_EQ(s.ai.hasStoredAPIKey(), c.hasKeyAfter);
    }
}

// Where no secret store runs, the person learns that one is needed, and the typed key stays only
// in the field: no preference, file or log holds it.
TEST(AISettingsTest, WithoutASecretStoreTheKeyIsKeptNowhere) {
    AIScene s(AIScene::Network::scripted, {/*inMemoryPreferences=*/false, {}});
    // Reads fail here as well, unlike in the table above, where they pass. The status
    // notAvailable, -25291, is the one that adds the hint about a secret store to the message.
    s.t.keychain().intercept = [](Op, const KeychainDictionary&) -> std::optional<qint32> {
        return KeychainStatus::notAvailable;
    };
    const QString typed = QStringLiteral("sk-nowhere-7f3a");
    s.ai.setApiKeyDraft(typed);
    s.settings.saveAPIKey();
    s.t.queue().runUntilIdle();
    EXPECT_EQ(s.ai.aiConnectionMessage(),
              QStringLiteral("Keychain 저장 실패 (-25291). 이 데스크톱에는 실행 중인 비밀 저장소가 없어, API 키를 "
                             "저장하려면 GNOME Keyring이나 KWallet이 필요합니다."));
    EXPECT_EQ(s.ai.apiKeyDraft(), typed);
    EXPECT_FALSE(s.ai.hasStoredAPIKey());

    // Flushed before the search, since a value still waiting in memory to be written would not be
    // found in the files.
    ASSERT_TRUE(s.t.preferences().flush());
    for (const QString& key : s.t.preferences().keys())
        EXPECT_FALSE(s.t.preferences().value(key).toString().contains(typed)) << key.toStdString();
    QDirIterator files(s.t.root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        EXPECT_FALSE(file.readAll().contains(typed.toUtf8())) << file.fileName().toStdString();
    }
    EXPECT_FALSE(s.t.diagnostics().exportText().contains(typed));
    EXPECT_FALSE(s.status.status().contains(typed));
}

TEST(AISettingsTest, OnlyASavedKeyWritesTheStatusLine) {
    AIScene s;
    s.ai.setApiKeyDraft(QStringLiteral("sk-new"));
    s.settings.saveAPIKey();
    s.t.queue().runUntilIdle();
    EXPECT_EQ(s.status.status(), QStringLiteral("✅ API 키를 Keychain에 저장했습니다."));
    EXPECT_TRUE(s.ai.apiKeyDraft().isEmpty());
    // The save has just written the status line, so it is set back to its initial text; otherwise
    // the silence of the delete could not be seen.
    s.status.setStatus(StatusLine::kInitial);
    s.settings.deleteAPIKey();
    s.t.queue().runUntilIdle();
    EXPECT_EQ(s.status.status(), StatusLine::kInitial);
}

// The keyring answers later: what the person typed meanwhile stays in the field, and a call
// that answered only after its time-out makes the panel read the key again.
TEST(AISettingsTest, TheKeyringAnswersLater) {
    {
        // The save takes the draft at the moment of the call: sk-new is stored although the field
        // reads sk-newer before the answer comes. Success empties the field if it still holds the
        // text that was saved, which is not so here.
        AIScene s;
        s.ai.setApiKeyDraft(QStringLiteral("sk-new"));
        s.settings.saveAPIKey();
        s.ai.setApiKeyDraft(QStringLiteral("sk-newer"));
        s.t.queue().runUntilIdle();
        EXPECT_EQ(storedKey(s), QByteArray("sk-new"));
        EXPECT_EQ(s.ai.apiKeyDraft(), QStringLiteral("sk-newer"));
    }
    AIScene s;
    // The flag starts out false even though a key is stored. Without this read, the check that a
    // timed-out delete leaves it true would prove nothing.
    s.settings.refreshStoredAPIKey();
    s.t.queue().runUntilIdle();
    ASSERT_TRUE(s.ai.hasStoredAPIKey());
    // The first removal hangs past its time-out; the keyring is quick again afterwards.
    s.t.keychain().answerDelaySeconds = 15;
    s.settings.deleteAPIKey();
    s.t.keychain().answerDelaySeconds = 0;
    s.t.queue().advance(Keychain::kDefaultTimeoutSeconds + 1);
    EXPECT_TRUE(s.ai.aiConnectionMessage()->startsWith(QStringLiteral("Keychain 삭제를 완료하지 못했습니다.")));
    EXPECT_TRUE(s.ai.hasStoredAPIKey());
    s.t.queue().advance(5);
    EXPECT_EQ(storedKey(s), std::nullopt);
    EXPECT_FALSE(s.ai.hasStoredAPIKey());
}

TEST(AISettingsTest, InTestModeTheKeychainRefusesAndNothingIsSent) {
    AIScene s(AIScene::Network::scripted,
              {true, {{QStringLiteral("VELLUMARK_TESTING"), QStringLiteral("1")}}});
    s.ai.setApiKeyDraft(QStringLiteral("sk-new"));
    s.settings.saveAPIKey();
    s.t.queue().runUntilIdle();
    EXPECT_EQ(s.ai.aiConnectionMessage(), QStringLiteral("Keychain 저장 실패 (-25308)"));
    s.settings.testAIConnection();
    s.t.queue().runUntilIdle();
    EXPECT_EQ(s.ai.aiConnectionMessage(), QStringLiteral("API 키를 먼저 저장해 주세요."));
    s.requests.runAITool(AIToolKind::shorten);
    s.t.queue().runUntilIdle();
    EXPECT_EQ(s.status.status(), AIRequestController::kSaveKeyFirst);
    EXPECT_TRUE(s.ai.showAISettings());
    // The empty call list shows that the refusal comes before the in-memory keychain is reached.
    // The key that the scene stored there directly is out of reach too, so the connection test and
    // the tool run both ask for a key first.
    EXPECT_TRUE(s.t.keychain().calls.isEmpty());
    EXPECT_TRUE(s.t.http().requests.isEmpty());
}

// The connection test against a server on 127.0.0.1: it ends in exactly one message.
TEST(AISettingsTest, ConnectionTest) {
    struct Case {
        const char* name;
        std::function<void(AIScene&)> arrange;
        std::optional<LocalHttpServer::Answer> answer;
        // Runs once the server has the request.
        std::function<void(AIScene&)> whileInFlight;
        std::optional<QString> message;
        int requests;
        bool settingsOpen = false;
    };
    // The id in the server's reply is compared with this model: gpt-test confirms the connection,
    // while gpt-other fails it in spite of status 200.
    const QString model = QStringLiteral("gpt-test");
    const Case cases[] = {
        {"the model is confirmed",
         {},
         LocalHttpServer::respond(200, R"({"id":"gpt-test","object":"model"})"),
         {},
         QStringLiteral("연결 성공 · gpt-test"),
         1},
        {"another model answers",
         {},
         LocalHttpServer::respond(200, R"({"id":"gpt-other"})"),
         {},
         QStringLiteral("연결 실패 · 모델 접근 권한을 확인하지 못했습니다."),
         1},
        {"the key is refused",
         {},
         LocalHttpServer::respond(401, "{}"),
         {},
         QStringLiteral("연결 실패 · API 키가 유효하지 않습니다. AI 설정을 확인해 주세요."),
         1},
        {"a bad model ID is never sent",
         [](AIScene& s) { s.ai.setAiModel(QStringLiteral("-bad")); },
         std::nullopt,
         {},
         QStringLiteral("연결 실패 · ") + kModelMessage,
         0},
        {"no key opens the settings",
         [](AIScene& s) { s.t.keychain().setItem(KeychainStore::kService, KeychainStore::kAccount, {}); },
         std::nullopt,
         {},
         QStringLiteral("API 키를 먼저 저장해 주세요."),
         0,
         true},
        {"not while a request runs",
         [](AIScene& s) {
             // An earlier message is planted, so that finding it unchanged proves the press was
             // ignored and did not end in a new message.
             s.busy.setIsAIRunning(true);
             s.ai.setAiConnectionMessage(QStringLiteral("이전 결과"));
         },
         std::nullopt,
         {},
         QStringLiteral("이전 결과"),
         0},
        {"closing the sheet stops a hanging test", [](AIScene& s) { s.ai.setShowAISettings(true); },
         LocalHttpServer::hang(), [](AIScene& s) { s.settings.closeAISettings(); },
         AISettingsController::kConnectionCancelled, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AIScene s(AIScene::Network::loopback);
        s.ai.setAiModel(model);
        if (c.arrange) c.arrange(s);
        if (c.answer) s.server.enqueue(*c.answer);
        s.settings.testAIConnection();
        if (c.whileInFlight) {
            // The request must have arrived before the sheet is closed. Closing sooner could stop
            // the test before anything was sent, and the row expects one request.
            ASSERT_TRUE(test::pumpUntil(s.t.queue(), [&] { return !s.server.requests().isEmpty(); }));
            EXPECT_TRUE(s.ai.isTestingAIConnection());
            // A second press while it runs changes nothing.
            s.settings.testAIConnection();
            c.whileInFlight(s);
        }
        test::pumpUntil(s.t.queue(), [&] { return !s.ai.isTestingAIConnection(); });
        EXPECT_FALSE(s.ai.isTestingAIConnection());
        EXPECT_EQ(s.ai.aiConnectionMessage(), c.message);
        EXPECT_EQ(s.server.requests().size(), c.requests);
        if (c.requests) {
            EXPECT_EQ(s.server.requests().first().path, "/v1/models/" + model.toUtf8());
        }
        EXPECT_EQ(s.ai.showAISettings(), c.settingsOpen);
    }
}

TEST(AISettingsTest, TheEraseAsksFirst) {
    AIScene s;
    s.ai.setAiPendingRevisions({AIPurpleRevision{QStringLiteral("가"), QStringLiteral("나")}});
    // The alert's answer is lined up in advance but takes effect when the queue runs. Until then
    // the confirmation flag is true, and the cancelled question leaves the pending revision alone.
    s.t.alerts().answerNext(AlertButton::Role::cancel);
    s.settings.requestClearAIHistory();
    EXPECT_TRUE(s.ai.showClearAIHistoryConfirmation());
    s.t.queue().runUntilIdle();
    ASSERT_EQ(s.t.alerts().shown.size(), 1);
    EXPECT_EQ(s.t.alerts().shown.first(), AISettingsController::clearAIHistoryAlert());
    EXPECT_EQ(s.t.alerts().shown.first().message, QStringLiteral("AI 이력을 모두 삭제할까요?"));
    EXPECT_FALSE(s.ai.showClearAIHistoryConfirmation());
    EXPECT_EQ(s.ai.aiPendingRevisions().size(), 1);

    s.t.alerts().answerNext(AlertButton::Role::destructive);
    s.settings.requestClearAIHistory();
    s.t.queue().runUntilIdle();
    EXPECT_TRUE(s.ai.aiPendingRevisions().isEmpty());
    EXPECT_EQ(s.status.status(), AIApplicationController::kHistoryCleared);

    // During a placement the request ends before the question is asked: the count below stays at
    // the two alerts of the earlier steps.
    s.busy.setIsAIProposalPlacementInProgress(true);
    EXPECT_FALSE(s.settings.canClearAIHistory());
    s.settings.requestClearAIHistory();
    s.t.queue().runUntilIdle();
    EXPECT_EQ(s.t.alerts().shown.size(), 2);
}

TEST(AISettingsTest, TheKeyPageAndTheSheet) {
    AIScene s;
    EXPECT_TRUE(s.settings.openAPIKeyManagement());
    EXPECT_EQ(s.t.urlOpener().opened, (QList{QUrl(QStringLiteral("https://platform.openai.com/api-keys"))}));
    s.ai.setApiKeyDraft(QStringLiteral("반쯤 친 키"));
    // Opening the sheet empties the draft and closing it does not, so a half-typed key lasts until
    // the sheet is next opened.
    s.settings.openAISettings();
    EXPECT_TRUE(s.ai.showAISettings());
    EXPECT_TRUE(s.ai.apiKeyDraft().isEmpty());
    s.ai.setApiKeyDraft(QStringLiteral("다시 친 키"));
    s.ai.setAiConnectionMessage(QStringLiteral("메시지"));
    s.settings.closeAISettings();
    EXPECT_FALSE(s.ai.showAISettings());
    // The draft and the message stay after closing.
    EXPECT_EQ(s.ai.apiKeyDraft(), QStringLiteral("다시 친 키"));
    EXPECT_EQ(s.ai.aiConnectionMessage(), QStringLiteral("메시지"));
}

// --- The prompt editor's bindings and actions ------------------------------------------------

TEST(AIPromptTest, BindingsStoreTheWholeMap) {
    AIScene s;
    // An empty option is a valid value and is stored as such. If reading it gave the default
    // instead, the person could never empty the field.
    s.prompts.setOption(AIToolKind::translate, QString());
    EXPECT_EQ(s.prompts.option(AIToolKind::translate), QString());  // no fall-back to the default
    s.prompts.setPrompt(AIToolKind::polish, QStringLiteral("내 프롬프트 {option}"));
    const AIToolTexts prompts = s.store.loadPrompts();
    EXPECT_EQ(prompts.value(AIToolKind::polish), QStringLiteral("내 프롬프트 {option}"));
    EXPECT_EQ(prompts.value(AIToolKind::shorten), defaultPrompt(AIToolKind::shorten));
    // One prompt was changed, yet the stored dictionary has an entry for each tool, because a
    // write saves the full map with the unchanged defaults in it.
    EXPECT_EQ(s.t.preferences().dictionaryValue(AIPromptStore::kPromptsKey)->size(), allAIToolKinds().size());
    EXPECT_EQ(s.store.loadOptions().value(AIToolKind::translate), QString());
}

TEST(AIPromptTest, TheHintNamesThePlaceholderTheOptionFills) {
    // The name in braces depends on the tool: {language} for translate, {request} for custom and
    // {option} for polish. applySuggestions gives no hint at all.
    EXPECT_EQ(AIPromptController::promptHint(AIToolKind::translate),
              QStringLiteral("{language} 자리에 카드에서 선택한 ‘번역 언어’ 옵션이 들어갑니다."));
    EXPECT_EQ(AIPromptController::promptHint(AIToolKind::custom),
              QStringLiteral("{request} 자리에 카드에서 선택한 ‘직접 요청’ 옵션이 들어갑니다."));
    EXPECT_EQ(AIPromptController::promptHint(AIToolKind::polish),
              QStringLiteral("{option} 자리에 카드에서 선택한 ‘다듬기 강도’ 옵션이 들어갑니다."));
    EXPECT_FALSE(AIPromptController::promptHint(AIToolKind::applySuggestions));
}

TEST(AIPromptTest, TheThreeActions) {
    struct Case {
        const char* name;
        std::function<void(AIScene&)> act;
        QString status;
        QString prompt;
        QString option;
        bool hasUserDefault;
    };
    const QString shorten = defaultPrompt(AIToolKind::shorten);
    const Case cases[] = {
        {"restore the built-in settings", [](AIScene& s) { s.prompts.resetPrompt(AIToolKind::shorten); },
         QStringLiteral("✅ 글자 수 줄이기을 처음 설정으로 복원했습니다."), shorten,
         QStringLiteral("30% 줄이기"), false},
        {"save the current settings as mine",
         [](AIScene& s) { s.prompts.saveAIUserDefault(AIToolKind::shorten); },
         QStringLiteral("✅ 글자 수 줄이기의 현재 옵션과 프롬프트를 내 기본값으로 저장했습니다."),
         QStringLiteral("바뀐 프롬프트"), QStringLiteral("절반으로"), true},
        {"bring mine back",
         [](AIScene& s) {
             // The reset in between matters: it brings the built-in values back, so the load has
             // something to change, and it shows that a reset keeps the saved defaults.
             s.prompts.saveAIUserDefault(AIToolKind::shorten);
             s.prompts.resetPrompt(AIToolKind::shorten);
             s.prompts.loadAIUserDefault(AIToolKind::shorten);
         },
         QStringLiteral("✅ 글자 수 줄이기의 내 기본값을 불러왔습니다."), QStringLiteral("바뀐 프롬프트"),
         QStringLiteral("절반으로"), true},
        {"nothing of mine to bring back",
         [](AIScene& s) { s.prompts.loadAIUserDefault(AIToolKind::shorten); },
         QStringLiteral("❌ 아직 저장한 내 기본값이 없습니다."), QStringLiteral("바뀐 프롬프트"),
         QStringLiteral("절반으로"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AIScene s;
        // Prompt, option and mode all start away from their built-in values; shorten is whole by
        // default, here it is inline. Otherwise a reset would look the same as doing nothing.
        s.prompts.setPrompt(AIToolKind::shorten, QStringLiteral("바뀐 프롬프트"));
        s.prompts.setOption(AIToolKind::shorten, QStringLiteral("절반으로"));
        s.ai.setAiProposalModes({{AIToolKind::shorten, AIProposalMode::inline_}});
        c.act(s);
        EXPECT_EQ(s.status.status(), c.status);
        EXPECT_EQ(s.prompts.prompt(AIToolKind::shorten), c.prompt);
        EXPECT_EQ(s.prompts.option(AIToolKind::shorten), c.option);
        // What is shown is what is stored; the proposal mode is never touched.
        EXPECT_EQ(s.store.loadPrompts().value(AIToolKind::shorten), c.prompt);
        EXPECT_EQ(s.store.loadOptions().value(AIToolKind::shorten), c.option);
        EXPECT_EQ(s.ai.aiProposalModes().value(AIToolKind::shorten), AIProposalMode::inline_);
        // The set of tools with saved defaults is held both in the editing state and in the store,
        // and a save has to update the two together.
        EXPECT_EQ(s.ai.aiUserDefaultTools().contains(AIToolKind::shorten), c.hasUserDefault);
        EXPECT_EQ(s.store.userDefaultTools().contains(AIToolKind::shorten), c.hasUserDefault);
    }
}

}  // namespace
}  // namespace vm
