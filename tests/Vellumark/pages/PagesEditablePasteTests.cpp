/*
 * Tests the edit that replaces selected words in Pages while keeping their formatting. A scene
 * copies the selection, rewrites its words and encodes them as clipboard items; pasteEditable then
 * writes them at the snapshot taken by the copy. The write is confirmed first by its text and then
 * by its formatting, and a write that cannot be confirmed clears the AI records. Work runs on the
 * simulated queue, which the scene's helpers drain before they return.
 */
#include <gtest/gtest.h>

#include "Vellumark/pages/PagesEditableRichText.h"
#include "Vellumark/pages/PagesRichTextCodec.h"
#include "platform/styledtext/StyledDocument.h"
#include "tests/Vellumark/pages/PagesBridgeFixture.h"

using namespace vm;
using namespace vm::test;

namespace M = PagesMessages;

namespace {
const Color kRed = Color::srgb(1, 0, 0);

// "가" plain, "나다" red, "라 XY" plain; "나다" selected.
AttributedString sermonContent() {
    // Plain text has a font but no colour entry, so a lookup of its colour gives null and not
    // black. The red run is the same set plus the colour.
    const Attributes plain{{attr::font, styled::defaultRTFFont()}};
    Attributes red = plain;
    red.insert(attr::foregroundColor, kRed);
    AttributedString content;
    content.append(QStringLiteral("가"), plain);
    content.append(QStringLiteral("나다"), red);
    content.append(QStringLiteral("라 XY"), plain);
    return content;
}
}  // namespace

// The sermon with a red run, a bridge whose AI records are counted, and the steps of a
// format-preserving edit. Table rows build one each.
struct EditableScene {
    TestServices t;
    int aiRecordsCleared = 0;

    EditableScene() {
        PagesBridgeFixture::openSermon(t);
        t.pages().setContent(sermonContent());
        // Covers 나다, the whole red run: location 1, length 2 in 가나다라 XY.
        t.pages().setSelection({1, 2});
        // Captures this, so a scene has to stay where it was built for as long as its bridge may
        // call back.
        bridge().clearAIRecords = [this] { ++aiRecordsCleared; };
    }
    PagesBridge& bridge() { return *t.services().pagesBridge; }
    // The placeholder keeps a clipboard without text apart from one holding an empty string.
    QString clipboard() { return t.pasteboard().string().value_or(QStringLiteral("<empty>")); }

    // Copies the selection as the tools do and rewrites its words, keeping the formatting.
    std::pair<PagesBridge::SelectionSnapshot, QList<StoredPasteboardItem>> rewrite(const QString& newText) {
        std::optional<Result<PagesBridge::SnapshotCopyResult>> copied;
        bridge().copySelectionSnapshot([&](Result<PagesBridge::SnapshotCopyResult> r) { copied = r; });
        t.queue().runUntilIdle();
        EXPECT_TRUE(copied && copied->has_value());
        // Goes from the copied items to an attributed text, swaps its words and encodes it again.
        // The snapshot of the same copy is returned with the items, because the paste has to aim
        // at the selection they came from.
        auto editable = PagesRichTextSafety::editableText((*copied)->items, (*copied)->text).value();
        auto replaced = PagesRichTextSafety::replacingText(editable.attributedText, newText).value();
        return {(*copied)->snapshot, PagesRichTextCodec::storedTextItems(replaced).value()};
    }

    // The write's completion calls and its error message (empty on success), and whether it was unconfirmed.
    struct Written {
        int calls = 0;
        QString message;
        bool unconfirmed = false;
    };
    Written pasteEditable(const QList<StoredPasteboardItem>& items,
                          const PagesBridge::SelectionSnapshot& at) {
        Written w;
        bridge().pasteEditable(items, at, [&](VoidResult r) {
            ++w.calls;
            if (!r) {
                w.message = r.error().description();
                w.unconfirmed = r.error().is<PagesPostWriteVerificationError>();
            }
        });
        // Drained before returning, as the callback writes into the local result.
        t.queue().runUntilIdle();
        return w;
    }
};

// Inheriting the scene gives each test its own services and lets test bodies use its members
// directly.
class EditablePasteTest : public ::testing::Test, protected EditableScene {};

TEST_F(EditablePasteTest, CopyRewriteAndPasteBackKeepsTheFormatting) {
    auto [snapshot, items] = rewrite(QStringLiteral("나-다"));
    EXPECT_EQ(clipboard(), PagesBridgeFixture::kUserClipboard);
    const auto outcome = pasteEditable(items, snapshot);
    ASSERT_EQ(outcome.calls, 1);
    ASSERT_EQ(outcome.message, QString());
    EXPECT_EQ(t.pages().text(), QStringLiteral("가나-다라 XY"));
    // The new text 나-다 fills positions 1 to 3, one more than the red run had, and each has to be
    // red. Position 0 must still have no colour, so the red has not spread.
    for (qsizetype i = 1; i < 4; ++i) {
        const auto* colour = t.pages().content().attributeAt(attr::foregroundColor, i);
        ASSERT_NE(colour, nullptr) << i;
        EXPECT_EQ(std::get<Color>(*colour), kRed) << i;
    }
    EXPECT_EQ(t.pages().content().attributeAt(attr::foregroundColor, 0), nullptr);
    EXPECT_EQ(t.pages().selection(), (TextRange{1, 3}));  // the inserted text is left selected
    EXPECT_EQ(clipboard(), PagesBridgeFixture::kUserClipboard);
    EXPECT_EQ(aiRecordsCleared, 0);
}

TEST_F(EditablePasteTest, OutcomesAfterTheTextIsConfirmed) {
    struct Case {
        const char* name;
        QString newText;
        std::function<void(TestServices&)> arrange;
        QString message;  // empty: success
        QString document;
        // A copy during the write is the formatting check. A deletion leaves no text to check, and
        // an ambiguous insertion, XY standing twice in 가XY라 XY, ends before the copy; both count
        // 0.
        int copies;  // copies Pages made during the write
    } cases[] = {
        {"selection deleted: confirmed as a caret without a re-copy",
         QString(),
         {},
         {},
         QStringLiteral("가라 XY"),
         0},
        {"Pages drops the colour", QStringLiteral("나-다"),
         [](TestServices& s) { s.pages().setDropsColour(true); },
         M::formattingUnconfirmedPrefix + M::formattingChanged, QStringLiteral("가나-다라 XY"), 1},
        {"inserted text also stands elsewhere",
         QStringLiteral("XY"),
         {},
         M::formattingUnconfirmedPrefix + M::recordedChanged,
         QStringLiteral("가XY라 XY"),
         0},
    };
    for (const auto& c : cases) {
        EditableScene fresh;
        auto [snapshot, items] = fresh.rewrite(c.newText);
        // Applied after the rewrite, so it disturbs the paste and not the copy that prepared it.
        // Rows without a change hold an empty function, which must not be called.
        if (c.arrange) c.arrange(fresh.t);
        // Leaves out the copy made by rewrite itself.
        const int copiesBefore = fresh.t.pages().copiesHandled();
        const auto outcome = fresh.pasteEditable(items, snapshot);
        EXPECT_EQ(outcome.calls, 1) << c.name;
        EXPECT_EQ(outcome.message, c.message) << c.name;
        EXPECT_EQ(outcome.unconfirmed, !c.message.isEmpty()) << c.name;
        // The text is in the document in all three rows, but the records survive only a fully
        // confirmed write.
        EXPECT_EQ(fresh.aiRecordsCleared, c.message.isEmpty() ? 0 : 1) << c.name;
        EXPECT_EQ(fresh.t.pages().text(), c.document) << c.name;
        EXPECT_EQ(fresh.t.pages().copiesHandled() - copiesBefore, c.copies) << c.name;
        EXPECT_EQ(fresh.clipboard(), PagesBridgeFixture::kUserClipboard) << c.name;
    }
}

TEST_F(EditablePasteTest, ItemsThatAreNotEditableAreRefusedBeforePagesIsTouched) {
    auto [snapshot, items] = rewrite(QStringLiteral("나-다"));
    const qint64 count = t.pasteboard().changeCount();
    // Doubling the list gives more items than one edit produces. The unchanged clipboard count
    // below shows the refusal came before even a temporary write.
    const auto outcome = pasteEditable(items + items, snapshot);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.message.isEmpty());
    EXPECT_FALSE(outcome.unconfirmed);
    EXPECT_EQ(t.pasteboard().changeCount(), count);
    EXPECT_EQ(t.pages().text(), QStringLiteral("가나다라 XY"));
}

TEST_F(EditablePasteTest, AnUnconfirmedTextWriteDropsTheAIRecords) {
    auto [snapshot, items] = rewrite(QStringLiteral("나-다"));
    // Only part of the text arrives, so the text check fails and the message has no formatting
    // prefix. The records are cleared here too, since the document may have changed.
    t.pages().setPastesPartly(true);
    const auto outcome = pasteEditable(items, snapshot);
    EXPECT_TRUE(outcome.unconfirmed);
    EXPECT_EQ(outcome.message, M::pasteUnconfirmed);
    EXPECT_EQ(aiRecordsCleared, 1);
}
