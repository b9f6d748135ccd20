/*
 * Drives reviewed AI results into the Pages document and checks what each step leaves in the
 * status line, the document, the pending lists, the undo state and the stored keys. A test usually
 * gets a result under review with review(), may change the scene, applies, and then checks. Work
 * started directly on the application controller runs on the scene's queue, so the queue has to be
 * run before its outcome can be read. The busy flag in s.busy is shared state that turns away
 * follow-ups and erasing while a placement runs. The table tests build a new scene for each case,
 * so no case inherits another's document or history.
 */
#include <gtest/gtest.h>

#include "Vellumark/pages/PagesMessages.h"
#include "platform/core/PreferenceStore.h"
#include "tests/Vellumark/ai/AIScene.h"

namespace vm {
namespace {

using test::AIScene;
using Mode = PagesBridge::AIApplicationHistoryMode;
using Kind = PagesBridge::PendingProposalKind;

// A result of `tool` in `mode` under review, from the reply `reply`.
void review(AIScene& s, AIToolKind tool, AIProposalMode mode, const QString& reply) {
    // The mode is set before the tool runs, so the answer arrives with its form already chosen.
    s.ai.setAiProposalModes({{tool, mode}});
    s.runAnswered(tool, reply);
    // A failed ASSERT leaves only this helper, not the calling test, so the status is printed here
    // as the first clue to what went wrong.
    ASSERT_TRUE(s.ai.aiResult()) << s.status.status().toStdString();
}

// The five forms a reviewed result takes in the document, and what each leaves to follow up.
TEST(AIApplicationTest, TheFiveFormsOfAPlacedResult) {
    // The two counts are each checked twice, against the pending list and against the remembered
    // history, because a placement that waits for a follow-up must appear in both.
    struct Case {
        const char* name;
        AIToolKind tool;
        AIProposalMode mode;
        QString reply;
        QString document;
        QString status;
        int pendingSuggestions;
        int pendingRevisions;
        Mode historyMode;
    };
    // Polishing 둘 to 두울 leaves the original word and adds a bracket after it, so one suggestion
    // waits. The deletion takes " 둘" with its leading space, so "하나 둘 셋" becomes "하나 셋" with a
    // single space, and being final it offers undo at once. The translation and the subtitles add
    // a line below or above the text and leave nothing to follow up. The subtitle reply "1.
    // 처음\n\n2. 끝 " loses its blank line and trailing space and is joined with " / ".
    const Case cases[] = {
        {"red brackets", AIToolKind::polish, AIProposalMode::inline_, test::editListReply({{"둘", "두울"}}),
         QStringLiteral("하나 둘 (→ 두울) 셋"), AIApplicationController::kPlaced, 1, 0, Mode::unavailable},
        {"deleted at once", AIToolKind::removeRepetition, AIProposalMode::inline_,
         test::editListReply({{" 둘", ""}}), QStringLiteral("하나 셋"), AIApplicationController::kDeleted, 0,
         0, Mode::undo},
        {"purple revision", AIToolKind::shorten, AIProposalMode::whole, QStringLiteral("하나 셋"),
         QStringLiteral("하나 둘 셋\n↓ AI 수정본\n하나 셋"), AIApplicationController::kPlaced, 0, 1,
         Mode::unavailable},
        {"blue translation", AIToolKind::translate, AIProposalMode::inline_, QStringLiteral("one two three"),
         QStringLiteral("하나 둘 셋\none two three"), AIApplicationController::kPlaced, 0, 0,
         Mode::unavailable},
        {"recommendation above", AIToolKind::subtitles, AIProposalMode::whole,
         QStringLiteral("1. 처음\n\n2. 끝 "), QStringLiteral("(소제목 추천 : 1. 처음 / 2. 끝)\n하나 둘 셋"),
         AIApplicationController::kPlaced, 0, 0, Mode::unavailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AIScene s;
        review(s, c.tool, c.mode, c.reply);
        s.apply();
        EXPECT_EQ(s.status.status(), c.status);
        EXPECT_EQ(s.document(), c.document);
        // A successful placement closes the review, whereas a refused one in the next test keeps
        // it open.
        EXPECT_FALSE(s.ai.aiResult());
        EXPECT_FALSE(s.busy.isAIProposalPlacementInProgress());
        EXPECT_EQ(s.ai.aiPendingSuggestions().size(), c.pendingSuggestions);
        EXPECT_EQ(s.ai.aiPendingRevisions().size(), c.pendingRevisions);
        EXPECT_EQ(s.ai.aiApplicationHistoryMode(), c.historyMode);
        EXPECT_EQ(s.application.suggestionHistory().history().size(), c.pendingSuggestions);
        EXPECT_EQ(s.application.revisionHistory().history().size(), c.pendingRevisions);
        // Placing works by copying from and pasting into Pages, yet the clipboard must end up
        // holding what the user had there.
        EXPECT_EQ(s.clipboard(), AIScene::kUserClipboard);
    }
}

// A refused placement keeps the review open with its reason and writes nothing.
TEST(AIApplicationTest, RefusalsKeepTheReviewOpen) {
    // beforeApply spoils the review between the answer and the placement. The message is held
    // without the failure mark, because the preview error shows it bare and the status line puts
    // the mark in front.
    struct Case {
        const char* name;
        AIToolKind tool;
        AIProposalMode mode;
        QString reply;
        std::function<void(AIScene&)> beforeApply;
        QString message;
    };
    // Each case starts from an acceptable answer that one change makes unplaceable. A deletion
    // whose replacement goes from empty to "두" is refused rather than turned into an edit, and
    // "\n\n" counts as an empty result although the string has two characters.
    const Case cases[] = {
        {"every edit unticked", AIToolKind::polish, AIProposalMode::inline_,
         test::editListReply({{"둘", "두울"}}), [](AIScene& s) { s.review.deselectAll(); },
         QStringLiteral("AI가 수정할 부분을 찾지 못했습니다.")},
        {"a deletion given new words", AIToolKind::removeRepetition, AIProposalMode::inline_,
         test::editListReply({{"둘", ""}}),
         [](AIScene& s) { s.review.setReplacement(0, QStringLiteral("두")); },
         QStringLiteral("삭제 제안은 바꿀 문장을 비워 주세요.")},
        {"a whole result of line breaks", AIToolKind::shorten, AIProposalMode::whole, QStringLiteral("셋"),
         [](AIScene& s) { s.review.setRevised(QStringLiteral("\n\n")); },
         QStringLiteral("결과가 비어 있거나 너무 큽니다.")},
        {"the selection changed", AIToolKind::shorten, AIProposalMode::whole, QStringLiteral("셋"),
         [](AIScene& s) {
             // The document's text stays the same here. A selection other than the reviewed one is
             // enough for a refusal.
             s.t.pages().setSelection({0, 2});
         },
         QStringLiteral("검토한 Pages 문서나 선택 영역이 바뀌었습니다. 원문을 다시 선택해 주세요.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AIScene s;
        review(s, c.tool, c.mode, c.reply);
        c.beforeApply(s);
        // Counted just before applying, so the comparison below covers this attempt alone.
        const auto pastes = s.t.pages().pastesHandled();
        s.apply();
        EXPECT_EQ(s.status.status(), QStringLiteral("❌ ") + c.message);
        EXPECT_EQ(s.ai.aiPreviewError(), c.message);
        // The result survives the refusal, so the user can correct it and apply again without
        // another request.
        EXPECT_TRUE(s.ai.aiResult());
        EXPECT_FALSE(s.busy.isAIProposalPlacementInProgress());
        // The refusal has to come before any paste. An unchanged document alone would not show
        // that, since a paste could have been undone.
        EXPECT_EQ(s.t.pages().pastesHandled(), pastes);
        EXPECT_EQ(s.document(), AIScene::kSermon);
    }
}

// Takes one bracketed edit through its whole life: "하나 둘 (→ 두울) 셋" becomes "하나 두울 셋", undo goes
// back to the sermon as it was before any AI text, not to the bracketed form, and redo brings "하나
// 두울 셋" again.
TEST(AIApplicationTest, FollowUpsUndoAndRedo) {
    AIScene s;
    review(s, AIToolKind::polish, AIProposalMode::inline_, test::editListReply({{"둘", "두울"}}));
    s.apply();
    // Pressed while the placement runs, a follow-up says so and undo says nothing.
    s.busy.setIsAIProposalPlacementInProgress(true);
    s.application.applyKnownAISuggestions();
    EXPECT_EQ(s.status.status(), AIApplicationController::kPlacementBusy);
    s.application.toggleLastAIApplication();
    EXPECT_EQ(s.status.status(), AIApplicationController::kPlacementBusy);
    // The flag was raised by hand, so no placement is running that would lower it, and the
    // follow-up below would be turned away.
    s.busy.setIsAIProposalPlacementInProgress(false);

    s.application.applyKnownAISuggestions();
    s.t.queue().runUntilIdle();
    EXPECT_EQ(s.status.status(),
              QStringLiteral(
                  "✅ 괄호 수정사항 1개를 본문에 적용했습니다. 되돌리기 버튼으로 원문을 복원할 수 있습니다."));
    EXPECT_EQ(s.document(), QStringLiteral("하나 두울 셋"));
    EXPECT_EQ(s.ai.aiApplicationHistoryMode(), Mode::undo);
    EXPECT_EQ(s.ai.aiPendingSuggestions().size(), 1);  // kept, though nothing is left to apply
    // The pending list and the bridge's kinds are separate records. Once the bracket is replaced
    // the inline kind is gone from the bridge, while the list still holds the edit.
    EXPECT_FALSE(s.bridge().pendingProposals.contains(Kind::inline_));

    // The steps must stay in this order: both press the same toggle, and which way it goes depends
    // on the history mode the previous step left.
    const struct {
        QString working;
        QString status;
        QString document;
        Mode mode;
    } steps[] = {
        {QStringLiteral("방금 적용한 AI 수정만 되돌리는 중…"),
         QStringLiteral("✅ AI 적용 전 원문으로 되돌렸습니다."), AIScene::kSermon, Mode::redo},
        {QStringLiteral("AI 수정 내용을 다시 적용하는 중…"),
         QStringLiteral("✅ AI 수정 내용을 다시 적용했습니다."), QStringLiteral("하나 두울 셋"), Mode::undo}};
    for (const auto& step : steps) {
        s.application.toggleLastAIApplication();
        // Read before the queue runs, because the working message and the busy flag are set within
        // the call itself and the result replaces them later.
        EXPECT_EQ(s.status.status(), step.working);
        EXPECT_TRUE(s.busy.isAIProposalPlacementInProgress());
        s.t.queue().runUntilIdle();
        EXPECT_EQ(s.status.status(), step.status);
        EXPECT_EQ(s.document(), step.document);
        EXPECT_EQ(s.ai.aiApplicationHistoryMode(), step.mode);
    }
    // The other kind's follow-up finds nothing in the document.
    s.application.applyKnownAIPurpleRevisions();
    s.t.queue().runUntilIdle();
    EXPECT_EQ(s.status.status(),
              QStringLiteral("❌ 현재 실행 중인 Pages 문서에 연결된 AI 제안이 없습니다. 본문을 "
                             "다시 선택해 요청하세요."));
    // A follow-up that fails must lower the busy flag too, or every later one would be refused.
    EXPECT_FALSE(s.busy.isAIProposalPlacementInProgress());
    EXPECT_EQ(s.clipboard(), AIScene::kUserClipboard);
}

// When a write was sent but cannot be confirmed, the document's state is unknown, so everything
// that relied on knowing it is dropped: undo and the pending entries of both kinds.
TEST(AIApplicationTest, AnUnconfirmedWriteLeavesNothingToFollowUpOrUndo) {
    AIScene s;
    review(s, AIToolKind::shorten, AIProposalMode::whole, QStringLiteral("하나 셋"));
    s.apply();
    ASSERT_EQ(s.ai.aiPendingRevisions().size(), 1);
    // A placed whole revision leaves undo unavailable and no suggestions, so both are filled in by
    // hand. Otherwise the checks that they get cleared would pass without anything having
    // happened.
    s.ai.setAiApplicationHistoryMode(Mode::undo);
    s.ai.setAiPendingSuggestions(
        {AIEditSuggestion{QUuid::createUuid(), QStringLiteral("둘"), QStringLiteral("2")}});
    // The purple follow-up's write lands only in part: sent, not confirmed.
    s.t.pages().setPastesPartly(true);
    s.application.applyKnownAIPurpleRevisions();
    s.t.queue().runUntilIdle();
    EXPECT_TRUE(s.status.showsFailure());
    EXPECT_EQ(s.ai.aiApplicationHistoryMode(), Mode::unavailable);
    // The suggestion had no part in the failed write, but it goes as well.
    EXPECT_TRUE(s.ai.aiPendingSuggestions().isEmpty());
    EXPECT_TRUE(s.ai.aiPendingRevisions().isEmpty());
    EXPECT_FALSE(s.busy.isAIProposalPlacementInProgress());
}

// Ending the session stops a placement already under way, and later presses start nothing.
TEST(AIApplicationTest, NoWriteStartsAfterTheWindowClosed) {
    AIScene s;
    review(s, AIToolKind::shorten, AIProposalMode::whole, QStringLiteral("하나 셋"));
    // Started directly on the controller, so that the queue can be stopped partway through.
    s.application.applyAIResult();
    // The window goes while the reviewed selection is being copied again.
    s.t.queue().advance(0.2);
    s.application.endSession();
    s.t.queue().runUntilIdle();
    EXPECT_EQ(s.t.pages().pastesHandled(), 0);
    EXPECT_EQ(s.document(), AIScene::kSermon);
    // The abandoned placement must not leave the busy flag raised.
    EXPECT_FALSE(s.busy.isAIProposalPlacementInProgress());
    s.application.toggleLastAIApplication();
    s.application.applyKnownAISuggestions();
    s.t.queue().runUntilIdle();
    EXPECT_EQ(s.t.pages().copiesHandled(), 2);  // the request's and the placement's, nothing after
    EXPECT_EQ(s.clipboard(), AIScene::kUserClipboard);
}

// Which stored keys each step of the history policy leaves, by the keep setting.
TEST(AIApplicationTest, HistoryPolicyByKey) {
    // The first two keys hold the remembered histories, the other two hold proposals still waiting
    // in a document.
    const QString suggestions = AISuggestionSupport::History::kKey;
    const QString revisions = AIPurpleRevisionSupport::History::kKey;
    const QString pendingWhole = PagesBridge::kPendingWholeProposalKey;
    const QString pendingInline = PagesBridge::kPendingInlineProposalKey;
    // The list in left must follow the order in which the loop below looks the keys up, since the
    // two lists are compared element by element.
    struct Case {
        const char* name;
        bool keep;
        std::function<void(AIScene&)> step;
        QStringList left;
    };
    // The pending proposals go in every case, whatever the setting; only the histories depend on
    // it. With keeping on, launch leaves the stored histories alone, while applying the policy
    // replaces them with the session's lists.
    const Case cases[] = {
        {"launch, kept",
         true,
         [](AIScene& s) { s.application.prepareAIHistoryForLaunch(); },
         {suggestions, revisions}},
        {"launch, not kept", false, [](AIScene& s) { s.application.prepareAIHistoryForLaunch(); }, {}},
        // The session's edits are written; its empty revision list leaves no stored value.
        {"keeping turned on writes the session",
         true,
         [](AIScene& s) { s.application.applyAIHistoryPolicy(); },
         {suggestions}},
        {"keeping turned off removes everything",
         false,
         [](AIScene& s) { s.application.applyAIHistoryPolicy(); },
         {}},
        {"erase", true, [](AIScene& s) { s.application.clearAIHistory(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AIScene s;
        PreferenceStore& store = s.t.preferences();
        store.setBool(AIEditingState::keepAIHistoryKey, c.keep);
        const QByteArray stored = R"([{"original":"가","replacement":"나"}])";
        store.setData(suggestions, stored);
        store.setData(revisions, R"([{"original":"가","revised":"나"}])");
        store.setData(pendingWhole, "x");
        store.setData(pendingInline, "x");
        // Assigned directly rather than through remember(), so nothing reaches the store before
        // the step runs. The revision list stays empty, which is what makes its stored value
        // disappear when the policy is applied with keeping on.
        s.application.suggestionHistory().sessionHistory = {
            AIEditSuggestion{QUuid::createUuid(), "다", "라"}};
        c.step(s);
        QStringList left;
        for (const QString& key : {suggestions, revisions, pendingWhole, pendingInline})
            if (store.contains(key)) left << key;
        EXPECT_EQ(left, c.left);
    }
}

// Erasing is held back while a placement runs, because that placement still works with the
// records. Once the flag is down, the same call empties the pending list, the history and the
// bridge's proposals.
TEST(AIApplicationTest, EraseEmptiesEveryAIRecordButNotDuringAPlacement) {
    AIScene s;
    review(s, AIToolKind::polish, AIProposalMode::inline_, test::editListReply({{"둘", "두울"}}));
    s.apply();
    s.busy.setIsAIProposalPlacementInProgress(true);
    s.application.clearAIHistory();
    // The first call was turned away, so the suggestion from the placement is still there.
    EXPECT_EQ(s.ai.aiPendingSuggestions().size(), 1);
    s.busy.setIsAIProposalPlacementInProgress(false);
    s.application.clearAIHistory();
    EXPECT_EQ(s.status.status(), AIApplicationController::kHistoryCleared);
    EXPECT_TRUE(s.ai.aiPendingSuggestions().isEmpty());
    EXPECT_TRUE(s.application.suggestionHistory().history().isEmpty());
    EXPECT_TRUE(s.bridge().pendingProposals.empty());
    // The document keeps what was placed.
    EXPECT_EQ(s.document(), QStringLiteral("하나 둘 (→ 두울) 셋"));
}

}  // namespace
}  // namespace vm
