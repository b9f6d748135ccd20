/*
 * Shows the editing tools as a sidebar of scopes and folders beside a page of tool cards. Buttons,
 * menus and drops call the functions of ToolPaletteActions, which paletteActions binds to the
 * layout controller, while the search text is written to the state directly. The state answers
 * with its changed signal and the name of a field, and the view rebuilds the sidebar, the page or
 * just the highlighted row accordingly. Each rebuild throws the old widgets away, so focus and
 * scroll position are taken before and put back after, and m_showingSelection keeps selection
 * changes made by code from being taken for the user's.
 */
#include "Vellumark/tools/views/ToolPaletteView.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "Vellumark/common/views/VLComponents.h"
#include "Vellumark/common/views/VellumarkDesign.h"
#include "Vellumark/tools/EditingToolLayoutController.h"
#include "Vellumark/tools/ToolPalette.h"
#include "Vellumark/tools/views/AIToolCards.h"
#include "Vellumark/tools/views/LocalToolCards.h"
#include "Vellumark/tools/views/ToolFocus.h"
#include "Vellumark/common/views/ViewParts.h"

namespace vm {

using namespace viewParts;

// The lambdas hold the controller by reference, so it has to outlive the returned actions and
// every copy of them. The ai member is not filled here: a palette given these actions as they are
// depends on the ai defaults, and the view tests ai.state before it builds any AI widget.
ToolPaletteActions paletteActions(EditingToolLayoutController& layout,
                                  std::function<void(LocalEditingTool)> run) {
    ToolPaletteActions a;
    a.visibleEditingToolFolders = [&layout] { return layout.visibleEditingToolFolders(); };
    a.toolLibraryTitle = [&layout] { return layout.toolLibraryTitle(); };
    a.toolSidebarSelection = [&layout] { return layout.toolSidebarSelection(); };
    a.setToolSidebarSelection = [&layout](const std::optional<QString>& v) {
        layout.setToolSidebarSelection(v);
    };
    a.isFavorite = [&layout](const QString& id) { return layout.isFavorite(id); };
    a.toggleFavorite = [&layout](const QString& id, bool was) { layout.toggleFavorite(id, was); };
    a.rememberToolSelection = [&layout](const QString& id) { layout.rememberToolSelection(id); };
    // Running a tool is the one action here that does not go to the layout controller; the caller
    // supplies it.
    a.runLocalTool = std::move(run);
    a.beginEditingLocalTool = [&layout](LocalEditingTool tool) { layout.beginEditingLocalTool(tool); };
    a.moveEditingTool = [&layout](LocalEditingTool tool, const QUuid& from, const QUuid& to,
                                  std::optional<LocalEditingTool> before) {
        layout.moveEditingTool(tool, from, to, before);
    };
    a.handleEditingToolDrop = [&layout](const std::optional<QString>& payload, LocalEditingTool before,
                                        const QUuid& folder) {
        return layout.handleEditingToolDrop(payload, before, folder);
    };
    a.handleEditingFolderDrop = [&layout](const std::optional<QString>& payload, const QUuid& folder) {
        return layout.handleEditingFolderDrop(payload, folder);
    };
    a.deleteEditingToolFolder = [&layout](const QUuid& id) { layout.deleteEditingToolFolder(id); };
    a.beginNewToolFolder = [&layout] { layout.beginNewToolFolder(); };
    a.beginRenamingToolFolder = [&layout](const QUuid& id) { layout.beginRenamingToolFolder(id); };
    return a;
}

namespace {

// Used twice: as the fixed width of the sidebar and, less 8, as the width of a folder row.
constexpr int kSidebarWidth = 216;
// Item data under this role is what a click selects: a scope tag, or a folder id without braces.
// The folder heading has no such data, and its empty tag marks it as no choice.
const int kTagRole = Qt::UserRole + 1;

struct ScopeRow {
    QString title;
    QString symbol;
    QString tag;
};

// Built on the first call, so the scope constants are read then and not while static objects are
// still being initialised. The order here is the order in the sidebar, above the folders.
const QList<ScopeRow>& scopeRows() {
    static const QList<ScopeRow> rows{
        {QStringLiteral("전체 도구"), QStringLiteral("square.grid.2x2"), ToolPalette::kScopeAll},
        {QStringLiteral("즐겨찾기"), QStringLiteral("star"), ToolPalette::kScopeFavorites},
        {QStringLiteral("최근 사용"), QStringLiteral("clock"), ToolPalette::kScopeRecent},
    };
    return rows;
}

QWidget* rowLabel(const QString& text, const QString& symbolName) {
    auto* host = new QWidget;
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);
    // The colour is given as a function of a palette, not as a fixed value.
    row->addWidget(symbol(symbolName, 13, [](const QPalette& p) { return accent(p); }));
    QLabel* text_ = label(text, textStyleFont(TextStyle::body));
    text_->setObjectName(QStringLiteral("rowTitle"));
    row->addWidget(text_, 1);
    // The label lies over the list item, so mouse events have to pass through it and its children;
    // otherwise a click on the text would not reach the list and select the row.
    host->setAttribute(Qt::WA_TransparentForMouseEvents);
    return host;
}

// The sidebar's own surface, a shade apart from the main area.
class SidebarPanel : public QWidget {
public:
    SidebarPanel() {
        // A plain QWidget does not paint its own Window colour as a child; without this the
        // palette change below would not show.
        setAutoFillBackground(true);
        QPalette p = palette();
        // The shade is worked out from the inherited palette before Window is replaced, once, at
        // construction.
        p.setColor(QPalette::Window, VellumarkDesign::surface(p));
        setPalette(p);
    }
};

QLabel* sectionTitle(const QString& text) {
    QLabel* title = label(text, textStyleFont(TextStyle::title3, QFont::Bold), {}, true);
    title->setObjectName(QStringLiteral("folderSectionTitle"));
    return title;
}

}  // namespace

// --- Folder row --------------------------------------------------------------------------------

ToolFolderRow::ToolFolderRow(const EditingToolFolder& folder, const ToolPaletteActions& actions,
                             QWidget* parent)
    : QWidget(parent), m_id(folder.id), m_actions(actions) {
    // The row copies the folder's id but only refers to the actions, which must outlive it. The
    // name and icon are read once; a renamed folder gets a new row from refreshSidebar.
    setObjectName(QStringLiteral("toolFolderRow"));
    // The key is made from the id, not the name, so the focus finds the rebuilt row even after a
    // rename and cannot confuse two folders with the same name.
    toolFocus::setKey(this, QStringLiteral("folder:") + folder.id.toString(QUuid::WithoutBraces));
    acceptTextDrops(this, [this](const std::optional<QString>& text) { return dropText(text); });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(6);
    row->addWidget(rowLabel(folder.name, folder.icon), 1);

    QMenu* menu = nullptr;
    // The call hands the button's menu back through the last argument, so it must come before the
    // first addAction; until then the pointer is null.
    QToolButton* menuButton =
        ellipsisMenuButton(QStringLiteral("folderMenu"), folder.name + QStringLiteral(" 폴더 관리"), &menu);
    QAction* rename = menu->addAction(symbolIcon(QStringLiteral("pencil"), palette().color(QPalette::Text)),
                                      QStringLiteral("이름 변경"));
    QAction* remove = menu->addAction(symbolIcon(QStringLiteral("trash"), standardColors::red(palette())),
                                      QStringLiteral("삭제"));
    // An empty std::function throws when called, so an action left unset is tested first and the
    // menu entry then does nothing. The other callbacks in this view are guarded in the same way.
    connect(rename, &QAction::triggered, this, [this] {
        if (m_actions.beginRenamingToolFolder) m_actions.beginRenamingToolFolder(m_id);
    });
    connect(remove, &QAction::triggered, this, [this] {
        if (m_actions.deleteEditingToolFolder) m_actions.deleteEditingToolFolder(m_id);
    });
    row->addWidget(menuButton);
    row->addWidget(new ToolDragHandle(ToolDragPayload::folder(folder.id)));
}

// The result tells the drop code whether the text was taken. Without a handler it is false, and
// the text, which may be absent, goes to the handler unchecked.
bool ToolFolderRow::dropText(const std::optional<QString>& text) {
    return m_actions.handleEditingFolderDrop && m_actions.handleEditingFolderDrop(text, m_id);
}

// --- Palette -----------------------------------------------------------------------------------

ToolPaletteView::ToolPaletteView(EditingToolsState& state, ToolPaletteActions actions,
                                 EditingToolPreviewController& examples, const Clock& clock, QWidget* parent)
    : QWidget(parent), m_state(state), m_actions(std::move(actions)), m_examples(examples), m_clock(clock) {
    // State, examples and clock are kept by reference and must outlive the view. The order below
    // matters: the widgets come first, then the connections, then the first refresh, which needs
    // the list, the column and the AI place to exist.
    setObjectName(QStringLiteral("toolPaletteView"));
    auto* frame = new QHBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);

    // Sidebar.
    auto* sidebar = new SidebarPanel;
    sidebar->setObjectName(QStringLiteral("toolSidebar"));
    sidebar->setFixedWidth(kSidebarWidth);
    auto* sideColumn = new QVBoxLayout(sidebar);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(8);
    auto* headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(12, 12, 12, 0);
    headerRow->addWidget(label(QStringLiteral("수정 도구"), textStyleFont(TextStyle::headline)));
    headerRow->addStretch(1);
    auto* newFolderIcon = new QToolButton;
    newFolderIcon->setObjectName(QStringLiteral("newToolFolderIconButton"));
    newFolderIcon->setAutoRaise(true);
    newFolderIcon->setIcon(
        symbolIcon(QStringLiteral("folder.badge.plus"), VellumarkDesign::accent(palette())));
    newFolderIcon->setAccessibleName(QStringLiteral("새 도구 폴더"));
    newFolderIcon->setToolTip(QStringLiteral("새 도구 폴더"));
    showsFocusRing(newFolderIcon);
    headerRow->addWidget(newFolderIcon);
    sideColumn->addLayout(headerRow);

    m_list = viewParts::sidebarList(QStringLiteral("toolSidebarList"), QStringLiteral("수정 도구"));
    sideColumn->addWidget(m_list, 1);

    auto* newFolder = new QPushButton(
        symbolIcon(QStringLiteral("plus"), palette().color(QPalette::ButtonText)), QStringLiteral("새 폴더"));
    newFolder->setObjectName(QStringLiteral("newToolFolderButton"));
    showsFocusRing(newFolder);
    auto* newFolderHost = new QHBoxLayout;
    newFolderHost->setContentsMargins(10, 10, 10, 10);
    newFolderHost->addWidget(newFolder);
    sideColumn->addLayout(newFolderHost);
    // The header icon and the button at the bottom share one handler; the casts give the braced
    // list a single element type.
    for (QAbstractButton* button :
         {static_cast<QAbstractButton*>(newFolderIcon), static_cast<QAbstractButton*>(newFolder)})
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (m_actions.beginNewToolFolder) m_actions.beginNewToolFolder();
        });
    frame->addWidget(sidebar);

    frame->addWidget(verticalDivider());

    // Main area.
    // A page that fits shows no bar: one whose handle fills its track only takes room.
    m_scroll = contentScrollArea(QStringLiteral("toolLibraryScroll"));
    m_column = new VLScrollColumn(m_scroll);
    m_column->setObjectName(QStringLiteral("toolLibraryColumn"));
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(16);
    column->setAlignment(Qt::AlignTop);
    m_search = new VLSearchField(QStringLiteral("모든 폴더의 도구 검색"));
    m_search->setObjectName(QStringLiteral("toolSearchField"));
    // Set before textChanged is connected below, so showing the stored text does not write it back
    // to the state.
    m_search->setText(state.editingToolSearchText());
    column->addWidget(m_search);
    // The AI follow-up bar shows while the visible folders hold AI tools.
    m_aiFollowUp = new QWidget;
    m_aiFollowUp->setObjectName(QStringLiteral("aiFollowUpPlace"));
    m_aiFollowUp->hide();
    // Tests the member, not the constructor's parameter, which was moved from in the initialiser
    // list. The bar is also given the member, since that lives as long as the view.
    if (m_actions.ai.state) {
        auto* place = new QVBoxLayout(m_aiFollowUp);
        place->setContentsMargins(0, 0, 0, 0);
        place->addWidget(new AIFollowUpBar(m_actions));
    }
    column->addWidget(m_aiFollowUp);
    // The stretch stays last and takes the spare height. The column now holds search 0, AI place
    // 1, stretch 2; refreshContent puts the header at 0, which moves these to 1, 2 and 3, and then
    // the content at 3, just before the stretch.
    column->addStretch(1);
    m_scroll->setWidget(m_column);
    frame->addWidget(m_scroll, 1);

    connect(m_search, &VLSearchField::textChanged, this,
            [this](const QString& text) { m_state.setEditingToolSearchText(text); });
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // Clearing or refilling the list also changes the current item. Without the flag a rebuild
        // would store a selection nobody made; the item is null when the list has no current one.
        if (m_showingSelection || !item) return;
        const QString tag = item->data(kTagRole).toString();
        if (tag.isEmpty()) return;
        if (m_actions.setToolSidebarSelection) m_actions.setToolSidebarSelection(tag);
    });
    // Fields not named here leave the view as it is. A layout change rebuilds both sides; a new
    // scope or folder moves the highlight and rebuilds the page; search text, favourites and
    // recents touch only the page.
    connect(&state, &StateSlice::changed, this, [this](const QString& field) {
        static const QStringList contentFields{
            QStringLiteral("editingToolLayout"),        QStringLiteral("editingToolSearchText"),
            QStringLiteral("editingToolScope"),         QStringLiteral("selectedToolFolderID"),
            QStringLiteral("editingToolFavoritesJSON"), QStringLiteral("editingToolRecentJSON")};
        // The comparison ends the loop between field and state: typed text is already equal when
        // the state reports it, so the field is written only when the text was changed elsewhere.
        if (field == QLatin1String("editingToolSearchText") &&
            m_search->text() != m_state.editingToolSearchText())
            m_search->setText(m_state.editingToolSearchText());
        if (field == QLatin1String("editingToolLayout")) refreshSidebar();
        if (field == QLatin1String("editingToolScope") || field == QLatin1String("selectedToolFolderID"))
            showSidebarSelection();
        if (contentFields.contains(field)) refreshContent();
    });
    refresh();
}

// Each rebuild of the page makes new AI sections that may call this, so the flag lives in the view
// and not in the section. It is set before the call, so a refresh that leads back here returns at
// once.
void ToolPaletteView::readStoredKeyOnce() {
    if (m_storedKeyRead) return;
    m_storedKeyRead = true;
    if (m_actions.ai.refreshStoredAPIKey) m_actions.ai.refreshStoredAPIKey();
}

void ToolPaletteView::refresh() {
    refreshSidebar();
    refreshContent();
}

void ToolPaletteView::refreshSidebar() {
    // A folder's menu button in use keeps the focus in the row built for the same folder.
    const std::optional<toolFocus::Place> focused = releaseFocus(m_list->viewport());
    // Has to be set before clear(), which already changes the current item.
    m_showingSelection = true;
    m_list->clear();
    for (const ScopeRow& scope : scopeRows()) {
        auto* item = new QListWidgetItem(m_list);
        item->setData(kTagRole, scope.tag);
        // The item has no text of its own because a widget draws the row, so assistive tools get
        // the name through this role.
        item->setData(Qt::AccessibleTextRole, scope.title);
        QWidget* row = rowLabel(scope.title, scope.symbol);
        row->setContentsMargins(6, 4, 6, 4);
        // The list does not measure an item's widget; without a hint the row would get the height
        // of an empty text item.
        item->setSizeHint(row->sizeHint());
        m_list->setItemWidget(item, row);
    }
    auto* section = new QListWidgetItem(QStringLiteral("폴더"), m_list);
    // No flags means the heading cannot be selected or become the current item.
    section->setFlags(Qt::NoItemFlags);
    section->setFont(textStyleFont(TextStyle::caption, QFont::DemiBold));
    for (const EditingToolFolder& folder : m_state.editingToolLayout().folders) {
        auto* item = new QListWidgetItem(m_list);
        item->setData(kTagRole, folder.id.toString(QUuid::WithoutBraces));
        item->setData(Qt::AccessibleTextRole, folder.name);
        auto* row = new ToolFolderRow(folder, m_actions);
        // The width is 216 - 8 = 208. The height is at least 28: a row asking for 24 gets 28, one
        // asking for 34 keeps 34.
        item->setSizeHint(QSize(kSidebarWidth - 8, std::max(28, row->sizeHint().height())));
        m_list->setItemWidget(item, row);
    }
    m_showingSelection = false;
    // Clearing the list dropped the highlight, so it is set again from the stored selection before
    // the focus returns.
    showSidebarSelection();
    if (focused) toolFocus::restore(m_list->viewport(), *focused);
}

// The flag is a plain bool, not a counter: it is false on return whatever it was before, so a
// caller with more guarded changes to make must set it again.
void ToolPaletteView::showSidebarSelection() {
    m_showingSelection = true;
    const std::optional<QString> selection =
        m_actions.toolSidebarSelection ? m_actions.toolSidebarSelection() : std::nullopt;
    selectTaggedRow(m_list, kTagRole, selection);
    m_showingSelection = false;
}

void ToolPaletteView::refreshContent() {
    // The cast relies on the constructor having given the column a QVBoxLayout.
    auto* column = static_cast<QVBoxLayout*>(m_column->layout());
    // Another scope or folder starts at the top; a change within one keeps the place.
    const QString place = m_state.editingToolScope() + QLatin1Char('|') +
                          (m_state.selectedToolFolderID() ? m_state.selectedToolFolderID()->toString() : QString());
    const bool samePlace = place == m_shownPlace;
    m_shownPlace = place;
    // Read before the old content leaves, since the bar's range shrinks with it.
    const int scrollPosition = samePlace ? m_scroll->verticalScrollBar()->value() : 0;
    // The control in use keeps the focus in the card built for the same tool.
    const std::optional<toolFocus::Place> focused = m_content ? releaseFocus(m_content) : std::nullopt;
    // The old content may be the sender of this change (a card's click or drop): it goes later.
    for (QPointer<QWidget>* old : {&m_header, &m_content}) {
        if (*old) {
            (*old)->hide();
            // Taken out of the layout at once, although the widget lives until the event loop
            // deletes it; otherwise it would still count in the positions used by insertWidget
            // below.
            column->removeWidget(*old);
            (*old)->deleteLater();
        }
    }

    m_header = new VLSectionHeader(m_actions.toolLibraryTitle ? m_actions.toolLibraryTitle() : QString(),
                                   QStringLiteral("도구를 선택하고 문서에 적용할 내용을 확인하세요."));
    m_header->setObjectName(QStringLiteral("toolLibraryHeader"));
    column->insertWidget(0, m_header);

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("toolLibraryContent"));
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(16);
    // Asked once per build, so the empty state, the sections and the AI bar all follow the same
    // list. Without the action the list is empty and the empty state shows.
    const QList<EditingToolFolder> folders = m_actions.visibleEditingToolFolders
                                                 ? m_actions.visibleEditingToolFolders()
                                                 : QList<EditingToolFolder>{};
    if (folders.isEmpty()) {
        // Title and hint are chosen separately: a search without hits among the favourites shows
        // the "no results" title with the hint about the star.
        const QString title = m_state.editingToolSearchText().isEmpty()
                                  ? QStringLiteral("도구가 없습니다")
                                  : QStringLiteral("검색 결과가 없습니다");
        const QString detail = m_state.editingToolScope() == ToolPalette::kScopeFavorites
                                   ? QStringLiteral("도구의 별을 누르면 이곳에 모아둘 수 있습니다.")
                                   : QStringLiteral("다른 폴더를 선택하거나 검색어를 바꿔 보세요.");
        auto* empty = new VLEmptyState(title, detail, QStringLiteral("tray"));
        empty->setObjectName(QStringLiteral("toolLibraryEmptyState"));
        empty->setMinimumHeight(380);
        content->addWidget(empty);
    }
    const EditingToolLayout& layout = m_state.editingToolLayout();
    for (const EditingToolFolder& folder : folders) {
        // A folder holding both kinds gets two titled sections, local tools first; a kind it lacks
        // gets no title.
        if (!folder.tools.isEmpty()) {
            content->addWidget(sectionTitle(QStringLiteral("문서 도구 · ") + folder.name));
            content->addWidget(localToolsView(folder, layout, m_actions, m_state, m_examples, m_clock));
        }
        if (!folder.aiTools.isEmpty()) {
            auto* aiPlace = new QWidget;
            aiPlace->setObjectName(QStringLiteral("aiToolsPlace"));
            aiPlace->setProperty("folderName", folder.name);
            // Without the AI controllers (a palette of local tools alone) the place stays hidden.
            if (!m_actions.ai.state) aiPlace->hide();
            if (m_actions.ai.state) {
                auto* aiColumn = new QVBoxLayout(aiPlace);
                aiColumn->setContentsMargins(0, 0, 0, 0);
                aiColumn->setSpacing(16);
                aiColumn->addWidget(sectionTitle(QStringLiteral("AI 도움 · ") + folder.name));
                // The section gets the key reading as a callback and decides itself when to call
                // it.
                aiColumn->addWidget(new AIToolsSection(folder, layout, m_actions, [this] { readStoredKeyOnce(); }));
            }
            content->addWidget(aiPlace);
        }
    }
    // The bar is built once in the constructor and outlives the rebuilds; only its visibility
    // changes here. A search that filters out the last AI tool hides it.
    m_aiFollowUp->setVisible(m_actions.ai.state &&
                             std::any_of(folders.begin(), folders.end(),
                                         [](const EditingToolFolder& f) { return !f.aiTools.isEmpty(); }));
    // Index 0 is the header; the search field and the AI place follow it.
    column->insertWidget(3, m_content);
    // Show and lay out the new content now: until then the layout counts it as hidden, and a
    // position set against the old range leaves the scroll bar's handle out of step with it.
    if (m_column->isVisible()) {
        m_header->show();
        m_content->show();
    }
    // Lays the column out now, so its size is right when the scroll area looks at it.
    column->activate();
    // On a layout request the scroll area resizes its widget and sets the bar's range again. The
    // event is sent, not posted, so this is done before setValue below.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_scroll, &request);
    // When the control has no counterpart in the new content, such as a card the search removed,
    // the search field takes the focus so that keyboard use can go on.
    if (focused && !toolFocus::restore(m_content, *focused)) m_search->setFocus(Qt::OtherFocusReason);
    // The bar limits the value to its new range: 600 kept from a long page becomes 400 if that is
    // now the maximum. The scrolling to the focused card comes after this, or this line would undo
    // it.
    m_scroll->verticalScrollBar()->setValue(scrollPosition);
    // A card that moved elsewhere (to another folder) is brought into view with its focus.
    if (focused && m_content->isAncestorOf(window()->focusWidget()))
        m_scroll->ensureWidgetVisible(window()->focusWidget(), viewParts::kFocusRingReach * 2,
                                      viewParts::kFocusRingReach * 2);
}

// Yields nothing, and leaves the focus where it is, when the focus is outside the part. Callers
// use it before they remove widgets and give the result to toolFocus::restore once the new ones
// exist.
std::optional<toolFocus::Place> ToolPaletteView::releaseFocus(QWidget* part) {
    std::optional<toolFocus::Place> place = toolFocus::focusPlace(part);
    // Let go before the part goes, or Qt hands the focus on to whatever stop comes next.
    if (place) window()->focusWidget()->clearFocus();
    return place;
}

}  // namespace vm
