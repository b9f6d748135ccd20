/*
 * Follows a preview card from opening to its delayed change of highlight, with a manual queue in
 * place of real time. The controller changes the shared tools state, and the tests read the result
 * there. A last test covers the text that makes whitespace visible.
 */
#include <gtest/gtest.h>

#include "Vellumark/tools/EditingToolPreviewController.h"
#include "platform/core/MainQueue.h"
#include "tests/support/QtPrinters.h"

namespace vm {
namespace {

using Target = EditingToolPreviewTarget;

// The controller is built from tools and queue, so both must be declared before it.
struct PreviewScene : ::testing::Test {
    ManualMainQueue queue;
    EditingToolsState tools{nullptr};
    EditingToolPreviewController controller{tools, queue};
};

TEST_F(PreviewScene, OpeningMovesTheHighlightOnceAfterTheDelay) {
    const Target trim = Target::local(LocalEditingTool::trimLines);
    controller.toggleEditingToolPreview(trim);
    EXPECT_EQ(tools.shownEditingToolPreview(), trim);
    EXPECT_FALSE(tools.editingToolPreviewShowsAfter());
    // The delay lies above 0.5 and at most 0.6 seconds.
    queue.advance(0.5);
    EXPECT_FALSE(tools.editingToolPreviewShowsAfter());
    queue.advance(0.1);
    EXPECT_TRUE(tools.editingToolPreviewShowsAfter());
    controller.toggleEditingToolPreview(trim);
    EXPECT_FALSE(tools.shownEditingToolPreview());
    EXPECT_FALSE(tools.editingToolPreviewShowsAfter());
}

TEST_F(PreviewScene, ANewerActionVoidsTheScheduledHighlight) {
    const Target trim = Target::local(LocalEditingTool::trimLines);
    const Target polish = Target::ai(AIToolKind::polish);
    controller.toggleEditingToolPreview(trim);
    controller.toggleEditingToolPreview(trim);  // closed again within the delay
    queue.runUntilIdle();
    EXPECT_FALSE(tools.editingToolPreviewShowsAfter());

    controller.toggleEditingToolPreview(trim);
    queue.advance(0.3);
    controller.toggleEditingToolPreview(polish);  // another card opens
    // 0.6 seconds after trim opened but 0.3 after polish; the next step brings polish to 0.6.
    queue.advance(0.3);
    EXPECT_FALSE(tools.editingToolPreviewShowsAfter());  // the first task found a newer token
    queue.advance(0.3);
    EXPECT_EQ(tools.shownEditingToolPreview(), polish);
    EXPECT_TRUE(tools.editingToolPreviewShowsAfter());
}

TEST(EditingToolPreview, WhitespaceTokens) {
    using C = EditingToolPreviewController;
    // Spaces group in fours: eight give two tokens, five give one token and a plain space.
    EXPECT_EQ(C::whitespaceTokensText("믿음\t소망"), "믿음〔탭 1개〕소망");
    EXPECT_EQ(C::whitespaceTokensText("a        b"), "a〔공백 4칸〕〔공백 4칸〕b");
    EXPECT_EQ(C::whitespaceTokensText("a     b"), "a〔공백 4칸〕 b");
}

}  // namespace
}  // namespace vm
