#include "Vellumark/common/views/SheetFrame.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "Vellumark/common/views/ViewParts.h"
#include "suitekit/views/PlatformStyle.h"

namespace vm::viewParts {

QRect sheetFrame(const SheetRoom& room, QSize ideal, QSize minimum) {
    const QRect& area = room.area;
    const int foot = area.top() + area.height();
    const int top = std::clamp(room.top, area.top(), foot);
    const int statusTop = std::clamp(room.statusTop, top, foot);
    const int clear = statusTop - top;
    const int whole = foot - top;
    const QSize least = minimum.boundedTo(ideal);
    const int width = std::max(least.width(), std::min(ideal.width(), area.width()));
    int height = ideal.height();
    if (height > clear) height = least.height() <= clear ? clear : std::min(least.height(), whole);
    const int left = area.left() + (area.width() - width) / 2;
    return {left, height <= clear ? top + (clear - height) / 2 : top, width, height};
}

void fillSheet(QWidget* sheet, QWidget* content) {
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    sheet->setFixedWidth(content->width());
    sheet->setMaximumHeight(content->maximumHeight());
    sheet->resize(content->size());
}

namespace {

// A layer drawn over a widget's whole area that takes no click and no focus.
class Overlay : public QWidget {
public:
    Overlay(QWidget* parent, const QString& name) : QWidget(parent) {
        setObjectName(name);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(parent->rect());
    }
};

// The sheet's edge: a thin line in the separator colour around it, drawn over its content (its
// own parts fill it to the border), so that a sheet over a card of the same grey reads as a
// sheet.
class SheetEdge : public Overlay {
public:
    explicit SheetEdge(QWidget* sheet) : Overlay(sheet, QStringLiteral("sheetEdge")) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QPen(palette().color(QPalette::Mid), 1));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// The sheet's soft shadow, drawn on the window beneath it around the sheet's frame (a window of
// its own casts none where the desktop composes no shadows). It covers only the ring it draws:
// the whole window beneath it was painted again each time the sheet came, went or moved.
class SheetShadow : public Overlay {
public:
    static constexpr int kReach = 18;
    static constexpr int kDrop = 4;

    SheetShadow(QWidget* sheet, QWidget* window)
        : Overlay(window, QStringLiteral("sheetShadow")), m_sheet(sheet) {}

    // Covers the sheet's frame as it is now and the reach of its shadow, inside the window.
    void follow() {
        QWidget* window = parentWidget();
        if (!m_sheet || !window) return;
        const QRect frame(window->mapFromGlobal(m_sheet->frameGeometry().topLeft()), m_sheet->frameGeometry().size());
        const QRect around = frame.adjusted(-kReach, -kReach, kReach, kReach + kDrop).intersected(window->rect());
        // Where the window's edge cuts the ring the same, the sheet may still have moved in it.
        if (around == geometry())
            update();
        else
            setGeometry(around);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!m_sheet || !m_sheet->isVisible()) return;
        const QRect sheet(mapFromGlobal(m_sheet->frameGeometry().topLeft()), m_sheet->frameGeometry().size());
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Nothing under the sheet itself: a picture of the window alone shows no dark patch.
        p.setClipRegion(QRegion(rect()).subtracted(QRegion(sheet)));
        // Layers that grow from the frame, dropped a little: the nearer the frame, the more of
        // them lie on a point. Deeper in the dark appearance, where a light one would not show.
        const QColor layer(0, 0, 0, standardColors::isDark(palette()) ? 11 : 4);
        const QRectF cast = QRectF(sheet).translated(0, kDrop);
        p.setPen(Qt::NoPen);
        p.setBrush(layer);
        for (int reach = kReach; reach >= 1; --reach)
            p.drawRoundedRect(cast.adjusted(-reach, -reach, reach, reach), reach, reach);
    }

private:
    QPointer<QWidget> m_sheet;
};

// Keeps a sheet where `sheetFrame` puts it in its window, at the size it gives, with its edge
// and its shadow. It fits the sheet again while the window moves or changes size and while the
// header or the status bar changes height (the desktop may place or frame a window after it
// shows, and the header's contents may arrive later), until the person moves the sheet. While
// the pointer is over the sheet a change of the header or the status bar waits until it leaves,
// so that a control the person is clicking stays under the pointer.
class SheetPlacement : public QObject {
public:
    static inline const QString kName = QStringLiteral("sheetPlacement");

    SheetPlacement(QWidget* sheet, QWidget* window)
        : QObject(sheet),
          m_sheet(sheet),
          m_window(window),
          m_ideal(sheet->size()),
          m_edge(new SheetEdge(sheet)),
          m_shadow(new SheetShadow(sheet, window)) {
        setObjectName(kName);
        m_header = window->findChild<QWidget*>(kWindowHeaderName);
        m_statusBar = window->findChild<QWidget*>(kWindowStatusBarName);
        for (QWidget* part : {m_header.data(), m_statusBar.data()})
            if (part) part->installEventFilter(this);
        sheet->installEventFilter(this);
        window->installEventFilter(this);
        // The platform window tells every move and size change, also one made while it was
        // being shown; the widget has its new place once the change has been handled.
        if (QWindow* handle = window->windowHandle()) {
            for (auto changed :
                 {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
                connect(handle, changed, this, &SheetPlacement::follow, Qt::QueuedConnection);
        }
        m_edge->raise();
        m_shadow->setVisible(sheet->isVisible());
    }

    // The shadow goes with the sheet, later: the window may be deleting its children, the
    // sheet and the shadow among them, at this very moment.
    ~SheetPlacement() override {
        if (!m_shadow) return;
        m_shadow->hide();
        m_shadow->deleteLater();
    }

    void place() {
        if (!m_window) return;
        const SheetRoom room = this->room();
        const QSize frame = frameExtent();
        m_frame = frame;
        const QSize minimum = m_sheet->minimumSize().expandedTo(m_sheet->minimumSizeHint());
        m_sheet->resize(sheetFrame(room, m_ideal + frame, minimum + frame).size() - frame);
        // Where the sheet's own limits hold it to another size, it stands where that size puts it.
        const QSize outer = m_sheet->size() + frame;
        m_placed = sheetFrame(room, outer, outer).topLeft();
        m_sheet->move(m_placed);
        m_shadow->follow();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == m_sheet) {
            if (type == QEvent::ChildAdded) m_edge->raise();
            if (type == QEvent::Resize) m_edge->setGeometry(m_sheet->rect());
            if (type == QEvent::Show) {
                m_edge->raise();
                m_shadow->follow();
                m_shadow->raise();
                m_shadow->show();
                // Placed again once the desktop has framed it.
                QMetaObject::invokeMethod(this, &SheetPlacement::follow, Qt::QueuedConnection);
            }
            if (type == QEvent::Hide) m_shadow->hide();
            if (type == QEvent::Move || type == QEvent::Resize) {
                m_shadow->follow();
                // The desktop framed the sheet after it was placed: placed again with its frame.
                if (frameExtent() != m_frame) place();
            }
            if (type == QEvent::Leave && m_waitsForPointer) {
                m_waitsForPointer = false;
                follow();
            }
        } else if (watched == m_window) {
            if (type == QEvent::Resize) {
                m_shadow->follow();
                // Once the window's parts have their new places.
                QMetaObject::invokeMethod(this, &SheetPlacement::follow, Qt::QueuedConnection);
            }
        } else if (type == QEvent::Resize) {
            partResized();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The window's area on its screen, below the header and above the status bar.
    SheetRoom room() const {
        // The platform window's place, which the widget learns of only later.
        const QWindow* handle = m_window->windowHandle();
        const QRect window = handle ? handle->geometry() : m_window->geometry();
        QRect area = window;
        if (const QScreen* screen = m_window->screen()) {
            const QRect shown = window.intersected(screen->availableGeometry());
            if (!shown.isEmpty()) area = shown;
        }
        SheetRoom room{area, area.top(), area.top() + area.height()};
        const auto rowOf = [&](const QWidget* part, int y) {
            return window.top() + part->mapTo(m_window, QPoint(0, y)).y();
        };
        if (m_header && m_header->isVisible()) room.top = rowOf(m_header, m_header->height());
        if (m_statusBar && m_statusBar->isVisible()) room.statusTop = rowOf(m_statusBar, 0);
        return room;
    }

    // What the desktop's frame adds to the sheet's size, known once the sheet has been shown.
    QSize frameExtent() const { return m_sheet->frameGeometry().size() - m_sheet->size(); }

    // Places the sheet again unless the person has moved it.
    void follow() {
        if (m_sheet->pos() == m_placed) place();
    }

    void partResized() {
        const bool pointerOnSheet = m_sheet->isVisible() && m_sheet->frameGeometry().contains(QCursor::pos());
        if (pointerOnSheet)
            m_waitsForPointer = true;
        else
            follow();
    }

    QWidget* m_sheet;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_header;
    QPointer<QWidget> m_statusBar;
    // The size the sheet asks for, which it takes again when the window has room for it.
    QSize m_ideal;
    QPoint m_placed;
    QSize m_frame;
    bool m_waitsForPointer = false;
    SheetEdge* m_edge;
    QPointer<SheetShadow> m_shadow;
};

}  // namespace

void placeSheet(QWidget* sheet) {
    QWidget* window = sheet->parentWidget() ? sheet->parentWidget()->window() : nullptr;
    if (!window || !window->isVisible()) return;
    // The window's parts have their places once their layouts have run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (!sheet->testAttribute(Qt::WA_Resized)) sheet->adjustSize();
    auto* placement = static_cast<SheetPlacement*>(
        sheet->findChild<QObject*>(SheetPlacement::kName, Qt::FindDirectChildrenOnly));
    if (!placement) placement = new SheetPlacement(sheet, window);
    placement->place();
}

}  // namespace vm::viewParts
