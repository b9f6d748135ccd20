/*
 * Builds the parts of a tool's before-and-after example and checks their texts, layout and
 * reactions. The text tests call helpers that need no widget, and the body tests build one widget
 * at a time and find its parts by object name. The view tests put the animated box or the example
 * buttons over one shared state: a change made there, directly or by a button's click, must show
 * in the widgets that read it. The fixture's queue is never advanced, so these results depend on
 * no timed step.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTimeZone>

#include "Vellumark/tools/EditingToolPreviewController.h"
#include "Vellumark/tools/views/ToolExampleViews.h"
#include "platform/core/MainQueue.h"
#include "tests/support/QtPrinters.h"

namespace vm {
namespace {

TEST(ToolExampleTextTest, VisibleSpacesAndLines) {
    // One v stands for one space, so a run keeps its length: two spaces give "vv".
    EXPECT_EQ(toolExample::visibleSpacesText(QStringLiteral("은혜가  충만합니다")),
              QStringLiteral("은혜가vv충만합니다"));
    // Each space becomes the word with a space on both sides, which is why two spaces in a row
    // leave a double space between the two words.
    EXPECT_EQ(toolExample::visibleSpacesAccessibleText(QStringLiteral("은혜가  충만합니다")),
              QStringLiteral("은혜가 공백  공백 충만합니다"));
    EXPECT_EQ(toolExample::visibleSpacesAccessibleText(QStringLiteral("은혜가 충만합니다")),
              QStringLiteral("은혜가 공백 충만합니다"));

    // Every newline starts another line, even at the end, so the count is newlines plus one: an
    // empty text has one empty line and "a\n" has two lines.
    EXPECT_EQ(toolExample::lines(QString()), QStringList{QString()});
    EXPECT_EQ(toolExample::lines(QStringLiteral("a\n")), (QStringList{QStringLiteral("a"), QString()}));
}

TEST(ToolExampleTextTest, LegendsAndHeights) {
    // Plain samples need no explanation: the text is empty and the widget builder returns null,
    // which a caller must expect before adding the legend to a layout.
    EXPECT_TRUE(toolExample::legendText(ToolPreviewPresentation::plain).isEmpty());
    EXPECT_EQ(toolPreviewLegend(ToolPreviewPresentation::plain), nullptr);
    EXPECT_EQ(toolExample::legendText(ToolPreviewPresentation::whitespaceTokens),
              QStringLiteral("탭·공백을 말로 표시"));
    EXPECT_EQ(toolExample::legendText(ToolPreviewPresentation::aiRequest), QStringLiteral("원문 + 요청"));
    EXPECT_EQ(toolExample::minimumPaneHeight(ToolPreviewPresentation::metric), 74);
    EXPECT_EQ(toolExample::minimumPaneHeight(ToolPreviewPresentation::indentation), 94);
    EXPECT_EQ(toolExample::minimumPaneHeight(ToolPreviewPresentation::visibleSpaces), 62);
}

// Collects labels at any depth, hidden ones included, so a match proves that a label exists with
// exactly that text and not that it can be seen.
QStringList labelTexts(QWidget* root) {
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>()) texts << label->text();
    return texts;
}

TEST(ToolExampleBodiesTest, LineBlocksChecksAndRequests) {
    // No parent is passed to the builder, so the test owns the widget. The three newlines make
    // four lines; the two empty ones in the middle are numbered too, which gives 4 numbers and 2
    // empty labels.
    std::unique_ptr<QWidget> block(toolLineBlock(QStringLiteral("서론\n\n\n본론"), false));
    EXPECT_EQ(block->findChildren<QWidget*>(QStringLiteral("lineNumber")).size(), 4);
    EXPECT_EQ(block->findChildren<QLabel*>(QStringLiteral("emptyLine")).size(), 2);
    EXPECT_EQ(block->accessibleName(), QStringLiteral("서론\n\n\n본론"));

    // Only the after side of an indentation sample is drawn indented.
    std::unique_ptr<QWidget> plainSide(
        toolExampleContent(QStringLiteral("a\nb"), ToolPreviewPresentation::indentation, false));
    // Both sides get the same text and presentation, so the last argument alone accounts for the
    // margin of 16 instead of 0.
    std::unique_ptr<QWidget> indentedSide(
        toolExampleContent(QStringLiteral("a\nb"), ToolPreviewPresentation::indentation, true));
    for (QWidget* body : plainSide->findChildren<QWidget*>(QStringLiteral("lineBody")))
        EXPECT_EQ(body->layout()->contentsMargins().left(), 0);
    for (QWidget* body : indentedSide->findChildren<QWidget*>(QStringLiteral("lineBody")))
        EXPECT_EQ(body->layout()->contentsMargins().left(), 16);

    std::unique_ptr<QWidget> checks(toolExampleContent(
        QStringLiteral("✅ 요한복음 3장 16절\n⚠️ 창세기 1장 999절 · 없는 구절"),
        ToolPreviewPresentation::validation, true));
    // These two stop the test on a wrong count, because the next lookup is dereferenced without a
    // check.
    ASSERT_EQ(checks->findChildren<QLabel*>(QStringLiteral("passedCheck")).size(), 1);
    ASSERT_EQ(checks->findChildren<QLabel*>(QStringLiteral("failedCheck")).size(), 1);
    EXPECT_EQ(checks->findChild<QLabel*>(QStringLiteral("failedCheck"))->text(),
              QStringLiteral("⚠️ 창세기 1장 999절 · 없는 구절"));
    // Before the tool has run there are no verdicts to show, so the same presentation draws its
    // two lines as numbered text.
    std::unique_ptr<QWidget> before(toolExampleContent(QStringLiteral("요한복음 3:16\n창세기 1:999"),
                                                       ToolPreviewPresentation::validation, false));
    EXPECT_EQ(before->findChildren<QWidget*>(QStringLiteral("lineNumber")).size(), 2);

    // The first line is the source text and each later one a request, so three lines give one
    // source badge and two request badges, compared in child order. The result side has a badge of
    // its own.
    std::unique_ptr<QWidget> request(aiRequestPreview(QStringLiteral("본문\n요청 하나\n요청 둘"), false));
    QStringList badges;
    for (QLabel* badge : request->findChildren<QLabel*>(QStringLiteral("requestBadge")))
        badges << badge->text();
    EXPECT_EQ(badges, (QStringList{QStringLiteral("원문"), QStringLiteral("요청"), QStringLiteral("요청")}));
    std::unique_ptr<QWidget> result(aiRequestPreview(QStringLiteral("결과"), true));
    EXPECT_EQ(result->findChild<QLabel*>(QStringLiteral("requestBadge"))->text(), QStringLiteral("AI 결과"));
}

TEST(ToolExampleBodiesTest, CompactLineShowsAtMostThreeLines) {
    ToolPreviewExample example{QStringLiteral("1\n2\n3\n4"), QStringLiteral("after"),
                               ToolPreviewPresentation::plain, QStringLiteral("note")};
    std::unique_ptr<QWidget> line(toolBeforeAfterExample(example));
    const QStringList texts = labelTexts(line.get());
    EXPECT_TRUE(texts.contains(QStringLiteral("작업 전")));
    EXPECT_TRUE(texts.contains(QStringLiteral("작업 후")));
    // The list is searched for whole strings, so this also proves that the fourth line is dropped
    // with no mark added after the third.
    EXPECT_TRUE(texts.contains(QStringLiteral("1\n2\n3")));
    EXPECT_FALSE(texts.contains(QStringLiteral("note")));
}

// The palette's example state with a queue in virtual time.
struct ExampleFixture {
    // The controller is built from the queue and the state, so both must be declared before it;
    // they also outlive it when the fixture goes.
    ManualMainQueue queue;
    EditingToolsState state{nullptr};
    EditingToolPreviewController controller{state, queue};
    const EditingToolPreviewTarget a = EditingToolPreviewTarget::local(LocalEditingTool::collapseSpaces);
    const EditingToolPreviewTarget b = EditingToolPreviewTarget::local(LocalEditingTool::trimLines);
};

TEST(ToolExampleViewTest, BoxFollowsHighlightAndWidth) {
    ExampleFixture f;
    const ToolPreviewExample example{QStringLiteral("은혜가  충만합니다"),
                                     QStringLiteral("은혜가 충만합니다"),
                                     ToolPreviewPresentation::visibleSpaces, std::nullopt};
    AnimatedToolExample box(example, f.state);
    // An example without a note gets no note label at all, not an empty one.
    EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("exampleNote")), nullptr);
    auto* legend = box.findChild<QLabel*>(QStringLiteral("toolPreviewLegend"));
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(legend->text(), QStringLiteral("v = 띄어쓰기"));
    const QStringList texts = labelTexts(&box);
    EXPECT_TRUE(texts.contains(QStringLiteral("은혜가vv충만합니다")));
    EXPECT_TRUE(texts.contains(QStringLiteral("은혜가v충만합니다")));

    // The panes take their highlight from the shared state. Setting the flag moves it from one
    // pane to the other within the call, with no turn of the queue.
    EXPECT_TRUE(box.beforePane()->isHighlighted());
    EXPECT_FALSE(box.afterPane()->isHighlighted());
    f.state.setEditingToolPreviewShowsAfter(true);
    EXPECT_FALSE(box.beforePane()->isHighlighted());
    EXPECT_TRUE(box.afterPane()->isHighlighted());

    box.resize(900, 300);
    // Without this the arrows could not report themselves visible, since a child is visible only
    // inside a shown window.
    box.show();
    EXPECT_TRUE(box.isSideBySide());
    EXPECT_TRUE(box.findChild<QWidget*>(QStringLiteral("sideBySideArrow"))->isVisible());
    // The arrangement follows the width within the resize itself: 900 puts the panes side by side
    // and 500 stacks them. The exact switching width is left open.
    box.resize(500, 400);
    EXPECT_FALSE(box.isSideBySide());
    EXPECT_TRUE(box.findChild<QWidget*>(QStringLiteral("stackedArrow"))->isVisible());
    EXPECT_EQ(box.findChild<QWidget*>(QStringLiteral("stackedArrow"))->accessibleName(),
              QStringLiteral("적용 결과"));
}

TEST(ToolExampleViewTest, NoteAndRealCatalogueSample) {
    ExampleFixture f;
    ManualClock clock;
    // A manual clock and a fixed offset of 9 * 3600 = 32400 seconds, nine hours east of UTC, keep
    // the sample independent of the machine's time and zone.
    const ToolPreviewExample example =
        previewExample(LocalEditingTool::tabsToSpaces, clock, QTimeZone(9 * 3600));
    AnimatedToolExample box(example, f.state);
    const QStringList texts = labelTexts(&box);
    // Whitespace is spelled out in brackets with its count, so one tab before and four spaces
    // after can be told apart.
    EXPECT_TRUE(texts.contains(QStringLiteral("믿음〔탭 1개〕소망"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("믿음〔공백 4칸〕소망")));
    // The note is dereferenced next, so a sample without one must end the test here.
    ASSERT_TRUE(example.note.has_value());
    EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("exampleNote"))->text(), *example.note);
}

TEST(ToolExampleViewTest, ButtonTogglesItsOwnExample) {
    ExampleFixture f;
    // Both buttons share the fixture's state and, being declared after it, are destroyed before
    // it.
    EditingToolPreviewButton buttonA(f.a, f.state, f.controller);
    EditingToolPreviewButton buttonB(f.b, f.state, f.controller);
    EXPECT_EQ(buttonA.text(), QStringLiteral("예시 보기"));
    EXPECT_EQ(buttonA.toolTip(), QStringLiteral("이 도구의 사용 예시를 엽니다."));
    buttonA.click();
    EXPECT_EQ(buttonA.text(), QStringLiteral("예시 닫기"));
    EXPECT_EQ(buttonA.toolTip(), QStringLiteral("열려 있는 사용 예시를 닫습니다."));
    // Only one example is open at a time: opening B also turns A's label back, though A was not
    // clicked. A second click on B leaves none shown.
    buttonB.click();
    EXPECT_EQ(buttonA.text(), QStringLiteral("예시 보기"));
    EXPECT_EQ(buttonB.text(), QStringLiteral("예시 닫기"));
    buttonB.click();
    EXPECT_EQ(f.state.shownEditingToolPreview(), std::nullopt);
}

}  // namespace
}  // namespace vm
