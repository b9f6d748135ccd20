#include "platform/desktop/WindowPlacement.h"

#include <QDataStream>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <numeric>

#include "platform/core/PreferenceStore.h"

namespace vm {

QList<QRect> WindowPlacement::sideBySide(const QRect& available, const QList<Wish>& windows,
                                         const QMargins& frame) {
    const int count = int(windows.size());
    if (count == 0) return {};
    const int across = frame.left() + frame.right();
    const int down = frame.top() + frame.bottom();
    QList<int> widths, least;
    for (const Wish& wish : windows) {
        widths << std::min(wish.preferred.width() + across, available.width());
        least << std::min(std::max(wish.minimum.width(), 0) + across, widths.last());
    }
    const int gaps = count - 1;
    const auto sum = [](const QList<int>& values) {
        return std::accumulate(values.begin(), values.end(), 0);
    };
    // Too wide together: each gives up the same share of what it has above its least width.
    if (const int excess = sum(widths) - available.width(); excess > 0) {
        int slack = 0;
        for (int i = 0; i < count; ++i) slack += widths[i] - least[i];
        for (int i = 0, given = 0, slackSeen = 0; i < count; ++i) {
            // Shares of the running totals, so the rounding adds up to the whole excess.
            slackSeen += widths[i] - least[i];
            const int share =
                slack > 0 ? int((qint64(std::min(excess, slack)) * slackSeen + slack - 1) / slack) : 0;
            widths[i] -= share - given;
            given = share;
        }
    }
    QList<int> heights;
    int tallest = 0;
    for (const Wish& wish : windows) {
        heights << std::min(wish.preferred.height() + down, available.height());
        tallest = std::max(tallest, heights.last());
    }
    // Tops in line, and the line centred in height.
    const int y = available.y() + (available.height() - tallest) / 2;
    const int free = available.width() - sum(widths);
    QList<QRect> out;
    if (free >= 0) {
        // Centred, with a gap between them where there is room for one.
        const int gap = gaps > 0 ? std::min(kGap, free / gaps) : 0;
        int x = available.x() + (free - gap * gaps) / 2;
        for (int i = 0; i < count; ++i) {
            out << QRect(x, y, widths[i], heights[i]);
            x += widths[i] + gap;
        }
    } else {
        // From edge to edge, each seam overlapping by the same share of what is too much.
        int x = available.x();
        for (int i = 0; i < count; ++i) {
            out << QRect(x, y, widths[i], heights[i]);
            x += widths[i] - (qint64(-free) * (i + 1) / gaps - qint64(-free) * i / gaps);
        }
    }
    return out;
}

namespace {
// QWidget::saveGeometry: a magic number and a version, then the frame geometry and the window's
// own.
struct SavedGeometry {
    QRect frame;
    QRect normal;
};

std::optional<SavedGeometry> readSaved(const QByteArray& geometry) {
    QDataStream stream(geometry);
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0, minor = 0;
    SavedGeometry saved;
    stream >> magic >> major >> minor >> saved.frame;
    if (stream.status() != QDataStream::Ok || magic != 0x1D9D0CB || major < 1 || !saved.frame.isValid())
        return std::nullopt;
    stream >> saved.normal;
    if (stream.status() != QDataStream::Ok || !saved.frame.contains(saved.normal)) saved.normal = saved.frame;
    return saved;
}
}  // namespace

std::optional<QRect> WindowPlacement::savedFrame(const QByteArray& geometry) {
    const auto saved = readSaved(geometry);
    return saved ? std::optional(saved->frame) : std::nullopt;
}

bool WindowPlacement::isOnScreen(const QRect& frame, const QList<QRect>& availableAreas) {
    return std::ranges::any_of(availableAreas,
                               [&frame](const QRect& area) { return area.intersects(frame); });
}

QRect WindowPlacement::keptOnScreen(const QRect& frame, const QList<QRect>& availableAreas) {
    const QRect* area = nullptr;
    qint64 covered = 0;
    for (const QRect& candidate : availableAreas) {
        const QRect common = candidate.intersected(frame);
        const qint64 size = qint64(common.width()) * common.height();
        if (size > covered) {
            covered = size;
            area = &candidate;
        }
    }
    if (!area) return frame;
    const QSize size = frame.size().boundedTo(area->size());
    const QPoint topLeft(std::clamp(frame.x(), area->left(), area->right() + 1 - size.width()),
                         std::clamp(frame.y(), area->top(), area->bottom() + 1 - size.height()));
    return QRect(topLeft, size);
}

WindowPlacement::WindowPlacement(PreferenceStore& store, QList<Window> windows, QObject* parent)
    : QObject(parent), m_store(store), m_windows(std::move(windows)), m_given(m_windows.size()) {}

void WindowPlacement::place() {
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) areas << screen->availableGeometry();
    if (const QScreen* primary = QGuiApplication::primaryScreen()) m_available = primary->availableGeometry();
    for (int i = 0; i < m_windows.size(); ++i) {
        QWidget* widget = m_windows[i].widget;
        const auto saved = m_store.dataValue(m_windows[i].preferenceKey);
        const auto geometry = saved ? readSaved(*saved) : std::nullopt;
        if (geometry && isOnScreen(geometry->frame, areas) && widget->restoreGeometry(*saved)) {
            // Qt restores a window that lies partly off its screen where it was (a place saved on a
            // bigger screen); it is brought wholly onto the screen it lands on, its frame as the
            // window manager drew it then.
            if (!widget->isMaximized() && !widget->isFullScreen()) {
                const QMargins frame(geometry->normal.left() - geometry->frame.left(),
                                     geometry->normal.top() - geometry->frame.top(),
                                     geometry->frame.right() - geometry->normal.right(),
                                     geometry->frame.bottom() - geometry->normal.bottom());
                const QRect inner = widget->geometry();
                const QRect kept = keptOnScreen(inner.marginsAdded(frame), areas).marginsRemoved(frame);
                if (kept != inner) widget->setGeometry(kept);
            }
            m_given[i] = {true, widget->geometry()};
        } else {
            widget->installEventFilter(this);
        }
    }
    // Without a window manager no frame comes, and the windows stay where this puts them.
    placeSideBySide(kFrameGuess, {});
}

void WindowPlacement::placeSideBySide(const QMargins& frame, const QMargins& drawn) {
    if (m_available.isEmpty()) return;
    QList<Wish> wishes;
    for (const Window& window : m_windows) wishes << window.wish;
    const QList<QRect> outer = sideBySide(m_available, wishes, frame);
    for (int i = 0; i < m_windows.size(); ++i) {
        if (m_given[i].restored) continue;
        QWidget* widget = m_windows[i].widget;
        // The position is the frame's; the size the window's own.
        const QSize size = outer[i].size().shrunkBy(frame);
        widget->move(outer[i].topLeft());
        widget->resize(size);
        m_given[i] = {false, QRect(outer[i].topLeft() + QPoint(drawn.left(), drawn.top()), size)};
    }
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    const QEvent::Type type = event->type();
    if (m_framesKnown || !widget ||
        (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize) || !widget->isVisible())
        return false;
    // The window manager has framed the window once its frame differs from its own rectangle:
    // this happens as it first shows, before the person can have moved anything.
    const QRect outer = widget->frameGeometry();
    const QRect inner = widget->geometry();
    if (outer == inner) return false;
    m_framesKnown = true;
    for (const Window& window : m_windows) window.widget->removeEventFilter(this);
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    placeSideBySide(frame, frame);
    return false;
}

void WindowPlacement::saveMoved() {
    for (int i = 0; i < m_windows.size(); ++i) {
        const QWidget* widget = m_windows[i].widget;
        const bool moved =
            widget->isMaximized() || widget->isFullScreen() || widget->geometry() != m_given[i].geometry;
        if (moved) m_store.setData(m_windows[i].preferenceKey, widget->saveGeometry());
    }
}

}  // namespace vm
