#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QPointF>
#include <QRectF>
#include <QScrollArea>
#include <functional>
#include <optional>

#include "DoctrineDisciplineUI/DoctrineReaderValues.h"
#include "DoctrineDisciplineUI/views/DoctrineTextView.h"
#include "doctrinecore/SearchResults.h"

namespace vm {

class MainQueue;
class DoctrineSelectableTextBlock;

// What every text block inside one scroll area shares: the viewport origin that the last
// successful programmatic scroll there produced. It lives as long as the viewport.
class DoctrineSharedScrollRestoreState : public QObject {
    Q_OBJECT
public:
    std::optional<QPointF> exactViewportOrigin;

    // The state of the scroll area whose viewport this is, made on the first lookup.
    static DoctrineSharedScrollRestoreState& of(QWidget* viewport);

private:
    explicit DoctrineSharedScrollRestoreState(QWidget* viewport) : QObject(viewport) {}
};

// Layout queries of a text block, in its own coordinates.
namespace DoctrineTextKitLayout {
// Lays the text out at `width` (at least 1).
void prepare(DoctrineTextView& view, int width);
// The rectangle of the line holding the character at `utf16Offset`, the offset clamped into
// the text; none for an empty text.
std::optional<QRectF> lineRect(DoctrineTextView& view, qint64 utf16Offset);
// The offset of the character at `point`; the text's length past its end; none when empty.
std::optional<qint64> utf16Offset(DoctrineTextView& view, const QPointF& point);
}  // namespace DoctrineTextKitLayout

// One text block of the reader: the block's raw text with its article and list markers in bold
// on hanging indents and a search match marked, selectable, inside the reader's QScrollArea.
//
// It takes part in restoring the reading position at an exact UTF-16 offset. A scroll request
// that names this block is pending until the block has scrolled the reader so that the line
// holding the offset sits at the top of the viewport, below the room of a focus ring; it is then
// held there (pulled back whenever the layout around it moves it by half a point or more) until
// the user scrolls or moves the keyboard on, the content changes or a request of another
// generation comes. While the user scrolls (a wheel,
// key or scroll-bar action, never the program's own scrolling), the block spanning the top of
// the viewport reports the offset of the character at its top-left corner.
class DoctrineSelectableTextBlock : public DoctrineTextView {
    Q_OBJECT
public:
    struct Callbacks {
        // What the user reads now.
        std::function<void(const DoctrineVisibleTextPosition&)> onVisiblePosition;
        // The block is about to scroll for a request the first time (its generation).
        std::function<void(qint64)> onScrollWillApply;
        // That first scroll brought the request's line into view.
        std::function<void(qint64)> onScrollApplied;
        // The user scrolled while the request was pending or held.
        std::function<void(qint64)> onScrollInterrupted;
        // The first scroll ended without the line in view.
        std::function<void(qint64)> onScrollAttemptFailed;
    };

    struct Description {
        QString text;  // shown unchanged
        double size = 17;
        bool semibold = false;
        std::optional<TextOffsetRange> highlight;
        EditionID editionID;
        ContentUnitID unitID;
        ContentBlockID blockID;
        qint64 contentGeneration = 0;  // copied into every position report
        std::optional<DoctrineReaderScrollRequest> scrollRequest;
        Callbacks callbacks;
    };

    enum class RequestState { idle, pending, held };

    // What a scroll to a place leaves above it: the room of the focus ring the place shows once
    // it has the keyboard, which the pane's edge would cut.
    static constexpr int kRingRoom = 8;

    explicit DoctrineSelectableTextBlock(MainQueue& queue, QWidget* parent = nullptr);
    ~DoctrineSelectableTextBlock() override;

    // The block's new description. A change of edition, unit, block or content generation ends
    // any request; the text is laid out again only when it, its size, weight or mark changed.
    void setDescription(Description description);
    const Description& description() const { return m_parent; }

    // Stops following the reader: no more scrolling, reports or callbacks. For a block that
    // leaves the reader but is not destroyed at once.
    void stopObserving();
    // The person moved the keyboard on: a pending or held request ends as a scroll of theirs
    // would end it (reported as interrupted), and the reader stays where it is.
    void interruptRequest();

    RequestState requestState() const;
    bool isUserScrollActive() const { return m_userScrollActive; }
    // The reader's scroll area, once the block is inside one.
    QScrollArea* observedScrollArea() const { return m_scrollArea; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // What the document shows. The font stands for the size and weight: a step of the text size
    // that draws at the same pixel size leaves the document, and its layout, as they are.
    struct Rendered {
        QString text;
        std::optional<TextRange> marked;
        QRgb orange = 0;
        QFont font;
        bool operator==(const Rendered&) const = default;
    };

    void render();
    void scheduleReadinessChanged();
    QScrollArea* enclosingScrollArea() const;
    void attachAndApplyWhenReady();
    void attachTo(QScrollArea* area);
    void observe(QScrollArea* area);
    void observeGeometry(QWidget* container);
    void applyPendingScrollIfPossible();
    void beginUserScroll();
    void handleLiveUserScroll();
    void endUserScroll();
    void reportVisiblePosition();
    QPointF viewportOrigin() const;

    MainQueue& m_queue;
    Description m_parent;
    std::optional<Rendered> m_rendered;

    QPointer<QScrollArea> m_scrollArea;
    QList<QMetaObject::Connection> m_scrollConnections;
    QPointer<QWidget> m_geometryContainer;

    std::optional<DoctrineReaderScrollRequest> m_pendingRequest;
    std::optional<DoctrineReaderScrollRequest> m_appliedExactRequest;
    std::optional<qint64> m_lastAppliedRequestGeneration;
    std::optional<qint64> m_applyingRequestGeneration;
    std::optional<QPointF> m_programmaticViewportOrigin;
    bool m_userScrollActive = false;
    bool m_userScrollEndScheduled = false;
    std::optional<qint64> m_lastReportedOffset;  // within the current user scroll

    std::optional<EditionID> m_observedEditionID;
    std::optional<ContentUnitID> m_observedUnitID;
    std::optional<ContentBlockID> m_observedBlockID;
    std::optional<qint64> m_observedContentGeneration;

    bool m_readinessNotificationScheduled = false;
    bool m_stopped = false;
};

}  // namespace vm
