#pragma once

#include <QTextBrowser>
#include <QTextCharFormat>
#include <QVarLengthArray>
#include <functional>
#include <optional>

#include "DoctrineDisciplineUI/DoctrineContentRules.h"

namespace vm {

class DoctrineLongTextLayout;
class MainQueue;

// Text of the rule book that the reader can select and copy but not edit: frameless, with a
// transparent background, without scroll bars or any scrolling of its own (wheel and paging
// keys go on to the reader around it), and as tall as its text at the width it is given (a
// long text laid out in pieces: its lines so far and an estimate of the rest).
//
// The document holds the raw text at its own offsets: position n of the document is UTF-16
// offset n of the text, so layout queries and selections speak in the offsets that search
// results and reading positions use, and a copy gives back the raw text itself.
class DoctrineTextView : public QTextBrowser {
    Q_OBJECT
public:
    explicit DoctrineTextView(QWidget* parent = nullptr);

    // Shows `text` in `font`, its marked run bold and in the system orange. An equal text in an
    // equal font leaves the document, and so the selection, untouched.
    void setHighlightedText(const DoctrineHighlightedText& text, const QFont& font);

    const QString& rawText() const { return m_rawText; }
    // Lays the text out at `width` (at least 1) unless it already is; the height it takes. A text
    // laid out in pieces has its first piece laid out, the rest asked of the queue, and its
    // height so far estimated.
    qreal layOutAt(int width);

    // Lays a long text that needs no shaping (DoctrineParagraphLayout::laysOutWithoutShaping) out
    // a piece per turn of `queue`, so that the window never waits for the whole of it: the first
    // lines show at once and the rest as they are laid out (DoctrineLongTextLayout). Without a
    // queue every text is laid out at once.
    void layOutLongTextOn(MainQueue& queue);
    // Whether the text is laid out in pieces, and whether all of them are.
    bool laysOutInPieces() const;
    bool isLaidOutWhole() const;
    // The line holding the character at `utf16Offset` (clamped into the text), in the
    // document's coordinates; none for an empty text, or a line of a long text not laid out yet.
    std::optional<QRectF> lineRect(qint64 utf16Offset);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The text was laid out anew, or more of a long one.
    void laidOut();

protected:
    struct Paragraph {
        TextRange content;
        qint64 terminatorLength = 0;
        QTextBlockFormat format;
    };
    struct Run {
        TextRange range;
        QTextCharFormat format;
    };
    // Replaces the document with `text`, every character in `base`, the paragraphs in their
    // formats (ranges as `DoctrineParagraphLayout` gives them), then `runs` merged in.
    void replaceDocument(const QString& text, const QTextCharFormat& base, const QList<Paragraph>& paragraphs,
                         const QList<Run>& runs);
    // The format of a marked run.
    QTextCharFormat markedFormat() const;

    QMimeData* createMimeDataFromSelection() const override;
    bool viewportEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // A document set up to show the text: no margin, no undo, laid out only when asked.
    QTextDocument* makeDocument();
    void scheduleNextPiece();

    // The document of the text: one laid out by Qt's layout, or one laid out in pieces. The
    // other stays empty.
    QTextDocument* m_wholeDocument = nullptr;
    QTextDocument* m_piecesDocument = nullptr;  // made with the first long text
    DoctrineLongTextLayout* m_pieces = nullptr;  // its layout
    MainQueue* m_pieceQueue = nullptr;
    bool m_pieceScheduled = false;
    QString m_rawText;
    // The width the document is laid out at; 0 while it waits for one.
    int m_layoutWidth = 0;
    // The widths the text was measured at, newest last, and the heights it took.
    mutable QVarLengthArray<std::pair<int, int>, 4> m_heights;
    // What setHighlightedText last drew, to redraw it in a new palette.
    std::optional<std::pair<DoctrineHighlightedText, QFont>> m_highlighted;
};

}  // namespace vm
