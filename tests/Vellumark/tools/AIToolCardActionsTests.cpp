/*
 * Drives the tool cards' actions through the AI scene and checks what a click leaves behind: the
 * expanded card, the recent tool IDs, the stored proposal mode and the busy flags. A run moves on
 * only when the test runs the queue, so the state can be read both during and after it.
 */
#include <gtest/gtest.h>

#include "Vellumark/tools/AIToolCardActions.h"
#include "Vellumark/tools/EditingToolLayoutController.h"
#include "Vellumark/tools/ToolPalette.h"
#include "tests/Vellumark/ai/AIScene.h"

namespace vm {
namespace {

// The AI scene with the palette's layout and the cards' actions over it.
struct CardScene : test::AIScene {
    // Members are built in this order: the layout binds to `tools` and the cards bind to both, so
    // neither may be declared earlier.
    EditingToolsState tools{&t.preferences()};
    EditingToolLayoutController layout{tools, ai, status, t.preferences()};
    AIToolCardActions cards{layout, tools, ai, busy, requests, store};

    QStringList recents() { return layout.recentToolIDs(); }
};

class AIToolCardActionsTest : public ::testing::Test, protected CardScene {};

TEST_F(AIToolCardActionsTest, TheMainAreaOpensOneCardOrRunsTheFollowUpUnrecorded) {
    cards.clickMainArea(AIToolKind::polish);
    EXPECT_EQ(ai.expandedAITool(), AIToolKind::polish);
    cards.toggleOptions(AIToolKind::shorten);
    EXPECT_EQ(ai.expandedAITool(), AIToolKind::shorten);
    cards.clickMainArea(AIToolKind::shorten);
    EXPECT_FALSE(ai.expandedAITool());

    cards.clickMainArea(AIToolKind::applySuggestions);
    // This kind has no options to open: the click starts the search at once, expands nothing and
    // leaves the recents empty.
    EXPECT_EQ(status.status(), QStringLiteral("Pages에서 마지막 빨간 괄호 수정 제안을 자동으로 찾는 중…"));
    EXPECT_FALSE(ai.expandedAITool());
    EXPECT_TRUE(recents().isEmpty());
    t.queue().runUntilIdle();

    // Its "실행" button records it first.
    cards.run(AIToolKind::applySuggestions);
    EXPECT_EQ(recents(), QStringList{ToolPalette::toolID(AIToolKind::applySuggestions)});
}

TEST_F(AIToolCardActionsTest, AProposalButtonStoresItsModeBeforeTheRun) {
    // The reply has to be queued before the run, which takes it once the queue is run.
    t.http().enqueue(test::okReply(QStringLiteral("짧게 고친 글")));
    cards.runProposal(AIToolKind::polish, AIProposalMode::whole);
    EXPECT_EQ(recents(), QStringList{ToolPalette::toolID(AIToolKind::polish)});
    EXPECT_EQ(ai.aiProposalModes().value(AIToolKind::polish), AIProposalMode::whole);
    EXPECT_EQ(store.loadProposalModes().value(AIToolKind::polish), AIProposalMode::whole);
    // The whole map is stored, the other tools' modes included.
    EXPECT_EQ(store.loadProposalModes(), ai.aiProposalModes());
    EXPECT_TRUE(busy.isAIRunning());
    EXPECT_TRUE(cards.isBusy());
    // Busy is asked at two levels: any run blocks all cards, while the running mark belongs to one
    // tool and one mode.
    EXPECT_TRUE(cards.isRunning(AIToolKind::polish, AIProposalMode::whole));
    EXPECT_FALSE(cards.isRunning(AIToolKind::polish, AIProposalMode::inline_));
    EXPECT_FALSE(cards.isRunning(AIToolKind::shorten));
    t.queue().runUntilIdle();
    ASSERT_TRUE(ai.aiResult());
    // The run used the mode just stored: a whole reply, no edit list asked for.
    EXPECT_EQ(ai.aiResult()->proposalMode, AIProposalMode::whole);
    EXPECT_FALSE(test::sentInstruction(t.http().requests.first().body).contains(suggestionOutputFormat()));
    EXPECT_FALSE(cards.isBusy());
}

TEST_F(AIToolCardActionsTest, ATestOrAPlacementIsBusyTooAndThePromptItemOpensTheEditor) {
    EXPECT_FALSE(cards.isBusy());
    // Each flag is raised alone, with no AI run under way, so each must be enough by itself.
    ai.setIsTestingAIConnection(true);
    EXPECT_TRUE(cards.isBusy());
    ai.setIsTestingAIConnection(false);
    busy.setIsAIProposalPlacementInProgress(true);
    EXPECT_TRUE(cards.isBusy());

    cards.editPrompt(AIToolKind::translate);
    EXPECT_EQ(tools.promptEditingAITool(), AIToolKind::translate);
}

}  // namespace
}  // namespace vm
