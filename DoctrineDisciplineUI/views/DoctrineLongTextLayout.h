#pragma once

#include <QAbstractTextDocumentLayout>
#include <QTextLayout>
#include <memory>
#include <optional>
#include <vector>

namespace vm {

// The layout of a long text, made a piece at a time so that no step holds the window for the
// whole of it: a piece is a run of whole lines of one paragraph, laid out by a text layout of its
// own, so a step shapes, measures and breaks about kPieceLength code units, however long the
// paragraph. What is laid out is drawn and hit; the text below it waits for the steps that
// follow, and until then the height of the rest is estimated from the lines so far.
//
// The lines are the document layout's own: each piece starts where a line starts, lines that the
// cut at the piece's end could have broken otherwise are left to the next piece, and lines are
// placed as the document's layout places them (margins, first-line indent, line heights). That
// holds for text whose lines follow from the text before them alone: no reordering of directions
// and no shaping across a line's end, as DoctrineParagraphLayout::laysOutWithoutShaping vouches.
class DoctrineLongTextLayout : public QAbstractTextDocumentLayout {
    Q_OBJECT
public:
    // About this many code units make one step, a few milliseconds of layout; the first step,
    // which the frame that shows the text waits for, lays out fewer: enough lines for a screen.
    static constexpr int kPieceLength = 16'384;
    static constexpr int kFirstPieceLength = 4'096;

    explicit DoctrineLongTextLayout(QTextDocument* document);
    ~DoctrineLongTextLayout() override;

    // The width lines are laid out at; a new width starts the layout over.
    void setWidth(qreal width);
    qreal width() const { return m_width; }
    // Lays out the next piece: whole lines of about kPieceLength code units (kFirstPieceLength
    // for the first), or the short paragraphs they make together. False when there was nothing
    // left to lay out.
    bool layOutNextPiece();
    bool isComplete() const { return m_complete; }
    // How much of the document is laid out, in code units from its start, and how tall that is.
    int laidOutLength() const;
    qreal laidOutHeight() const { return m_y; }

    // The rectangle of the line holding `position`, in the document's coordinates, once that
    // line is laid out.
    std::optional<QRectF> lineRect(int position) const;

    void draw(QPainter* painter, const PaintContext& context) override;
    int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override { return 1; }
    // The lines laid out and the rest estimated.
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame* frame) const override;
    QRectF blockBoundingRect(const QTextBlock& block) const override;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    // Whole lines of one paragraph. The layout may hold lines past the kept ones (the cut at its
    // text's end could have changed them); they are never drawn or hit.
    struct Piece {
        int block = 0;     // the paragraph's number
        int position = 0;  // in the document, of the first kept character
        int length = 0;    // code units of the kept lines
        int lines = 0;     // the kept lines, the first ones of `layout`
        qreal top = 0;
        qreal bottom = 0;  // below the kept lines: where the next line starts
        bool endsBlock = false;
        std::unique_ptr<QTextLayout> layout;  // at (0, top); its lines relative to that
    };

    void restart();
    // Lays out the next piece of the paragraph the layout has reached, of about `budget` code
    // units; the code units it took.
    int layOutPieceOf(const QTextBlock& block, int budget);
    const Piece* pieceAt(int position) const;
    const Piece* pieceAtY(qreal y) const;
    qreal estimatedHeight() const;

    std::vector<Piece> m_pieces;
    qreal m_width = 0;
    qreal m_y = 0;     // where the next line starts
    int m_block = 0;   // the paragraph the next piece is of
    int m_offset = 0;  // and where in it it starts
    bool m_complete = false;
};

}  // namespace vm
