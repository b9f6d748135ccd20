/*
 * Builds and paints a set of reusable widgets: cards, headers, a search field, a check list, an
 * empty state, a scrolled column and a card that fills itself late. The painted ones read their
 * colours from the palette while painting, so the state setters just store a flag and ask for a
 * repaint. The check list and the search field watch their children through event filters; the
 * list keeps a single Tab stop that follows the focus. The scrolled column gives up part of its
 * bottom margin where that avoids scrolling. The deferred card holds two builders until it comes
 * into view or takes the focus, then runs them once.
 */
#include "Vellumark/common/views/VLComponents.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "Vellumark/common/views/VellumarkDesign.h"
#include "Vellumark/common/views/ViewParts.h"
#include "suitekit/views/OrvelViewParts.h"
#include "suitekit/views/PlatformStyle.h"

namespace vm {

namespace {

// Installs the layout on `parent` itself and returns that same widget, so the call fits into a
// constructor's initializer list. `parent` must not have a layout yet, as Qt refuses a second one.
// The alignment holds the contents at their own size in the top left corner instead of stretching
// them over the widget.
QWidget* leadingColumn(int spacing, const QMargins& margins, QWidget* parent) {
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return parent;
}

// A column whose children span its whole width, so wrapping text wraps at the card's width and
// not at its own natural width.
QWidget* fullWidthColumn(int spacing) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return column;
}

// Wraps `content` in a new widget that only adds margins. The host has no parent yet, so the
// caller must put it into a layout, which then owns it.
QWidget* hostOf(QWidget* content, const QMargins& margins) {
    auto* host = new QWidget;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(margins);
    layout->addWidget(content);
    return host;
}

}  // namespace

// Layout margins are whole pixels, so a fractional padding is rounded here: 12.5 gives margins of
// 13.
WorkspaceCard::WorkspaceCard(qreal padding, QWidget* content, QWidget* parent)
    : QWidget(parent), m_padding(padding) {
    const int p = qRound(padding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(p, p, p, p);
    layout->addWidget(content);
}

void WorkspaceCard::paintEvent(QPaintEvent*) {
    orvel::paintRoundedPanel(this, 12, VellumarkDesign::surface(palette()),
                             VellumarkDesign::border(palette()), 0.5);
}

// The card adds no margins, so the content has to bring its own. Children paint over their parent,
// and content that filled itself to the edge would cover the border drawn in `paintEvent`.
VLSettingsCard::VLSettingsCard(QWidget* content, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

// The margins do not depend on the contrast, so a change needs a repaint but no new layout.
void VLSettingsCard::setIncreasedContrast(bool increased) {
    if (m_increasedContrast == increased) return;
    m_increasedContrast = increased;
    update();
}

void VLSettingsCard::paintEvent(QPaintEvent*) {
    constexpr qreal kRadius = 14;
    constexpr qreal kLineWidth = 1.25;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    QPainterPath shape;
    shape.addRoundedRect(bounds, kRadius, kRadius);
    painter.fillPath(shape, VellumarkDesign::surface(palette()));
    // Stroked inside the outline: inset by half the line width.
    QColor stroke = palette().color(QPalette::WindowText);
    // The line is the text colour made translucent, so it turns light or dark along with the
    // palette.
    stroke.setAlphaF(borderOpacity());
    QPen pen(stroke, kLineWidth);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    // Half of 1.25 is 0.625, so the line's centre runs 0.625 inside the bounds with a radius of 14
    // - 0.625 = 13.375. Its outer edge then follows the filled shape, and the widget's bounds cut
    // nothing off.
    const qreal inset = kLineWidth / 2;
    painter.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), kRadius - inset, kRadius - inset);
}

// The base class gets padding 0 because the column carries the margins of 16.
VLGroupBox::VLGroupBox(QWidget* label, QWidget* content, QWidget* parent)
    : WorkspaceCard(0, leadingColumn(14, QMargins(16, 16, 16, 16), new QWidget), parent) {
    // The column was created in the initializer list, so it is fetched back from the card's
    // layout. This relies on `WorkspaceCard` adding its content as the first item.
    QWidget* column = layout()->itemAt(0)->widget();
    column->layout()->addWidget(label);
    column->layout()->addWidget(content);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

VLSectionHeader::VLSectionHeader(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent) {
    leadingColumn(6, {}, this);
    // The whole width, so the subtitle wraps at the header's edge rather than at its own hint.
    layout()->setAlignment(Qt::AlignTop);
    layout()->addWidget(new orvel::KitLabel(title, systemFont(23, QFont::Bold), orvel::KitLabel::Lines::wrap,
                                            orvel::KitLabel::Role::heading));
    // Shown also when empty, so the line's spacing stays.
    layout()->addWidget(orvel::secondaryLabel(subtitle, TextStyle::callout));
    setAccessibleName(title);
}

VLSearchField::VLSearchField(const QString& title, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(11, 9, 11, 9);
    layout->setSpacing(8);
    layout->addWidget(new SymbolView(QStringLiteral("magnifyingglass"),
                                     textStyleMetrics(TextStyle::body).pointSize, standardColors::secondary));
    m_field = new QLineEdit;
    m_field->setFrame(false);
    m_field->setPlaceholderText(title);
    m_field->setAccessibleName(title);
    layout->addWidget(m_field, 1);
    m_clear = new QToolButton;
    m_clear->setAutoRaise(true);
    m_clear->setAccessibleName(QStringLiteral("검색어 지우기"));
    auto* clearSymbol =
        new SymbolView(QStringLiteral("xmark.circle.fill"), textStyleMetrics(TextStyle::body).pointSize,
                       standardColors::secondary, m_clear);
    // The symbol lies over the whole button and would otherwise take the clicks meant for it.
    clearSymbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The button has no icon or text of its own to size it, and the symbol is in no layout, so the
    // size is taken from the symbol.
    m_clear->setFixedSize(clearSymbol->sizeHint());
    m_clear->setVisible(false);
    layout->addWidget(m_clear);
    // Clearing the field raises its `textChanged`, which hides the button and passes the empty
    // text on, so typing and clearing share one path.
    connect(m_clear, &QToolButton::clicked, m_field, [this] { m_field->clear(); });
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_clear->setVisible(!text.isEmpty());
        Q_EMIT textChanged(text);
    });
}

// Accessories line up after the clear button in the order they are added. The field keeps the
// spare width, since it alone was given a stretch.
void VLSearchField::addAccessory(QWidget* accessory) {
    layout()->addWidget(accessory);
}

void VLSearchField::setHighlighted(bool highlighted) {
    if (m_highlighted == highlighted) return;
    m_highlighted = highlighted;
    update();
}

// The focus frame is painted by this widget, not by the line edit, so a focus change of the field
// has to ask for the repaint here. The event itself goes on to the field untouched.
bool VLSearchField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
    return QWidget::eventFilter(watched, event);
}

void VLSearchField::paintEvent(QPaintEvent*) {
    if (m_highlighted || m_field->hasFocus())
        orvel::paintRoundedPanel(this, 12, VellumarkDesign::surface(palette()), VellumarkDesign::accent(palette()),
                                 1.5);
    else
        orvel::paintRoundedPanel(this, 12, VellumarkDesign::surface(palette()), VellumarkDesign::border(palette()),
                                 0.5);
}

VLCheckList::VLCheckList(int spacing, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    // Room for the focus ring of a box at the edge, inside a scroll area that would cut it.
    const int room = viewParts::kFocusRingReach;
    layout->setContentsMargins(room, room, room, room);
    layout->setSpacing(spacing);
}

// The first box becomes the list's Tab stop and later ones take the focus by click only. The order
// of adding is also the order in which the arrow keys walk.
void VLCheckList::addBox(QCheckBox* box) {
    layout()->addWidget(box);
    m_boxes.append(box);
    box->installEventFilter(this);
    viewParts::showsFocusRing(box);
    if (m_stop)
        box->setFocusPolicy(Qt::ClickFocus);
    else
        makeTabStop(box);
}

void VLCheckList::makeTabStop(QCheckBox* box) {
    if (m_stop == box) return;
    // Only the stop takes the focus by Tab; the others still take it by a click.
    if (m_stop) m_stop->setFocusPolicy(Qt::ClickFocus);
    m_stop = box;
    m_stop->setFocusPolicy(Qt::StrongFocus);
}

// Walks from `from` in the direction of `offset`, counting only enabled, shown boxes, and returns
// the last one it reached. With A, B disabled and C, an offset of 1 from A gives C. An offset
// larger than what is left stops at the last usable box, and with none in that direction `from`
// itself comes back. `from` must be in the list.
QCheckBox* VLCheckList::neighbour(QCheckBox* from, int offset) const {
    const auto usable = [](const QCheckBox* box) { return box->isEnabled() && !box->isHidden(); };
    QCheckBox* found = from;
    const qsizetype start = m_boxes.indexOf(from);
    const int direction = offset < 0 ? -1 : 1;
    int remaining = std::abs(offset);
    for (qsizetype i = start + direction; remaining > 0 && i >= 0 && i < m_boxes.size(); i += direction) {
        if (!usable(m_boxes[i])) continue;
        found = m_boxes[i];
        --remaining;
    }
    return found;
}

bool VLCheckList::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QCheckBox*>(watched);
    if (!box || !m_boxes.contains(box)) return QWidget::eventFilter(watched, event);
    // A click or a focus set by code moves the stop too, so Tab later returns to the box last
    // used.
    if (event->type() == QEvent::FocusIn) makeTabStop(box);
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Combinations with Shift, Ctrl and the like are left to others. The keypad modifier is let
    // through because macOS sets it on plain arrow keys.
    if (key->modifiers() & ~Qt::KeypadModifier) return QWidget::eventFilter(watched, event);
    const int all = int(m_boxes.size());
    QCheckBox* target = nullptr;
    switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left: target = neighbour(box, -1); break;
        case Qt::Key_Down:
        case Qt::Key_Right: target = neighbour(box, 1); break;
        // An offset of the full count is more than any box can have on one side, so Home and End
        // run to the outermost usable box.
        case Qt::Key_Home: target = neighbour(box, -all); break;
        case Qt::Key_End: target = neighbour(box, all); break;
        // Other keys go on to the box, so Space still toggles it.
        default: return QWidget::eventFilter(watched, event);
    }
    // At an end the focus stays; the key is used up either way, so it never scrolls the list away.
    if (target != box) {
        makeTabStop(target);
        viewParts::focusAndReveal(target, Qt::OtherFocusReason);
    }
    return true;
}

VLEmptyState::VLEmptyState(const QString& title, const QString& detail, const QString& icon, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(12);
    // This stretch and the equal one at the end keep the group in the vertical middle.
    layout->addStretch(1);
    auto* symbol = new SymbolView(icon, 32, standardColors::secondary, nullptr, QFont::Light);
    symbol->setAccessibleName({});
    layout->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* titleLabel = new orvel::KitLabel(title, textStyleFont(TextStyle::title3, QFont::DemiBold));
    titleLabel->setAlignment(Qt::AlignHCenter);
    layout->addWidget(titleLabel, 0, Qt::AlignHCenter);
    auto* detailLabel = orvel::secondaryLabel(detail, TextStyle::callout);
    detailLabel->setAlignment(Qt::AlignHCenter);
    // Wraps within its maximum width, as a column centred in the space beside it.
    detailLabel->setMaximumWidth(380);
    detailLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The label has the only stretch factor, so it grows first and the outer stretches share what
    // its maximum leaves. At a width of 600 the margins leave 544: the label takes 380 and each
    // side 82. Below 380 the label gets the whole row.
    auto* detailRow = new QHBoxLayout;
    detailRow->addStretch();
    detailRow->addWidget(detailLabel, 1);
    detailRow->addStretch();
    layout->addLayout(detailRow);
    layout->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize VLScrollColumn::minimumSizeHint() const {
    const QSize least = QWidget::minimumSizeHint();
    // Without a layout the hint is invalid and is passed on as it is, since fitting it would turn
    // it into a real height.
    return least.isValid() ? QSize(least.width(), fitted(least.height())) : least;
}

int VLScrollColumn::heightForWidth(int width) const {
    const int height = QWidget::heightForWidth(width);
    // A negative height means that the height does not depend on the width, and it must stay
    // negative.
    return height < 0 ? height : fitted(height);
}

// The full bottom margin, remembered at the first call because `fitFoot` later changes the
// layout's own. The margin has to be set before the column is first measured; a later one would
// not be noticed here.
int VLScrollColumn::foot() const {
    if (!m_foot) m_foot = footNow();
    return *m_foot;
}

int VLScrollColumn::footNow() const {
    return layout() ? layout()->contentsMargins().bottom() : 0;
}

// Swaps the current bottom margin in `laidOut` for the full one, then gives up as much of it as
// makes the column fit the viewport. With parts of 480 and a foot of 24, a viewport of 490 gives
// 490 instead of 504. A viewport of 470 cannot hold the parts anyway, so the column keeps 504 and
// scrolls with its full foot.
int VLScrollColumn::fitted(int laidOut) const {
    const int parts = laidOut - footNow();
    const int whole = parts + foot();
    const int room = m_scroll->viewport()->height();
    return whole > room && parts <= room ? room : whole;
}

void VLScrollColumn::fitFoot() {
    QLayout* column = layout();
    if (!column) return;
    // Asks the base class, because this class's own overrides return heights that are already
    // fitted.
    const int laidOut = column->hasHeightForWidth() ? QWidget::heightForWidth(width()) : QWidget::minimumSizeHint().height();
    // The margin takes the height the parts leave, between nothing and the full foot: 490 - 480
    // leaves 10, while a height of 600 is held to 24.
    const int bottom = std::clamp(height() - (laidOut - footNow()), 0, foot());
    // Setting margins requests another layout, so an unchanged value stops here and the resizing
    // settles.
    if (bottom == footNow()) return;
    QMargins margins = column->contentsMargins();
    margins.setBottom(bottom);
    column->setContentsMargins(margins);
}

bool VLScrollColumn::event(QEvent* event) {
    if (event->type() == QEvent::Resize) fitFoot();
    const bool handled = QWidget::event(event);
    // The column's height may have changed, so the scroll area is told to measure it again. The
    // request is posted, so it is handled after this event is finished.
    if (event->type() == QEvent::LayoutRequest)
        QCoreApplication::postEvent(m_scroll, new QEvent(QEvent::LayoutRequest));
    return handled;
}

VLDeferredSettingsCard::VLDeferredSettingsCard(const QString& title, const QString& subtitle,
                                               Builder accessory, Builder details, QWidget* parent)
    : QWidget(parent), m_accessory(std::move(accessory)), m_details(std::move(details)) {
    m_body = fullWidthColumn(13);
    auto* heading = fullWidthColumn(6);
    heading->layout()->addWidget(new orvel::KitLabel(
        title, systemFont(24, QFont::Bold), orvel::KitLabel::Lines::wrap, orvel::KitLabel::Role::heading));
    m_subtitle = orvel::secondaryLabel(subtitle, TextStyle::callout);
    m_subtitle->setObjectName(QStringLiteral("settingsCardSubtitle"));
    heading->layout()->addWidget(m_subtitle);
    heading->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_body->layout()->addWidget(heading);
    m_card = new VLSettingsCard(hostOf(m_body, QMargins(18, 17, 18, 17)));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_card);
    // Until it is built the card is a Tab stop itself, so that the keyboard can reach controls
    // that do not exist yet.
    setFocusPolicy(Qt::TabFocus);
}

QString VLDeferredSettingsCard::subtitle() const {
    return m_subtitle->text();
}

void VLDeferredSettingsCard::setSubtitle(const QString& subtitle) {
    m_subtitle->setText(subtitle);
}

void VLDeferredSettingsCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Inside a scroll area the card also comes into view by scrolling, without moving itself.
    if (!m_watchesScrolling && !isBuilt()) {
        for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(ancestor)) {
                connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this,
                        &VLDeferredSettingsCard::buildWhenInView);
                connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this,
                        &VLDeferredSettingsCard::buildWhenInView);
                m_watchesScrolling = true;
                break;
            }
        }
    }
    buildWhenInView();
}

void VLDeferredSettingsCard::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    buildWhenInView();
}

void VLDeferredSettingsCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    buildWhenInView();
}

// Whether some of the card lies inside every ancestor up to its window, as a viewport clips it.
bool VLDeferredSettingsCard::isInView() const {
    if (!isVisible()) return false;
    QRect visible = rect();
    QPoint offset;
    for (const QWidget* widget = this; widget->parentWidget() && !widget->isWindow();
         widget = widget->parentWidget()) {
        // `offset` is the parent's origin in the card's coordinates. Take a card 200 high at 500
        // in a page scrolled by 100 under a viewport 300 high: the viewport spans -400 to -100, so
        // nothing shows. Scrolled by 350 it spans -150 to 150, and the card's top 150 rows are in
        // view.
        offset -= widget->pos();
        visible &= QRect(offset, widget->parentWidget()->size());
        if (visible.isEmpty()) return false;
    }
    return true;
}

void VLDeferredSettingsCard::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Must come before the stops are collected, since the controls are made here.
    build();
    // Shift+Tab enters the card from behind, so it lands on the last control instead of the first.
    const bool forward = event->reason() != Qt::BacktabFocusReason;
    const QList<QWidget*> stops = viewParts::tabStops(this);
    if (!stops.isEmpty())
        viewParts::focusAndReveal(forward ? stops.first() : stops.last(), event->reason());
    else
        viewParts::focusNextTabStop(window(), forward);
}

void VLDeferredSettingsCard::buildWhenInView() {
    if (!isBuilt() && isInView()) build();
}

void VLDeferredSettingsCard::build() {
    if (isBuilt()) return;
    // From now on the controls inside take the focus, and the card must not be an extra stop
    // before them.
    setFocusPolicy(Qt::NoFocus);
    // Both builders leave the members before either runs, so a call that comes back here while one
    // is running cannot run them twice. What they captured is released when this function returns.
    Builder accessory = std::exchange(m_accessory, nullptr);
    Builder details = std::exchange(m_details, nullptr);
    const auto add = [this](QWidget* view) {
        m_body->layout()->addWidget(view);
        // Shown now rather than on the next turn of the event loop (as a layout shows a new
        // child), so the focus can move into it at once; a part that hid itself stays hidden.
        if (isVisible() && !(view->isHidden() && view->testAttribute(Qt::WA_WState_ExplicitShowHide)))
            view->show();
    };
    if (accessory) {
        if (QWidget* view = accessory()) {
            // Stretches the accessory over the card's width but keeps its own vertical policy. The
            // details are added below it with their policy unchanged, and a builder that returns
            // null adds nothing.
            view->setSizePolicy(QSizePolicy::Expanding, view->sizePolicy().verticalPolicy());
            add(view);
        }
    }
    if (details) {
        if (QWidget* view = details()) add(view);
    }
}

}  // namespace vm
