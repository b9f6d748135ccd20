/*
 * Supplies the parts that the sermon views are built from: labels, badges and buttons, a choice
 * tile that paints itself, arrow-key movement among tiles and a sideways scrolling row. They work
 * together through the keyboard focus: TileGroup leaves one tile as the Tab stop and moves the
 * focus on arrow keys, while HorizontalStrip listens to the application's focus changes and
 * scrolls the focused tile into view. Panels and tiles take their colours as functions of the
 * palette and call them at each paint. The helpers at the end show, add and remove widgets while
 * the layout around them is live.
 */
#include "Vellumark/sermon/views/SermonViewParts.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <QWheelEvent>
#include <cmath>
#include <mutex>

#include "Vellumark/common/views/VLComponents.h"
#include "Vellumark/common/views/VellumarkDesign.h"

namespace vm::sermonViews {

using namespace viewParts;

// The last kind leaves the switch for the return below, so each path yields a label; with no
// default case, a compiler can warn when a new kind is left out.
QString kindLabel(SermonMaterialKind kind) {
    switch (kind) {
        case SermonMaterialKind::bible:
            return QStringLiteral("성경구절");
        case SermonMaterialKind::responsiveReading:
            return QStringLiteral("교독문");
        case SermonMaterialKind::hymn:
            break;
    }
    return QStringLiteral("찬송가");
}

QString kindSymbol(SermonMaterialKind kind) {
    switch (kind) {
        case SermonMaterialKind::bible:
            return QStringLiteral("book.closed");
        case SermonMaterialKind::responsiveReading:
            return QStringLiteral("person.2");
        case SermonMaterialKind::hymn:
            break;
    }
    return QStringLiteral("music.note.list");
}

// Bibles are told apart by their translation, so its raw value becomes part of the identifier; the
// other two kinds have one fixed identifier each.
QString sermonResourceIdentifier(const SermonDataResource& resource) {
    switch (resource.kind) {
        case SermonDataResource::Kind::bible:
            return QStringLiteral("bible-") + rawValue(resource.translation);
        case SermonDataResource::Kind::responsiveReadings:
            return QStringLiteral("responsive-readings");
        case SermonDataResource::Kind::hymns:
            break;
    }
    return QStringLiteral("hymns");
}

// Input of nothing but white space counts as no query.
bool hasQuery(const QString& input) {
    return !input.trimmed().isEmpty();
}

QHBoxLayout* rowLayout(QWidget* host, int spacing) {
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QVBoxLayout* columnLayout(QWidget* host, int spacing) {
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QWidget* symbolLabel(const QString& text, const QString& symbolName, const QFont& font, Tint tint, bool wraps) {
    auto* host = new QWidget;
    QHBoxLayout* row = rowLayout(host, 6);
    // QFontInfo gives the size in pixels even for a font set in points, where QFont::pixelSize
    // would return -1.
    QWidget* image = symbol(symbolName, QFontInfo(font).pixelSize(), tint, font.weight());
    // The host carries the text as its accessible name, so the symbol is given none of its own.
    image->setAccessibleName({});
    // Beside a text of several lines the symbol stays level with the first line instead of moving
    // to the middle.
    row->addWidget(image, 0, wraps ? Qt::AlignTop : Qt::AlignVCenter);
    QLabel* words = label(text, font, tint, wraps);
    words->setObjectName(QStringLiteral("symbolLabelText"));
    // A wrapping text takes the width it is given; a one-line text only what it needs.
    row->addWidget(words, wraps ? 1 : 0);
    if (!wraps) host->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    host->setAccessibleName(text);
    return host;
}

QWidget* cardTitle(const QString& text, const QString& symbolName) {
    return symbolLabel(text, symbolName, textStyleFont(TextStyle::headline));
}

namespace {

// Text on a capsule, both in one colour: the text in full, the capsule at 0.12.
class CapsuleLabel : public QLabel {
public:
    CapsuleLabel(const QString& text, Tint tint) : QLabel(text), m_tint(std::move(tint)) {
        setFont(textStyleFont(TextStyle::caption2, QFont::DemiBold));
        // The text is painted as it stands, so it must also be measured as plain text and not as
        // markup.
        setTextFormat(Qt::PlainText);
        // QLabel adds these margins to its size hint, and paintEvent draws inside contentsRect, so
        // both follow from this one line.
        setContentsMargins(8, 3, 8, 3);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QColor fill = m_tint(palette());
        fill.setAlphaF(0.12);
        const qreal radius = height() / 2.0;
        paintRoundedRect(this, rect(), radius, fill, Qt::transparent, 0);
        QPainter p(this);
        p.setPen(m_tint(palette()));
        p.setFont(font());
        p.drawText(contentsRect(), Qt::AlignCenter, text());
    }

private:
    Tint m_tint;
};

}  // namespace

QWidget* blueBadge(const QString& text, const QString& objectName) {
    auto* badge = new CapsuleLabel(text, [](const QPalette& p) { return standardColors::blue(p); });
    badge->setObjectName(objectName);
    return badge;
}

QPushButton* symbolButton(const QString& text, const QString& symbolName, bool prominent) {
    QPushButton* button = prominent ? prominentButton(text) : new QPushButton(text);
    // In a dialog, an auto-default button could be pressed by a Return meant for another field.
    button->setAutoDefault(false);
    const QColor tint = prominent ? QColor(Qt::white) : button->palette().color(QPalette::ButtonText);
    button->setIcon(symbolIcon(symbolName, tint, 14));
    return button;
}

QToolButton* closePreviewButton(std::function<void()> action) {
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("sermonPreviewCloseButton"));
    button->setAutoRaise(true);
    const int side = int(textStyleMetrics(TextStyle::title3).pointSize);
    button->setIcon(symbolIcon(QStringLiteral("xmark.circle.fill"), secondary(button->palette()), side));
    button->setIconSize(QSize(side, side));
    button->setToolTip(QStringLiteral("미리보기 닫기"));
    button->setAccessibleName(QStringLiteral("미리보기 닫기"));
    // The button is also the connection's context, so the stored action is destroyed along with
    // it.
    QObject::connect(button, &QToolButton::clicked, button, [action = std::move(action)] { action(); });
    return button;
}

// The opacity is a share of the base strength of 0.2: an opacity of 0.5 gives 0.1.
QColor quaternary(const QPalette& palette, qreal opacity) {
    return primary(palette, 0.2 * opacity);
}

QWidget* readOnlyTextEditor(const QString& text, const QString& objectName) {
    auto* frame = new RoundedPanel(6, {}, [](const QPalette& p) { return quaternary(p); });
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(5, 5, 5, 5);
    auto* editor = new QPlainTextEdit(text);
    editor->setObjectName(objectName);
    editor->setReadOnly(true);
    // This has to follow setReadOnly, which sets the interaction flags itself and would drop the
    // selection by keyboard.
    editor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    editor->setFrameShape(QFrame::NoFrame);
    editor->setFont(textStyleFont(TextStyle::body));
    // Neither the editor nor its viewport fills itself, and the panel has only a stroke, so the
    // ground behind the frame shows through.
    editor->viewport()->setAutoFillBackground(false);
    editor->setAutoFillBackground(false);
    layout->addWidget(editor);
    return frame;
}

QWidget* separatorLine() {
    auto* line = new RoundedPanel(0, [](const QPalette& p) { return VellumarkDesign::line(p); });
    line->setObjectName(QStringLiteral("separatorLine"));
    line->setFixedHeight(1);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return line;
}

// --- RoundedPanel ------------------------------------------------------------------------------

RoundedPanel::RoundedPanel(qreal radius, Tint fill, Tint stroke, qreal lineWidth, QWidget* parent)
    : QWidget(parent), m_radius(radius), m_fill(std::move(fill)), m_stroke(std::move(stroke)), m_lineWidth(lineWidth) {}

// Either tint may be an empty function, which must not be called: a missing one paints
// transparent, and without a stroke the line width is 0 as well.
void RoundedPanel::paintEvent(QPaintEvent*) {
    paintRoundedRect(this, rect(), m_radius, m_fill ? m_fill(palette()) : QColor(Qt::transparent),
                     m_stroke ? m_stroke(palette()) : QColor(Qt::transparent), m_stroke ? m_lineWidth : 0);
}

// --- SermonChoiceButton ------------------------------------------------------------------------

namespace {

const QString kSelectedValue = QStringLiteral("선택됨");

// Accessibility of a choice: a button whose value or selected state tells whether it is chosen.
class ChoiceAccessible : public QAccessibleWidget {
public:
    explicit ChoiceAccessible(SermonChoiceButton* button) : QAccessibleWidget(button, QAccessible::Button) {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }
    SermonChoiceButton* button() const { return static_cast<SermonChoiceButton*>(widget()); }

    // A style announces the choice in one of two ways. Only with Selection::state are the
    // selectable and selected flags set here; with Selection::value the choice is told through
    // text() instead.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (button()->style().announces == SermonChoiceButton::Style::Selection::state) {
            state.selectable = true;
            state.selected = button()->isSelected();
        }
        return state;
    }
    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name:
                return button()->accessibleName().isEmpty() ? button()->text() : button()->accessibleName();
            case QAccessible::Value:
                return button()->accessibilityValue();
            case QAccessible::Help:
                return button()->toolTip();
            default:
                return QAccessibleWidget::text(t);
        }
    }
    QStringList actionNames() const override { return {pressAction()}; }
    // The press goes through click(), so assistive technology sets off the same signals as the
    // mouse; names other than the press action do nothing.
    void doAction(const QString& name) override {
        if (name == pressAction() && button()->isEnabled()) button()->click();
    }
};

// Qt asks the installed factories by class name, going up through the base classes. The name check
// is what justifies the static casts here and in button(); nullptr leaves the object to other
// factories.
QAccessibleInterface* choiceFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(SermonChoiceButton::staticMetaObject.className()))
        return new ChoiceAccessible(static_cast<SermonChoiceButton*>(object));
    return nullptr;
}

// The font at a share of its size.
QFont scaled(QFont font, qreal scale) {
    // A font set in points reports a pixel size of -1, so its rounded point size is used as the
    // number of pixels. The result is rounded down but never below 1: 12 at a scale of 0.9 is 10.8
    // and becomes 10.
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF());
    font.setPixelSize(std::max(1, int(std::floor(pixels * scale))));
    return font;
}

// How many lines the text takes at a width in a font, and how wide its widest line is.
struct TextFit {
    int lines = 0;
    qreal width = 0;
};

TextFit fit(const QString& text, const QFont& font, qreal width) {
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignCenter);
    // A word wider than the line is broken inside, so it shows up as an extra line in the count
    // rather than as one line that is too wide.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    TextFit result;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Each line needs its width before the next one is created, since the width decides where
        // the following line starts.
        line.setLineWidth(width);
        ++result.lines;
        result.width = std::max(result.width, line.naturalTextWidth());
    }
    layout.endLayout();
    return result;
}

}  // namespace

SermonChoiceButton::Style SermonChoiceButton::tile(const QFont& font, qreal minimumScale) {
    Style style;
    style.font = font;
    style.minimumHeight = 30;
    style.minimumScale = minimumScale;
    style.radius = 6;
    style.selectedFill = [](const QPalette& p) { return accent(p); };
    style.idleFill = [](const QPalette& p) { return secondary(p, 0.12); };
    return style;
}

// Starts from tile and overrides what differs. The minimum width of 42 also limits a fixed width
// from below, in the constructor and in sizeHint: a fixed width of 30 comes out as 42.
SermonChoiceButton::Style SermonChoiceButton::choice(bool allowsTwoLines, std::optional<int> fixedWidth) {
    Style style = tile(textStyleFont(allowsTwoLines ? TextStyle::caption : TextStyle::callout, QFont::Medium), 0.82);
    style.lines = allowsTwoLines ? 2 : 1;
    style.horizontalPadding = allowsTwoLines ? 8 : 12;
    style.minimumHeight = allowsTwoLines ? 36 : 30;
    style.minimumWidth = 42;
    style.fixedWidth = fixedWidth;
    return style;
}

SermonChoiceButton::SermonChoiceButton(const QString& text, Style style, QWidget* parent)
    : QAbstractButton(parent), m_style(std::move(style)) {
    // The factory serves the whole application, so the first button made installs it for those
    // that follow.
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(choiceFactory); });
    setText(text);
    setFont(m_style.font);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    showsFocusRing(this, m_style.radius);
    if (m_style.fixedWidth) {
        setFixedWidth(std::max(*m_style.fixedWidth, m_style.minimumWidth));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
}

void SermonChoiceButton::setSelected(bool selected) {
    // Setting the same value again ends here, so no repaint is asked for and no change is
    // announced.
    if (m_selected == selected) return;
    m_selected = selected;
    update();
    // The event marks which flag changed, not its new value; a listener reads that back from the
    // button's accessible interface.
    QAccessibleStateChangeEvent event(this, [] {
        QAccessible::State changed;
        changed.selected = true;
        return changed;
    }());
    QAccessible::updateAccessibility(&event);
}

// An unselected tile gives an empty value, as does a style that announces its choice through the
// state.
QString SermonChoiceButton::accessibilityValue() const {
    if (m_style.announces != Style::Selection::value) return {};
    return m_selected ? kSelectedValue : QString();
}

// Measures at the style's full font size, so the text shrinks only when the layout grants less
// than this or the width is fixed. With a font height of 16 and no vertical padding, two lines
// need 2 * 16 + 6 = 38, which beats a minimum height of 36, while one line needs 22 and yields to
// a minimum of 30. The symbol's share, the font height plus a gap of 7, matches what paintEvent
// takes off.
QSize SermonChoiceButton::sizeHint() const {
    const QFontMetricsF metrics(m_style.font);
    const qreal symbolWidth = m_style.symbolName.isEmpty() ? 0 : metrics.height() + 7;
    qreal width = m_style.fixedWidth ? *m_style.fixedWidth
                                     : metrics.horizontalAdvance(text()) + symbolWidth + 2 * m_style.horizontalPadding;
    width = std::max<qreal>(width, m_style.minimumWidth);
    const qreal height =
        std::max<qreal>(m_style.minimumHeight, m_style.lines * metrics.height() + 2 * m_style.verticalPadding + 6);
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void SermonChoiceButton::paintEvent(QPaintEvent*) {
    const QColor fill = m_selected ? (m_style.selectedFill ? m_style.selectedFill(palette()) : QColor())
                                   : (m_style.idleFill ? m_style.idleFill(palette()) : QColor());
    QColor shown = fill.isValid() ? fill : QColor(Qt::transparent);
    // Darkening a fully transparent colour would show nothing, so a tile without a fill gets a
    // faint one while it is pressed.
    if (isDown()) shown = shown.alpha() > 0 ? shown.darker(115) : secondary(palette(), 0.12);
    paintRoundedRect(this, rect(), m_style.radius, shown, Qt::transparent, 0);

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor ink = m_selected && m_style.whiteWhenSelected ? QColor(Qt::white) : primary(palette());
    if (!isEnabled()) p.setOpacity(0.45);
    QRectF area = QRectF(rect()).adjusted(m_style.horizontalPadding, m_style.verticalPadding,
                                          -m_style.horizontalPadding, -m_style.verticalPadding);
    if (!m_style.symbolName.isEmpty()) {
        const qreal side = QFontMetricsF(m_style.font).height();
        const QRectF symbolRect(area.left(), area.center().y() - side / 2, side, side);
        SymbolView::paint(p, symbolRect, m_style.symbolName, m_selected && m_style.whiteWhenSelected ? ink : accent(palette()),
                          side * 0.85);
        area.setLeft(symbolRect.right() + 7);
    }
    // The largest size, down to the style's smallest share, at which the text fits its lines.
    QFont font = m_style.font;
    // With a smallest share of 0.82 this tries ten sizes, from 1.0 down in steps of 0.02; the 1e-9
    // keeps rounding errors from skipping the last one. If none fits, the smallest stays in use.
    for (qreal scale = 1.0; scale >= m_style.minimumScale - 1e-9; scale -= 0.02) {
        font = scaled(m_style.font, scale);
        const TextFit fitted = fit(text(), font, area.width());
        // Half a pixel of tolerance keeps rounding in the measured width from forcing a smaller
        // size.
        if (fitted.lines <= m_style.lines && fitted.width <= area.width() + 0.5) break;
    }
    p.setFont(font);
    p.setPen(ink);
    const Qt::Alignment alignment = (m_style.leading ? Qt::AlignLeading : Qt::AlignHCenter) | Qt::AlignVCenter;
    if (m_style.lines > 1) {
        p.drawText(area, int(alignment) | Qt::TextWordWrap, text());
    } else {
        // Cuts the line only if it is still too wide at the size chosen above.
        const QString line = QFontMetricsF(font).elidedText(text(), Qt::ElideRight, area.width());
        p.drawText(area, int(alignment), line);
    }
}

void SermonChoiceButton::keyPressEvent(QKeyEvent* event) {
    if (!pressOnReturn(this, event)) QAbstractButton::keyPressEvent(event);
}

// Returns true when it has pressed the button; on false the caller passes the event to its base
// class, which handles Space. The Enter key of the number pad carries KeypadModifier, so that one
// is let through, while Ctrl+Return and the like do not press.
bool pressOnReturn(QAbstractButton* button, const QKeyEvent* event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!isReturn || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    button->click();
    return true;
}

// --- TileGroup ---------------------------------------------------------------------------------

TileGroup::TileGroup(Lines lines, QObject* parent) : QObject(parent), m_lines(std::move(lines)) {}

// Works out the group's Tab stop, and is needed after tiles were rebuilt or the selection changed.
// The first selected tile wins, then the previous stop if it is still among the lines, then the
// first tile of the first line.
void TileGroup::refresh() {
    const QList<QList<SermonChoiceButton*>> lines = m_lines();
    SermonChoiceButton* stop = nullptr;
    SermonChoiceButton* chosen = nullptr;
    for (const QList<SermonChoiceButton*>& line : lines)
        for (SermonChoiceButton* tile : line) {
            // Repeating this on a tile already watched does no harm: Qt keeps one entry per filter
            // and only moves it to the front.
            tile->installEventFilter(this);
            if (tile == m_last) stop = tile;
            if (!chosen && tile->isSelected()) chosen = tile;
        }
    // A new choice is where Tab comes back to.
    if (chosen) stop = chosen;
    if (!stop && !lines.isEmpty() && !lines.first().isEmpty()) stop = lines.first().first();
    makeStop(lines, stop);
}

// Keeps the rule that at most one tile of the group accepts Tab; a new stop takes that away from
// the old one in the same pass.
void TileGroup::makeStop(const QList<QList<SermonChoiceButton*>>& lines, SermonChoiceButton* stop) {
    m_last = stop;
    // The others are reached by the arrows alone, and a click leaves the focus where it was.
    for (const QList<SermonChoiceButton*>& line : lines)
        for (SermonChoiceButton* tile : line) tile->setFocusPolicy(tile == stop ? Qt::TabFocus : Qt::NoFocus);
}

bool TileGroup::eventFilter(QObject* watched, QEvent* event) {
    auto* tile = qobject_cast<SermonChoiceButton*>(watched);
    if (!tile) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        // Focus can also arrive from code outside the group, and the stop then follows it. The
        // lines are asked for anew, so the current tiles are the ones changed.
        if (tile != m_last) makeStop(m_lines(), tile);
        return QObject::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // The step has a meaning only for arrow keys; other keys also get 1 here but are passed on by
    // the check below.
    const int step = key->key() == Qt::Key_Left || key->key() == Qt::Key_Up ? -1 : 1;
    const bool along = key->key() == Qt::Key_Left || key->key() == Qt::Key_Right;
    const bool across = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down;
    // KeypadModifier is ignored because some platforms set it on the ordinary arrow keys; arrows
    // with Shift, Ctrl or Alt are left to others.
    if ((!along && !across) || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return QObject::eventFilter(watched, event);
    const QList<QList<SermonChoiceButton*>> lines = m_lines();
    for (qsizetype row = 0; row < lines.size(); ++row) {
        const qsizetype column = lines[row].indexOf(tile);
        if (column < 0) continue;
        SermonChoiceButton* next = nullptr;
        if (along) {
            // value() returns a null pointer for an index outside the line, so at either end there
            // is no next tile and the focus stays.
            next = lines[row].value(column + step);
        } else if (const qsizetype to = row + step; to >= 0 && to < lines.size() && !lines[to].isEmpty()) {
            // The column is kept where possible: from column 5 into a line of three tiles it
            // becomes column 2. The first and last lines do not wrap round.
            next = lines[to][std::min(column, lines[to].size() - 1)];
        }
        if (next) {
            // The stop moves before the focus does, so the FocusIn that follows finds its tile
            // already recorded and changes nothing.
            makeStop(lines, next);
            viewParts::focusAndReveal(next, Qt::TabFocusReason);
        }
        break;
    }
    // At an end the key stops here: the row around it would scroll instead.
    return true;
}

// --- HorizontalStrip ---------------------------------------------------------------------------

namespace {

// The arrow at a cut edge of a strip: a small disc on the card with a chevron pointing on.
class StripArrow : public QAbstractButton {
public:
    static constexpr int kSide = 24;

    StripArrow(Qt::Edge edge, QWidget* parent) : QAbstractButton(parent), m_edge(edge) {
        setObjectName(edge == Qt::LeftEdge ? QStringLiteral("stripLeftArrow") : QStringLiteral("stripRightArrow"));
        setAccessibleName(edge == Qt::LeftEdge ? QStringLiteral("왼쪽으로 넘기기") : QStringLiteral("오른쪽으로 넘기기"));
        // A pointer's shortcut: the keyboard moves along the row by Tab, which scrolls it.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(kSide, kSide);
        // Makes Qt repaint the arrow when the pointer enters or leaves, which the shade chosen by
        // underMouse() in paintEvent depends on.
        setAttribute(Qt::WA_Hover);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = VellumarkDesign::panel(palette());
        if (isDown())
            fill = fill.darker(112);
        else if (underMouse())
            fill = fill.darker(105);
        const QRectF disc = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(palette().color(QPalette::Mid), 1));
        p.setBrush(fill);
        p.drawEllipse(disc);
        // The chevron, its tip toward the edge it leads past.
        const qreal reach = kSide * 0.14;
        const QPointF centre = disc.center() + QPointF(m_edge == Qt::LeftEdge ? -1 : 1, 0);
        // The sign turns the same three points into either arrow. With a side of 24 the reach is
        // 3.36, so the left chevron has its tip at x -3.36 and its ends at x 3.36, y -6.72 and
        // 6.72, all from the centre.
        const qreal tip = m_edge == Qt::LeftEdge ? -reach : reach;
        QPainterPath chevron;
        chevron.moveTo(centre + QPointF(-tip, -2 * reach));
        chevron.lineTo(centre + QPointF(tip, 0));
        chevron.lineTo(centre + QPointF(-tip, 2 * reach));
        p.setPen(QPen(primary(palette(), 0.75), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(chevron);
    }

private:
    Qt::Edge m_edge;
};

// The fade at a cut edge: the ground the row lies on, growing from clear to whole toward the
// edge, over the tiles that go on past it. It takes no clicks.
class StripFade : public QWidget {
public:
    StripFade(Qt::Edge edge, QWidget* parent) : QWidget(parent), m_edge(edge) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(edge == Qt::LeftEdge ? QStringLiteral("stripLeftFade") : QStringLiteral("stripRightFade"));
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const QColor ground = groundColour();
        // The same colour with no opacity, so that along the fade only the strength changes and
        // not the hue.
        QColor clear = ground;
        clear.setAlpha(0);
        // Position 0 is the inner side, where the fade is clear: on the left edge the gradient
        // therefore runs from width() back to 0.
        QLinearGradient fade(m_edge == Qt::LeftEdge ? width() : 0, 0, m_edge == Qt::LeftEdge ? 0 : width(), 0);
        fade.setColorAt(0, clear);
        fade.setColorAt(1, ground);
        QPainter(this).fillRect(rect(), fade);
    }

private:
    // What the row is drawn on: the card it lies in (whose surface may let what lies beneath
    // show through), or the first surface that fills itself.
    QColor groundColour() const { return groundUnder(parentWidget()); }

    // Walks up the parents to the first card or self-filling surface. A translucent card is mixed
    // with the ground found above it by the same search: white at an opacity of 0.5 over black
    // gives a middle grey. With no parent left, the application's window colour is used.
    static QColor groundUnder(const QWidget* widget) {
        for (const QWidget* under = widget; under; under = under->parentWidget()) {
            if (qobject_cast<const WorkspaceCard*>(under)) {
                const QColor card = VellumarkDesign::surface(under->palette());
                if (card.alpha() == 255) return card;
                const QColor beneath = groundUnder(under->parentWidget());
                const qreal share = card.alphaF();
                return QColor::fromRgbF(card.redF() * share + beneath.redF() * (1 - share),
                                        card.greenF() * share + beneath.greenF() * (1 - share),
                                        card.blueF() * share + beneath.blueF() * (1 - share));
            }
            if (under->autoFillBackground() || under->isWindow())
                return under->palette().color(under->backgroundRole());
        }
        return QApplication::palette().color(QPalette::Window);
    }

    Qt::Edge m_edge;
};

}  // namespace

HorizontalStrip::HorizontalStrip(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    // Its buttons take the focus; the strip around them is no stop of its own, where the focus
    // would show on nothing.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    // The bars are hidden but still hold the position and range that scrolling, the arrows and the
    // fades work from.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Made after the viewport, so they lie above it, the arrows above the fades.
    m_leftFade = new StripFade(Qt::LeftEdge, this);
    m_rightFade = new StripFade(Qt::RightEdge, this);
    m_leftArrow = new StripArrow(Qt::LeftEdge, this);
    m_rightArrow = new StripArrow(Qt::RightEdge, this);
    connect(m_leftArrow, &QAbstractButton::clicked, this, [this] { scrollPage(Qt::LeftEdge); });
    connect(m_rightArrow, &QAbstractButton::clicked, this, [this] { scrollPage(Qt::RightEdge); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &HorizontalStrip::updateEdges);
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &HorizontalStrip::updateEdges);
    // The signal reports each focus change in the application, so the strip acts only when the new
    // focus lies inside its own content.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && widget() && widget()->isAncestorOf(now)) reveal(now);
    });
    if (content) replaceContent(content);
}

// Asks for no width, since the row takes what it is given and scrolls the rest, but for the full
// height of the content. minimumSizeHint returns the same, because a row squeezed lower could not
// be scrolled up or down.
QSize HorizontalStrip::sizeHint() const {
    return {0, widget() ? widget()->sizeHint().height() : 0};
}

QSize HorizontalStrip::minimumSizeHint() const {
    return sizeHint();
}

// Takes ownership of the content and disposes of the old one. The deletion is deferred because the
// call may come from the click handler of a button inside the old content.
void HorizontalStrip::replaceContent(QWidget* content) {
    if (QWidget* old = takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    // The margins make room for focus rings at the edges and replace those the caller has set, so
    // the content needs its layout before it is passed in.
    if (QLayout* layout = content->layout()) {
        const int reach = kFocusRingReach;
        layout->setContentsMargins(reach, reach, reach, reach);
    }
    setWidget(content);
    // The scroll area gives its widget a background of its own; the strip lies on the card.
    content->setAutoFillBackground(false);
    // As high as the new content: the layout around asks again.
    updateGeometry();
    // The scroll bar sends no signal if its range and value stay the same with the new content, so
    // the edges are worked out here directly.
    updateEdges();
}

// When the whole row fits, the minimum equals the maximum and neither edge is cut.
bool HorizontalStrip::isCutAt(Qt::Edge edge) const {
    const QScrollBar* bar = horizontalScrollBar();
    return edge == Qt::LeftEdge ? bar->value() > bar->minimum() : bar->value() < bar->maximum();
}

QAbstractButton* HorizontalStrip::arrow(Qt::Edge edge) const {
    return edge == Qt::LeftEdge ? m_leftArrow : m_rightArrow;
}

void HorizontalStrip::scrollPage(Qt::Edge edge) {
    const int width = viewport()->width();
    // A turn keeps two fade widths of the old view in sight, but moves at least half the width in
    // a narrow row. Were the fade 30 wide, a row of 400 would move by 340 and one of 100 by 50.
    // The scroll bar itself stops at the ends.
    const int page = std::max(width - 2 * kFadeWidth, width / 2);
    QScrollBar* bar = horizontalScrollBar();
    bar->setValue(bar->value() + (edge == Qt::LeftEdge ? -page : page));
}

void HorizontalStrip::updateEdges() {
    const bool left = isCutAt(Qt::LeftEdge);
    const bool right = isCutAt(Qt::RightEdge);
    const QRect shown = viewport()->geometry();
    // QRect::center() rounds down, hence the 1: in a row 40 high from y 0 the centre is 19, so the
    // arrow starts at 8 and leaves 8 above and below.
    const int top = shown.center().y() - StripArrow::kSide / 2 + 1;
    m_leftArrow->move(shown.left() + kFocusRingReach, top);
    m_rightArrow->move(shown.right() + 1 - kFocusRingReach - StripArrow::kSide, top);
    m_leftArrow->setVisible(left);
    m_rightArrow->setVisible(right);
    // Half the row's width is the limit, so the two fades never overlap in a narrow strip.
    m_leftFade->setGeometry(shown.left(), shown.top(), std::min(kFadeWidth, shown.width() / 2), shown.height());
    m_rightFade->setGeometry(shown.right() + 1 - m_leftFade->width(), shown.top(), m_leftFade->width(), shown.height());
    m_leftFade->setVisible(left);
    m_rightFade->setVisible(right);
}

void HorizontalStrip::resizeEvent(QResizeEvent* event) {
    // The base class goes first because it brings the scroll range up to date, which updateEdges
    // then reads.
    QScrollArea::resizeEvent(event);
    updateEdges();
}

void HorizontalStrip::reveal(QWidget* focused) {
    // A tile just built has its place once the content is laid out and sized to the row.
    if (QLayout* layout = widget()->layout()) layout->activate();
    // Sent at once, not posted, so the scroll area recalculates its range before the position is
    // limited to it below.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &request);
    // The least turn that shows the tile whole with a fade's width to spare on either side.
    const int from = focused->mapTo(widget(), QPoint(0, 0)).x() - kFadeWidth;
    // With a fade of 30, a tile at 300 that is 50 wide needs 270 to 380. A row 200 wide standing
    // at 0 then moves to 180, which puts the tile at 120 to 170, a fade's width short of the edge.
    const int to = from + focused->width() + 2 * kFadeWidth;
    QScrollBar* bar = horizontalScrollBar();
    int value = bar->value();
    if (from < value)
        value = from;
    else if (to > value + viewport()->width())
        // Never past the tile's start, where the row is narrower than the tile and its fades.
        value = std::min(to - viewport()->width(), from);
    bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
}

void HorizontalStrip::wheelEvent(QWheelEvent* event) {
    // Either way of turning scrolls the row; where it can go no further that way, the wheel is
    // the page's around it.
    const QPoint delta = event->angleDelta();
    // The stronger direction counts, so an ordinary vertical wheel moves the row as well.
    const int step = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    QScrollBar* bar = horizontalScrollBar();
    // A usual wheel notch of 120 moves the row by 60 pixels; turning up or left lowers the value.
    const int target = std::clamp(bar->value() - step / 2, bar->minimum(), bar->maximum());
    if (target == bar->value()) {
        // An ignored wheel event goes on to the parent widget, which lets the surrounding page
        // scroll.
        event->ignore();
        return;
    }
    bar->setValue(target);
    event->accept();
}

// A widget without a parent must not be shown here, as show() would open it as a window of its
// own.
void showWhen(QWidget* widget, bool shown) {
    if (!shown) {
        widget->hide();
    } else if (widget->parentWidget()) {
        widget->show();
    } else {
        // Not hidden on purpose any more: it shows when its parent does.
        widget->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
    }
}

// Qt shows a widget added to a visible parent only on a later turn of the event loop; this shows
// it at once. With a parent still hidden, the widget appears along with it. A negative index
// appends.
void addBuilt(QBoxLayout* layout, QWidget* widget, int index) {
    layout->insertWidget(index, widget);
    if (layout->parentWidget() && layout->parentWidget()->isVisible()) widget->show();
}

// Takes the widget out of its layout now, so its place is free for a successor, and leaves the
// deletion to the event loop in case one of its own handlers is still running. Null is accepted.
void retire(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    if (QWidget* parent = widget->parentWidget(); parent && parent->layout()) parent->layout()->removeWidget(widget);
    widget->deleteLater();
}

}  // namespace vm::sermonViews
