/*
 * Runs AI tools against a simulated Pages and checks what the request and review controllers leave
 * behind: status text, requests sent, open result, busy flags and clipboard. The controllers share
 * one editing state and one set of flags; a run puts its result there, and the review reads and
 * edits it there. Work past the first synchronous part of a call waits on a queue in virtual time.
 * A test therefore lines up its reply, starts the tool, lets the queue run and then looks at the
 * state.
 */
#include <gtest/gtest.h>

#include "tests/Vellumark/ai/AIScene.h"

namespace vm {
namespace {

using test::AIScene;

const QString kCancelledLate = AIRequestController::kCancelled;

// The scene is a base class, so a test body names its members directly. Table tests build a local
// scene per row instead, since settings, queued answers and counters would otherwise carry over
// from one row to the next.
class AIRequestTest : public ::testing::Test, protected AIScene {};

// Each row sets the tool's settings, runs it and checks what reached the server (nothing, or
// this exact instruction) and the status the run leaves.
TEST_F(AIRequestTest, ChecksRunInOrderAndTheServerGetsTheResolvedPrompt) {
    const QString polishPrompt =
        defaultPrompt(AIToolKind::polish).replace(QStringLiteral("{option}"), QString());
    // An empty arrange keeps the scene's defaults. The expected instruction also pins down the
    // proposal mode: inline rows have the suggestion or deletion format appended, while whole-text
    // rows expect the bare prompt.
    struct Case {
        const char* name;
        AIToolKind tool;
        std::function<void(AIScene&)> arrange;
        std::optional<QString> instruction;  // nothing: no request was sent
        QString status;
        bool opensSettings = false;
    };
    const Case cases[] = {
        {"translate without a language", AIToolKind::translate,
         [](AIScene& s) { s.prompts.setOption(AIToolKind::translate, QStringLiteral(" \n ")); }, std::nullopt,
         QStringLiteral("번역할 언어를 입력해 주세요.")},
        {"custom without a request",
         AIToolKind::custom,
         {},
         std::nullopt,
         QStringLiteral("요청 내용을 입력해 주세요.")},
        {"prompt of white space only", AIToolKind::polish,
         [](AIScene& s) { s.prompts.setPrompt(AIToolKind::polish, QStringLiteral("\n\t ")); }, std::nullopt,
         QStringLiteral("프롬프트를 입력하거나 기본값으로 복원해 주세요.")},
        {"placeholders all empty but text left", AIToolKind::polish,
         [](AIScene& s) { s.prompts.setOption(AIToolKind::polish, QString()); },
         polishPrompt + suggestionOutputFormat(), AIRequestController::kReviewReady},
        {"every placeholder takes the option", AIToolKind::custom,
         [](AIScene& s) {
             // With the option 짧게 the three placeholders become 짧게/짧게/짧게. The spaces at both ends
             // show that the prompt is trimmed before the output format is appended.
             s.prompts.setPrompt(AIToolKind::custom, QStringLiteral(" {option}/{language}/{request} "));
             s.prompts.setOption(AIToolKind::custom, QStringLiteral("짧게"));
         },
         QStringLiteral("짧게/짧게/짧게") + suggestionOutputFormat(), AIRequestController::kReviewReady},
        {"titles stay whole whatever mode is stored", AIToolKind::titles,
         [](AIScene& s) {
             // The stored inline mode is ignored for this tool, so its instruction has no output
             // format. The reply chosen in the loop also asks supportsProposalMode for this
             // reason: the stored mode alone could pick an edit list where a whole text is due.
             s.ai.setAiProposalModes({{AIToolKind::titles, AIProposalMode::inline_}});
         },
         defaultPrompt(AIToolKind::titles).replace(QStringLiteral("{option}"), QStringLiteral("5개")),
         AIRequestController::kReviewReady},
        {"shorten is whole by default",
         AIToolKind::shorten,
         {},
         defaultPrompt(AIToolKind::shorten).replace(QStringLiteral("{option}"), QStringLiteral("30% 줄이기")),
         AIRequestController::kReviewReady},
        {"removing repetition asks for deletions",
         AIToolKind::removeRepetition,
         {},
         defaultPrompt(AIToolKind::removeRepetition)
                 .replace(QStringLiteral("{option}"), QStringLiteral("균형 있게")) +
             deletionOutputFormat(),
         AIRequestController::kReviewReady},
        {"no key", AIToolKind::polish,
         [](AIScene& s) { s.t.keychain().setItem(KeychainStore::kService, KeychainStore::kAccount, {}); },
         std::nullopt, AIRequestController::kSaveKeyFirst, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AIScene s;
        if (c.arrange) c.arrange(s);
        // A whole reply, or an inline one naming a piece of the sermon.
        s.runAnswered(c.tool, s.ai.selectedAIProposalMode(c.tool) == AIProposalMode::inline_ &&
                                      supportsProposalMode(c.tool)
                                  ? test::editListReply({{QStringLiteral("둘"), QString()}})
                                  : QStringLiteral("결과"));
        EXPECT_EQ(s.status.status(), c.status);
        EXPECT_EQ(s.ai.showAISettings(), c.opensSettings);
        // Zero copies in the refused rows shows that settings and key are checked before Pages is
        // asked to copy anything.
        EXPECT_EQ(s.t.pages().copiesHandled(), c.instruction ? 1 : 0);
        ASSERT_EQ(s.t.http().requests.size(), c.instruction ? 1 : 0);
        if (c.instruction) {
            EXPECT_EQ(test::sentInstruction(s.t.http().requests.first().body), *c.instruction);
        }
        EXPECT_FALSE(s.busy.isAIRunning());
        EXPECT_EQ(s.clipboard(), kUserClipboard);
    }
}

TEST_F(AIRequestTest, ARunWhileBusyDoesNothing) {
    // Pointers to the two setters let one body test each flag alone; either of them is enough to
    // block a run.
    for (const auto flag : {&BusyFlags::setIsAIRunning, &BusyFlags::setIsAIProposalPlacementInProgress}) {
        AIScene s;
        (s.busy.*flag)(true);
        s.runAnswered(AIToolKind::shorten, QStringLiteral("결과"));
        EXPECT_EQ(s.status.status(), StatusLine::kInitial);
        EXPECT_EQ(s.t.pages().copiesHandled(), 0);
        EXPECT_TRUE(s.t.http().requests.isEmpty());
    }
}

TEST_F(AIRequestTest, AnInlineReplyOpensItsReviewWithEveryEditTicked) {
    // The reply names 셋 before 하나 on purpose: 하나 stands first in the sermon, so the order checked
    // below cannot simply be that of the reply.
    runAnswered(AIToolKind::polish, test::editListReply({{QStringLiteral("셋"), QStringLiteral("세엣")},
                                                         {QStringLiteral("하나"), QStringLiteral("한")}}));
    ASSERT_TRUE(ai.aiResult());
    const AIResult& result = *ai.aiResult();
    EXPECT_EQ(result.original, kSermon);
    EXPECT_EQ(result.tool, AIToolKind::polish);
    EXPECT_EQ(result.proposalMode, AIProposalMode::inline_);
    ASSERT_EQ(result.suggestions.size(), 2);
    // Ordered by their place in the text.
    EXPECT_EQ(result.suggestions[0].original, QStringLiteral("하나"));
    EXPECT_EQ(result.suggestions[1].original, QStringLiteral("셋"));
    EXPECT_EQ(ai.aiSelectedSuggestionIDs(), (QSet{result.suggestions[0].id, result.suggestions[1].id}));
    EXPECT_FALSE(result.originalItems.isEmpty());
    EXPECT_EQ(status.status(), AIRequestController::kReviewReady);
    EXPECT_FALSE(busy.isAIRunning());
    EXPECT_FALSE(ai.runningAITool());
    EXPECT_FALSE(ai.aiRequestID());
    // The scene puts the key straight into the keychain without telling the state, so this flag
    // shows that the run itself read the key.
    EXPECT_TRUE(ai.hasStoredAPIKey());
    EXPECT_EQ(document(), kSermon);
}

TEST_F(AIRequestTest, FailuresEndTheRunWithoutAReview) {
    struct Case {
        const char* name;
        AIToolKind tool;
        std::function<void(AIScene&)> arrange;
        std::optional<QString> reply;
        QString message;
    };
    // In the first row the reply turns 둘 into 두. The edit is well formed, but this tool may only
    // remove text, so a replacement that is not empty fails the reply and no review opens.
    const Case cases[] = {
        {"a deletion list that rewrites",
         AIToolKind::removeRepetition,
         {},
         test::editListReply({{QStringLiteral("둘"), QStringLiteral("두")}}),
         QStringLiteral("삭제 제안에 새 문장이 포함되어 있습니다. 다시 요청해 주세요.")},
        {"an unreadable edit list",
         AIToolKind::polish,
         {},
         QStringLiteral("다듬었습니다."),
         QStringLiteral("수정 제안 형식을 확인하지 못했습니다. 다시 요청해 주세요.")},
        {"nothing selected", AIToolKind::shorten,
         [](AIScene& s) {
             s.t.pages().setSelection({0, 0});
         },
         std::nullopt, QStringLiteral("Pages에서 복사할 본문을 먼저 선택하세요.")},
        {"the server refuses the key", AIToolKind::shorten,
         [](AIScene& s) {
             s.t.http().enqueue(HttpResponse{401, {}, false});
         },
         std::nullopt, QStringLiteral("API 키가 유효하지 않습니다. AI 설정을 확인해 주세요.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AIScene s;
        if (c.arrange) c.arrange(s);
        if (c.reply) s.t.http().enqueue(test::okReply(*c.reply));
        s.requests.runAITool(c.tool);
        s.t.queue().runUntilIdle();
        EXPECT_EQ(s.status.status(), QStringLiteral("❌ ") + c.message);
        EXPECT_FALSE(s.ai.aiResult());
        EXPECT_FALSE(s.busy.isAIRunning());
        EXPECT_FALSE(s.ai.runningAITool());
        EXPECT_EQ(s.clipboard(), kUserClipboard);
    }
}

TEST_F(AIRequestTest, ApplySuggestionsIsTheRedBracketFollowUp) {
    // This tool takes another path: it looks for a proposal placed in Pages earlier. The searching
    // text is set before the queue runs; as this scene has no linked proposal, the search then
    // fails and no request leaves.
    requests.runAITool(AIToolKind::applySuggestions);
    EXPECT_EQ(status.status(), QStringLiteral("Pages에서 마지막 빨간 괄호 수정 제안을 자동으로 찾는 중…"));
    t.queue().runUntilIdle();
    EXPECT_EQ(status.status(),
              QStringLiteral("❌ 현재 실행 중인 Pages 문서에 연결된 AI 제안이 없습니다. 본문을 "
                             "다시 선택해 요청하세요."));
    EXPECT_TRUE(t.http().requests.isEmpty());
}

// Replies that come back after the request was cancelled, superseded or cleared open no
// review and change nothing; the client records them as cancelled.
class LateReplyTest : public ::testing::Test, protected AIScene {
protected:
    LateReplyTest() : AIScene(Network::held) {}
    // Runs a tool until its request is on the wire.
    void startRequest(AIToolKind tool = AIToolKind::shorten) {
        requests.runAITool(tool);
        t.queue().runUntilIdle();
        // A failed assertion here returns from this helper, not from the test that called it.
        // Passing means that the copy is done and the run is waiting for its answer.
        ASSERT_EQ(status.status(), AIRequestController::kWaiting);
    }
    void expectNothingArrived(const QString& statusAfter) {
        EXPECT_FALSE(ai.aiResult());
        EXPECT_EQ(status.status(), statusAfter);
        EXPECT_EQ(document(), kSermon);
        EXPECT_FALSE(busy.isAIRunning());
        EXPECT_EQ(clipboard(), kUserClipboard);
    }
};

TEST_F(LateReplyTest, CancelDuringTheCopy) {
    // The copy takes 0.3 s and the cancel comes at 0.1 s, so it falls between the copy's start and
    // its end. Nothing may be sent once the copy finishes.
    t.pages().setCopyDelay(0.3);
    requests.runAITool(AIToolKind::shorten);
    t.queue().advance(0.1);
    requests.cancelAIRequest();
    EXPECT_EQ(status.status(), kCancelledLate);
    EXPECT_FALSE(busy.isAIRunning());
    t.queue().runUntilIdle();
    EXPECT_TRUE(held.held.empty());
    expectNothingArrived(kCancelledLate);
}

TEST_F(LateReplyTest, CancelWhileTheRequestHangs) {
    startRequest();
    requests.cancelAIRequest();
    ASSERT_EQ(held.held.size(), 1u);
    // Cancelling marks the token that went out with the request. The held transport can still
    // deliver, which plays an answer that crossed with the cancel.
    EXPECT_TRUE(held.held.front().cancellation.isCancelled());
    held.deliver(0, test::okReply(QStringLiteral("늦은 결과")));
    t.queue().runUntilIdle();
    expectNothingArrived(kCancelledLate);
    EXPECT_EQ(aiRecords(), (QList{DiagnosticsStore::Code::cancelled}));
}

TEST_F(LateReplyTest, OnlyTheNewestRequestAfterARestartActs) {
    startRequest();
    requests.cancelAIRequest();
    startRequest(AIToolKind::expand);
    held.deliver(0, test::okReply(QStringLiteral("첫 결과")));
    t.queue().runUntilIdle();
    EXPECT_FALSE(ai.aiResult());
    // The late first answer must not clear the busy flag, which belongs to the second run by now.
    EXPECT_TRUE(busy.isAIRunning());
    held.deliver(1, test::okReply(QStringLiteral("둘째 결과")));
    t.queue().runUntilIdle();
    ASSERT_TRUE(ai.aiResult());
    EXPECT_EQ(ai.aiResult()->revised, QStringLiteral("둘째 결과"));
    EXPECT_EQ(ai.aiResult()->tool, AIToolKind::expand);
    EXPECT_EQ(aiRecords(), (QList{DiagnosticsStore::Code::cancelled, DiagnosticsStore::Code::success}));
}

TEST_F(LateReplyTest, ClearingTheHistoryStopsTheRequestSilently) {
    startRequest();
    application.clearAIHistory();
    EXPECT_EQ(status.status(), AIApplicationController::kHistoryCleared);
    held.deliver(0, test::okReply(QStringLiteral("늦은 결과")));
    t.queue().runUntilIdle();
    expectNothingArrived(AIApplicationController::kHistoryCleared);
    EXPECT_EQ(aiRecords(), (QList{DiagnosticsStore::Code::cancelled}));
}

// With the real transport, a cancel aborts the request on the wire: the hanging request ends
// at once as cancelled instead of waiting for its time-out.
TEST(AIRequestOnTheWireTest, CancellingAbortsTheHangingRequest) {
    AIScene s(AIScene::Network::loopback);
    ASSERT_TRUE(s.server.isListening());
    s.server.enqueue(test::LocalHttpServer::hang());
    s.requests.runAITool(AIToolKind::shorten);
    // Time moves by a fixed span here, because draining the queue would also fire the request's
    // time-out and hide whether the cancel worked.
    s.settleCopy();
    ASSERT_TRUE(test::pumpUntil(s.t.queue(), [&] { return !s.server.requests().isEmpty(); }));
    EXPECT_EQ(s.server.requests().first().path, "/v1/responses");
    s.requests.cancelAIRequest();
    ASSERT_TRUE(test::pumpUntil(s.t.queue(), [&] { return !s.aiRecords().isEmpty(); }));
    EXPECT_EQ(s.aiRecords(), (QList{DiagnosticsStore::Code::cancelled}));
    EXPECT_EQ(s.status.status(), kCancelledLate);
    EXPECT_FALSE(s.ai.aiResult());
}

// --- The review ---------------------------------------------------------------------------

class AIReviewTest : public ::testing::Test, protected AIScene {
protected:
    // Gives two edits at known places, index 0 for 하나 and index 1 for 셋. The deletion tool gets
    // empty replacements, since new text would be refused and no review would open.
    void reviewInline(AIToolKind tool = AIToolKind::polish) {
        runAnswered(
            tool, test::editListReply(
                      {{QStringLiteral("하나"), QString(tool == AIToolKind::removeRepetition ? "" : "한")},
                       {QStringLiteral("셋"), QString(tool == AIToolKind::removeRepetition ? "" : "세엣")}}));
        ASSERT_TRUE(ai.aiResult());
    }
};

TEST_F(AIReviewTest, CopyTakesTheTickedEditsAsEditedOrTheEditedWholeText) {
    reviewInline();
    // Only 셋 is ticked, its replacement edited from 세엣 to 넷. The copy keeps the original and puts
    // the edit behind it as (→ 넷), while the unticked 하나 stays as it was.
    review.setReplacement(1, QStringLiteral("넷"));
    tickOnly({QStringLiteral("셋")});
    review.copyResult();
    EXPECT_EQ(clipboard(), QStringLiteral("하나 둘 셋 (→ 넷)"));
    EXPECT_EQ(status.status(), AIReviewController::kCopied);

    // With nothing ticked, copying still works and yields the untouched sermon, but applying is
    // barred.
    review.deselectAll();
    review.copyResult();
    EXPECT_EQ(clipboard(), kSermon);
    EXPECT_FALSE(review.canApply());

    AIScene whole;
    whole.runAnswered(AIToolKind::shorten, QStringLiteral("하나 셋"));
    whole.review.setRevised(QStringLiteral("셋"));
    whole.review.copyResult();
    EXPECT_EQ(whole.clipboard(), QStringLiteral("셋"));
    EXPECT_EQ(whole.review.primaryActionTitle(), QStringLiteral("Pages에 표시"));
}

TEST_F(AIReviewTest, ARefusedClipboardIsSaidNotReportedAsCopied) {
    reviewInline();
    // Set once the review is open, so that the failure meets the copy of the result and not the
    // clipboard work of the run before it.
    t.pasteboard().failNextWrites();
    review.copyResult();
    EXPECT_EQ(status.status(), AIReviewController::kCopyFailed);
    EXPECT_TRUE(status.showsFailure());
}

TEST_F(AIReviewTest, CancelClosesTheReviewAndLaterWritesDrop) {
    reviewInline(AIToolKind::removeRepetition);
    EXPECT_EQ(review.primaryActionTitle(), QStringLiteral("Pages에 삭제 적용"));
    ai.setAiPreviewError(QStringLiteral("이전 실패"));
    review.cancelReview();
    EXPECT_FALSE(ai.aiResult());
    EXPECT_FALSE(ai.aiPreviewError());
    EXPECT_TRUE(ai.aiSelectedSuggestionIDs().isEmpty());
    EXPECT_EQ(status.status(), AIReviewController::kCancelled);
    // The closing sheet still shows its result, but edits to it go nowhere.
    ASSERT_TRUE(review.shownResult());
    review.setReplacement(0, QStringLiteral("새 글"));
    review.setRevised(QStringLiteral("새 글"));
    EXPECT_FALSE(ai.aiResult());
    // The replacement of a deletion is empty, so an empty string here means that the edit was
    // dropped and the shown result is still the old one.
    EXPECT_EQ(review.replacement(0), QString());
    EXPECT_EQ(review.shownResult()->tool, AIToolKind::removeRepetition);
}

TEST_F(AIReviewTest, NothingChangesWhilePlacing) {
    reviewInline();
    // While this flag is set, ticking, editing, closing and copying are all blocked. The status
    // still reading review ready shows that neither the cancel nor the copy got through.
    busy.setIsAIProposalPlacementInProgress(true);
    review.deselectAll();
    review.setReplacement(0, QStringLiteral("바뀜"));
    review.cancelReview();
    review.copyResult();
    EXPECT_EQ(ai.aiSelectedSuggestionIDs().size(), 2);
    EXPECT_EQ(ai.aiResult()->suggestions[0].replacement, QStringLiteral("한"));
    EXPECT_EQ(status.status(), AIRequestController::kReviewReady);
    EXPECT_FALSE(review.canApply());
}

}  // namespace
}  // namespace vm
