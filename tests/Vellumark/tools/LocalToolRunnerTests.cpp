/*
 * Drives LocalToolRunner against a simulated Pages, pasteboard and clock. A run sets a status at
 * once and leaves the copy, transform and paste to a queue, so a test must run the queue until
 * idle before it looks at the outcome. The tests follow three kinds of tool: those that rewrite or
 * insert text, those that hand over to AI hooks, and those that read the text and leave a report
 * in the shared tools state. Two counters show whether a failed write dropped the AI undo state.
 */
#include <gtest/gtest.h>

#include "Vellumark/common/StatusLine.h"
#include "Vellumark/pages/PagesBridge.h"
#include "Vellumark/pages/PagesMessages.h"
#include "Vellumark/tools/LocalToolRunner.h"
#include "platform/styledtext/StyledDocument.h"
#include "tests/Vellumark/tools/ToolTestSupport.h"
#include "tests/support/TestServices.h"

namespace vm {
namespace {

namespace M = PagesMessages;
const Color kRed = Color::srgb(1, 0, 0);
const QString kUserClipboard = QStringLiteral("사용자 클립보드");

// A sermon "가 " + red "나  다" + " 라" in the simulated Pages with the red run selected, the
// person's clipboard, and a runner over it in virtual time.
struct RunScene {
    // Members are built in the order of declaration. The runner takes the bridge, queue, rules,
    // tools and status, so these must stay above it.
    test::TestServices t;
    StatusLine status;
    EditingToolsState tools{&t.preferences()};
    LocalToolRules rules{t.clock(), test::seoul(), test::korean()};
    LocalToolRunner runner{*t.services().pagesBridge, t.queue(), rules, tools, status};
    int bridgeRecordsCleared = 0;
    int viewStateCleared = 0;

    RunScene() {
        // The date tests read this clock; 1 January 2026 is a Thursday, which appears as (목) in
        // the inserted text.
        t.clock().set(test::seoulTime(2026, 1, 1));
        t.pages().addWindow({QStringLiteral("설교.pages"),
                             QStringLiteral("file:///tmp/설교.pages"),
                             QStringLiteral("x"),
                             {0, 0}});
        // The two runs differ in colour alone, so a paste that loses the format of the selection
        // shows up as a missing or wrong foreground colour.
        const Attributes plain{{attr::font, styled::defaultRTFFont()}};
        Attributes red = plain;
        red.insert(attr::foregroundColor, kRed);
        AttributedString content;
        content.append(QStringLiteral("가 "), plain);
        content.append(QStringLiteral("나  다"), red);
        content.append(QStringLiteral(" 라"), plain);
        t.pages().setContent(content);
        // The selection is a start and a length: index 2 and four characters cover 나, two spaces
        // and 다, which is exactly the red run.
        t.pages().setSelection({2, 4});
        t.pasteboard().setStringFromElsewhere(kUserClipboard);
        // The bridge and the runner's third hook report separately, because the AI undo state has
        // two parts and both must be cleared together.
        bridge().clearAIRecords = [this] { ++bridgeRecordsCleared; };
        runner.setAIHooks({{}, {}, [this] { ++viewStateCleared; }});
    }
    PagesBridge& bridge() { return *t.services().pagesBridge; }
    QString clipboard() { return t.pasteboard().string().value_or(QString()); }
    // Starts the tool and drains the queue. Tests that check the status in between call the runner
    // themselves.
    void run(LocalEditingTool tool) {
        runner.runLocalTool(tool);
        t.queue().runUntilIdle();
    }
};

// RunScene is a base class rather than a member so that the tests can use its fields by their bare
// names, while FailuresOfTheTextRoad can still create scenes of its own.
class LocalToolRunnerTest : public ::testing::Test, protected RunScene {};

TEST_F(LocalToolRunnerTest, TextToolRewritesTheSelectionKeepingFormatAndClipboard) {
    runner.runLocalTool(LocalEditingTool::collapseSpaces);
    // The queue has not run yet, so this status comes from the call itself.
    EXPECT_EQ(status.status(), LocalToolRunner::kReading);
    t.queue().runUntilIdle();
    EXPECT_EQ(status.status(), "✅ 중복 공백 정리 완료");
    EXPECT_EQ(t.pages().text(), "가 나 다 라");
    // The red run was four characters long and is three after the double space shrank, so it now
    // covers indexes 2 to 4.
    for (qsizetype i = 2; i < 5; ++i) {
        const auto* colour = t.pages().content().attributeAt(attr::foregroundColor, i);
        ASSERT_NE(colour, nullptr) << i;
        EXPECT_EQ(std::get<Color>(*colour), kRed);
    }
    // The text before the selection must not pick up the red.
    EXPECT_EQ(t.pages().content().attributeAt(attr::foregroundColor, 0), nullptr);
    EXPECT_EQ(clipboard(), kUserClipboard);
    EXPECT_EQ(bridgeRecordsCleared + viewStateCleared, 0);
}

TEST_F(LocalToolRunnerTest, CustomNameNeverChangesATextToolsStatus) {
    auto layout = EditingToolLayout::standard();
    layout.customNames.insert(LocalEditingTool::collapseSpaces, "내 도구");
    tools.setEditingToolLayout(layout);
    run(LocalEditingTool::collapseSpaces);
    EXPECT_EQ(status.status(), "✅ 중복 공백 정리 완료");
}

TEST_F(LocalToolRunnerTest, UnchangedTextWritesNothing) {
    // Selects 가 alone, which has no spaces to collapse, so the rule returns its input and the
    // runner stops before the paste.
    t.pages().setSelection({0, 1});
    run(LocalEditingTool::collapseSpaces);
    EXPECT_EQ(status.status(), "변경할 내용이 없습니다.");
    EXPECT_EQ(t.pages().pastesHandled(), 0);
    EXPECT_EQ(clipboard(), kUserClipboard);
}

// Each case breaks the run at a different stage. What matters is whether a write may have reached
// Pages: if so, the AI undo state no longer matches the document and is dropped; if not, both the
// text and that state must stay as they were. The user's clipboard comes back in every case.
TEST_F(LocalToolRunnerTest, FailuresOfTheTextRoad) {
    struct Case {
        const char* name;
        std::function<void(RunScene&)> arrange;
        // Runs between the copy and the paste, as the transform does.
        std::function<void(RunScene&)> betweenOperations;
        QString message;
        // True where the failure comes after a paste has been sent.
        bool invalidates;
    };
    const Case cases[] = {
        {"busy transport", [](RunScene& s) { s.bridge().copySelection([](auto) {}); }, {}, M::busy, false},
        {"selection changed after the copy",
         {},
         [](RunScene& s) {
             // Moves the selection while the transform runs, after the copy. The runner has to
             // notice this before it pastes, or the new text would replace the wrong words.
             s.t.pages().setSelection({0, 2});
         },
         M::selectionChanged,
         false},
        {"write not confirmed",
         [](RunScene& s) { s.t.pages().setPastesPartly(true); },
         {},
         M::pasteUnconfirmed,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case, so that counters, selection and a pending copy do not carry
        // over.
        RunScene s;
        if (c.arrange) c.arrange(s);
        // This overload takes a title and a transform function, which gives the case a place to
        // act between the copy and the paste.
        s.runner.runLocalTool(QStringLiteral("중복 공백 정리"), [&](const QString& text) {
            if (c.betweenOperations) c.betweenOperations(s);
            return s.rules.transform(text, LocalEditingTool::collapseSpaces);
        });
        s.t.queue().runUntilIdle();
        EXPECT_EQ(s.status.status(), "❌ " + c.message);
        EXPECT_EQ(s.viewStateCleared, c.invalidates ? 1 : 0);
        EXPECT_EQ(s.bridgeRecordsCleared, c.invalidates ? 1 : 0);
        EXPECT_EQ(s.clipboard(), kUserClipboard);
        // After a partly handled paste the text is not checked, since part of the write may have
        // landed.
        if (!c.invalidates) {
            EXPECT_EQ(s.t.pages().text(), "가 나  다 라");
        }
    }
}

TEST_F(LocalToolRunnerTest, DateToolInsertsItsText) {
    // A length of zero is a bare caret, here between 가 and the space after it, so the date is
    // inserted and replaces nothing.
    t.pages().setSelection({1, 0});
    run(LocalEditingTool::todayDate);
    EXPECT_EQ(status.status(), "✅ " + title(LocalEditingTool::todayDate) + " 완료");
    EXPECT_TRUE(t.pages().text().startsWith("가2026. 1. 1.(목) "));
    EXPECT_EQ(clipboard(), kUserClipboard);
}

// An insertion that reached Pages unconfirmed drops the AI undo state, as the text road does.
TEST_F(LocalToolRunnerTest, UnconfirmedDateInsertionInvalidatesTheAIHistory) {
    t.pages().setPastesPartly(true);
    run(LocalEditingTool::nextWeekRange);
    EXPECT_TRUE(status.status().startsWith("❌ "));
    EXPECT_EQ(viewStateCleared, 1);
    EXPECT_EQ(bridgeRecordsCleared, 1);
}

TEST_F(LocalToolRunnerTest, FailedDateInsertionThatNeverWroteKeepsTheAIHistory) {
    // Starts a copy and leaves it pending, as the queue has not run. The tool then finds the
    // bridge busy and fails before it writes anything.
    bridge().copySelection([](auto) {});
    run(LocalEditingTool::todayDate);
    EXPECT_EQ(status.status(), "❌ " + M::busy);
    EXPECT_EQ(viewStateCleared + bridgeRecordsCleared, 0);
}

// The runner calls the hook and does nothing else: it copies nothing from Pages and leaves the
// status at its initial value, even where a hook was set.
TEST_F(LocalToolRunnerTest, AIFollowUpsAreHandedOver) {
    int suggestions = 0, revisions = 0;
    runner.setAIHooks({[&] { ++suggestions; }, [&] { ++revisions; }, {}});
    run(LocalEditingTool::applyParentheticalSuggestions);
    run(LocalEditingTool::applyPurpleAIRevision);
    EXPECT_EQ(suggestions, 1);
    EXPECT_EQ(revisions, 1);
    EXPECT_EQ(t.pages().copiesHandled(), 0);
    runner.setAIHooks({});
    run(LocalEditingTool::applyPurpleAIRevision);  // unset: nothing happens
    EXPECT_EQ(status.status(), StatusLine::kInitial);
}

// Unlike the text tools, a report tool uses the custom name, both in the status and as the
// report's title. The counts come from the selection, 나 and 다 with two spaces between them: two
// characters and two words.
TEST_F(LocalToolRunnerTest, SermonTimeReportUsesTheCustomName) {
    auto layout = EditingToolLayout::standard();
    layout.customNames.insert(LocalEditingTool::estimateSermonTime, "설교 길이");
    tools.setEditingToolLayout(layout);
    runner.runLocalTool(LocalEditingTool::estimateSermonTime);
    EXPECT_EQ(status.status(), "Pages에서 설교문을 읽는 중…");
    t.queue().runUntilIdle();
    EXPECT_EQ(status.status(), "✅ 설교 길이 완료");
    ASSERT_TRUE(tools.localToolReport());
    EXPECT_EQ(tools.localToolReport()->title, "설교 길이");
    EXPECT_TRUE(tools.localToolReport()->body.startsWith("공백 제외 글자 수: 2자\n단어·어절 수: 2개\n"));
    EXPECT_EQ(t.pages().text(), "가 나  다 라");
    // The second run gets a new id although the text has not changed, so two reports with the same
    // body can still be told apart.
    const QUuid first = tools.localToolReport()->id;
    run(LocalEditingTool::estimateSermonTime);
    EXPECT_NE(tools.localToolReport()->id, first);
}

TEST_F(LocalToolRunnerTest, SermonTimeFigures) {
    // The space at the end of the last word adds neither a character nor a word.
    const QString words150 = QString("가나다라 ").repeated(150);  // 600 characters, 150 words
    EXPECT_EQ(runner.sermonTimeReport(words150),
              "공백 제외 글자 수: 600자\n단어·어절 수: 150개\n예상 설교 시간: 약 2\u20133분\n\n"
              "말의 속도와 중간 기도·예화·침묵 시간에 따라 달라질 수 있습니다.");
    EXPECT_TRUE(
        runner.sermonTimeReport(QString("가").repeated(1234)).startsWith("공백 제외 글자 수: 1,234자"));
    // Both 260 characters and an empty text give 1 to 1 minutes, so the estimate does not fall to
    // zero for short input.
    EXPECT_TRUE(runner.sermonTimeReport(QString("가").repeated(260)).contains("약 1\u20131분"));
    EXPECT_TRUE(runner.sermonTimeReport("").startsWith(
        "공백 제외 글자 수: 0자\n단어·어절 수: 0개\n예상 설교 시간: 약 1\u20131분"));
    // Decomposed Hangul counts by what a reader sees; line breaks are no characters.
    EXPECT_TRUE(runner.sermonTimeReport("\u1100\u1161\r\n\t나")
                    .startsWith("공백 제외 글자 수: 2자\n단어·어절 수: 2개"));
}

// A lookup has two functions: the first lists the references found in a text, the second resolves
// one of them or returns an error. A resolved reference is printed in its resolved form; a failed
// one keeps its original spelling, followed by the error's message. Without a lookup the report
// says that it cannot check.
TEST_F(LocalToolRunnerTest, BibleReferenceReport) {
    EXPECT_EQ(runner.bibleReferenceReport("요 3:16"),
              "검사할 수 없습니다: " + LocalToolRunner::kNoBibleService);
    runner.setBibleReferenceLookup(BibleReferenceLookup{
        [](const QString& text) {
            return text.contains("요") ? QStringList{"요 3:16", "창 99:1"} : QStringList{};
        },
        [](const QString& reference) -> Result<QString> {
            if (reference == "요 3:16") return QStringLiteral("요한복음 3:16");
            return std::unexpected(Error(AppError("그런 장이 없습니다.")));
        }});
    EXPECT_EQ(runner.bibleReferenceReport("없음"), "원고에서 성경구절 표기를 찾지 못했습니다.");
    EXPECT_EQ(runner.bibleReferenceReport("요"),
              "✅ 요한복음 3:16\n\u26A0\uFE0F 창 99:1 \u2014 그런 장이 없습니다.");
    // The selected text contains no 요, so the list is empty. Finding nothing still counts as a
    // completed run with a report.
    run(LocalEditingTool::auditBibleReferences);
    EXPECT_EQ(status.status(), "✅ " + title(LocalEditingTool::auditBibleReferences) + " 완료");
    EXPECT_EQ(tools.localToolReport()->body, "원고에서 성경구절 표기를 찾지 못했습니다.");
}

// Here the user's clipboard is meant to be replaced, so the old text is not restored. The title
// stays out of the copied text.
TEST_F(LocalToolRunnerTest, CopyingAReportPutsItsBodyAloneOnThePasteboard) {
    status.setStatus("x");
    EXPECT_TRUE(copyLocalToolReport(t.pasteboard(), {QUuid::createUuid(), "제목", "본문\n둘째 줄"}));
    EXPECT_EQ(clipboard(), "본문\n둘째 줄");
    EXPECT_EQ(t.pasteboard().items().size(), 1);
    EXPECT_EQ(status.status(), "x");
}

TEST_F(LocalToolRunnerTest, FailedReportCopyShowsNoReport) {
    bridge().copySelection([](auto) {});
    run(LocalEditingTool::estimateSermonTime);
    EXPECT_EQ(status.status(), "❌ " + M::busy);
    EXPECT_FALSE(tools.localToolReport());
}

}  // namespace
}  // namespace vm
