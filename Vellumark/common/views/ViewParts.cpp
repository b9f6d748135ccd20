#include "Vellumark/common/views/ViewParts.h"

#include <algorithm>

#include <QApplication>
#include <QFocusFrame>
#include <QFrame>
#include <QGridLayout>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QTimer>

#include "Vellumark/common/views/AccessibleParts.h"
#include "Vellumark/common/views/VellumarkDesign.h"
#include "suitekit/views/MeasuredLabel.h"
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

QToolButton* ellipsisMenuButton(const QString& objectName, const QString& accessibleName, QMenu** menu) {
    return menuButton(QStringLiteral("ellipsis.circle"), objectName, accessibleName, menu);
}

QToolButton* menuButton(const QString& systemName, const QString& objectName, const QString& accessibleName,
                        QMenu** menu) {
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIcon(symbolIcon(systemName, secondary(button->palette())));
    button->setAccessibleName(accessibleName);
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
    // The program's style fills it with its colour as it is, which the built-in style pales.
    button->setProperty(kProminentProperty, true);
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
    auto* view = new MeasuredLabel(text);
    view->setFont(font);
    view->setTextFormat(Qt::PlainText);
    view->setWordWrap(wraps);
    if (tint) tintText(view, tint);
    return view;
}

QListWidget* sidebarList(const QString& objectName, const QString& accessibleName) {
    auto* list = new QListWidget;
    list->setObjectName(objectName);
    list->setAccessibleName(accessibleName);
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    list->setSpacing(1);
    QPalette palette = list->palette();
    palette.setColor(QPalette::Highlight, accent(palette, 0.18));
    palette.setColor(QPalette::HighlightedText, palette.color(QPalette::Text));
    list->setPalette(palette);
    // Its rows' "⋯" buttons are reachable by a screen reader too.
    exposeRowControls(list);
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

QScrollArea* contentScrollArea(const QString& objectName, TextWidth width) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    if (width == TextWidth::steady) showsVerticalBarOnlyToScroll(scroll);
    // The area itself draws no focus: Tab goes to the controls inside it, which it scrolls into view.
    scroll->setFocusPolicy(Qt::NoFocus);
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

    void setRadius(qreal radius) {
        m_radius = radius;
        update();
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
        paintFocusRing(p, QRectF(rect()), m_radius + kFocusRingReach, palette());
    }

private:
    qreal m_radius;
};

// Shows the ring while the control has the focus. It lives with the control and takes its
// ring with it.
class FocusRingWatcher : public QObject {
public:
    static inline const QString kName = QStringLiteral("focusRingWatcher");

    FocusRingWatcher(QWidget* control, qreal radius, bool byStyle)
        : QObject(control), m_control(control), m_radius(radius), m_byStyle(byStyle) {
        setObjectName(kName);
        control->installEventFilter(this);
    }

    // The program's style gives a ring of the common shape to a control it polishes, which may
    // be before or after the code that made the control names the control's own shape.
    bool isByStyle() const { return m_byStyle; }
    void setShape(qreal radius) {
        m_byStyle = false;
        if (m_radius == radius) return;
        m_radius = radius;
        if (m_ring) m_ring->setRadius(radius);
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
    bool m_byStyle;
    QPointer<FocusRing> m_ring;
};

// The items of a layout in the order a person reads them: a grid's by row and then by column,
// a box's from its start whichever way it runs, any other in its own order.
QList<QLayoutItem*> itemsInReadingOrder(const QLayout* layout) {
    QList<QLayoutItem*> items;
    for (int i = 0; i < layout->count(); ++i) items.append(layout->itemAt(i));
    if (const auto* grid = qobject_cast<const QGridLayout*>(layout)) {
        QList<std::pair<QPoint, QLayoutItem*>> placed;
        for (int i = 0; i < grid->count(); ++i) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            placed.append({QPoint(column, row), grid->itemAt(i)});
        }
        std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
            return std::pair(a.first.y(), a.first.x()) < std::pair(b.first.y(), b.first.x());
        });
        items.clear();
        for (const auto& [at, item] : placed) items.append(item);
    } else if (const auto* box = qobject_cast<const QBoxLayout*>(layout)) {
        const QBoxLayout::Direction direction = box->direction();
        if (direction == QBoxLayout::RightToLeft || direction == QBoxLayout::BottomToTop)
            std::reverse(items.begin(), items.end());
    }
    return items;
}

// The widgets a layout holds, in reading order, nested layouts included.
void collectLaidOut(const QLayout* layout, QList<QWidget*>& into) {
    for (QLayoutItem* item : itemsInReadingOrder(layout)) {
        if (QWidget* widget = item->widget())
            into.append(widget);
        else if (const QLayout* nested = item->layout())
            collectLaidOut(nested, into);
    }
}

// The parts of a widget that read before the rest of it, as `readFirst` named them.
class ReadingLead : public QObject {
public:
    static inline const QString kName = QStringLiteral("readingLead");

    ReadingLead(QWidget* owner, const QList<QWidget*>& parts) : QObject(owner) {
        setObjectName(kName);
        for (QWidget* part : parts) m_parts.append(part);
    }
    QList<QWidget*> parts() const {
        QList<QWidget*> alive;
        for (const QPointer<QWidget>& part : m_parts)
            if (part) alive.append(part);
        return alive;
    }

private:
    QList<QPointer<QWidget>> m_parts;
};

// Every widget inside `root`, depth first: the parts it reads first, then its children in the
// order its layout places them, then those it does not lay out (the rows a list places, a column
// placed by hand) from the top down and from the left. Child windows are not part of it.
void collectWidgets(const QWidget* root, QList<QWidget*>& into) {
    QList<QWidget*> lead;
    if (const QObject* reading = root->findChild<QObject*>(ReadingLead::kName, Qt::FindDirectChildrenOnly))
        lead = static_cast<const ReadingLead*>(reading)->parts();
    lead.removeIf([root](const QWidget* part) { return part->isWindow() || !root->isAncestorOf(part); });
    for (QWidget* part : std::as_const(lead)) {
        into.append(part);
        collectWidgets(part, into);
    }
    const qsizetype rest = into.size();
    QList<QWidget*> children;
    if (root->layout()) collectLaidOut(root->layout(), children);
    children.removeIf([root](const QWidget* widget) { return widget->parentWidget() != root; });
    QList<QWidget*> placed;
    for (QObject* child : root->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !children.contains(widget)) placed.append(widget);
    }
    std::stable_sort(placed.begin(), placed.end(), [](const QWidget* a, const QWidget* b) {
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    children += placed;
    for (QWidget* widget : std::as_const(children)) {
        if (widget->isWindow()) continue;
        into.append(widget);
        collectWidgets(widget, into);
    }
    // What was read first is not read again.
    if (lead.isEmpty()) return;
    const auto inLead = [&lead](const QWidget* widget) {
        return std::ranges::any_of(lead, [widget](const QWidget* part) {
            return part == widget || part->isAncestorOf(widget);
        });
    };
    into.erase(std::remove_if(into.begin() + rest, into.end(), inLead), into.end());
}

bool isTabStop(const QWidget* widget, const QWidget* root) {
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget->focusProxy() &&
           widget->isEnabled() && widget->isVisibleTo(root);
}

// The focus of a control that was turned off while it held it (its action running): it waits on
// a part around the control that answers no key, so that a key pressed meanwhile does nothing
// rather than what the next control does, and goes back to the control when it is on again,
// unless the person has moved it since.
class FocusHold : public QObject {
public:
    static inline const QString kName = QStringLiteral("focusHold");

    // Holds the focus of `control` on `holder`, an enabled part around it.
    static void hold(QWidget* control, QWidget* holder) {
        delete holder->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly);
        new FocusHold(control, holder);
        holder->setFocus(Qt::OtherFocusReason);
    }
    // The control whose focus `widget` holds; none when it holds none.
    static QWidget* heldFor(const QWidget* widget) {
        const auto* hold = widget ? static_cast<const FocusHold*>(
                                        widget->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly))
                                  : nullptr;
        return hold ? hold->m_control.data() : nullptr;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_control && event->type() == QEvent::EnabledChange && m_control->isEnabled()) {
            // The person's own move since (a click, Tab) stands.
            if (m_control->window()->focusWidget() == m_holder) m_control->setFocus(Qt::OtherFocusReason);
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    FocusHold(QWidget* control, QWidget* holder) : QObject(holder), m_control(control), m_holder(holder) {
        setObjectName(kName);
        control->installEventFilter(this);
        connect(control, &QObject::destroyed, this, &QObject::deleteLater);
    }

    QPointer<QWidget> m_control;
    QWidget* m_holder;
};

FocusRingWatcher* ringWatcher(const QWidget* control) {
    return static_cast<FocusRingWatcher*>(
        control->findChild<QObject*>(FocusRingWatcher::kName, Qt::FindDirectChildrenOnly));
}

}  // namespace

void showsFocusRing(QWidget* control, qreal radius) {
    // Once: a control passed on to a component that marks its parts keeps its one ring, of the
    // shape its maker named first.
    if (FocusRingWatcher* watcher = ringWatcher(control)) {
        if (watcher->isByStyle()) watcher->setShape(radius);
        return;
    }
    new FocusRingWatcher(control, radius, false);
}

void showsCommonFocusRing(QWidget* control) {
    if (!ringWatcher(control)) new FocusRingWatcher(control, kCommonFocusRingRadius, true);
}

bool hasFocusRing(const QWidget* control) {
    return ringWatcher(control) != nullptr;
}

void paintFocusRing(QPainter& painter, const QRectF& outline, qreal radius, const QPalette& palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = kFocusRingWidth / 2;
    const qreal corner = std::max<qreal>(0, radius - inset);
    painter.setPen(QPen(accent(palette), kFocusRingWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(outline.adjusted(inset, inset, -inset, -inset), corner, corner);
    painter.restore();
}

void readFirst(QWidget* owner, const QList<QWidget*>& parts) {
    delete owner->findChild<QObject*>(ReadingLead::kName, Qt::FindDirectChildrenOnly);
    new ReadingLead(owner, parts);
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
    // The window's own focus: while a chooser or a sheet over it is active, the control it holds
    // the focus for.
    QWidget* focused = root->window()->focusWidget();
    // Qt moves the focus on from a control that is turned off while it has it; it waits instead.
    if (focused && focused != root && root->isAncestorOf(focused) && !focused->isEnabled() &&
        focused->isVisibleTo(root)) {
        QWidget* holder = focused->parentWidget();
        while (holder != root && holder->focusPolicy() != Qt::NoFocus) holder = holder->parentWidget();
        FocusHold::hold(focused, holder);
        return true;
    }
    // From where the focus waits, Tab goes on from the control it waits for.
    if (QWidget* held = FocusHold::heldFor(focused); held && root->isAncestorOf(held)) focused = held;
    QList<QWidget*> widgets;
    collectWidgets(root, widgets);
    // The focused widget's place counts even when it is no stop itself (a box of a list that
    // is one stop, a widget being hidden).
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

namespace {

void reveal(QWidget* widget);

}  // namespace

void focusAndReveal(QWidget* widget, Qt::FocusReason reason) {
    // A part just built has its place once its layouts have run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    widget->setFocus(reason);
    reveal(widget);
    // Taking the focus may lay a part out anew (a row of tiles scrolling to the one focused), and
    // a page sized anew on the way takes the scrolled place back: once more after that.
    QMetaObject::invokeMethod(
        widget, [widget] { if (widget->hasFocus()) reveal(widget); }, Qt::QueuedConnection);
}

namespace {

void reveal(QWidget* widget) {
    // Inside out, up to the widget's own window.
    for (QWidget* ancestor = widget->parentWidget(); ancestor;
         ancestor = ancestor->isWindow() ? nullptr : ancestor->parentWidget()) {
        // A control on a row of a list: the list shows the row.
        if (auto* list = qobject_cast<QAbstractItemView*>(ancestor)) {
            if (list->viewport()->isAncestorOf(widget)) {
                const QModelIndex row = list->indexAt(widget->mapTo(list->viewport(), widget->rect().center()));
                if (row.isValid()) list->scrollTo(row);
            }
            continue;
        }
        // A column that places its rows itself (and builds more as it scrolls): its bars count
        // in pixels.
        auto* scrolling = qobject_cast<QAbstractScrollArea*>(ancestor);
        if (scrolling && !qobject_cast<QScrollArea*>(ancestor)) {
            if (!scrolling->viewport()->isAncestorOf(widget)) continue;
            const QRect shown = scrolling->viewport()->rect();
            const QRect place = QRect(widget->mapTo(scrolling->viewport(), QPoint(0, 0)), widget->size())
                                    .adjusted(-kRevealRoom, -kRevealRoom, kRevealRoom, kRevealRoom);
            const auto reveal = [](QScrollBar* bar, int start, int end, int shownStart, int shownEnd) {
                if (end > shownEnd && start > shownStart)
                    bar->setValue(bar->value() + std::min(end - shownEnd, start - shownStart));
                else if (start < shownStart)
                    bar->setValue(bar->value() - (shownStart - start));
            };
            reveal(scrolling->verticalScrollBar(), place.top(), place.bottom(), shown.top(), shown.bottom());
            reveal(scrolling->horizontalScrollBar(), place.left(), place.right(), shown.left(), shown.right());
            continue;
        }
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

}  // namespace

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
