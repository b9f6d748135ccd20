/*
 * Shows one block of text with its markers and highlight, and scrolls the surrounding scroll area
 * so that a requested line comes into view. A description is rendered first, then its request
 * waits as pending until the block sits in a scroll area and has a usable size and layout; each
 * later layout, size or range change tries again. Once applied, the request is held: the line is
 * put back when layout moves it, until the user scrolls. User scrolling drops the request and
 * reports the text offset at the viewport's top edge. Requests are told apart by generation, and
 * blocks in one scroll area share the last exact origin through its viewport.
 */
#include "DoctrineDisciplineUI/views/DoctrineSelectableTextBlock.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "DoctrineDisciplineUI/DoctrineParagraphLayout.h"
#include "platform/core/MainQueue.h"
#include "suitekit/views/PlatformStyle.h"

namespace vm {

namespace {

// Positions closer than this count as the same: repeated layout passes never scroll for
// sub-pixel differences.
constexpr double kTolerance = 0.5;

// Both axes must agree: (0, 100) and (0, 100.4) are near, (0, 100) and (0, 100.5) are not.
bool isNear(const QPointF& a, const QPointF& b) {
    return std::abs(a.x() - b.x()) < kTolerance && std::abs(a.y() - b.y()) < kTolerance;
}

void call(const std::function<void(qint64)>& callback, qint64 generation) {
    if (callback) callback(generation);
}

}  // namespace

// The state lives as a direct child of the viewport, so blocks in the same scroll area find one
// object and it goes away with the viewport. The first caller creates it.
DoctrineSharedScrollRestoreState& DoctrineSharedScrollRestoreState::of(QWidget* viewport) {
    if (auto* state = viewport->findChild<DoctrineSharedScrollRestoreState*>(QString(), Qt::FindDirectChildrenOnly))
        return *state;
    return *new DoctrineSharedScrollRestoreState(viewport);
}

// ---- Layout queries -------------------------------------------------------------------------

namespace DoctrineTextKitLayout {

void prepare(DoctrineTextView& view, int width) {
    view.layOutAt(width);
}

// Queries read the layout at the view's own width, never one left from measuring another.
void layOutAtOwnWidth(DoctrineTextView& view) {
    // A view without a width yet keeps the layout it has.
    if (view.viewport()->width() > 0) view.layOutAt(view.viewport()->width());
    view.document()->documentLayout()->documentSize();  // completes the layout
}

std::optional<QRectF> lineRect(DoctrineTextView& view, qint64 utf16Offset) {
    if (view.rawText().isEmpty()) return std::nullopt;
    layOutAtOwnWidth(view);
    const std::optional<QRectF> line = view.lineRect(utf16Offset);
    if (!line) return std::nullopt;
    // The text view's own scrolling is taken off, so the result is relative to what it shows and
    // can be mapped to other widgets from there.
    const QPointF scrolled(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value());
    return line->translated(-scrolled);
}

std::optional<qint64> utf16Offset(DoctrineTextView& view, const QPointF& point) {
    const qint64 length = view.rawText().size();
    if (length == 0) return std::nullopt;
    layOutAtOwnWidth(view);
    QAbstractTextDocumentLayout* layout = view.document()->documentLayout();
    // The reverse of lineRect: the point is given in visible coordinates, the hit test wants
    // document coordinates.
    const QPointF scrolled(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value());
    const int position = layout->hitTest(point + scrolled, Qt::FuzzyHit);
    if (position < 0) return std::nullopt;
    // Keeps the offset within the raw text: with 20 units of text, a hit at 21 gives 20.
    return std::min<qint64>(position, length);
}

}  // namespace DoctrineTextKitLayout

// ---- The block ------------------------------------------------------------------------------

DoctrineSelectableTextBlock::DoctrineSelectableTextBlock(MainQueue& queue, QWidget* parent)
    : DoctrineTextView(parent), m_queue(queue) {
    layOutLongTextOn(queue);
    // Every layout pass of the text, and every piece of a long one, may move or bring the line a
    // request names.
    connect(this, &DoctrineTextView::laidOut, this, &DoctrineSelectableTextBlock::scheduleReadinessChanged);
}

DoctrineSelectableTextBlock::~DoctrineSelectableTextBlock() {
    stopObserving();
}

DoctrineSelectableTextBlock::RequestState DoctrineSelectableTextBlock::requestState() const {
    // With generation 7 applied, a pending 7 or none at all is held, while a pending 8 is pending:
    // a newer request outranks the applied one. An applied request counts only while it matches
    // the last applied generation.
    const bool applied = m_appliedExactRequest && m_lastAppliedRequestGeneration == m_appliedExactRequest->generation;
    if (applied && (!m_pendingRequest || m_pendingRequest->generation == m_appliedExactRequest->generation))
        return RequestState::held;
    return m_pendingRequest ? RequestState::pending : RequestState::idle;
}

// Takes a new state for the block. The order matters: stale request state is dropped, the text is
// rendered, and only then is the new request taken and tried, so its offset is measured in the new
// text.
void DoctrineSelectableTextBlock::setDescription(Description description) {
    bool contentChanged = false;
    // The first description has nothing to differ from. The observed fields are set together
    // below, so a known edition means the unit and block can be dereferenced too.
    if (m_observedEditionID) {
        contentChanged = !(*m_observedEditionID == description.editionID) ||
                         !(*m_observedUnitID == description.unitID) ||
                         !(*m_observedBlockID == description.blockID) ||
                         m_observedContentGeneration != description.contentGeneration;
    }
    m_observedEditionID = description.editionID;
    m_observedUnitID = description.unitID;
    m_observedBlockID = description.blockID;
    m_observedContentGeneration = description.contentGeneration;
    m_parent = std::move(description);
    // Offsets and generations belong to the old content. If the last applied generation stayed, a
    // request with the same number for the new content would be taken as done and not scroll.
    if (contentChanged) {
        m_pendingRequest.reset();
        m_appliedExactRequest.reset();
        m_lastAppliedRequestGeneration.reset();
        m_applyingRequestGeneration.reset();
        m_programmaticViewportOrigin.reset();
    }
    if (accessibleName() != m_parent.text) setAccessibleName(m_parent.text);
    render();
    if (const auto& request = m_parent.scrollRequest) {
        // The same generation sent again leaves the applied request in place, so the line stays
        // held instead of being scrolled to as if new.
        if (m_appliedExactRequest && m_appliedExactRequest->generation != request->generation)
            m_appliedExactRequest.reset();
        m_pendingRequest = request;
    } else {
        // An applied request survives here and goes on holding its line; just the waiting one is
        // withdrawn.
        m_pendingRequest.reset();
    }
    attachAndApplyWhenReady();
}

void DoctrineSelectableTextBlock::render() {
    const Description& d = m_parent;
    const QFont font = systemFont(d.size, d.semibold ? QFont::DemiBold : QFont::Normal);
    const std::optional<TextRange> marked = usableHighlightRange(d.text, d.highlight);
    // The orange is part of the comparison because it is baked into the text's formats: a palette
    // change with the same text must still redraw.
    Rendered next{d.text, marked, standardColors::orange(palette()).rgba(), font};
    // An equal text leaves the document alone, so the selection and the layout survive.
    if (m_rendered == next) return;
    m_rendered = std::move(next);

    QFont bold = font;
    bold.setWeight(QFont::Bold);
    const QFontMetricsF regularMetrics(font);
    const QFontMetricsF boldMetrics(bold);
    const double step = DoctrineParagraphLayout::indentStep(font.pixelSize());
    QTextCharFormat base;
    base.setFont(font);
    QTextCharFormat markerFormat;
    markerFormat.setFontWeight(QFont::Bold);
    const auto piece = [&d](qint64 from, qint64 to) { return d.text.mid(from, to - from); };

    QList<Paragraph> paragraphs;
    QList<Run> runs;
    for (const auto& paragraph : DoctrineParagraphLayout::paragraphs(d.text)) {
        QTextBlockFormat format;
        if (const auto& marker = paragraph.marker) {
            runs.append({marker->marker, markerFormat});
            // The whole match as drawn, the marker bold: continuation lines start under the
            // text after it.
            const double width = regularMetrics.horizontalAdvance(piece(marker->match.location, marker->marker.location)) +
                                 boldMetrics.horizontalAdvance(piece(marker->marker.location, marker->marker.end())) +
                                 regularMetrics.horizontalAdvance(piece(marker->marker.end(), marker->match.end()));
            const double firstLine = step * marker->level();
            // A hanging indent: with a step of 10, level 2 and a marker 23.4 wide, firstLine is 20
            // and head 44. The left margin becomes 44 and the indent -24, so the first line starts
            // at 20 and the following ones at 44. Rounding up keeps the head from falling short of
            // the drawn marker.
            const double head = std::ceil(width) + firstLine;
            format.setLeftMargin(head);
            format.setTextIndent(firstLine - head);
        }
        paragraphs.append({paragraph.content, paragraph.terminatorLength, format});
    }
    if (marked) runs.append({*marked, markedFormat()});

    // Replacing the document loses the selection, so it is kept as plain offsets and set again
    // afterwards.
    const QTextCursor selection = textCursor();
    const bool selected = selection.hasSelection();
    const qint64 anchor = selection.anchor();
    const qint64 position = selection.position();
    replaceDocument(d.text, base, paragraphs, runs);
    // A selection that reaches past the end of a shorter text is dropped, as its positions no
    // longer exist.
    if (selected && std::max(anchor, position) <= d.text.size()) {
        QTextCursor restored(document());
        // Anchor first, then position, so a selection made backwards keeps its direction and
        // extends from the same end.
        restored.setPosition(int(anchor));
        restored.setPosition(int(position), QTextCursor::KeepAnchor);
        setTextCursor(restored);
    }
}

// ---- Readiness and attaching ----------------------------------------------------------------

bool DoctrineSelectableTextBlock::event(QEvent* event) {
    const bool handled = DoctrineTextView::event(event);
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
        scheduleReadinessChanged();
        break;
    case QEvent::Resize:
        // An event that leaves the size as it was asks for no new attempt; the same goes for a
        // move below.
        if (const auto* resize = static_cast<QResizeEvent*>(event); resize->size() != resize->oldSize())
            scheduleReadinessChanged();
        break;
    case QEvent::Move:
        if (const auto* move = static_cast<QMoveEvent*>(event); move->pos() != move->oldPos())
            scheduleReadinessChanged();
        break;
    default:
        break;
    }
    return handled;
}

void DoctrineSelectableTextBlock::changeEvent(QEvent* event) {
    DoctrineTextView::changeEvent(event);
    // render() returns early if the new palette gives the same orange, so this is cheap for
    // unrelated changes.
    if (event->type() == QEvent::PaletteChange) render();
}

// Any number of changes within one turn of the main queue make one attempt.
void DoctrineSelectableTextBlock::scheduleReadinessChanged() {
    if (m_readinessNotificationScheduled) return;
    m_readinessNotificationScheduled = true;
    m_queue.post(
        [this] {
            // Cleared before the attempt, so a change caused by the attempt itself can schedule
            // another one.
            m_readinessNotificationScheduled = false;
            attachAndApplyWhenReady();
        },
        this);
}

// Finds the nearest ancestor scroll area that holds the block inside its content widget. An area
// that merely has the block elsewhere, outside its scrolled content, is passed over, since its
// scroll bars would not move the block.
QScrollArea* DoctrineSelectableTextBlock::enclosingScrollArea() const {
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(ancestor);
        if (area && area->widget() && area->widget()->isAncestorOf(this)) return area;
    }
    return nullptr;
}

void DoctrineSelectableTextBlock::attachAndApplyWhenReady() {
    if (m_stopped) return;
    if (QScrollArea* area = enclosingScrollArea()) return attachTo(area);
    // Not in the reader yet: look once more on the next turn; later readiness changes look again.
    m_queue.post(
        [this] {
            QScrollArea* area = enclosingScrollArea();
            if (area && !m_stopped) attachTo(area);
        },
        this);
}

void DoctrineSelectableTextBlock::attachTo(QScrollArea* area) {
    // The area must be known before the request is tried, because applying reads its scroll bars
    // and viewport.
    observe(area);
    observeGeometry(parentWidget());
    applyPendingScrollIfPossible();
}

void DoctrineSelectableTextBlock::observe(QScrollArea* area) {
    // Connecting to the same area twice would handle and report each user scroll twice.
    if (area == m_scrollArea) return;
    for (const auto& connection : std::as_const(m_scrollConnections)) disconnect(connection);
    m_scrollConnections.clear();
    m_scrollArea = area;
    for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
        // Value changes are the viewport's bounds changing; only the user's are reported.
        m_scrollConnections << connect(bar, &QAbstractSlider::valueChanged, this, [this] {
            if (m_userScrollActive) reportVisiblePosition();
        });
        // Wheel, key and scroll-bar actions: never the program's own setValue.
        m_scrollConnections << connect(bar, &QAbstractSlider::actionTriggered, this,
                                       [this] { handleLiveUserScroll(); });
        m_scrollConnections << connect(bar, &QAbstractSlider::sliderPressed, this, [this] { beginUserScroll(); });
        m_scrollConnections << connect(bar, &QAbstractSlider::sliderReleased, this, [this] { endUserScroll(); });
        // The document grew or shrank: a request that did not fit may fit now.
        m_scrollConnections << connect(bar, &QAbstractSlider::rangeChanged, this,
                                       [this] { scheduleReadinessChanged(); });
    }
}

void DoctrineSelectableTextBlock::observeGeometry(QWidget* container) {
    if (container == m_geometryContainer) return;
    // One container is filtered at a time; after a change of parent the old one must no longer
    // trigger attempts.
    if (m_geometryContainer) m_geometryContainer->removeEventFilter(this);
    m_geometryContainer = container;
    if (container) container->installEventFilter(this);
}

bool DoctrineSelectableTextBlock::eventFilter(QObject* watched, QEvent* event) {
    // When the parent moves or grows, the block's place in the document can change without the
    // block itself receiving a move event. The attempt is made at once, and the event still goes
    // on to the container.
    if (watched == m_geometryContainer && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        applyPendingScrollIfPossible();
    return DoctrineTextView::eventFilter(watched, event);
}

QPointF DoctrineSelectableTextBlock::viewportOrigin() const {
    return QPointF(m_scrollArea->horizontalScrollBar()->value(), m_scrollArea->verticalScrollBar()->value());
}

// ---- Applying a request ---------------------------------------------------------------------

void DoctrineSelectableTextBlock::applyPendingScrollIfPossible() {
    const auto& current = m_pendingRequest ? m_pendingRequest : m_appliedExactRequest;
    if (!current) return;
    // A copy, since callbacks below may replace or reset the member that current refers to.
    const DoctrineReaderScrollRequest request = *current;
    const qint64 generation = request.generation;
    // Moving the scroll bar or laying out can lead back here; the attempt already running for this
    // generation finishes the work.
    if (m_applyingRequestGeneration == generation) return;
    // Only the block the request names ever scrolls.
    if (!request.rawTextBlockID || !(*request.rawTextBlockID == m_parent.blockID) || !request.originalUTF16Offset)
        return;
    QScrollArea* area = m_scrollArea;
    // While the user scrolls, the program leaves the viewport alone.
    if (width() <= 1 || !area || m_userScrollActive) return;
    QWidget* viewport = area->viewport();
    QWidget* documentView = area->widget();
    if (viewport->width() <= 1 || viewport->height() <= 1 || !documentView || !documentView->isAncestorOf(this) ||
        m_parent.text.isEmpty())
        return;

    const bool held = m_appliedExactRequest && m_appliedExactRequest->generation == generation &&
                      m_lastAppliedRequestGeneration == generation;
    // This generation was applied and then interrupted by the user. If the same request arrives
    // again with a new description, it must not pull the reader back.
    if (!held && m_lastAppliedRequestGeneration == generation) return;

    // A callback may delete the block, so members are touched after one only if this pointer is
    // still set.
    const QPointer<DoctrineSelectableTextBlock> self(this);
    m_applyingRequestGeneration = generation;
    const auto finish = [&] {
        if (self) m_applyingRequestGeneration.reset();
    };

    DoctrineTextKitLayout::prepare(*this, width());
    const std::optional<QRectF> line = DoctrineTextKitLayout::lineRect(*this, *request.originalUTF16Offset);
    if (!line) return finish();
    // Into the coordinates of the scrolled content, which are also those of the scroll bar's
    // values.
    const QRectF target(mapTo(documentView, line->topLeft()), line->size());
    QScrollBar* vertical = area->verticalScrollBar();
    // The line's top at the viewport's top, as far as the document lets the viewport go; a search
    // hit's paragraph from its start, where its line still shows then. Either with the room of
    // the ring the paragraph shows once it has the keyboard.
    double wantedTop = target.top() - kRingRoom;
    if (request.showsBlockStart) {
        const double blockTop = mapTo(documentView, QPoint(0, 0)).y() - kRingRoom;
        // Suppose the block's top, ring room included, is at 300 and the line ends at 700. A
        // viewport 500 high shows both and starts at 300; one 350 high would cut the line off, so
        // the line's own top is kept.
        if (target.bottom() - blockTop <= viewport->height()) wantedTop = blockTop;
    }
    const QPointF origin = viewportOrigin();
    // Near the end of the document the line cannot reach the top: a wanted 1000 with a maximum of
    // 900 scrolls to 900, and in a viewport 400 high the line still shows 100 below the edge.
    const double wantedY = std::clamp<double>(wantedTop, vertical->minimum(), vertical->maximum());
    const QRectF constrained(QPointF(origin.x(), wantedY), QSizeF(viewport->size()));
    // The document is not tall enough or not laid out yet: a later change tries again.
    if (!constrained.intersects(target)) return finish();

    // A held line that layout has moved is put back silently, without the callbacks of a first
    // application. If it is already in place, stopping here avoids needless scrolling.
    if (held) {
        if (isNear(origin, constrained.topLeft())) return finish();
    } else {
        call(m_parent.callbacks.onScrollWillApply, generation);
        // The block is gone, so there is no generation mark left to clear.
        if (!self) return;
    }
    // Set before the bar moves, so a report made during setValue can recognise the position as the
    // program's.
    m_programmaticViewportOrigin = constrained.topLeft();
    vertical->setValue(qRound(wantedY));

    // Read back because the bar holds whole numbers and may have changed its range meanwhile;
    // success is judged by where the viewport really is.
    const QPointF actual = viewportOrigin();
    if (QRectF(actual, QSizeF(viewport->size())).intersects(target)) {
        m_programmaticViewportOrigin = actual;
        // Shared by way of the viewport, so the other blocks also know this origin as the
        // program's and not the user's.
        DoctrineSharedScrollRestoreState::of(viewport).exactViewportOrigin = actual;
        if (!held) {
            // Recorded before the callback, so a callee that asks for the request state already
            // finds it held.
            m_lastAppliedRequestGeneration = generation;
            m_appliedExactRequest = request;
            call(m_parent.callbacks.onScrollApplied, generation);
        }
    } else {
        // The request stays pending and its generation unrecorded, so the next readiness change
        // tries again.
        m_programmaticViewportOrigin.reset();
        if (!held) call(m_parent.callbacks.onScrollAttemptFailed, generation);
    }
    finish();
}

// ---- User scrolling -------------------------------------------------------------------------

void DoctrineSelectableTextBlock::beginUserScroll() {
    m_userScrollActive = true;
    // Lets a new scroll report its first position even if the previous scroll ended at the same
    // offset.
    m_lastReportedOffset.reset();
    interruptRequest();
}

void DoctrineSelectableTextBlock::interruptRequest() {
    if (m_scrollArea) DoctrineSharedScrollRestoreState::of(m_scrollArea->viewport()).exactViewportOrigin.reset();
    const auto& interrupted = m_pendingRequest ? m_pendingRequest : m_appliedExactRequest;
    const bool wasRequested = interrupted.has_value();
    // Read before the resets below, which empty the very optional that interrupted refers to.
    const qint64 generation = wasRequested ? interrupted->generation : 0;
    m_pendingRequest.reset();
    m_appliedExactRequest.reset();
    m_programmaticViewportOrigin.reset();
    // Every block holds the same request, so every block reports the interruption.
    if (wasRequested) call(m_parent.callbacks.onScrollInterrupted, generation);
}

void DoctrineSelectableTextBlock::handleLiveUserScroll() {
    // While a gesture runs, the value change that follows the action reports.
    if (m_userScrollActive || !m_scrollArea) return;
    // An action that leaves the viewport where the program's own scroll put it moves nothing.
    const auto& exact = DoctrineSharedScrollRestoreState::of(m_scrollArea->viewport()).exactViewportOrigin;
    // When actionTriggered is emitted, the slider position already has the new place but the value
    // does not yet; value() would give the old one.
    const QPointF next(m_scrollArea->horizontalScrollBar()->sliderPosition(),
                       m_scrollArea->verticalScrollBar()->sliderPosition());
    if (exact && isNear(next, *exact)) return;
    // A wheel step, a key or a click in the bar: one scroll that ends with this turn.
    beginUserScroll();
    // Several wheel steps in one turn share a single scheduled end.
    if (m_userScrollEndScheduled) return;
    m_userScrollEndScheduled = true;
    m_queue.post(
        [this] {
            m_userScrollEndScheduled = false;
            // A drag can outlast this turn; sliderReleased ends it instead.
            const bool dragging = m_scrollArea && (m_scrollArea->verticalScrollBar()->isSliderDown() ||
                                                   m_scrollArea->horizontalScrollBar()->isSliderDown());
            if (!dragging) endUserScroll();
        },
        this);
}

void DoctrineSelectableTextBlock::endUserScroll() {
    if (!m_userScrollActive) return;
    // Reported while the scroll still counts as active, so the final position is not missed; an
    // offset already reported in this scroll is not sent twice.
    reportVisiblePosition();
    m_userScrollActive = false;
}

void DoctrineSelectableTextBlock::reportVisiblePosition() {
    if (!m_scrollArea) return;
    QWidget* viewport = m_scrollArea->viewport();
    // A viewport still where the program put it says nothing about the user's reading. The first
    // real departure clears the mark, and later reports skip this test.
    if (m_programmaticViewportOrigin) {
        if (isNear(viewportOrigin(), *m_programmaticViewportOrigin)) return;
        m_programmaticViewportOrigin.reset();
    }
    // The viewport in the block's coordinates. For a block at 200 and 300 high, a scroll value of
    // 350 gives a top of 150 and the block reports; 100 gives -100, the block starts below the
    // edge; 500 gives 300, the block has just left.
    const QRectF visible(mapFrom(viewport, QPointF(0, 0)), QSizeF(viewport->size()));
    // Only the block that spans the top edge of the viewport reports.
    if (visible.top() < 0 || height() <= visible.top()) return;
    // Half a pixel below the edge, so the hit falls inside the line there and not on its boundary.
    const QPointF probe(1, std::max(visible.top(), 0.0) + 0.5);
    const std::optional<qint64> offset = DoctrineTextKitLayout::utf16Offset(*this, probe);
    if (!offset || m_lastReportedOffset == offset) return;
    m_lastReportedOffset = offset;
    if (m_parent.callbacks.onVisiblePosition) {
        m_parent.callbacks.onVisiblePosition(DoctrineVisibleTextPosition{
            m_parent.editionID, m_parent.unitID, m_parent.blockID, *offset, m_parent.contentGeneration});
    }
}

void DoctrineSelectableTextBlock::stopObserving() {
    // Attempts already queued check this flag; without it one could attach the block to its scroll
    // area again after the connections are gone.
    m_stopped = true;
    for (const auto& connection : std::as_const(m_scrollConnections)) disconnect(connection);
    m_scrollConnections.clear();
    if (m_geometryContainer) m_geometryContainer->removeEventFilter(this);
    m_geometryContainer = nullptr;
    m_scrollArea = nullptr;
    m_pendingRequest.reset();
    m_appliedExactRequest.reset();
}

}  // namespace vm
