/*
 * Builds the cards of the local editing tools, along with the icon tile, clickable area, star and
 * move-to-folder submenu they are made of. localToolsView makes one LocalToolCard per tool of a
 * folder, and a card turns clicks, menu choices and drops into calls on the shared
 * ToolPaletteActions. Name, description, star and folder list are read once while a card is built,
 * so a later change to them needs a new card. Only the animated example follows live state,
 * through the change signal of EditingToolsState. Cards keep references to the actions and the
 * state, so both must outlive them.
 */
#include "Vellumark/tools/views/LocalToolCards.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimeZone>
#include <QVBoxLayout>

#include "Vellumark/common/views/AdaptiveGridLayout.h"
#include "Vellumark/common/views/VLComponents.h"
#include "Vellumark/tools/ToolPalette.h"
#include "Vellumark/tools/views/ToolExampleViews.h"
#include "Vellumark/tools/views/ToolFocus.h"
#include "Vellumark/common/views/ViewParts.h"

namespace vm {

using namespace viewParts;

namespace {

// The 38 × 38 tile behind a tool's symbol.
class IconTile : public QWidget {
public:
    explicit IconTile(const QString& systemName) {
        setFixedSize(38, 38);
        // Beside the tool's name: a screen reader is told nothing of it.
        setObjectName(QStringLiteral("editingToolIcon"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(symbol(systemName, textStyleMetrics(TextStyle::title3).pointSize, {}), 0,
                          Qt::AlignCenter);
    }

protected:
    // Fill and outline are the accent colour at 7 % and 12 %, taken from the palette on each
    // paint, so a repaint is enough to follow a palette change.
    void paintEvent(QPaintEvent*) override {
        paintRoundedRect(this, rect(), 9, accent(palette(), 0.07), accent(palette(), 0.12));
    }
};

}  // namespace

QWidget* editingToolIcon(const QString& systemName) {
    return new IconTile(systemName);
}

// Skips the folder the tool is already in; if the layout has no other folder, the submenu is still
// added and returned, without items.
QMenu* addMoveToFolderMenu(QMenu* menu, const EditingToolLayout& layout, const QUuid& folderID,
                           std::function<void(const QUuid& to)> move) {
    QMenu* submenu = menu->addMenu(QStringLiteral("다른 폴더로 이동"));
    submenu->setObjectName(QStringLiteral("moveToFolderMenu"));
    for (const EditingToolFolder& target : layout.folders) {
        if (target.id == folderID) continue;
        QAction* item = submenu->addAction(target.name);
        // The id and `move` are copied into the connection, because the click comes long after
        // this loop and must not depend on `layout` still existing.
        QObject::connect(item, &QAction::triggered, submenu, [move, to = target.id] { move(to); });
    }
    return submenu;
}

// --- Main area ---------------------------------------------------------------------------------

ToolCardMainButton::ToolCardMainButton(const QString& icon, const QString& title, const QString& description,
                                       const Shape& shape, QWidget* titleAccessory, QWidget* parent)
    : QAbstractButton(parent) {
    setObjectName(QStringLiteral("toolCardMainButton"));
    setToolTip(description);
    // The button's own text is never painted, since paintEvent draws only the highlight; the
    // visible title is the label built below.
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(description);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(shape.padding, shape.padding, shape.padding, shape.padding);
    row->setSpacing(12);
    row->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    row->addWidget(editingToolIcon(icon), 0, Qt::AlignTop);
    auto* texts = new QWidget;
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(shape.textSpacing);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    QLabel* titleLabel = label(title, textStyleFont(TextStyle::headline), {}, true);
    titleLabel->setObjectName(QStringLiteral("toolCardTitle"));
    // Alone, the title takes the whole row. With a mark it gets no stretch, and the stretch added
    // after the mark takes the spare width, which keeps the mark right beside the title.
    titleRow->addWidget(titleLabel, titleAccessory ? 0 : 1);
    if (titleAccessory) {
        titleRow->addWidget(titleAccessory, 0, Qt::AlignVCenter);
        titleRow->addStretch(1);
    }
    column->addLayout(titleRow);
    QLabel* detail = label(description, textStyleFont(TextStyle::caption), secondaryTint(), true);
    detail->setObjectName(QStringLiteral("toolCardDescription"));
    detail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Two lines at most, never squeezed below them.
    const int twoLines = QFontMetrics(detail->font()).lineSpacing() * 2;
    // The height is nearly fixed, so cards line up whether the description is short or long. With
    // a line spacing of 15, twoLines is 30 and both limits are 32; with 18 it is 36, giving 36 to
    // 38.
    detail->setMinimumHeight(std::max(32, twoLines));
    detail->setMaximumHeight(std::max(32, twoLines + 2));
    column->addWidget(detail);
    // Adding the texts makes them descendants of the button, which the findChildren loop below
    // relies on: a child added after it would take the mouse itself. The loop also spares the
    // ancestors of the mark, such as `texts`, because a widget transparent for the mouse hides its
    // children from it too.
    row->addWidget(texts, 1);
    if (shape.trailingSpace > 0) row->addSpacing(shape.trailingSpace);
    // Clicks anywhere reach the button; the mark beside the title keeps its own tooltip, and
    // the presses it ignores go on to the button.
    for (QWidget* child : findChildren<QWidget*>())
        if (!titleAccessory || (child != titleAccessory && !child->isAncestorOf(titleAccessory) &&
                                !titleAccessory->isAncestorOf(child)))
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    setMinimumHeight(shape.minimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    // Space here runs the tool: the stop must show.
    showsFocusRing(this, 8);
}

// The size comes from the layout of the child widgets, so icon, padding and trailing space all
// count.
QSize ToolCardMainButton::sizeHint() const {
    return layout()->sizeHint();
}

QSize ToolCardMainButton::minimumSizeHint() const {
    return layout()->minimumSize();
}

// At rest nothing is drawn and the card behind shows through. A press tints at 8 %, hovering at 4
// %; isDown() decides first, so a press from the keyboard is tinted without the pointer. The child
// labels are painted afterwards, on top of the tint.
void ToolCardMainButton::paintEvent(QPaintEvent*) {
    if (!isDown() && !underMouse()) return;
    paintRoundedRect(this, rect(), 8, primary(palette(), isDown() ? 0.08 : 0.04), Qt::transparent, 0);
}

// paintEvent reads the hover through underMouse(), so entering has to ask for a repaint.
void ToolCardMainButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    update();
}

// Without this repaint the hover tint could stay after the pointer has left.
void ToolCardMainButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    update();
}

// --- Star and handle -------------------------------------------------------------------------

RingedToolButton::RingedToolButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    showsFocusRing(this);
}

// Without an isFavorite action the tool counts as no favorite. The star, its colour and its spoken
// name all follow this one reading.
ToolFavoriteButton::ToolFavoriteButton(const QString& toolID, const ToolPaletteActions& actions,
                                       QWidget* parent)
    : RingedToolButton(parent), m_wasFavorite(actions.isFavorite && actions.isFavorite(toolID)) {
    setObjectName(QStringLiteral("toolFavoriteButton"));
    setText(m_wasFavorite ? QStringLiteral("★") : QStringLiteral("☆"));
    setFont(systemFont(16));
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, m_wasFavorite ? yellow(p) : secondary(p));
    setPalette(p);
    const QString name = m_wasFavorite ? QStringLiteral("즐겨찾기 해제") : QStringLiteral("즐겨찾기 추가");
    setAccessibleName(name);
    setToolTip(name);
    // Passes on the state the star showed when it was built, so each click on the same button
    // sends the same value; the button does not redraw itself. `actions` is captured by reference
    // and must outlive the button.
    connect(this, &QToolButton::clicked, this, [&actions, toolID, was = m_wasFavorite] {
        if (actions.toggleFavorite) actions.toggleFavorite(toolID, was);
    });
}

// --- Card ------------------------------------------------------------------------------------

LocalToolCard::LocalToolCard(LocalEditingTool tool, const QUuid& folderID, const EditingToolLayout& layout,
                             const ToolPreviewExample& example, const ToolPaletteActions& actions,
                             EditingToolsState& state, EditingToolPreviewController& examples,
                             QWidget* parent)
    : QWidget(parent),
      m_tool(tool),
      m_folderID(folderID),
      m_example(example),
      m_actions(actions),
      m_state(state) {
    setObjectName(QStringLiteral("localToolCard:") + rawValue(tool));
    // The key is made from the tool without its folder, so a card built later for the same tool
    // carries the same key, even in another folder.
    toolFocus::setKey(this, QStringLiteral("tool:local.") + rawValue(tool));
    acceptTextDrops(this, [this](const std::optional<QString>& text) { return dropText(text); });
    const QString toolID = ToolPalette::toolID(tool);

    // Kept as a member because showExample later adds to this column's layout and removes from it.
    m_column = new QWidget;
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    headerRow->setAlignment(Qt::AlignTop);
    m_main = new ToolCardMainButton(icon(tool), layout.name(tool), layout.description(tool),
                                    {.padding = 10, .minimumHeight = 78, .textSpacing = 5, .trailingSpace = 0});
    // The selection is remembered before the tool runs, so whatever the run sets off finds it
    // already noted. Actions may be unset, and calling an empty std::function throws, hence the
    // test before each call.
    connect(m_main, &QAbstractButton::clicked, this, [this, toolID] {
        if (m_actions.rememberToolSelection) m_actions.rememberToolSelection(toolID);
        if (m_actions.runLocalTool) m_actions.runLocalTool(m_tool);
    });
    headerRow->addWidget(m_main, 1, Qt::AlignTop);

    auto* side = new QWidget;
    auto* sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(9);
    sideColumn->setAlignment(Qt::AlignTop | Qt::AlignRight);
    sideColumn->addWidget(new ToolFavoriteButton(toolID, actions), 0, Qt::AlignRight);
    sideColumn->addWidget(
        new EditingToolPreviewButton(EditingToolPreviewTarget::local(tool), state, examples), 0,
        Qt::AlignRight);
    auto* controls = new QHBoxLayout;
    controls->setSpacing(9);
    // ellipsisMenuButton hands its menu back through the last argument; the entries below are
    // added to that menu.
    QMenu* menu = nullptr;
    m_menu = ellipsisMenuButton(QStringLiteral("toolCardMenu"), layout.name(tool) + QStringLiteral(" 관리"), &menu);
    QAction* rename = menu->addAction(symbolIcon(QStringLiteral("pencil"), palette().color(QPalette::Text)),
                                      QStringLiteral("이름·설명 변경"));
    connect(rename, &QAction::triggered, this, [this] {
        if (m_actions.beginEditingLocalTool) m_actions.beginEditingLocalTool(m_tool);
    });
    addMoveToFolderMenu(menu, layout, folderID, [this](const QUuid& to) {
        if (m_actions.moveEditingTool) m_actions.moveEditingTool(m_tool, m_folderID, to, std::nullopt);
    });
    controls->addWidget(m_menu);
    // The payload is built from the folder as well as the tool, so it can tell where the drag
    // started.
    controls->addWidget(new ToolDragHandle(ToolDragPayload::localTool(folderID, tool)));
    sideColumn->addLayout(controls);
    headerRow->addWidget(side, 0, Qt::AlignTop);
    column->addWidget(header);
    // Added last, so an animated example that showExample appends to the column lands beneath it.
    column->addWidget(toolBeforeAfterExample(example));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new WorkspaceCard(13, m_column));

    // The signal reports changes by field name, so this string must match the name the state
    // emits. With `this` as context, the connection ends with the card although the state lives
    // on.
    connect(&state, &StateSlice::changed, this, [this](const QString& field) {
        if (field == QLatin1String("shownEditingToolPreview")) showExample();
    });
    // The signal tells only of later changes; this call opens the example of a card built while
    // its preview is already the shown one. It needs m_column and its layout in place.
    showExample();
}

// Brings the card in line with the state, where m_animated being set means open. If the shown
// preview goes from tool A to tool B, A's card finds `open` false and deletes its example, B's
// finds it true and builds one, and the others return early. That early return also keeps a
// repeated signal from building a second example.
void LocalToolCard::showExample() {
    const bool open = m_state.shownEditingToolPreview() == EditingToolPreviewTarget::local(m_tool);
    if (open == (m_animated != nullptr)) return;
    if (open) {
        m_animated = new AnimatedToolExample(m_example, m_state);
        m_column->layout()->addWidget(m_animated);
        // Puts the card above its siblings, so that none of them covers it as it grows.
        raise();
    } else {
        // Deleting the widget also takes it out of the column's layout. The pointer must then be
        // cleared, since it serves as the open flag.
        delete m_animated;
        m_animated = nullptr;
    }
    // Tells the surrounding layout that the card's size hint has changed.
    updateGeometry();
}

// Names this card's tool and folder as the place of the drop. Without a handler the drop is
// refused.
bool LocalToolCard::dropText(const std::optional<QString>& text) {
    return m_actions.handleEditingToolDrop && m_actions.handleEditingToolDrop(text, m_tool, m_folderID);
}

QWidget* localToolsView(const EditingToolFolder& folder, const EditingToolLayout& layout,
                        const ToolPaletteActions& actions, EditingToolsState& state,
                        EditingToolPreviewController& examples, const Clock& clock) {
    // The grid is returned without a parent, so the caller has to place it in a layout or widget
    // that owns it.
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("localToolsView"));
    auto* cells = new AdaptiveGridLayout(300, 12, grid);
    // Read once before the loop, so the examples of all cards use the same time zone.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    for (LocalEditingTool tool : folder.tools)
        cells->addWidget(new LocalToolCard(tool, folder.id, layout, previewExample(tool, clock, zone),
                                           actions, state, examples));
    return grid;
}

}  // namespace vm
