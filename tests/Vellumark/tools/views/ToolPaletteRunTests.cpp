/*
 * Clicks a card in the palette and follows the run to its end in the document, the clipboard, the
 * status line and the tools' state. Each test builds the fixture, clicks, and runs the queue until
 * idle before it looks at the outcome, because the runner works through that queue. The cases are
 * a tool that rewrites the selection, one that finds nothing to change and one that reports
 * without writing. In each, the run must leave the user's clipboard as it was.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>

#include "Vellumark/ai/AIEditingState.h"
#include "Vellumark/common/StatusLine.h"
#include "Vellumark/pages/PagesBridge.h"
#include "Vellumark/tools/EditingToolLayoutController.h"
#include "Vellumark/tools/EditingToolPreviewController.h"
#include "Vellumark/tools/LocalToolRunner.h"
#include "Vellumark/tools/ToolPalette.h"
#include "Vellumark/tools/views/EditingToolPresentations.h"
#include "Vellumark/tools/views/LocalToolCards.h"
#include "Vellumark/tools/views/ToolExampleViews.h"
#include "Vellumark/tools/views/ToolPaletteView.h"
#include "platform/styledtext/StyledValues.h"
#include "tests/support/TestServices.h"

namespace vm {
namespace {

// The whole road a person walks: the palette over the real controllers, the transport and
// the simulated word processor holding an underlined word in its selection.
struct RunFixture {
    static inline const QString kClipboard = QStringLiteral("사용자 클립보드");

    RunFixture() {
        t.pages().setFormat(SimulatedPages::Format::richText());
        AttributedString document(QStringLiteral("은혜가  충만합니다"));
        // Counted from 0, the syllables 은혜가 take places 0 to 2 and the two spaces 3 and 4, so {5,
        // 2} underlines 충만.
        document.addAttribute(attr::underlineStyle, Number(1), TextRange{5, 2});
        SimulatedPages::Window window;
        window.title = QStringLiteral("설교.pages");
        window.documentURL = QStringLiteral("file:///tmp/설교.pages");
        window.content = document;
        window.selection = TextRange{0, document.length()};
        t.pages().addWindow(window);
        t.pasteboard().setStringFromElsewhere(kClipboard);

        layout.loadEditingToolLayout();
        view = std::make_unique<ToolPaletteView>(
            tools, paletteActions(layout, [this](LocalEditingTool tool) { runner.runLocalTool(tool); }),
            examples, t.clock());
        // The scope of all tools draws a card for every available tool, so the lookup below finds
        // one whichever folder holds it. The view already exists and has to follow this change.
        layout.setToolSidebarSelection(ToolPalette::kScopeAll);
    }

    LocalToolCard* card(LocalEditingTool tool) const {
        return view->mainContent()->findChild<LocalToolCard*>(QStringLiteral("localToolCard:") +
                                                              rawValue(tool));
    }
    // The assertion ends only this helper, so the test itself goes on after a missing card.
    void click(LocalEditingTool tool) {
        LocalToolCard* found = card(tool);
        ASSERT_NE(found, nullptr);
        found->mainButton()->click();
        // A run changes the recents, which can rebuild the cards. Replaced cards wait for deferred
        // deletion; carrying it out now keeps later lookups from finding an old one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The order matters: each member is built from those above it, and the view comes last so that
    // it is destroyed before the controllers and state it uses.
    test::TestServices t;
    StatusLine status;
    AIEditingState ai{&t.preferences()};
    EditingToolsState tools{&t.preferences()};
    EditingToolLayoutController layout{tools, ai, status, t.preferences()};
    LocalToolRules rules{t.clock()};
    LocalToolRunner runner{*t.services().pagesBridge, t.queue(), rules, tools, status};
    EditingToolPreviewController examples{tools, t.queue()};
    std::unique_ptr<ToolPaletteView> view;
};

TEST(ToolPaletteRunTest, ACardRewritesTheSelectionKeepingItsFormatting) {
    RunFixture f;
    f.click(LocalEditingTool::collapseSpaces);
    f.t.queue().runUntilIdle();

    EXPECT_EQ(f.t.pages().text(), QStringLiteral("은혜가 충만합니다"));
    // The underline stays on its word, which moved one place to the left.
    EXPECT_NE(f.t.pages().content().attributeAt(attr::underlineStyle, 4), nullptr);
    // The first syllable was never underlined, so this catches an attribute spread over the whole
    // rewritten text.
    EXPECT_EQ(f.t.pages().content().attributeAt(attr::underlineStyle, 0), nullptr);
    EXPECT_EQ(f.t.pasteboard().string(), RunFixture::kClipboard);
    EXPECT_EQ(f.status.status(), QStringLiteral("✅ 중복 공백 정리 완료"));
    // The entry is the kind and the tool's raw name joined by a bar, the same form the favorites
    // use.
    EXPECT_EQ(f.tools.editingToolRecentJSON(), QStringLiteral("[\"local|collapseSpaces\"]"));
}

TEST(ToolPaletteRunTest, AnUnchangedTextIsNotWritten) {
    RunFixture f;
    // The sample holds no Latin letters, so uppercasing returns the same text. The run must then
    // end without a paste, and the status says that there was nothing to change.
    f.click(LocalEditingTool::uppercaseEnglish);
    f.t.queue().runUntilIdle();
    EXPECT_EQ(f.t.pages().text(), QStringLiteral("은혜가  충만합니다"));
    EXPECT_EQ(f.t.pages().pastesHandled(), 0);
    EXPECT_EQ(f.t.pasteboard().string(), RunFixture::kClipboard);
    EXPECT_TRUE(f.status.status().contains(LocalToolRunner::kNothingToChange))
        << f.status.status().toStdString();
}

TEST(ToolPaletteRunTest, AReportToolOpensItsSheet) {
    RunFixture f;
    QWidget host;
    PresentationCoordinator coordinator;
    // The sheets must exist before the click, as they open the dialog in answer to the report that
    // the run puts into the tools' state.
    EditingToolPresentations sheets(coordinator, f.tools, f.t.pasteboard(), &host, {});
    f.click(LocalEditingTool::estimateSermonTime);
    f.t.queue().runUntilIdle();

    QDialog* report = sheets.dialog(EditingToolPresentations::kReport);
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(f.tools.localToolReport().has_value());
    EXPECT_EQ(f.tools.localToolReport()->title, title(LocalEditingTool::estimateSermonTime));
    EXPECT_EQ(f.t.pages().text(), QStringLiteral("은혜가  충만합니다"));
    EXPECT_EQ(f.t.pasteboard().string(), RunFixture::kClipboard);
    // "결과 복사" puts the body alone on the clipboard; "닫기" closes the sheet.
    report->findChild<QPushButton*>(QStringLiteral("copyReportButton"))->click();
    // Compared while the sheet is still open, because closing it clears the report from the state.
    // After that the dialog lookup returns null as well.
    EXPECT_EQ(f.t.pasteboard().string(), f.tools.localToolReport()->body);
    report->findChild<QPushButton*>(QStringLiteral("closeReportButton"))->click();
    EXPECT_EQ(f.tools.localToolReport(), std::nullopt);
    EXPECT_EQ(sheets.dialog(EditingToolPresentations::kReport), nullptr);
}

}  // namespace
}  // namespace vm
