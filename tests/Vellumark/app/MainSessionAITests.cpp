/*
 * Drives the AI tools of a MainSession from the click to the changed document, with Pages
 * simulated and the API answered by a local server. A typical run opens a document with its text
 * selected, queues the server's reply, starts a tool, waits until the review is open, applies it
 * and lets the queue run dry. The document, the status line, the pending lists and the undo state
 * are then compared, and so is the person's clipboard, which must come through unchanged. The
 * order matters: the reply must be queued before the tool starts, and applying only begins the
 * work that settle completes.
 */
#include <gtest/gtest.h>

#include "Vellumark/app/MainSession.h"
#include "Vellumark/pages/PagesRichTextCodecAIMarkup.h"
#include "Vellumark/tools/ToolPalette.h"
#include "platform/desktop/SystemEvents.h"
#include "platform/styledtext/StyledDocument.h"
#include "tests/Vellumark/ai/AITestSupport.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestServices.h"

namespace vm {
namespace {

using test::LocalHttpServer;
using Mode = PagesBridge::AIApplicationHistoryMode;

// Put on the pasteboard before each test and compared after the Pages work, so text left there by
// a copy or a paste would show.
const QString kUserClipboard = QStringLiteral("사용자 클립보드");

// The whole AI road through the session: its own controllers, the simulated Pages, the
// person's clipboard, a key in the in-memory keychain and the API on a server at 127.0.0.1.
class MainSessionAITest : public ::testing::Test {
protected:
    // The live transport is put in place before the services are handed to the session, and the
    // session's API address is the local server's, so its requests end there.
    explicit MainSessionAITest(test::TestServices::Options options = {}) : t(std::move(options)) {
        t.useHttp(live);
        session = std::make_unique<MainSession>(t.services(), notifications, events, nullptr,
                                                QUrl(server.baseURL()));
        session->load();
        session->handleAppearance();
        // Stored only after the session has loaded and appeared, so hasStoredAPIKey is still false
        // until the program becomes active again. Requests carry the key all the same.
        t.keychain().setItem(KeychainStore::kService, KeychainStore::kAccount, test::kAPIKey.toUtf8());
        t.pasteboard().setStringFromElsewhere(kUserClipboard);
    }
    // The session goes first, while the services, transport, notifications and events it was built
    // over still stand.
    ~MainSessionAITest() override { session.reset(); }

    // The content is set again with a font, so the text carries attributes as well as characters.
    // Selecting comes last, because it measures the text that is then in the document.
    void openDocument(const QString& text) {
        t.pages().addWindow(
            {QStringLiteral("설교.pages"), QStringLiteral("file:///tmp/설교.pages"), text, {0, 0}});
        t.pages().setContent(AttributedString(text, {{attr::font, styled::defaultRTFFont()}}));
        selectAll();
    }
    // A start and a length: 믿음과 소망과 사랑 has ten characters, which gives {0, 10}.
    void selectAll() { t.pages().setSelection({0, t.pages().text().size()}); }
    // Starts a run, lets the copy finish and the server answer it; true once the review is open.
    bool runToReview(const std::function<void()>& start, const QString& reply) {
        // Queued before the tool starts, so the answer is ready whenever the request arrives.
        server.enqueue(LocalHttpServer::respond(200, test::completedBody(reply)));
        start();
        t.queue().advance(5);
        // The wait ends on a result or on the run having stopped, so a failed run returns
        // promptly; the line below then tells the two apart.
        test::pumpUntil(t.queue(),
                        [&] { return session->aiEditing.aiResult() || !session->busy.isAIRunning(); });
        return session->aiEditing.aiResult().has_value();
    }
    // Runs Pages work to its end; nothing of the network is pending then.
    void settle() { t.queue().runUntilIdle(); }
    QString status() { return session->status.status(); }
    QString document() { return t.pages().text(); }
    // A pasteboard without text reads as an empty string, which fails the comparison with the
    // person's own text.
    QString clipboard() { return t.pasteboard().string().value_or(QString()); }
    AIEditingState& ai() { return session->aiEditing; }

    // Construction follows this order: the transport needs the queue of the services, and the
    // session, made in the constructor's body, needs everything above it.
    test::TestServices t;
    LocalHttpServer server;
    QtHttpTransport live{t.queue()};
    NotificationCenter notifications;
    ManualSystemEvents events;
    std::unique_ptr<MainSession> session;
};

TEST_F(MainSessionAITest, PolishInlineOneEditUntickedThenFollowUpUndoAndRedo) {
    openDocument(QStringLiteral("믿음과 소망과 사랑"));
    ASSERT_TRUE(
        runToReview([&] { session->aiToolCards.runProposal(AIToolKind::polish, AIProposalMode::inline_); },
                    test::editListReply({{"믿음과", "믿음,"}, {"소망과", "소망,"}})));
    EXPECT_EQ(status(), AIRequestController::kReviewReady);
    // The key came from the in-memory keychain, though the session has not yet noted that one is
    // stored.
    EXPECT_EQ(server.requests().first().headers.value("authorization"), "Bearer " + test::kAPIKey.toUtf8());
    EXPECT_EQ(session->toolLayout.recentToolIDs(), QStringList{ToolPalette::toolID(AIToolKind::polish)});
    EXPECT_EQ(clipboard(), kUserClipboard);

    const auto& second = ai().aiResult()->suggestions[1];
    // The second edit, 소망과 to 소망, is left out. The document below therefore keeps 소망과 bare, and
    // one suggestion is pending, not two.
    session->aiReview.setSuggestionSelected(second.id, false);
    session->aiReview.applyReview();
    // Applying has only started the placement; the document changes when settle runs the queue.
    EXPECT_TRUE(session->busy.isAIProposalPlacementInProgress());
    settle();
    EXPECT_EQ(status(), AIApplicationController::kPlaced);
    // An inline proposal leaves the original word and puts the new one after it in brackets, so
    // nothing is replaced yet.
    EXPECT_EQ(document(), QStringLiteral("믿음과 (→ 믿음,) 소망과 사랑"));
    EXPECT_EQ(ai().aiPendingSuggestions().size(), 1);
    EXPECT_EQ(clipboard(), kUserClipboard);

    // The follow-up from the AI card of "수정제안 적용", clicked on its main area.
    session->aiToolCards.clickMainArea(AIToolKind::applySuggestions);
    settle();
    EXPECT_EQ(status(),
              QStringLiteral("✅ 괄호 수정사항 1개를 본문에 적용했습니다. 되돌리기 버튼으로 원문을 복원할 수 "
                             "있습니다."));
    // The follow-up turns the word and its bracket together into the proposed word: 믿음과 (→ 믿음,)
    // becomes 믿음, and the rest stays.
    EXPECT_EQ(document(), QStringLiteral("믿음, 소망과 사랑"));
    EXPECT_EQ(ai().aiApplicationHistoryMode(), Mode::undo);
    EXPECT_EQ(clipboard(), kUserClipboard);

    session->aiApplication.toggleLastAIApplication();
    settle();
    // Undo returns to the text from before the proposal, without the bracket that was placed in
    // between. The same call then serves as redo, as the mode shows.
    EXPECT_EQ(document(), QStringLiteral("믿음과 소망과 사랑"));
    EXPECT_EQ(ai().aiApplicationHistoryMode(), Mode::redo);
    session->aiApplication.toggleLastAIApplication();
    settle();
    EXPECT_EQ(document(), QStringLiteral("믿음, 소망과 사랑"));
    EXPECT_EQ(status(), QStringLiteral("✅ AI 수정 내용을 다시 적용했습니다."));
    EXPECT_EQ(clipboard(), kUserClipboard);
}

TEST_F(MainSessionAITest, ShortenPlacedPurpleThenItsFollowUpFromTheLocalTool) {
    openDocument(QStringLiteral("믿음과 소망과 사랑"));
    ASSERT_TRUE(
        runToReview([&] { session->aiToolCards.runProposal(AIToolKind::shorten, AIProposalMode::whole); },
                    "믿음, 소망, 사랑"));
    session->aiReview.applyReview();
    settle();
    // A whole proposal goes below the original, under a heading line of its own, and waits there
    // as one pending revision.
    EXPECT_EQ(document(), QStringLiteral("믿음과 소망과 사랑\n↓ AI 수정본\n믿음, 소망, 사랑"));
    EXPECT_EQ(ai().aiPendingRevisions().size(), 1);
    EXPECT_EQ(clipboard(), kUserClipboard);

    // The follow-up is started here as a local tool and not from an AI card. It replaces all three
    // lines, original and heading included, with the revision alone.
    session->localToolRunner.runLocalTool(LocalEditingTool::applyPurpleAIRevision);
    settle();
    EXPECT_EQ(status(),
              QStringLiteral("✅ 보라색 AI 수정본 1개를 본문에 적용했습니다. 되돌리기 버튼으로 원문을 복원할 "
                             "수 있습니다."));
    EXPECT_EQ(document(), QStringLiteral("믿음, 소망, 사랑"));
    EXPECT_EQ(clipboard(), kUserClipboard);
}

TEST_F(MainSessionAITest, RemoveRepetitionDeletedThenUndoneAndATranslationPlacedBlue) {
    openDocument(QStringLiteral("정말 정말 감사합니다"));
    // The edit takes the space along with the word: " 정말" occurs once in the text, while 정말 occurs
    // twice, and removing it leaves single spacing.
    ASSERT_TRUE(runToReview(
        [&] { session->aiToolCards.runProposal(AIToolKind::removeRepetition, AIProposalMode::inline_); },
        test::editListReply({{" 정말", ""}})));
    // Removing repetition deletes directly in the document, with no bracket to follow up, and the
    // button's title says so.
    EXPECT_EQ(session->aiReview.primaryActionTitle(), QStringLiteral("Pages에 삭제 적용"));
    session->aiReview.applyReview();
    settle();
    EXPECT_EQ(status(), AIApplicationController::kDeleted);
    EXPECT_EQ(document(), QStringLiteral("정말 감사합니다"));
    session->aiApplication.toggleLastAIApplication();
    settle();
    EXPECT_EQ(status(), QStringLiteral("✅ AI 적용 전 원문으로 되돌렸습니다."));
    EXPECT_EQ(document(), QStringLiteral("정말 정말 감사합니다"));
    EXPECT_EQ(clipboard(), kUserClipboard);

    // The deletion and its undo have gone through the document, so the whole text is selected anew
    // for the translation.
    selectAll();
    ASSERT_TRUE(runToReview([&] { session->aiToolCards.run(AIToolKind::translate); }, "Thank you, really."));
    session->aiReview.applyReview();
    settle();
    EXPECT_EQ(document(), QStringLiteral("정말 정말 감사합니다\nThank you, really."));
    // The last character lies in the translated line, so its colour is that of the placed
    // translation and not of the original above it.
    const auto* colour = t.pages().content().attributeAt(attr::foregroundColor, document().size() - 1);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(std::get<Color>(*colour), PagesRichTextCodec::translationBlue);
    // Nothing to follow up, and the undo still offers the deletion's record.
    EXPECT_TRUE(ai().aiPendingSuggestions().isEmpty());
    EXPECT_TRUE(ai().aiPendingRevisions().isEmpty());
    // Redo, because the deletion was undone above; placing the translation has not replaced that
    // record.
    EXPECT_EQ(ai().aiApplicationHistoryMode(), Mode::redo);
    EXPECT_EQ(clipboard(), kUserClipboard);
}

TEST_F(MainSessionAITest, AnUnconfirmedWriteOfALocalToolEmptiesThePendingLists) {
    // The double space gives the space-collapsing tool something to change later on.
    openDocument(QStringLiteral("믿음과  소망과 사랑"));
    ASSERT_TRUE(
        runToReview([&] { session->aiToolCards.runProposal(AIToolKind::polish, AIProposalMode::inline_); },
                    test::editListReply({{"사랑", "사랑이라"}})));
    session->aiReview.applyReview();
    settle();
    ASSERT_EQ(ai().aiPendingSuggestions().size(), 1);
    // Set by hand, so that the unavailable mode expected below is a real change.
    ai().setAiApplicationHistoryMode(Mode::undo);

    selectAll();
    // The simulated Pages now takes in only part of what is pasted, so the tool's write cannot be
    // confirmed.
    t.pages().setPastesPartly(true);
    session->localToolRunner.runLocalTool(LocalEditingTool::collapseSpaces);
    settle();
    EXPECT_TRUE(session->status.showsFailure());
    // Once the document's text is uncertain, the earlier proposals and the undo record can no
    // longer be matched to it. The session's lists and the bridge's own must both be empty.
    EXPECT_TRUE(ai().aiPendingSuggestions().isEmpty());
    EXPECT_EQ(ai().aiApplicationHistoryMode(), Mode::unavailable);
    EXPECT_TRUE(t.services().pagesBridge->pendingProposals.empty());
    EXPECT_EQ(clipboard(), kUserClipboard);
}

TEST_F(MainSessionAITest, ClosingTheWindowCancelsTheRunningRequest) {
    openDocument(QStringLiteral("믿음과 소망과 사랑"));
    // The server takes the request and never answers, so the run is still going when the window
    // closes.
    server.enqueue(LocalHttpServer::hang());
    session->aiToolCards.run(AIToolKind::translate);
    t.queue().advance(5);
    // Waits for the request to reach the server, so that a request under way is cancelled and not
    // one still being prepared.
    ASSERT_TRUE(test::pumpUntil(t.queue(), [&] { return !server.requests().isEmpty(); }));
    session->handleDisappearance();
    EXPECT_EQ(status(), AIRequestController::kCancelled);
    EXPECT_FALSE(session->busy.isAIRunning());
    // The status changes at once, but the diagnostics record may come later, so it is waited for.
    // The records are held in a local, so both iterators belong to one list.
    ASSERT_TRUE(test::pumpUntil(t.queue(), [&] {
        const auto records = t.diagnostics().records();
        return std::any_of(records.begin(), records.end(),
                           [](const auto& r) { return r.category == DiagnosticsStore::Category::ai; });
    }));
    EXPECT_EQ(t.diagnostics().records().last().code, DiagnosticsStore::Code::cancelled);
    EXPECT_FALSE(ai().aiResult());
}

TEST_F(MainSessionAITest, ToolSettingsLoadAndTheKeyIsReadAgainOnActivation) {
    t.preferences().setDictionary(AIPromptStore::kPromptsKey,
                                  {{rawValue(AIToolKind::polish), QStringLiteral("내 것")}});
    t.preferences().setDictionary(AIPromptStore::kProposalModesKey,
                                  {{rawValue(AIToolKind::polish), QStringLiteral("전체 수정 제안")}});
    t.preferences().setDictionary(AIPromptStore::kUserDefaultPromptsKey,
                                  {{rawValue(AIToolKind::titles), QStringLiteral("기본")}});
    // The fixture's session loaded before these settings were written, so a second one is made to
    // read them.
    MainSession fresh(t.services(), notifications, events);
    fresh.load();
    EXPECT_EQ(fresh.aiEditing.aiPrompts().value(AIToolKind::polish), QStringLiteral("내 것"));
    // Only one prompt was stored, yet each tool has one after loading: the stored text takes the
    // place of that tool's default and the others keep theirs.
    EXPECT_EQ(fresh.aiEditing.aiPrompts().size(), allAIToolKinds().size());
    EXPECT_EQ(fresh.aiEditing.aiOptionSelections().value(AIToolKind::translate), QStringLiteral("영어"));
    EXPECT_EQ(fresh.aiEditing.aiProposalModes().value(AIToolKind::polish), AIProposalMode::whole);
    // Nothing was stored for proofreading, so it falls back to inline, while the tool that applies
    // suggestions has no mode at all.
    EXPECT_EQ(fresh.aiEditing.aiProposalModes().value(AIToolKind::proofread), AIProposalMode::inline_);
    EXPECT_FALSE(fresh.aiEditing.aiProposalModes().contains(AIToolKind::applySuggestions));
    EXPECT_EQ(fresh.aiEditing.aiUserDefaultTools(), AIToolSet{AIToolKind::titles});

    // Back to the fixture's session: its key was stored after it appeared, and only the activation
    // makes it look again.
    EXPECT_FALSE(ai().hasStoredAPIKey());
    events.sendBecameActive();
    settle();
    EXPECT_TRUE(ai().hasStoredAPIKey());
}

TEST_F(MainSessionAITest, KeepingHistoryFollowsTheSetting) {
    openDocument(QStringLiteral("믿음과 소망과 사랑"));
    ASSERT_TRUE(
        runToReview([&] { session->aiToolCards.runProposal(AIToolKind::shorten, AIProposalMode::whole); },
                    "믿음, 소망, 사랑"));
    session->aiReview.applyReview();
    settle();
    const QString key = AIPurpleRevisionSupport::History::kKey;
    // The purple revision is pending, but nothing is written while the setting is off. Turning it
    // on writes the history at once, without another run, and turning it off removes the stored
    // key.
    EXPECT_FALSE(t.preferences().contains(key));
    ai().setKeepAIHistory(true);
    EXPECT_TRUE(t.preferences().contains(key));
    ai().setKeepAIHistory(false);
    EXPECT_FALSE(t.preferences().contains(key));
}

class TestModeAISessionTest : public MainSessionAITest {
protected:
    // The same fixture with the testing variable set in the services' environment.
    TestModeAISessionTest()
        : MainSessionAITest({true, {{QStringLiteral("VELLUMARK_TESTING"), QStringLiteral("1")}}}) {}
};

// The fixture has stored a key, yet in this mode the run asks for one. It stops before Pages is
// asked for a copy and before anything is sent, so no document or reply is prepared.
TEST_F(TestModeAISessionTest, ARunAsksForTheKeyInTheSettings) {
    session->aiToolCards.runProposal(AIToolKind::polish, AIProposalMode::inline_);
    settle();
    EXPECT_EQ(status(), AIRequestController::kSaveKeyFirst);
    EXPECT_TRUE(ai().showAISettings());
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(t.pages().copiesHandled(), 0);
}

}  // namespace
}  // namespace vm
