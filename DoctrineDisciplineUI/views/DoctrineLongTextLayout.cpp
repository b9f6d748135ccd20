#include "DoctrineDisciplineUI/views/DoctrineLongTextLayout.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace vm {

namespace {

// A line is kept only when the line after it ends this far before the cut: what decides where a
// line breaks (the word that no longer fits, the break rules' look at the characters after it)
// then lies wholly before the cut.
constexpr int kContext = 32;

// Lengths as the document's layout holds them: in 64ths of a pixel, the fraction cut off.
qreal fixed(qreal value) {
    return qreal(int(value * 64)) / 64;
}

// A paragraph's alignment as drawn: leading and trailing made left and right for its direction.
Qt::Alignment visualAlignment(Qt::LayoutDirection direction, Qt::Alignment alignment) {
    if (!(alignment & Qt::AlignHorizontal_Mask)) alignment |= Qt::AlignLeading;
    if (!(alignment & Qt::AlignAbsolute) && (alignment & (Qt::AlignLeft | Qt::AlignRight))) {
        if (direction == Qt::RightToLeft) alignment ^= (Qt::AlignLeft | Qt::AlignRight);
        alignment |= Qt::AlignAbsolute;
    }
    return alignment;
}

// The formats of the block's text within [from, from + length), relative to `from`.
QList<QTextLayout::FormatRange> formatsWithin(const QTextBlock& block, int from, int length) {
    QList<QTextLayout::FormatRange> within;
    for (const QTextLayout::FormatRange& range : block.textFormats()) {
        const int start = std::max(range.start, from);
        const int end = std::min(range.start + range.length, from + length);
        if (start < end) within.append({start - from, end - start, range.format});
    }
    return within;
}

}  // namespace

DoctrineLongTextLayout::DoctrineLongTextLayout(QTextDocument* document)
    : QAbstractTextDocumentLayout(document) {}

DoctrineLongTextLayout::~DoctrineLongTextLayout() = default;

void DoctrineLongTextLayout::restart() {
    m_pieces.clear();
    m_y = 0;
    m_block = 0;
    m_offset = 0;
    m_complete = false;
}

void DoctrineLongTextLayout::setWidth(qreal width) {
    if (width == m_width) return;
    m_width = width;
    restart();
    Q_EMIT update();
}

void DoctrineLongTextLayout::documentChanged(int, int, int) {
    // The text or its formats changed: what was laid out no longer stands.
    restart();
    Q_EMIT update();
}

int DoctrineLongTextLayout::laidOutLength() const {
    if (m_complete) return document()->characterCount();
    if (m_pieces.empty()) return 0;
    const Piece& last = m_pieces.back();
    return last.position + last.length;
}

bool DoctrineLongTextLayout::layOutNextPiece() {
    if (m_width <= 0 || m_complete) return false;
    const qreal before = m_y;
    // The first piece only fills what shows first; the rest go faster in longer pieces.
    const int budget = m_pieces.empty() ? kFirstPieceLength : kPieceLength;
    int laid = 0;
    while (!m_complete) {
        const QTextBlock block = document()->findBlockByNumber(m_block);
        if (!block.isValid()) {
            m_complete = true;
            break;
        }
        // A paragraph's separator counts as one code unit, as in the document.
        laid += layOutPieceOf(block, budget) + 1;
        // A paragraph cut short ends the step: it had the whole of it.
        if (m_offset > 0 || laid >= budget) break;
    }
    if (!m_complete && !document()->findBlockByNumber(m_block).isValid()) m_complete = true;
    Q_EMIT update(QRectF(0, before, m_width, m_y - before));
    Q_EMIT documentSizeChanged(documentSize());
    return true;
}

int DoctrineLongTextLayout::layOutPieceOf(const QTextBlock& block, int budget) {
    const QString text = block.text();
    const int available = int(text.size()) - m_offset;
    const QTextBlockFormat format = block.blockFormat();
    const Qt::LayoutDirection direction = block.textDirection();

    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(direction);
    option.setTabs(format.tabPositions());
    option.setAlignment(visualAlignment(direction, format.hasProperty(QTextFormat::BlockAlignment)
                                                       ? format.alignment()
                                                       : option.alignment()));
    const bool wordOrAnywhere = option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;

    const qreal marginLeft = fixed(format.leftMargin()) + fixed(format.indent() * document()->indentWidth());
    const qreal marginRight = fixed(format.rightMargin());
    const qreal left = marginLeft;
    const qreal right = fixed(m_width) - marginRight;

    int length = std::min(available, budget);
    for (;;) {
        const bool toEnd = length >= available;
        auto layout = std::make_unique<QTextLayout>(text.mid(m_offset, length), document()->defaultFont(),
                                                    paintDevice());
        layout->setFormats(formatsWithin(block, m_offset, length));
        layout->setTextOption(option);
        // Drawing shapes nothing again.
        layout->setCacheEnabled(true);
        layout->setPosition(QPointF(0, m_y));

        QList<qreal> tops;
        qreal y = 0;
        qreal bottom = 0;
        bool firstLine = m_offset == 0;
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLeadingIncluded(true);
            qreal lineLeft = left;
            qreal lineRight = right;
            const qreal indent = firstLine ? fixed(format.textIndent()) : 0;
            if (direction == Qt::RightToLeft)
                lineRight -= indent;
            else
                lineLeft += indent;
            firstLine = false;
            line.setLineWidth(lineRight - lineLeft);
            // A line whose shortest text is still too wide takes the room it needs, broken
            // anywhere, as the document's layout does it.
            if (fixed(line.naturalTextWidth()) > lineRight - lineLeft) {
                line.setLineWidth(lineRight - lineLeft);
                if (fixed(line.naturalTextWidth()) > lineRight - lineLeft) {
                    if (wordOrAnywhere) {
                        option.setWrapMode(QTextOption::WrapAnywhere);
                        layout->setTextOption(option);
                    }
                    line.setLineWidth(std::max(line.naturalTextWidth(), lineRight - lineLeft));
                    if (wordOrAnywhere) {
                        option.setWrapMode(QTextOption::WordWrap);
                        layout->setTextOption(option);
                    }
                }
            }
            // The heights of a line as the document's layout takes them.
            const qreal height = line.height();
            const qreal raw = std::ceil(line.ascent() + line.descent() + line.leading());
            const qreal lineHeight = fixed(format.lineHeight(raw, 1));
            const qreal lineBottom = fixed(format.lineHeight(height, 1));
            qreal adjustment = 0;
            if (format.lineHeightType() == QTextBlockFormat::FixedHeight)
                adjustment = fixed(line.ascent() + std::max(line.leading(), 0.0)) - fixed(lineHeight * 4 / 5);
            else if (format.lineHeightType() == QTextBlockFormat::MinimumHeight)
                adjustment = fixed(height) - lineHeight;
            line.setPosition(QPointF(lineLeft, y - adjustment));
            tops.append(y);
            bottom = y + lineBottom;
            y += lineHeight;
        }
        layout->endLayout();

        int kept = layout->lineCount();
        int keptLength = length;
        qreal keptBottom = std::max(y, bottom);
        if (!toEnd) {
            // The last lines wait for the next piece, which starts where the first of them does.
            kept = 0;
            for (int i = layout->lineCount() - 2; i >= 0 && kept == 0; --i) {
                const QTextLine next = layout->lineAt(i + 1);
                if (next.textStart() + next.textLength() <= length - kContext) kept = i + 1;
            }
            if (kept == 0) {
                // Not one line is sure: a longer cut.
                length = std::min(available, length * 2);
                continue;
            }
            keptLength = layout->lineAt(kept).textStart();
            keptBottom = tops.at(kept);
        }
        Piece piece;
        piece.block = block.blockNumber();
        piece.position = block.position() + m_offset;
        piece.length = keptLength;
        piece.lines = kept;
        piece.top = m_y;
        piece.bottom = m_y + keptBottom;
        piece.endsBlock = toEnd;
        piece.layout = std::move(layout);
        m_y = piece.bottom;
        m_pieces.push_back(std::move(piece));
        if (toEnd) {
            ++m_block;
            m_offset = 0;
        } else {
            m_offset += keptLength;
        }
        return keptLength;
    }
}

const DoctrineLongTextLayout::Piece* DoctrineLongTextLayout::pieceAt(int position) const {
    // The last piece that starts at or before the position.
    const auto after = std::upper_bound(m_pieces.begin(), m_pieces.end(), position,
                                        [](int p, const Piece& piece) { return p < piece.position; });
    if (after == m_pieces.begin()) return nullptr;
    const Piece& piece = *std::prev(after);
    // Its end is its paragraph's separator when it ends the paragraph.
    return position <= piece.position + piece.length ? &piece : nullptr;
}

const DoctrineLongTextLayout::Piece* DoctrineLongTextLayout::pieceAtY(qreal y) const {
    const auto after = std::upper_bound(m_pieces.begin(), m_pieces.end(), y,
                                        [](qreal at, const Piece& piece) { return at < piece.top; });
    if (after == m_pieces.begin()) return m_pieces.empty() ? nullptr : &m_pieces.front();
    return &*std::prev(after);
}

std::optional<QRectF> DoctrineLongTextLayout::lineRect(int position) const {
    const Piece* piece = pieceAt(position);
    if (!piece) return std::nullopt;
    const QTextLine line = piece->layout->lineForTextPosition(position - piece->position);
    if (!line.isValid() || line.lineNumber() >= piece->lines) return std::nullopt;
    return line.rect().translated(piece->layout->position());
}

qreal DoctrineLongTextLayout::estimatedHeight() const {
    if (m_complete) return m_y;
    const int laid = laidOutLength();
    if (laid <= 0) return m_y;
    // The rest at the height per code unit of what is laid out.
    return m_y + m_y / laid * std::max(0, document()->characterCount() - laid);
}

QSizeF DoctrineLongTextLayout::documentSize() const {
    return {m_width, estimatedHeight()};
}

QRectF DoctrineLongTextLayout::frameBoundingRect(QTextFrame*) const {
    return QRectF(QPointF(0, 0), documentSize());
}

QRectF DoctrineLongTextLayout::blockBoundingRect(const QTextBlock& block) const {
    const int number = block.blockNumber();
    const auto first = std::find_if(m_pieces.begin(), m_pieces.end(),
                                    [number](const Piece& piece) { return piece.block == number; });
    if (first == m_pieces.end()) return QRectF(0, m_y, m_width, 0);
    qreal bottom = first->bottom;
    for (auto piece = first; piece != m_pieces.end() && piece->block == number; ++piece)
        bottom = piece->bottom;
    return QRectF(0, first->top, m_width, bottom - first->top);
}

void DoctrineLongTextLayout::draw(QPainter* painter, const PaintContext& context) {
    const QRectF clip = context.clip.isValid() ? context.clip : QRectF(0, 0, m_width, m_y);
    const QPen pen = painter->pen();
    painter->setPen(context.palette.color(QPalette::Text));
    for (auto piece = m_pieces.begin(); piece != m_pieces.end(); ++piece) {
        if (piece->bottom < clip.top()) continue;
        if (piece->top > clip.bottom()) break;
        QList<QTextLayout::FormatRange> selections;
        for (const Selection& selection : context.selections) {
            const int start = std::max(selection.cursor.selectionStart(), piece->position);
            // A selection past the paragraph's end takes in its separator, as a line's end.
            const int end = std::min(selection.cursor.selectionEnd(), piece->position + piece->length + 1);
            if (start < end) selections.append({start - piece->position, end - start, selection.format});
        }
        // Only the kept lines: those past them start at the piece's bottom.
        const QRectF kept =
            clip & QRectF(0, piece->top, std::max(m_width, clip.right()), piece->bottom - piece->top - 1);
        if (kept.isValid()) piece->layout->draw(painter, QPointF(0, 0), selections, kept);
        if (context.cursorPosition >= piece->position &&
            context.cursorPosition < piece->position + piece->length)
            piece->layout->drawCursor(painter, QPointF(0, 0), context.cursorPosition - piece->position);
    }
    painter->setPen(pen);
}

int DoctrineLongTextLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const {
    const Piece* piece = pieceAtY(point.y());
    if (!piece) return accuracy == Qt::FuzzyHit ? 0 : -1;
    const bool exact = accuracy == Qt::ExactHit;
    if (point.y() < 0 && exact) return -1;
    if (point.y() >= piece->bottom) {
        // Below what is laid out: its end.
        if (exact) return -1;
        return piece->position + piece->length;
    }
    const qreal y = point.y() - piece->top;
    int index = 0;
    while (index + 1 < piece->lines && piece->layout->lineAt(index + 1).y() <= y) ++index;
    const QTextLine line = piece->layout->lineAt(index);
    if (exact && (point.x() < line.x() || point.x() > line.x() + line.naturalTextWidth())) return -1;
    const int offset = line.xToCursor(point.x(), QTextLine::CursorBetweenCharacters);
    return piece->position + std::min(offset, piece->length);
}

}  // namespace vm
