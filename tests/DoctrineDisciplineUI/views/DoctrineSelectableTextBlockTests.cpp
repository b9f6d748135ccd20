#include <gtest/gtest.h>

#include <QMimeData>
#include <QTest>
#include <QTextCursor>
#include <QWheelEvent>

#include "DoctrineDisciplineUI/DoctrineParagraphLayout.h"
#include "suitekit/views/PlatformStyle.h"
#include "tests/DoctrineDisciplineUI/views/DoctrineViewsTestSupport.h"

using namespace vm;
using namespace vm::test;
using namespace Qt::StringLiterals;
using State = DoctrineSelectableTextBlock::RequestState;

namespace {

// `count` sentences, long enough to wrap over several lines in the test reader.
QString sentences(int count, const QString& tag = u"문장"_s) {
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << u"%1 %2번째입니다. 교회의 장정은 총회와 연회의 규정을 차례로 담습니다."_s.arg(tag).arg(i);
    return out.join(u' ');
}

DoctrineReaderScrollRequest exact(qint64 generation, const QString& block, qint64 offset) {
    return {generation, block, ContentBlockID(block), offset};
}

// The block's own copy of a selection, without going through a clipboard.
class CopyingBlock final : public DoctrineSelectableTextBlock {
public:
    using DoctrineSelectableTextBlock::DoctrineSelectableTextBlock;
    QString copiedText() const {
        std::unique_ptr<QMimeData> data(createMimeDataFromSelection());
        return data->text();
    }
};

class TextBlocks : public testing::Test {
protected:
    CopyingBlock* add(const QString& id, const QString& text) {
        auto* block = new CopyingBlock(queue);
        reader.column()->addWidget(block);
        blocks << block;
        block->setDescription(describe(id, text));
        return block;
    }

    DoctrineSelectableTextBlock::Description describe(const QString& id, const QString& text,
                                                      std::optional<DoctrineReaderScrollRequest> request = {}) {
        DoctrineSelectableTextBlock::Description description;
        description.text = text;
        description.editionID = EditionID(u"e"_s);
        description.unitID = ContentUnitID(u"u"_s);
        description.blockID = ContentBlockID(id);
        description.contentGeneration = 1;
        description.scrollRequest = std::move(request);
        description.callbacks = {
            [this](const DoctrineVisibleTextPosition& position) { positions << position; },
            [this, id](qint64 g) { events << u"%1 willApply %2"_s.arg(id).arg(g); },
            [this, id](qint64 g) { events << u"%1 applied %2"_s.arg(id).arg(g); },
            [this, id](qint64 g) { events << u"%1 interrupted %2"_s.arg(id).arg(g); },
            [this, id](qint64 g) { events << u"%1 failed %2"_s.arg(id).arg(g); },
        };
        return description;
    }

    // Every block gets the same request, as the unit body hands it on.
    void send(std::optional<DoctrineReaderScrollRequest> request) {
        for (DoctrineSelectableTextBlock* block : std::as_const(blocks)) {
            auto description = block->description();
            description.scrollRequest = request;
            block->setDescription(description);
        }
        settle(queue);
    }

    void show() {
        reader.area.show();
        settle(queue);
    }

    // Where the line holding `offset` stands in the content.
    double lineTopInContent(CopyingBlock* block, qint64 offset) {
        return reader.topOf(block) + lineTop(*block, offset);
    }
    // Where an exact request puts the viewport's top: the line at the top, below the room of the
    // ring its paragraph shows once it has the keyboard.
    double scrolledTo(CopyingBlock* block, qint64 offset) {
        return lineTopInContent(block, offset) - DoctrineSelectableTextBlock::kRingRoom;
    }

    ManualMainQueue queue;
    ReaderScrollArea reader;
    QList<CopyingBlock*> blocks;
    QStringList events;
    QList<DoctrineVisibleTextPosition> positions;
};

// The line stands at the top, with the room of its paragraph's ring above it.
TEST_F(TextBlocks, AnExactRequestPutsItsLineAtTheTopAndIsHeldWhileTheLayoutAboveChanges) {
    CopyingBlock* above = add(u"above"_s, sentences(6));
    CopyingBlock* target = add(u"target"_s, sentences(10));
    add(u"below"_s, sentences(30));
    show();
    const qint64 offset = lineStarts(*target)[3] + 2;

    send(exact(1, u"target"_s, offset));
    EXPECT_NEAR(reader.bar()->value(), scrolledTo(target, offset), 1);
    EXPECT_EQ(events, QStringList({u"target willApply 1"_s, u"target applied 1"_s}));
    EXPECT_EQ(target->requestState(), State::held);
    // The other blocks hold the request too but never scroll for it.
    EXPECT_EQ(above->requestState(), State::pending);

    // The same request again calls nothing more.
    send(exact(1, u"target"_s, offset));
    EXPECT_EQ(events.size(), 2);

    // A block above grows: the line is pulled back to the top, silently.
    const int before = reader.bar()->value();
    auto grown = above->description();
    grown.text += u' ' + sentences(5, u"추가"_s);
    above->setDescription(grown);
    settle(queue);
    EXPECT_GT(reader.bar()->value(), before);
    EXPECT_NEAR(reader.bar()->value(), scrolledTo(target, offset), 1);
    EXPECT_EQ(events.size(), 2);
    // Programmatic scrolls report no reading position.
    EXPECT_TRUE(positions.isEmpty());

    // A description without a request keeps the held one in force.
    send(std::nullopt);
    EXPECT_EQ(target->requestState(), State::held);
}

// A search hit shows its paragraph from its start, the hit's line in view below it; in a
// paragraph too long for that, the hit's line stands at the top, as a reading position's does.
TEST_F(TextBlocks, ASearchHitShowsItsParagraphFromItsStartWhereItsLineStillShows) {
    add(u"above"_s, sentences(6));
    CopyingBlock* target = add(u"target"_s, sentences(10));
    CopyingBlock* long_ = add(u"long"_s, sentences(40));
    add(u"below"_s, sentences(30));
    show();
    const auto hit = [](qint64 generation, const QString& block, qint64 offset) {
        DoctrineReaderScrollRequest request = exact(generation, block, offset);
        request.showsBlockStart = true;
        return request;
    };
    const qint64 offset = lineStarts(*target)[3] + 2;
    ASSERT_GT(lineTop(*target, offset), 0);
    send(hit(1, u"target"_s, offset));
    EXPECT_NEAR(reader.bar()->value(), reader.topOf(target) - DoctrineSelectableTextBlock::kRingRoom, 1);
    const QRect line = DoctrineTextKitLayout::lineRect(*target, offset)->toAlignedRect();
    EXPECT_LE(reader.topOf(target) + line.bottom() - reader.bar()->value(), reader.area.viewport()->height());
    EXPECT_EQ(events, QStringList({u"target willApply 1"_s, u"target applied 1"_s}));

    const QList<qint64> lines = lineStarts(*long_);
    ASSERT_GT(lineTop(*long_, lines.last()), reader.area.viewport()->height());
    send(hit(2, u"long"_s, lines.last()));
    EXPECT_NEAR(reader.bar()->value(), scrolledTo(long_, lines.last()), 1);
}

TEST_F(TextBlocks, AUserScrollInterruptsTheRequestInEveryBlockAndEndsIt) {
    add(u"above"_s, sentences(6));
    CopyingBlock* target = add(u"target"_s, sentences(10));
    add(u"below"_s, sentences(30));
    show();
    send(exact(7, u"target"_s, lineStarts(*target)[2]));
    events.clear();

    reader.bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(events, QStringList({u"above interrupted 7"_s, u"target interrupted 7"_s, u"below interrupted 7"_s}));
    settle(queue);
    for (CopyingBlock* block : std::as_const(blocks)) {
        EXPECT_EQ(block->requestState(), State::idle);
        EXPECT_FALSE(block->isUserScrollActive());
    }

    // A later description still carrying that request scrolls nothing.
    const int scrolled = reader.bar()->value();
    events.clear();
    send(exact(7, u"target"_s, lineStarts(*target)[2]));
    EXPECT_EQ(reader.bar()->value(), scrolled);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(TextBlocks, WheelKeyAndScrollBarActionsAreUserScrollsButTheBlocksOwnAreNot) {
    add(u"above"_s, sentences(6));
    CopyingBlock* target = add(u"target"_s, sentences(10));
    add(u"below"_s, sentences(30));
    show();

    // The block leaves wheel steps to the reader around it, also with Control (no zoom).
    QWheelEvent wheel(QPointF(20, 10), target->mapToGlobal(QPointF(20, 10)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target->viewport(), &wheel);
    EXPECT_FALSE(wheel.isAccepted());

    // In the reader's viewport the wheel scrolls, as a user scroll.
    send(exact(1, u"target"_s, lineStarts(*target)[1]));
    events.clear();
    QWheelEvent readerWheel(QPointF(20, 10), reader.area.viewport()->mapToGlobal(QPointF(20, 10)), QPoint(),
                            QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(reader.area.viewport(), &readerWheel);
    EXPECT_TRUE(events.contains(u"target interrupted 1"_s));
    settle(queue);

    // Paging keys typed in a block go on to the reader.
    send(exact(2, u"target"_s, lineStarts(*target)[1]));
    events.clear();
    const int before = reader.bar()->value();
    QTest::keyClick(target, Qt::Key_PageDown);
    EXPECT_GT(reader.bar()->value(), before);
    EXPECT_TRUE(events.contains(u"target interrupted 2"_s));
    settle(queue);

    // An action that leaves the viewport where the program's scroll put it moves nothing.
    send(exact(3, u"target"_s, lineStarts(*target)[4]));
    events.clear();
    reader.bar()->triggerAction(QAbstractSlider::SliderMove);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(target->requestState(), State::held);
}

TEST_F(TextBlocks, ARequestNamingAnotherBlockNeverScrollsThisOne) {
    add(u"above"_s, sentences(6));
    add(u"target"_s, sentences(10));
    show();
    send(exact(5, u"elsewhere"_s, 3));
    EXPECT_EQ(reader.bar()->value(), 0);
    EXPECT_TRUE(events.isEmpty());
    // Yet a user scroll makes every block report the interruption.
    reader.bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(events, QStringList({u"above interrupted 5"_s, u"target interrupted 5"_s}));
}

TEST_F(TextBlocks, OffsetsOutsideTheTextTargetTheFirstOrTheLastLine) {
    add(u"above"_s, sentences(12));
    CopyingBlock* target = add(u"target"_s, sentences(6));
    add(u"below"_s, sentences(40));
    show();

    send(exact(1, u"target"_s, -5));
    EXPECT_NEAR(reader.bar()->value(), scrolledTo(target, 0), 1);
    send(exact(2, u"target"_s, 1'000'000));
    EXPECT_NEAR(reader.bar()->value(), scrolledTo(target, target->rawText().size() - 1), 1);
    EXPECT_GT(lineTop(*target, target->rawText().size() - 1), lineTop(*target, 0));
    EXPECT_EQ(events, QStringList({u"target willApply 1"_s, u"target applied 1"_s, u"target willApply 2"_s,
                                   u"target applied 2"_s}));
}

TEST_F(TextBlocks, ARequestMadeBeforeTheBlockIsInTheReaderAppliesOnceItIsLaidOut) {
    add(u"above"_s, sentences(12));
    show();
    const QString text = sentences(6) + u" 목표 지점은 여기입니다. "_s + sentences(6);
    const qint64 offset = text.indexOf(u"목표"_s);
    auto* late = new CopyingBlock(queue);
    late->setDescription(describe(u"late"_s, text, exact(4, u"late"_s, offset)));
    settle(queue);
    EXPECT_TRUE(events.isEmpty());

    blocks << late;
    reader.column()->addWidget(late);
    add(u"below"_s, sentences(40));
    settle(queue);
    EXPECT_EQ(events, QStringList({u"late willApply 4"_s, u"late applied 4"_s}));
    EXPECT_NEAR(reader.bar()->value(), scrolledTo(late, offset), 1);
}

TEST_F(TextBlocks, AUserScrollReportsTheOffsetAtTheTopLeftOfTheViewport) {
    add(u"above"_s, sentences(6));
    CopyingBlock* target = add(u"target"_s, sentences(20));
    add(u"below"_s, sentences(30));
    show();
    send(exact(1, u"target"_s, lineStarts(*target)[1]));
    ASSERT_TRUE(positions.isEmpty());

    // Dragging the slider until the viewport's top falls 3 points into the sixth line.
    const qint64 sixth = lineStarts(*target)[5];
    reader.bar()->setSliderDown(true);
    reader.bar()->setSliderPosition(qRound(lineTopInContent(target, sixth)) + 3);
    reader.bar()->setSliderDown(false);
    ASSERT_FALSE(positions.isEmpty());
    EXPECT_EQ(positions.last(),
              (DoctrineVisibleTextPosition{EditionID(u"e"_s), ContentUnitID(u"u"_s), ContentBlockID(u"target"_s), sixth, 1}));
    EXPECT_EQ(positions.size(), 1);  // the same place is reported once
    EXPECT_FALSE(target->isUserScrollActive());

    // The blocks that do not span the top edge report nothing.
    positions.clear();
    reader.bar()->setSliderDown(true);
    reader.bar()->setSliderPosition(reader.topOf(target) - 4);
    reader.bar()->setSliderDown(false);
    EXPECT_TRUE(positions.isEmpty());
}

TEST_F(TextBlocks, AnEqualUpdateLeavesTheDocumentAndTheSelectionAlone) {
    CopyingBlock* target = add(u"target"_s, sentences(4));
    show();
    QTextCursor selection(target->document());
    selection.setPosition(3);
    selection.setPosition(9, QTextCursor::KeepAnchor);
    target->setTextCursor(selection);
    const int revision = target->document()->revision();

    auto description = target->description();
    description.scrollRequest = exact(2, u"elsewhere"_s, 1);
    target->setDescription(description);
    EXPECT_EQ(target->document()->revision(), revision);
    EXPECT_EQ(target->textCursor().selectionStart(), 3);
    EXPECT_EQ(target->textCursor().selectionEnd(), 9);

    // A step of the size that draws at the same pixel size changes nothing either.
    description.size = 17.2;
    target->setDescription(description);
    EXPECT_EQ(target->document()->revision(), revision);

    // A new size lays the text out again and keeps a selection that still fits.
    description.size = 22;
    target->setDescription(description);
    EXPECT_NE(target->document()->revision(), revision);
    EXPECT_EQ(target->textCursor().selectionStart(), 3);
    EXPECT_EQ(target->textCursor().selectionEnd(), 9);
    description.text = u"짧다"_s;
    target->setDescription(description);
    EXPECT_FALSE(target->textCursor().hasSelection());
}

TEST_F(TextBlocks, ALongParagraphThatNeedsNoShapingIsLaidOutWithoutIt) {
    const auto shaping = [](CopyingBlock* block) {
        QTextCursor cursor(block->document());
        cursor.setPosition(block->rawText().size() - 1);
        return !(cursor.charFormat().font().styleStrategy() & QFont::PreferNoShaping);
    };
    const QString paragraph = u"제3조 교회는 총회와 연회의 규정에 따라 직무를 수행한다. "_s;
    CopyingBlock* shortOne = add(u"short"_s, paragraph);
    CopyingBlock* longOne =
        add(u"long"_s, paragraph.repeated(DoctrineParagraphLayout::kUnshapedLength / paragraph.size() + 1));
    CopyingBlock* marked = add(u"marked"_s, longOne->rawText() + u"é"_s);
    show();
    EXPECT_TRUE(shaping(shortOne));
    EXPECT_FALSE(shaping(longOne));
    EXPECT_TRUE(shaping(marked));
    // Its marker is bold all the same, and a hit is marked in it.
    auto description = longOne->description();
    description.highlight = TextOffsetRange{8, 3};
    longOne->setDescription(description);
    QTextCursor cursor(longOne->document());
    cursor.setPosition(2);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(cursor.charFormat().font().styleStrategy() & QFont::PreferNoShaping);
    cursor.setPosition(9);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
}

TEST_F(TextBlocks, DocumentPositionsAreTheRawTextsOffsetsAcrossEveryLineBreak) {
    const QString text = u"첫째 줄입니다\r\n둘째 줄입니다\u2028셋째 줄\r넷째 줄\u2029다섯째\n"_s;
    CopyingBlock* target = add(u"target"_s, text);
    show();
    QTextDocument* document = target->document();
    ASSERT_EQ(document->characterCount() - 1, text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t raw = text[i].unicode();
        const bool crBeforeLF = raw == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
        const char16_t shown = document->characterAt(int(i)).unicode();
        if (crBeforeLF) EXPECT_EQ(shown, 0x200B) << i;
        else if (raw == u'\r' || raw == u'\n' || raw == 0x2029) EXPECT_EQ(shown, QChar::ParagraphSeparator) << i;
        else EXPECT_EQ(shown, raw) << i;
    }
    // The line separator starts a new line inside its paragraph.
    const qint64 third = text.indexOf(u"셋째"_s);
    EXPECT_TRUE(lineStarts(*target).contains(third));
    EXPECT_GT(lineTop(*target, third), lineTop(*target, text.indexOf(u"둘째"_s)));
    EXPECT_EQ(DoctrineTextKitLayout::utf16Offset(*target, QPointF(1, lineTop(*target, third) + 1)), third);

    // A copy gives back the raw text, its CR LF included.
    QTextCursor selection(document);
    selection.setPosition(int(text.indexOf(u"입니다"_s)));
    selection.setPosition(int(text.indexOf(u"둘째"_s) + 2), QTextCursor::KeepAnchor);
    target->setTextCursor(selection);
    EXPECT_EQ(target->copiedText(), u"입니다\r\n둘째"_s);
}

TEST_F(TextBlocks, MarkersAreBoldOnHangingIndents) {
    const QString article = u"제3조의2 "_s + sentences(3);
    const QString item = u"1. "_s + sentences(3);
    CopyingBlock* target = add(u"target"_s, article + u'\n' + item);
    show();

    const QFont regular = systemFont(17);
    QFont bold = regular;
    bold.setWeight(QFont::Bold);
    const auto width = [&](const QString& marker, const QString& after) {
        return std::ceil(QFontMetricsF(bold).horizontalAdvance(marker) +
                         QFontMetricsF(regular).horizontalAdvance(after));
    };
    const QTextBlock first = target->document()->begin();
    const double articleHead = width(u"제3조의2"_s, u" "_s);
    EXPECT_DOUBLE_EQ(first.blockFormat().leftMargin(), articleHead);
    EXPECT_DOUBLE_EQ(first.blockFormat().textIndent(), -articleHead);
    ASSERT_GT(first.layout()->lineCount(), 1);
    EXPECT_NEAR(first.layout()->lineAt(0).x(), 0, 0.01);
    EXPECT_NEAR(first.layout()->lineAt(1).x(), articleHead, 0.01);

    // Level 2: the first line one step of 18.7 per level in.
    const QTextBlock second = first.next();
    const double step = DoctrineParagraphLayout::indentStep(17);
    const double itemHead = width(u"1."_s, u" "_s) + 2 * step;
    EXPECT_DOUBLE_EQ(second.blockFormat().leftMargin(), itemHead);
    EXPECT_DOUBLE_EQ(second.blockFormat().textIndent(), 2 * step - itemHead);

    QTextCursor at(target->document());
    at.setPosition(2);  // inside "제3조의2"
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
    at.setPosition(8);  // the text after it
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Normal);
}

TEST_F(TextBlocks, ReadinessIsCoalescedToOneAttemptPerTurnAndAnEmptyTextIsOnePointHigh) {
    add(u"a"_s, sentences(3));
    add(u"b"_s, sentences(3));
    CopyingBlock* empty = add(u"c"_s, QString());
    show();
    EXPECT_EQ(empty->heightForWidth(300), 1);

    reader.area.resize(460, 300);
    QCoreApplication::sendPostedEvents();
    reader.area.resize(480, 300);
    QCoreApplication::sendPostedEvents();
    EXPECT_LE(queue.pendingCount(), std::size_t(blocks.size()));
}

}  // namespace
