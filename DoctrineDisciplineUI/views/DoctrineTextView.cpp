#include "DoctrineDisciplineUI/views/DoctrineTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>
#include <cmath>

#include "DoctrineDisciplineUI/DoctrineParagraphLayout.h"
#include "DoctrineDisciplineUI/views/DoctrineLongTextLayout.h"
#include "platform/core/MainQueue.h"
#include "suitekit/views/PlatformStyle.h"

namespace vm {

namespace {

// Stands in for the CR of a CR LF pair, which the document would otherwise fold into the one
// paragraph break of the LF: invisible, one code unit, so every later offset stays in place.
constexpr char16_t kFoldedCarriageReturn = 0x200B;

// Characters the document reads as frame or paragraph breaks of its own: shown as U+FFFD, one
// code unit each.
bool isDocumentControl(char16_t c) {
    return c == 0xFDD0 || c == 0xFDD1;
}

bool isReaderNavigation(const QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Space:
        return true;
    default:
        return false;
    }
}

}  // namespace

DoctrineTextView::DoctrineTextView(QWidget* parent) : QTextBrowser(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // Pack text is shown as text: no links are followed and no resources loaded.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFocusPolicy(Qt::ClickFocus);
    // The text is laid out at the widths the layout around asks for (heightForWidth) and at the
    // view's own width before it is drawn or hit, never merely because the view was resized.
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    m_wholeDocument = makeDocument();
    setDocument(m_wholeDocument);
    setUndoRedoEnabled(false);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The text control repaints a selection by the lines of the paragraph's own layout, which a
    // text laid out in pieces leaves empty: the view is repainted instead.
    connect(this, &QTextEdit::selectionChanged, this, [this] {
        if (laysOutInPieces()) viewport()->update();
    });
}

QTextDocument* DoctrineTextView::makeDocument() {
    auto* document = new QTextDocument(this);
    document->setUndoRedoEnabled(false);
    document->setDocumentMargin(0);
    document->setPageSize(QSizeF(0, 0));
    document->documentLayout()->setPaintDevice(viewport());
    connect(document->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &DoctrineTextView::laidOut);
    return document;
}

void DoctrineTextView::layOutLongTextOn(MainQueue& queue) {
    m_pieceQueue = &queue;
}

bool DoctrineTextView::laysOutInPieces() const {
    return m_piecesDocument && document() == m_piecesDocument;
}

bool DoctrineTextView::isLaidOutWhole() const {
    return !laysOutInPieces() || m_pieces->isComplete();
}

void DoctrineTextView::setHighlightedText(const DoctrineHighlightedText& text, const QFont& font) {
    if (m_highlighted && m_highlighted->first == text && m_highlighted->second == font) return;
    m_highlighted = {text, font};
    QTextCharFormat base;
    base.setFont(font);
    QList<Paragraph> paragraphs;
    for (const auto& paragraph : DoctrineParagraphLayout::paragraphRanges(text.text))
        paragraphs.append({paragraph.content, paragraph.terminatorLength, QTextBlockFormat()});
    QList<Run> runs;
    if (text.marked) runs.append({*text.marked, markedFormat()});
    replaceDocument(text.text, base, paragraphs, runs);
}

QTextCharFormat DoctrineTextView::markedFormat() const {
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    format.setForeground(standardColors::orange(palette()));
    return format;
}

void DoctrineTextView::replaceDocument(const QString& text, const QTextCharFormat& given,
                                       const QList<Paragraph>& paragraphs, const QList<Run>& runs) {
    QTextCharFormat base = given;
    // A long text of characters that need no shaping is laid out without it, which halves the
    // time its layout takes; and with a queue it is laid out a piece per turn.
    const bool unshaped = DoctrineParagraphLayout::laysOutWithoutShaping(text);
    if (unshaped) {
        QFont font = base.font();
        font.setStyleStrategy(QFont::PreferNoShaping);
        base.setFont(font);
    }
    m_rawText = text;
    const bool pieces = unshaped && m_pieceQueue;
    if (pieces && !m_piecesDocument) {
        m_piecesDocument = makeDocument();
        m_pieces = new DoctrineLongTextLayout(m_piecesDocument);
        m_pieces->setPaintDevice(viewport());
        m_piecesDocument->setDocumentLayout(m_pieces);
        connect(m_pieces, &QAbstractTextDocumentLayout::documentSizeChanged, this, &DoctrineTextView::laidOut);
    }
    if (QTextDocument* shown = pieces ? m_piecesDocument : m_wholeDocument; shown != this->document()) {
        QTextDocument* left = this->document();
        setDocument(shown);
        left->clear();
    }
    QTextDocument* document = this->document();
    // No layout while the text changes: the first width asked for lays it out once.
    document->setPageSize(QSizeF(0, 0));
    m_layoutWidth = 0;
    document->setDefaultFont(base.font());
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    cursor.setCharFormat(base);
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        const Paragraph& paragraph = paragraphs[i];
        if (i == 0) {
            cursor.setBlockFormat(paragraph.format);
            cursor.setBlockCharFormat(base);
        }
        QString content = text.mid(paragraph.content.location, paragraph.content.length);
        for (QChar& c : content) {
            if (isDocumentControl(c.unicode())) c = QChar::ReplacementCharacter;
        }
        cursor.insertText(content, base);
        if (paragraph.terminatorLength == 2) cursor.insertText(QString(QChar(kFoldedCarriageReturn)), base);
        if (paragraph.terminatorLength > 0 && i + 1 < paragraphs.size())
            cursor.insertBlock(paragraphs[i + 1].format, base);
    }
    for (const Run& run : runs) {
        cursor.setPosition(int(run.range.location));
        cursor.setPosition(int(run.range.end()), QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(run.format);
    }
    cursor.endEditBlock();
    m_heights.clear();
    updateGeometry();
    update();
}

qreal DoctrineTextView::layOutAt(int width) {
    width = std::max(width, 1);
    if (laysOutInPieces()) {
        if (m_layoutWidth != width) {
            m_layoutWidth = width;
            m_pieces->setWidth(width);
        }
        // The first lines at once, so that they show in the frame that asked for the text.
        if (m_pieces->laidOutLength() == 0) m_pieces->layOutNextPiece();
        scheduleNextPiece();
        return m_pieces->documentSize().height();
    }
    if (m_layoutWidth != width) {
        m_layoutWidth = width;
        if (lineWrapColumnOrWidth() != width) setLineWrapColumnOrWidth(width);
        else document()->setPageSize(QSizeF(width, -1));
    }
    return document()->documentLayout()->documentSize().height();
}

void DoctrineTextView::scheduleNextPiece() {
    if (m_pieceScheduled || !laysOutInPieces() || m_pieces->isComplete()) return;
    m_pieceScheduled = true;
    m_pieceQueue->post(
        [this] {
            m_pieceScheduled = false;
            if (!laysOutInPieces()) return;
            // The height the view was given stands until the whole text is laid out, or until its
            // lines reach past it: a new height lays the reader out again and repaints all that
            // shows, a cost each piece would pay anew.
            if (m_pieces->layOutNextPiece() && (m_pieces->isComplete() || m_pieces->laidOutHeight() > height()))
                updateGeometry();
            scheduleNextPiece();
        },
        this);
}

std::optional<QRectF> DoctrineTextView::lineRect(qint64 utf16Offset) {
    const qint64 length = m_rawText.size();
    if (length == 0) return std::nullopt;
    const int position = int(std::clamp<qint64>(utf16Offset, 0, length - 1));
    if (laysOutInPieces()) return m_pieces->lineRect(position);
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid() || !block.layout()) return std::nullopt;
    const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
    if (!line.isValid()) return std::nullopt;
    return line.rect().translated(block.layout()->position());
}

int DoctrineTextView::heightForWidth(int width) const {
    width = std::max(width, 1);
    // Measuring lays the document out at that width; drawing lays it out at the view's own
    // width again first (see viewportEvent), without shaping the text anew.
    const auto measured = [&] {
        if (m_rawText.isEmpty()) return 1;
        return std::max(1, int(std::ceil(const_cast<DoctrineTextView*>(this)->layOutAt(width))));
    };
    // A text laid out in pieces grows with each: its height is never kept.
    if (laysOutInPieces()) return measured();
    for (const auto& [kept, height] : m_heights) {
        if (kept == width) return height;
    }
    const int height = measured();
    if (m_heights.size() == m_heights.capacity()) m_heights.erase(m_heights.begin());
    m_heights.append({width, height});
    return height;
}

QSize DoctrineTextView::sizeHint() const {
    // The width comes from the column that holds the view; only the height follows the text.
    // Laying the text out for a width no layout asked for would cost a pass of its own, so an
    // unplaced view answers one line.
    if (m_layoutWidth > 0) return {m_layoutWidth, heightForWidth(m_layoutWidth)};
    if (!m_heights.isEmpty()) return {m_heights.back().first, m_heights.back().second};
    return {320, fontMetrics().height()};
}

QSize DoctrineTextView::minimumSizeHint() const {
    return {0, 1};
}

QMimeData* DoctrineTextView::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(m_rawText.mid(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()));
    return data;
}

bool DoctrineTextView::viewportEvent(QEvent* event) {
    // Drawing and hit testing use the layout at the view's own width, whatever width the text
    // was last measured at. Nothing else lays it out: a resize alone would only lay it out at
    // passing widths.
    switch (event->type()) {
    case QEvent::Paint:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::ContextMenu:
        if (viewport()->width() > 0) layOutAt(viewport()->width());
        break;
    default:
        break;
    }
    return QTextBrowser::viewportEvent(event);
}

void DoctrineTextView::showEvent(QShowEvent*) {
    // Nothing to scroll into view: the view has no scrolling of its own, and laying the text
    // out to find the cursor would do it at whatever width the view has before it is placed.
}

void DoctrineTextView::wheelEvent(QWheelEvent* event) {
    // Also no zooming with Control: the reader sets the text size.
    event->ignore();
}

void DoctrineTextView::keyPressEvent(QKeyEvent* event) {
    if (isReaderNavigation(event)) {
        event->ignore();
        return;
    }
    QTextBrowser::keyPressEvent(event);
}

void DoctrineTextView::changeEvent(QEvent* event) {
    QTextBrowser::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_highlighted) {
        const auto drawn = *std::exchange(m_highlighted, std::nullopt);
        setHighlightedText(drawn.first, drawn.second);
    }
}

}  // namespace vm
