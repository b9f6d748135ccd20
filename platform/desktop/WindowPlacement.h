#pragma once

#include <QByteArray>
#include <QList>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <optional>

namespace vm {

class PreferenceStore;

// Where the program's windows open. Each opens where the person last moved or sized it (Qt's
// saved geometry, kept in the preferences), as long as that place is still on a screen, and
// wholly on the screen it lands on: moved inside its available area at its saved size, made
// smaller only where that size does not fit there (a place saved on a bigger screen); the
// others open side by side in the screen's available area, each at its preferred size where
// they fit, narrowed towards their least sizes where they do not, overlapping only as much as
// even those sizes demand, and never past an edge.
class WindowPlacement : public QObject {
public:
    // Client sizes, without the window manager's frame.
    struct Wish {
        QSize preferred;
        QSize minimum;
    };
    struct Window {
        QWidget* widget;
        QString preferenceKey;  // where its saved geometry is kept
        Wish wish;
    };

    // Frames are not known before a window is shown; this is what a common window manager
    // draws, and the windows are placed again once the real frames are known.
    static constexpr QMargins kFrameGuess{2, 28, 2, 2};
    // Between windows side by side, where there is room.
    static constexpr int kGap = 12;

    // The outer rectangles (frames included) of windows side by side, left to right.
    static QList<QRect> sideBySide(const QRect& available, const QList<Wish>& windows, const QMargins& frame);
    // The frame rectangle a geometry saved by Qt puts its window at; nothing when the bytes are
    // not such a geometry.
    static std::optional<QRect> savedFrame(const QByteArray& geometry);
    // Whether a window with this frame can be seen on one of these available areas.
    static bool isOnScreen(const QRect& frame, const QList<QRect>& availableAreas);
    // The frame moved wholly inside the available area it covers most, at its size where that
    // fits, smaller only across what does not; unchanged when it covers none.
    static QRect keptOnScreen(const QRect& frame, const QList<QRect>& availableAreas);

    // Windows left to right; they must outlive this object.
    WindowPlacement(PreferenceStore& store, QList<Window> windows, QObject* parent = nullptr);

    // Before the windows are first shown.
    void place();
    // When the program ends: saves the geometry of each window the person has moved or sized.
    void saveMoved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Places the windows that have no saved place, for frames of `frame`; `drawn` is the frame
    // the window system has drawn so far.
    void placeSideBySide(const QMargins& frame, const QMargins& drawn);

    // What each window was given, to tell at the end whether the person moved it since.
    struct Given {
        bool restored = false;
        QRect geometry;  // the window's own, without the frame
    };

    PreferenceStore& m_store;
    QList<Window> m_windows;
    QList<Given> m_given;
    QRect m_available;
    bool m_framesKnown = false;
};

}  // namespace vm
