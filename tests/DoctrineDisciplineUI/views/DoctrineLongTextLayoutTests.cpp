#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>

#include "DoctrineDisciplineUI/DoctrineParagraphLayout.h"
#include "DoctrineDisciplineUI/views/DoctrineLongTextLayout.h"
#include "tests/DoctrineDisciplineUI/views/DoctrineViewsTestSupport.h"

using namespace vm;
using namespace vm::test;
using namespace Qt::StringLiterals;

namespace {

// Repeats `piece` to `length` code units.
QString repeated(const QString& piece, qsizetype length) {
    QString text;
    while (text.size() < length) text += piece;
    text.truncate(length);
    return text;
}

const QString kSentence = u"교회는 총회와 연회의 규정에 따라 예배와 선교와 봉사의 직무를 차례로 수행한다. "_s;
constexpr qsizetype kLong = 3 * DoctrineLongTextLayout::kPieceLength + 5'000;

class LongText : public testing::Test {
protected:
    DoctrineSelectableTextBlock* add(const QString& text,
                                     std::optional<DoctrineReaderScrollRequest> request = {}) {
        block = new DoctrineSelectableTextBlock(queue);
        reader.column()->addWidget(block);
        block->setDescription(describe(text, std::move(request)));
        return block;
    }

    DoctrineSelectableTextBlock::Description describe(
        const QString& text, std::optional<DoctrineReaderScrollRequest> request = {}) {
        DoctrineSelectableTextBlock::Description description;
        description.text = text;
        description.editionID = EditionID(u"e"_s);
        description.unitID = ContentUnitID(u"u"_s);
        description.blockID = ContentBlockID(u"long"_s);
        description.contentGeneration = 1;
        description.scrollRequest = std::move(request);
        description.callbacks.onScrollApplied = [this](qint64 generation) { applied << generation; };
        return description;
    }

    // Shows the reader and runs what showing it asks for (its layout), but not the queue.
    void showWithoutTheQueue() {
        reader.area.show();
        QCoreApplication::sendPostedEvents();
    }

    // The same document laid out whole by the document's own layout, at the block's width.
    std::unique_ptr<QTextDocument> laidOutWhole() {
        std::unique_ptr<QTextDocument> whole(block->document()->clone());
        whole->documentLayout()->setPaintDevice(block->viewport());
        whole->setPageSize(QSizeF(block->viewport()->width(), -1));
        whole->documentLayout()->documentSize();
        return whole;
    }

    // Every line of the whole layout stands where the block shows it.
    void expectTheLinesOf(const QTextDocument& whole, const std::string& name) {
        int lines = 0;
        for (QTextBlock paragraph = whole.begin(); paragraph.isValid(); paragraph = paragraph.next()) {
            QTextLayout* layout = paragraph.layout();
            for (int i = 0; i < layout->lineCount(); ++i, ++lines) {
                const QTextLine line = layout->lineAt(i);
                const int position = paragraph.position() + line.textStart();
                const QRectF expected = line.rect().translated(layout->position());
                const std::optional<QRectF> shown = block->lineRect(position);
                ASSERT_TRUE(shown) << name << " line " << lines << " at " << position;
                ASSERT_NEAR(shown->top(), expected.top(), 0.01) << name << " line " << lines;
                ASSERT_NEAR(shown->left(), expected.left(), 0.01) << name << " line " << lines;
                ASSERT_NEAR(shown->height(), expected.height(), 0.01) << name << " line " << lines;
                // The same characters on the line: the next line starts where it does.
                const std::optional<QRectF> before = block->lineRect(position - 1);
                if (i > 0) {
                    ASSERT_TRUE(before) << name;
                    ASSERT_LT(before->top(), shown->top()) << name << " line " << lines;
                }
            }
        }
        EXPECT_GT(lines, 100) << name;
        EXPECT_EQ(block->heightForWidth(block->viewport()->width()),
                  qCeil(whole.documentLayout()->documentSize().height()))
            << name;
    }

    ManualMainQueue queue;
    ReaderScrollArea reader;
    DoctrineSelectableTextBlock* block = nullptr;
    QList<qint64> applied;
};

// A long text shows its first lines in the frame that asks for it and lays out the rest a piece
// per turn of the queue, each line where laying out the whole text at once puts it: the same
// breaks, indents and heights, across pieces, paragraphs and a run too long to break at a word.
TEST_F(LongText, IsLaidOutAPieceAtATimeWithTheLinesOfTheWholeLayout) {
    QStringList paragraphs;
    for (int i = 0; i < 400; ++i)
        paragraphs << (i % 3 == 0 ? u"%1. "_s.arg(i % 9 + 1) : QString()) + kSentence.repeated(1 + i % 4);
    const struct {
        std::string name;
        QString text;
    } cases[] = {
        {"an article", u"제12조 "_s + repeated(kSentence, kLong)},
        {"a run without a break", repeated(u"가나다라마바사아자차카타파하"_s, kLong)},
        {"many paragraphs", paragraphs.join(u'\n')},
        {"runs of spaces", repeated(u"교회의   장정은      총회의 규정을 "_s, kLong)},
        // Words near half a line long: a cut in a word's first letters leaves a stub that would
        // fit on the line before, where the whole word does not.
        {"long words", repeated(u"Administrationsordnungen Kirchenverfassungsgesetz Gemeindeordnung "_s, kLong)},
        // A word longer than a line: broken anywhere, as the whole layout breaks it.
        {"an address without a break", u"https://"_s + repeated(u"abcdefghijklmnopqrstuvwxyz0123456789"_s, kLong)},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(DoctrineParagraphLayout::laysOutWithoutShaping(c.text)) << c.name;
        delete block;
        add(c.text);
        showWithoutTheQueue();
        ASSERT_TRUE(block->laysOutInPieces()) << c.name;
        // The first lines are there, the last not yet: the rest waits for the queue.
        EXPECT_TRUE(block->lineRect(0)) << c.name;
        EXPECT_FALSE(block->lineRect(c.text.size() - 1)) << c.name;
        EXPECT_FALSE(block->isLaidOutWhole()) << c.name;
        EXPECT_FALSE(queue.isIdle()) << c.name;

        settle(queue);
        ASSERT_TRUE(block->isLaidOutWhole()) << c.name;
        expectTheLinesOf(*laidOutWhole(), c.name);
    }
}

// What the first piece draws is what the whole layout draws there, and it is there at once.
TEST_F(LongText, TheFirstLinesAreDrawnAtOnceAsTheyStay) {
    add(u"제12조 "_s + repeated(kSentence, kLong));
    showWithoutTheQueue();
    const QRect top(0, 0, block->width(), 300);
    const QImage first = block->grab(top).toImage();
    settle(queue);
    ASSERT_TRUE(block->isLaidOutWhole());
    EXPECT_EQ(block->grab(top).toImage(), first);
    // Something was drawn: not only the background.
    const QImage blank = [&] {
        QImage image(first.size(), first.format());
        image.fill(first.pixel(first.width() - 1, first.height() - 1));
        return image;
    }();
    EXPECT_NE(first, blank);
}

// Drawn in pieces, the text looks as drawn whole: no line drawn twice or left out where one
// piece meets the next.
TEST_F(LongText, IsDrawnAsTheWholeLayoutDrawsIt) {
    add(u"제12조 "_s + repeated(kSentence, kLong));
    showWithoutTheQueue();
    settle(queue);
    ASSERT_TRUE(block->isLaidOutWhole());
    const auto whole = laidOutWhole();
    const int width = block->viewport()->width();
    const int height = qCeil(whole->documentLayout()->documentSize().height());
    const auto drawn = [&](QTextDocument& document, int top) {
        QImage image(width, 1'000, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.translate(0, -top);
        document.drawContents(&painter, QRectF(0, top, width, image.height()));
        return image;
    };
    for (int top = 0; top < height; top += 1'000)
        ASSERT_EQ(drawn(*block->document(), top), drawn(*whole, top)) << "from " << top;
}

// The block's height, set from an estimate of the rest, grows as soon as the lines laid out reach
// past it: a text whose end is far taller per character than its start is never cut off.
TEST_F(LongText, GrowsWhenItsLinesReachPastTheEstimate) {
    QStringList lines(2'000, u"가"_s);
    add(repeated(kSentence, 2 * DoctrineLongTextLayout::kPieceLength) + u'\n' + lines.join(u'\n'));
    showWithoutTheQueue();
    const qint64 length = block->rawText().size();
    bool reachedPastTheFirstEstimate = false;
    const int first = block->height();
    for (int turn = 0; turn < 50 && !block->isLaidOutWhole(); ++turn) {
        ASSERT_TRUE(queue.runNextDue());
        for (int round = 0; round < 5; ++round) QCoreApplication::sendPostedEvents();
        // The last character laid out: the laid-out ones are a prefix of the text.
        qint64 low = 0, high = length - 1;
        while (low < high) {
            const qint64 middle = (low + high + 1) / 2;
            if (block->lineRect(middle)) low = middle; else high = middle - 1;
        }
        const double bottom = block->lineRect(low)->bottom();
        reachedPastTheFirstEstimate |= bottom > first;
        ASSERT_LE(bottom, block->height()) << "turn " << turn << " at " << low << " of " << length;
    }
    EXPECT_TRUE(reachedPastTheFirstEstimate);
    EXPECT_TRUE(block->isLaidOutWhole());
}

// A text size step while the text is being laid out starts it over in the new size; a step
// posted for the old layout lays out nothing of it.
TEST_F(LongText, ANewSizeMidwayStartsTheLayoutOver) {
    add(u"제12조 "_s + repeated(kSentence, kLong));
    showWithoutTheQueue();
    auto description = block->description();
    description.size = 22;
    block->setDescription(description);
    QCoreApplication::sendPostedEvents();
    settle(queue);
    ASSERT_TRUE(block->isLaidOutWhole());
    expectTheLinesOf(*laidOutWhole(), "at 22");
    EXPECT_EQ(block->document()->defaultFont().pixelSize(), 22);
}

// A press and a drag over lines of different pieces select what lies between.
TEST_F(LongText, APressAndADragAcrossPiecesSelect) {
    add(u"제12조 "_s + repeated(kSentence, kLong));
    showWithoutTheQueue();
    settle(queue);
    const qint64 from = DoctrineLongTextLayout::kPieceLength / 2;
    const qint64 to = DoctrineLongTextLayout::kPieceLength + DoctrineLongTextLayout::kPieceLength / 2;
    // Where the line holding `offset` starts, and a point just inside its first character.
    const auto lineStart = [&](qint64 offset) {
        const qreal top = block->lineRect(offset)->top();
        qint64 start = offset;
        while (start > 0 && block->lineRect(start - 1)->top() == top) --start;
        return start;
    };
    const auto pointAt = [&](qint64 offset) {
        const QRectF line = *block->lineRect(offset);
        return QPointF(line.left() + 1, line.center().y());
    };
    const qint64 start = lineStart(from);
    const qint64 end = lineStart(to);
    ASSERT_GT(start, from - 60);
    // The reader's viewport is not scrolled, so the block's coordinates are its viewport's.
    for (const auto& [type, point] :
         {std::pair(QEvent::MouseButtonPress, pointAt(from)), std::pair(QEvent::MouseMove, pointAt(to)),
          std::pair(QEvent::MouseButtonRelease, pointAt(to))}) {
        QMouseEvent event(type, point, block->viewport()->mapToGlobal(point), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(block->viewport(), &event);
    }
    EXPECT_EQ(block->textCursor().selectionStart(), start);
    EXPECT_EQ(block->textCursor().selectionEnd(), end);
}

// A reading position in the last piece waits for it: once it is laid out, its line is put at
// the top of the reader.
TEST_F(LongText, AReadingPositionDeepInTheTextAppliesOnceItsLineIsLaidOut) {
    const QString text = u"제12조 "_s + repeated(kSentence, kLong);
    const qint64 offset = text.size() - 100;
    add(text, DoctrineReaderScrollRequest{1, u"long"_s, ContentBlockID(u"long"_s), offset});
    showWithoutTheQueue();
    EXPECT_TRUE(applied.isEmpty());
    EXPECT_EQ(block->requestState(), DoctrineSelectableTextBlock::RequestState::pending);
    settle(queue);
    EXPECT_EQ(applied, QList<qint64>{1});
    const double top = reader.topOf(block) + block->lineRect(offset)->top();
    EXPECT_NEAR(reader.bar()->value(), std::min<double>(top, reader.bar()->maximum()), 1);
}

}  // namespace
