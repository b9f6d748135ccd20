#include "Vellumark/common/views/ViewParts.h"

#include <QApplication>
#include <QFocusFrame>
#include <QFrame>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "Vellumark/common/views/VellumarkDesign.h"
#include "suitekit/views/OrvelViewParts.h"

namespace vm::viewParts {

namespace {

QColor withOpacity(QColor color, qreal opacity) {
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

}  // namespace

QColor accent(const QPalette& palette, qreal opacity) {
    return withOpacity(VellumarkDesign::accent(palette), opacity);
}
QColor primary(const QPalette& palette, qreal opacity) {
    return withOpacity(palette.color(QPalette::WindowText), opacity);
}
QColor secondary(const QPalette& palette, qreal opacity) {
    return withOpacity(standardColors::secondary(palette), opacity);
}
QColor tertiary(const QPalette& palette) {
    return withOpacity(palette.color(QPalette::WindowText), 0.3);
}
QColor green(const QPalette& palette) {
    return QColor::fromRgb(standardColors::isDark(palette) ? 0x30D158 : 0x28A745);
}
QColor yellow(const QPalette& palette) {
    return QColor::fromRgb(standardColors::isDark(palette) ? 0xFFD60A : 0xE6B800);
}

QColor purple(const QPalette& palette) {
    return QColor::fromRgb(standardColors::isDark(palette) ? 0xBF5AF2 : 0xAF52DE);
}
QColor indigo(const QPalette& palette) {
    return QColor::fromRgb(standardColors::isDark(palette) ? 0x5E5CE6 : 0x5856D6);
}

Tint secondaryTint() {
    return [](const QPalette& p) { return secondary(p); };
}

namespace {

// The mark drawn for a name no table row knows: never blank, plainly not a real symbol.
const QString kUnknownSymbolGlyph = QStringLiteral("◆");

// A symbol name nothing can draw, as a text mark coloured at every paint.
class GlyphSymbol : public QWidget {
public:
    GlyphSymbol(QString name, qreal pointSize, Tint tint, QFont::Weight weight)
        : m_pointSize(pointSize), m_tint(std::move(tint)), m_weight(weight) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAccessibleName(name);
        setObjectName(QStringLiteral("symbol:") + name);
    }
    QSize sizeHint() const override {
        const int side = qRound(m_pointSize * 1.3);
        return {side, side};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(systemFont(m_pointSize, m_weight));
        p.setPen(m_tint ? m_tint(palette()) : palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignCenter, kUnknownSymbolGlyph);
    }

private:
    qreal m_pointSize;
    Tint m_tint;
    QFont::Weight m_weight;
};

}  // namespace

QWidget* symbol(const QString& systemName, qreal pointSize, Tint tint, QFont::Weight weight) {
    if (!tint) tint = [](const QPalette& p) { return primary(p); };
    if (SymbolView::isAvailable(systemName)) {
        auto* view = new SymbolView(systemName, pointSize, std::move(tint), nullptr, weight);
        view->setObjectName(QStringLiteral("symbol:") + systemName);
        return view;
    }
    return new GlyphSymbol(systemName, pointSize, std::move(tint), weight);
}

QIcon symbolIcon(const QString& systemName, const QColor& color, int side) {
    // Drawn once for each name, colour and size: a screen of many rows asks for the same few.
    static QHash<QString, QIcon> drawn;
    const QString key = systemName + u'|' + QString::number(color.rgba(), 16) + u'|' + QString::number(side);
    if (const auto it = drawn.constFind(key); it != drawn.constEnd()) return *it;
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    if (SymbolView::isAvailable(systemName)) {
        SymbolView::paint(p, QRectF(0, 0, side, side), systemName, color, side);
    } else {
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(systemFont(side * 0.85));
        p.setPen(color);
        p.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, kUnknownSymbolGlyph);
    }
    p.end();
    return *drawn.insert(key, QIcon(pixmap));
}

QToolButton* ellipsisMenuButton(const QString& objectName, QMenu** menu) {
    return menuButton(QStringLiteral("ellipsis.circle"), objectName, menu);
}

QToolButton* menuButton(const QString& systemName, const QString& objectName, QMenu** menu) {
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIcon(symbolIcon(systemName, secondary(button->palette())));
    button->setAccessibleName(systemName);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    *menu = new QMenu(button);
    button->setMenu(*menu);
    showsFocusRing(button);
    return button;
}

QPushButton* plainButton(const QString& text, const QString& objectName, const QString& symbolName) {
    auto* button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    if (!symbolName.isEmpty()) button->setIcon(symbolIcon(symbolName, button->palette().color(QPalette::ButtonText)));
    showsFocusRing(button);
    return button;
}

QPushButton* prominentButton(const QString& text, const QString& objectName, Tint tint) {
    auto* button = new QPushButton(text);
    if (!objectName.isEmpty()) button->setObjectName(objectName);
    button->setAutoDefault(false);
    showsFocusRing(button);
    QPalette palette = button->palette();
    const QColor fill = tint ? tint(palette) : accent(palette);
    palette.setColor(QPalette::Button, fill);
    palette.setColor(QPalette::ButtonText, Qt::white);
    // Disabled, it fades, so it never reads as ready to press.
    // The style draws the button opaque: the faded accent is mixed with the window colour.
    const QColor window = palette.color(QPalette::Window);
    const QColor full = accent(palette);
    const auto mix = [&](int a, int b) { return int(a * 0.4 + b * 0.6); };
    palette.setColor(QPalette::Disabled, QPalette::Button,
                     QColor(mix(full.red(), window.red()), mix(full.green(), window.green()),
                            mix(full.blue(), window.blue())));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(255, 255, 255, 210));
    button->setPalette(palette);
    return button;
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, VellumarkDesign::line(palette));
    line->setPalette(palette);
    return line;
}

namespace {

// Both text roles: a label inside a scroll area's viewport draws with the base's text colour.
void tintText(QWidget* widget, const Tint& tint) {
    QPalette palette = widget->palette();
    const QColor color = tint(palette);
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

// An arc that turns while the widget is shown.
class Spinner : public QWidget {
public:
    explicit Spinner(int side) : m_side(side) {
        setObjectName(QStringLiteral("spinner"));
        setFixedSize(side, side);
        m_timer.setInterval(80);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent*) override { m_timer.start(); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal line = std::max(1.5, m_side / 8.0);
        const QRectF box = QRectF(rect()).adjusted(line, line, -line, -line);
        p.setPen(QPen(secondary(palette(), 0.25), line));
        p.drawEllipse(box);
        p.setPen(QPen(secondary(palette()), line, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(box, -m_angle * 16, 100 * 16);
    }

private:
    int m_side;
    int m_angle = 0;
    QTimer m_timer;
};

}  // namespace

QWidget* spinner(int side) {
    return new Spinner(side);
}

QLabel* label(const QString& text, const QFont& font, Tint tint, bool wraps) {
    auto* view = new QLabel(text);
    view->setFont(font);
    view->setTextFormat(Qt::PlainText);
    view->setWordWrap(wraps);
    if (tint) tintText(view, tint);
    return view;
}

QListWidget* sidebarList(const QString& objectName) {
    auto* list = new QListWidget;
    list->setObjectName(objectName);
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    list->setSpacing(1);
    QPalette palette = list->palette();
    palette.setColor(QPalette::Highlight, accent(palette, 0.18));
    palette.setColor(QPalette::HighlightedText, palette.color(QPalette::Text));
    list->setPalette(palette);
    return list;
}

void selectTaggedRow(QListWidget* list, int role, const std::optional<QString>& tag) {
    QListWidgetItem* current = nullptr;
    for (int i = 0; tag && i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        const QString itemTag = item->data(role).toString();
        if (!itemTag.isEmpty() && itemTag.compare(*tag, Qt::CaseInsensitive) == 0) current = item;
    }
    list->setCurrentItem(current);
    if (!current) list->clearSelection();
}

QLabel* oneLineLabel(const QString& text, const QFont& font, Tint tint) {
    auto* view = new orvel::KitLabel(text, font, orvel::KitLabel::Lines::one);
    if (tint) tintText(view, tint);
    return view;
}

QHBoxLayout* row(int spacing, QWidget* owner) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QVBoxLayout* column(int spacing, QWidget* owner) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QWidget* verticalDivider() {
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedWidth(1);
    return divider;
}

QScrollArea* contentScrollArea(const QString& objectName) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return scroll;
}

namespace {

// How wide the ring's line is: the rest of its reach is a gap that keeps it apart from the
// control's own edge.
constexpr qreal kFocusRingWidth = 2.25;
// What a control brought into view by the keyboard keeps between itself and the area's edge.
constexpr int kRevealRoom = kFocusRingReach + 8;

// The focus frame's placement: the ring's reach around the control, and above its neighbours
// (a segment's ring is not covered by the segment beside it). The frame's own parent is then
// the window or the viewport of the nearest scroll area, so the ring is never cut by a row.
class FocusRingStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_FocusFrameHMargin || metric == PM_FocusFrameVMargin) return kFocusRingReach;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_FocusFrame_AboveWidget) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QStyle* focusRingStyle() {
    static QPointer<QStyle> style;
    if (!style) {
        style = new FocusRingStyle;
        style->setParent(qApp);
    }
    return style;
}

// Qt's focus frame, which follows the control as it moves and may draw outside it, drawn as
// the program's ring.
class FocusRing : public QFocusFrame {
public:
    explicit FocusRing(qreal radius) : m_radius(radius) {
        setObjectName(QStringLiteral("focusRing"));
        setStyle(focusRingStyle());
    }

    // Qt's frame hides itself when the control lies outside the frame's parent at the moment
    // it gets the focus (Tab to a control scrolled out of view), and does not come back once
    // the control is scrolled in: while its control shows, the ring stays (the parent clips it).
    void setVisible(bool visible) override {
        if (!visible && widget() && widget()->isVisible()) return;
        QFocusFrame::setVisible(visible);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal inset = kFocusRingWidth / 2;
        const qreal radius = m_radius + kFocusRingReach - inset;
        p.setPen(QPen(accent(palette()), kFocusRingWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
    }

private:
    qreal m_radius;
};

// Shows the ring while the control has the focus. It lives with the control and takes its
// ring with it.
class FocusRingWatcher : public QObject {
public:
    static inline const QString kName = QStringLiteral("focusRingWatcher");

    FocusRingWatcher(QWidget* control, qreal radius) : QObject(control), m_control(control), m_radius(radius) {
        setObjectName(kName);
        control->installEventFilter(this);
    }
    ~FocusRingWatcher() override {
        if (!m_ring) return;
        m_ring->setWidget(nullptr);
        // The ring is a child of the window (or of a viewport): whoever is taking that apart
        // may hold it in a list of children to delete, so it goes later unless it has no parent.
        if (m_ring->parent())
            m_ring->deleteLater();
        else
            delete m_ring.data();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_control) {
            if (event->type() == QEvent::FocusIn) {
                if (!m_ring) m_ring = new FocusRing(m_radius);
                m_ring->setWidget(m_control);
                m_ring->show();
                m_ring->raise();
            } else if (event->type() == QEvent::FocusOut && m_ring) {
                m_ring->setWidget(nullptr);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_control;
    qreal m_radius;
    QPointer<FocusRing> m_ring;
};

// The widgets a layout holds, in its order, nested layouts included.
void collectLaidOut(const QLayout* layout, QList<QWidget*>& into) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget())
            into.append(widget);
        else if (const QLayout* nested = item->layout())
            collectLaidOut(nested, into);
    }
}

// Every widget inside `root`, depth first: a widget's children in the order its layout places
// them, then any it does not lay out in the order they were added. Child windows are not part
// of it.
void collectWidgets(const QWidget* root, QList<QWidget*>& into) {
    QList<QWidget*> children;
    if (root->layout()) collectLaidOut(root->layout(), children);
    children.removeIf([root](const QWidget* widget) { return widget->parentWidget() != root; });
    for (QObject* child : root->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !children.contains(widget)) children.append(widget);
    }
    for (QWidget* widget : std::as_const(children)) {
        if (widget->isWindow()) continue;
        into.append(widget);
        collectWidgets(widget, into);
    }
}

bool isTabStop(const QWidget* widget, const QWidget* root) {
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget->focusProxy() &&
           widget->isEnabled() && widget->isVisibleTo(root);
}

}  // namespace

void showsFocusRing(QWidget* control, qreal radius) {
    // Once: a control passed on to a component that marks its parts keeps its one ring.
    if (control->findChild<QObject*>(FocusRingWatcher::kName, Qt::FindDirectChildrenOnly)) return;
    new FocusRingWatcher(control, radius);
}

QList<QWidget*> tabStops(const QWidget* root) {
    QList<QWidget*> widgets;
    collectWidgets(root, widgets);
    QList<QWidget*> stops;
    for (QWidget* widget : std::as_const(widgets))
        if (isTabStop(widget, root)) stops.append(widget);
    return stops;
}

bool focusNextTabStop(QWidget* root, bool next) {
    QList<QWidget*> widgets;
    collectWidgets(root, widgets);
    // The focused widget's place counts even when it is no stop itself (a box of a list that
    // is one stop, a widget being hidden).
    QWidget* focused = QApplication::focusWidget();
    const qsizetype from = focused && root->isAncestorOf(focused) ? widgets.indexOf(focused) : -1;
    const qsizetype count = widgets.size();
    for (qsizetype step = 1; step <= count; ++step) {
        qsizetype index = from < 0 ? (next ? step - 1 : count - step) : from + (next ? step : -step);
        index = ((index % count) + count) % count;
        if (isTabStop(widgets[index], root)) {
            focusAndReveal(widgets[index], next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

void focusAndReveal(QWidget* widget, Qt::FocusReason reason) {
    // A part just built has its place once its layouts have run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    widget->setFocus(reason);
    // Inside out, up to the widget's own window.
    for (QWidget* ancestor = widget->parentWidget(); ancestor;
         ancestor = ancestor->isWindow() ? nullptr : ancestor->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(ancestor);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(widget)) continue;
        // The area sizes its content anew first: the content may just have grown.
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(area, &request);
        // The whole control with its ring and a little room around it, also when the control
        // already shows but sits against the edge (where Qt's own reveal leaves it).
        const QPoint centre = widget->mapTo(area->widget(), widget->rect().center());
        area->ensureVisible(centre.x(), centre.y(), widget->width() / 2 + kRevealRoom,
                            widget->height() / 2 + kRevealRoom);
    }
}

namespace {

// Keeps a sheet where `placeSheet` puts it: centred across its window, below the window's
// header, on the screen. It places the sheet again while the window moves or changes size, or
// the header changes height (the desktop may place or frame a window after it shows, and a
// header's contents may arrive later), until the person moves the sheet.
class SheetPlacement : public QObject {
public:
    static inline const QString kName = QStringLiteral("sheetPlacement");

    SheetPlacement(QWidget* sheet, QWidget* window) : QObject(sheet), m_sheet(sheet), m_window(window) {
        setObjectName(kName);
        m_header = window->findChild<QWidget*>(kWindowHeaderName);
        if (m_header) m_header->installEventFilter(this);
        // The platform window tells every move and size change, also one made while it was
        // being shown; the widget has its new place once the change has been handled.
        if (QWindow* handle = window->windowHandle()) {
            for (auto changed :
                 {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
                connect(handle, changed, this, &SheetPlacement::follow, Qt::QueuedConnection);
        }
    }

    void place() {
        if (!m_window) return;
        const QSize size = m_sheet->size();
        // The platform window's place, which the widget learns of only later.
        const QWindow* handle = m_window->windowHandle();
        const QRect area = handle ? handle->geometry() : m_window->geometry();
        int left = area.left() + (area.width() - size.width()) / 2;
        int top = area.top() + (area.height() - size.height()) / 2;
        if (m_header && m_header->isVisible())
            top = std::max(top, area.top() + m_header->mapTo(m_window, QPoint(0, m_header->height())).y());
        if (const QScreen* screen = m_window->screen()) {
            const QRect room = screen->availableGeometry();
            left = std::clamp(left, room.left(), std::max(room.left(), room.right() + 1 - size.width()));
            top = std::clamp(top, room.top(), std::max(room.top(), room.bottom() + 1 - size.height()));
        }
        m_placed = QPoint(left, top);
        m_sheet->move(m_placed);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) follow();
        return QObject::eventFilter(watched, event);
    }

    // Places the sheet again unless the person has moved it.
    void follow() {
        if (m_sheet->pos() == m_placed) place();
    }

private:
    QWidget* m_sheet;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_header;
    QPoint m_placed;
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

void paintRoundedRect(QWidget* widget, const QRectF& rect, qreal radius, const QColor& fill,
                      const QColor& stroke, qreal lineWidth, Qt::PenStyle style) {
    QPainter p(widget);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal inset = lineWidth / 2;
    const QRectF shape = rect.adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(shape, radius, radius);
    if (fill.alpha() > 0) p.fillPath(path, fill);
    if (stroke.alpha() > 0) {
        QPen pen(stroke, lineWidth, style);
        if (style == Qt::CustomDashLine) pen.setDashPattern({3.0 / lineWidth, 3.0 / lineWidth});
        p.setPen(pen);
        p.drawPath(path);
    }
}

}  // namespace vm::viewParts
