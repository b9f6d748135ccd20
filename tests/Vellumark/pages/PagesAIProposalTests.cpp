/*
 * Drives the bridge through the life of an AI proposal against the fixture's Pages and checks the
 * text, the records and the clipboard after each step. Bridge calls only queue their work, so the
 * helpers run the queue until idle before they read an outcome. Two pieces of bridge state tie the
 * steps together: the pending proposals, held by kind, and the record of the last application,
 * which undo and redo work from. The tests of refusals also compare the number of pastes Pages
 * handled, because unchanged text alone would not show that nothing was written.
 */
#include <gtest/gtest.h>

#include "Vellumark/pages/PagesRichTextCodec.h"
#include "Vellumark/pages/PagesRichTextCodecAIMarkup.h"
#include "platform/core/PreferenceStore.h"
#include "platform/styledtext/StyledDocument.h"
#include "tests/Vellumark/pages/PagesBridgeFixture.h"

using namespace vm;
using namespace vm::test;

namespace Codec = PagesRichTextCodec;
using Kind = PagesBridge::PendingProposalKind;
using Mode = PagesBridge::AIApplicationHistoryMode;
using Snapshot = PagesBridge::SelectionSnapshot;
using Items = QList<StoredPasteboardItem>;

namespace {

// Expected both when a proposal and when an application meets a selection other than the one in
// its snapshot.
const QString kSelectionChanged = QStringLiteral(
    "Pages 문서, 본문 또는 선택 영역이 바뀌었습니다. 적용을 취소하고 원문을 다시 선택해 주세요.");
// What the history action answers before any application, and again once the record has been
// dropped or cleared.
const QString kNoRecord = QStringLiteral("아직 되돌릴 AI 적용 기록이 없습니다.");

AIEditSuggestion edit(const QString& original, const QString& replacement) {
    AIEditSuggestion s;
    s.original = original;
    s.replacement = replacement;
    return s;
}

}  // namespace

// The sermon "가나다라" in the default font with "가나다" selected, and the steps the AI tools
// take: copy the selection, show a proposal, copy it back, apply, undo and redo.
class AIProposalTest : public PagesBridgeFixture {
public:
    // Counts calls to the bridge's clearAIRecords hook. An unconfirmed write must raise it by one;
    // ordinary applications, undo, redo and a requested clearing must leave it at 0.
    int hookCalls = 0;

    AIProposalTest() {
        t.pages().setContent(
            AttributedString(QStringLiteral("가나다라"), {{attr::font, styled::defaultRTFFont()}}));
        // Covers the first three of four characters. "라" stays outside, so each text check also
        // shows whether a paste reached past the selection.
        t.pages().setSelection({0, 3});
        bridge().clearAIRecords = [this] { ++hookCalls; };
    }

    // Uses EXPECT because the fatal ASSERT macros only work in functions that return void. The
    // outcome is filled in while the queue runs, so it must not be read earlier.
    PagesBridge::SnapshotCopyResult copy() {
        Outcome<PagesBridge::SnapshotCopyResult> copied;
        bridge().copySelectionSnapshot(into(copied));
        t.queue().runUntilIdle();
        EXPECT_TRUE(copied.succeeded()) << copied.message().toStdString();
        return copied.result->value();
    }
    // Moves the selection first, since the snapshot records the range that is selected at the time
    // of the copy.
    PagesBridge::SnapshotCopyResult copyAt(TextRange range) {
        t.pages().setSelection(range);
        return copy();
    }
    // Returns the outcome unchecked so that callers can test refusals and unconfirmed writes.
    // Either optional may be absent: without originals the proposal is still shown, without a
    // snapshot it is refused.
    Outcome<void> show(const Items& items, Kind kind, const std::optional<Items>& originals,
                       const std::optional<Snapshot>& at) {
        Outcome<void> shown;
        bridge().pasteProposal(items, kind, originals, 1.5, at, into(shown));
        t.queue().runUntilIdle();
        return shown;
    }
    // Shows an inline proposal over the current selection; gives the selection's copy.
    PagesBridge::SnapshotCopyResult showInline(const AIEditSuggestion& suggestion) {
        // Text, items and snapshot must come from one copy: the marked items are built from the
        // first two, and the snapshot says where they may be pasted.
        const auto source = copy();
        auto marked = Codec::suggestionItems(source.text, source.items, {suggestion});
        EXPECT_TRUE(marked.has_value());
        // Passing the source items along is what lets originalItemsForPendingProposal find an
        // original later.
        const auto shown = show(*marked, Kind::inline_, source.items, source.snapshot);
        EXPECT_TRUE(shown.succeeded()) << shown.message().toStdString();
        return source;
    }
    // Pastes the applied items over the range in the snapshot; the originals are what undo brings
    // back. The mode in the outcome is the history action available next, so a fresh application
    // gives undo.
    Outcome<Mode> apply(const Items& originals, const Items& applied, const std::optional<Snapshot>& at) {
        Outcome<Mode> outcome;
        bridge().pasteAIApplication(originals, applied, at, into(outcome));
        t.queue().runUntilIdle();
        return outcome;
    }
    // One action serves both directions and flips each time: after an undo it answers redo, and
    // after a redo it answers undo.
    Outcome<Mode> history() {
        Outcome<Mode> outcome;
        bridge().performAIApplicationHistoryAction(into(outcome));
        t.queue().runUntilIdle();
        return outcome;
    }
    // The whole road of an inline proposal from "나" to "N": shown, copied back, applied.
    Outcome<Mode> showAndApply() {
        const AIEditSuggestion suggestion = edit(QStringLiteral("나"), QStringLiteral("N"));
        showInline(suggestion);
        // The inline form keeps the old word and puts the new one behind it, so the three selected
        // characters "가나다" grow to the nine of "가나 (→ N)다".
        EXPECT_EQ(t.pages().text(), QStringLiteral("가나 (→ N)다라"));
        Outcome<PagesBridge::SnapshotCopyResult> back;
        // A second copy is needed because the proposal changed the document. The snapshot from
        // before it describes the old three characters, while the application must replace the
        // longer, marked text.
        bridge().copyPendingProposalSnapshot(Kind::inline_, into(back));
        t.queue().runUntilIdle();
        EXPECT_TRUE(back.succeeded()) << back.message().toStdString();
        // The lookup takes the items just copied back, not only the kind, so that it can refuse
        // when their formatting differs from what was shown.
        const auto originals =
            bridge().originalItemsForPendingProposal(Kind::inline_, back.result->value().items);
        EXPECT_TRUE(originals.has_value());
        // Takes the marks out and keeps the replacement: "가나 (→ N)다" becomes "가N다", the text that
        // is finally pasted.
        const auto clean = Codec::appliedSuggestionItems(back.result->value().items, {suggestion});
        EXPECT_TRUE(clean.has_value());
        return apply(*originals, clean->items, back.result->value().snapshot);
    }
};

TEST_F(AIProposalTest, ProposalApplicationUndoAndRedo) {
    const auto applied = showAndApply();
    ASSERT_TRUE(applied.succeeded()) << applied.message().toStdString();
    EXPECT_EQ(**applied.result, Mode::undo);
    EXPECT_EQ(t.pages().text(), QStringLiteral("가N다라"));
    // A successful application uses up its proposal; from here on the application record carries
    // the history.
    EXPECT_TRUE(bridge().pendingProposals.empty());
    EXPECT_TRUE(bridge().hasAIApplicationRecord());
    // The steps work through the pasteboard, yet what the user had copied must be back on it
    // afterwards.
    EXPECT_EQ(clipboard(), kUserClipboard);

    const auto undone = history();
    ASSERT_TRUE(undone.succeeded()) << undone.message().toStdString();
    EXPECT_EQ(**undone.result, Mode::redo);
    EXPECT_EQ(t.pages().text(), QStringLiteral("가나다라"));

    const auto redone = history();
    ASSERT_TRUE(redone.succeeded()) << redone.message().toStdString();
    EXPECT_EQ(**redone.result, Mode::undo);
    EXPECT_EQ(t.pages().text(), QStringLiteral("가N다라"));
    EXPECT_EQ(clipboard(), kUserClipboard);
    EXPECT_EQ(hookCalls, 0);
}

// Proposals are stored one per kind. A second inline proposal replaces the first in the bridge,
// but the marks of the first remain in the document.
TEST_F(AIProposalTest, OneProposalOfEachKind) {
    const auto whole = copy();
    // The whole form keeps the original, adds a label line and then the revision. "라" follows "X"
    // directly because it was never part of the selection.
    auto revision = Codec::purpleRevisionItems(whole.text, whole.items, QStringLiteral("X"));
    ASSERT_TRUE(revision.has_value());
    ASSERT_TRUE(show(*revision, Kind::whole, whole.items, whole.snapshot).succeeded());
    EXPECT_EQ(t.pages().text(), QStringLiteral("가나다\n↓ AI 수정본\nX라"));

    // Selects the last character, "라", which lies outside the whole proposal.
    t.pages().setSelection({t.pages().text().size() - 1, 1});
    showInline(edit(QStringLiteral("라"), QStringLiteral("R")));
    // Now selects the "X" inside the whole proposal, so an inline proposal is shown within the
    // range of another kind.
    t.pages().setSelection({t.pages().text().indexOf(QLatin1Char('X')), 1});
    showInline(edit(QStringLiteral("X"), QStringLiteral("Y")));

    EXPECT_EQ(t.pages().text(), QStringLiteral("가나다\n↓ AI 수정본\nX (→ Y)라 (→ R)"));
    // Three proposals were shown, but two remain: the one for "라" lost its place to the one for
    // "X".
    ASSERT_EQ(bridge().pendingProposals.size(), 2u);
    EXPECT_EQ(bridge().pendingProposals.at(Kind::inline_).text, QStringLiteral("X (→ Y)"));
    // The stored text of the whole proposal is still the one it was shown with, although the
    // document now has " (→ Y)" behind its "X".
    EXPECT_EQ(bridge().pendingProposals.at(Kind::whole).text, QStringLiteral("가나다\n↓ AI 수정본\nX"));
}

TEST_F(AIProposalTest, ReadingAProposalBack) {
    // Shown without its source items: it can be copied back but has no original to give.
    const auto source = copy();
    auto marked = Codec::suggestionItems(source.text, source.items, {edit("나", "N")});
    // The absent originals do not stop the proposal from being shown; they matter only when the
    // original is asked for below.
    ASSERT_TRUE(show(*marked, Kind::inline_, std::nullopt, source.snapshot).succeeded());
    Outcome<PagesBridge::SnapshotCopyResult> back;
    bridge().copyPendingProposalSnapshot(Kind::inline_, into(back));
    t.queue().runUntilIdle();
    ASSERT_TRUE(back.succeeded()) << back.message().toStdString();
    EXPECT_EQ(back.result->value().text, QStringLiteral("가나 (→ N)다"));
    const auto originals =
        bridge().originalItemsForPendingProposal(Kind::inline_, back.result->value().items);
    ASSERT_FALSE(originals.has_value());
    EXPECT_EQ(originals.error().description(),
              QStringLiteral("현재 문서에 연결된 AI 제안의 원문이 없습니다. 다시 선택해 요청하세요."));

    // The other kind has nothing to copy.
    Outcome<PagesBridge::SnapshotCopyResult> none;
    bridge().copyPendingProposalSnapshot(Kind::whole, into(none));
    t.queue().runUntilIdle();
    EXPECT_EQ(none.message(),
              QStringLiteral(
                  "현재 실행 중인 Pages 문서에 연결된 AI 제안이 없습니다. 본문을 다시 선택해 요청하세요."));
    // Items copied from the inline proposal do not help under the other kind, for which nothing is
    // pending.
    EXPECT_FALSE(
        bridge().originalItemsForPendingProposal(Kind::whole, back.result->value().items).has_value());
}

TEST_F(AIProposalTest, RecolouredProposalIsNotApplied) {
    const auto source = showInline(edit(QStringLiteral("나"), QStringLiteral("N")));
    // The person colours the shown proposal green in Pages.
    AttributedString content = t.pages().content();
    // Colouring one character is enough. The text stays the same, so only a comparison of the
    // formatting can notice the change.
    content.addAttribute(attr::foregroundColor, Color::srgb(0, 0.5, 0), {0, 1});
    t.pages().setContent(content);
    Outcome<PagesBridge::SnapshotCopyResult> back;
    bridge().copyPendingProposalSnapshot(Kind::inline_, into(back));
    t.queue().runUntilIdle();
    // Copying back still succeeds after the recolouring; it is the lookup of the originals that
    // refuses.
    ASSERT_TRUE(back.succeeded()) << back.message().toStdString();
    const int pastes = t.pages().pastesHandled();
    const auto originals =
        bridge().originalItemsForPendingProposal(Kind::inline_, back.result->value().items);
    ASSERT_FALSE(originals.has_value());
    EXPECT_EQ(originals.error().description(),
              QStringLiteral("AI 제안을 표시한 뒤 글꼴·색상·문단 서식이 바뀌어 적용을 중단했습니다."));
    EXPECT_EQ(t.pages().pastesHandled(), pastes);
    // The refusal leaves the proposal pending rather than dropping it.
    EXPECT_EQ(bridge().pendingProposals.count(Kind::inline_), 1u);
}

TEST_F(AIProposalTest, EditedAppliedTextIsNotUndone) {
    ASSERT_TRUE(showAndApply().succeeded());
    // The document reads "가N다라" after the application, so position 1 is the applied "N".
    t.pages().replaceText({1, 1}, QStringLiteral("M"));  // the person retypes the AI's word
    const int pastes = t.pages().pastesHandled();
    const auto undone = history();
    EXPECT_FALSE(undone.succeeded());
    // The undo is refused before it writes, which differs from a write that could not be
    // confirmed. That is why the record survives here, while an unconfirmed write would drop it.
    EXPECT_FALSE(undone.unconfirmed()) << undone.message().toStdString();
    EXPECT_EQ(t.pages().pastesHandled(), pastes);
    EXPECT_EQ(t.pages().text(), QStringLiteral("가M다라"));
    EXPECT_TRUE(bridge().hasAIApplicationRecord());
}

TEST_F(AIProposalTest, UnconfirmedWriteDropsEveryAIRecord) {
    ASSERT_TRUE(showAndApply().succeeded());
    // "가N다라" has four characters again, so position 3 is "라". The bridge then holds an application
    // record and an inline proposal at once.
    t.pages().setSelection({3, 1});
    showInline(edit(QStringLiteral("라"), QStringLiteral("R")));
    ASSERT_EQ(bridge().pendingProposals.size(), 1u);

    // The next proposal lands only partly: Pages never confirms it.
    const auto source = copyAt({0, 1});
    auto marked = Codec::suggestionItems(source.text, source.items, {edit("가", "G")});
    t.pages().setPastesPartly(true);
    // Shown as the whole kind on purpose. It cannot displace the inline proposal by sharing its
    // kind, so an empty map afterwards proves that every pending proposal was dropped.
    const auto shown = show(*marked, Kind::whole, source.items, source.snapshot);
    EXPECT_TRUE(shown.unconfirmed()) << shown.message().toStdString();
    EXPECT_TRUE(bridge().pendingProposals.empty());
    EXPECT_FALSE(bridge().hasAIApplicationRecord());
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(history().message(), kNoRecord);
}

TEST_F(AIProposalTest, EmptyAppliedVersionCannotBeChecked) {
    const auto source = copy();
    // Items that hold no text: applying them deletes the selection.
    const Items empty = Codec::storedTextItems(AttributedString()).value();
    const auto applied = apply(source.items, empty, source.snapshot);
    // The deletion does happen and leaves "라", but no characters remain whose formatting could be
    // read back. The outcome is therefore unconfirmed, and no record is kept for an undo.
    ASSERT_TRUE(applied.unconfirmed()) << applied.message().toStdString();
    EXPECT_TRUE(applied.message().endsWith(QStringLiteral(
        "빈 삽입점에서는 글꼴·문단 서식을 다시 확인할 수 없어 자동 AI 이력을 사용할 수 없습니다.")));
    EXPECT_EQ(t.pages().text(), QStringLiteral("라"));
    EXPECT_FALSE(bridge().hasAIApplicationRecord());
}

TEST_F(AIProposalTest, RefusalsBeforeAnyWrite) {
    const auto source = copy();
    auto marked = Codec::suggestionItems(source.text, source.items, {edit("나", "N")}).value();
    Snapshot stale = source.snapshot;
    // The live selection is still {0, 3}; changing the copy of the snapshot has the same effect as
    // the user selecting something else after the request.
    stale.state.range = {1, 2};
    // The cases run in order on one bridge and one document, so the checks after each case also
    // guarantee the starting state of the next. An empty message means that any non-empty refusal
    // will do.
    struct Case {
        const char* name;
        std::function<QString()> run;
        QString message;
    } cases[] = {
        {"proposal without its selection",
         [&] { return show(marked, Kind::inline_, source.items, {}).message(); },
         "AI 제안의 원래 선택 영역이 없습니다. 본문을 다시 선택해 요청하세요."},
        {"empty proposal", [&] { return show({}, Kind::inline_, source.items, source.snapshot).message(); },
         ""},
        {"proposal over a changed selection",
         [&] { return show(marked, Kind::inline_, source.items, stale).message(); }, kSelectionChanged},
        {"application without its selection", [&] { return apply(source.items, marked, {}).message(); },
         "AI 적용 전후 내용과 원래 선택 영역을 확인하지 못했습니다."},
        {"application over a changed selection", [&] { return apply(source.items, marked, stale).message(); },
         kSelectionChanged},
        {"history without a record", [&] { return history().message(); }, kNoRecord},
    };
    for (const auto& c : cases) {
        const QString message = c.run();
        if (c.message.isEmpty())
            EXPECT_FALSE(message.isEmpty()) << c.name;
        else
            EXPECT_EQ(message, c.message) << c.name;
        // Copying the selection above does not count as a paste, so 0 holds from the start through
        // every refusal.
        EXPECT_EQ(t.pages().pastesHandled(), 0) << c.name;
        EXPECT_EQ(t.pages().text(), QStringLiteral("가나다라")) << c.name;
        EXPECT_TRUE(bridge().pendingProposals.empty()) << c.name;
    }
    EXPECT_EQ(clipboard(), kUserClipboard);
}

TEST_F(AIProposalTest, BusyBridgeChangesNoRecord) {
    ASSERT_TRUE(showAndApply().succeeded());
    Outcome<Mode> first;
    Outcome<Mode> second;
    // Both actions are requested before the queue runs, so the second arrives while the first is
    // still in progress.
    bridge().performAIApplicationHistoryAction(into(first));
    bridge().performAIApplicationHistoryAction(into(second));
    t.queue().runUntilIdle();
    EXPECT_EQ(second.message(), PagesMessages::busy);
    ASSERT_TRUE(first.succeeded());
    EXPECT_EQ(**first.result, Mode::redo);
    // The first action undid the application, so this one redoes it and offers undo again.
    EXPECT_EQ(**history().result, Mode::undo);  // the refused action left the record as it was
}

TEST_F(AIProposalTest, ClearingForgetsEverythingAndTheStaleKeys) {
    t.preferences().setBool(PagesBridge::kPendingWholeProposalKey, true);
    t.preferences().setBool(PagesBridge::kPendingInlineProposalKey, true);
    bridge().clearAIHistory();  // with nothing stored it still removes both keys
    // Spells the keys out instead of using the constants, so a changed constant, which would leave
    // old stored keys behind, fails here.
    EXPECT_FALSE(t.preferences().contains(QStringLiteral("Vellumark.pendingAIProposal.whole.v1")));
    EXPECT_FALSE(t.preferences().contains(QStringLiteral("Vellumark.pendingAIProposal.inline.v1")));

    ASSERT_TRUE(showAndApply().succeeded());
    t.pages().setSelection({3, 1});
    showInline(edit(QStringLiteral("라"), QStringLiteral("R")));
    bridge().clearAIHistory();
    EXPECT_TRUE(bridge().pendingProposals.empty());
    EXPECT_FALSE(bridge().hasAIApplicationRecord());
    EXPECT_EQ(history().message(), kNoRecord);
    EXPECT_EQ(hookCalls, 0);  // clearing on request is not an unconfirmed write
}
