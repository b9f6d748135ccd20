/*
 * Fills a narrow column with a title, a list of three scopes and the library's folders, and the
 * buttons for its files. The state's `changed` signal names a field, and the handler in the
 * sidebar's constructor picks the refresh that field needs; choices, clicks and drops go out to
 * the controller or the state. Every folder has its list item at once, but its row widget is made
 * only near the visible part, so code that looks up a row must expect none. `m_shownFolders`
 * mirrors the items after the section title and is what new rows are made from.
 * `m_showingSelection` is set while the code itself changes the list, so that a moved current item
 * is not taken for the user's choice.
 */
#include "Vellumark/templates/views/TemplateSidebar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QVBoxLayout>

#include "Vellumark/common/views/DragAndDrop.h"
#include "Vellumark/common/views/VellumarkDesign.h"
#include "Vellumark/templates/TemplateLibraryController.h"
#include "Vellumark/templates/TemplateLibraryRules.h"
#include "Vellumark/templates/TemplateLibraryState.h"
#include "Vellumark/templates/views/TemplateViewParts.h"
#include "platform/core/Encoding.h"

namespace vm {

using namespace viewParts;

namespace {

// Holds a scope's tag or a folder's id as text. The section title has no such data, which is how
// the selection handler tells it from a real choice.
const int kTagRole = Qt::UserRole + 1;

struct ScopeRow {
    QString title;
    QString symbol;
    QString tag;
};

// The order matters: `rebuildList` and `refreshBadges` pair these rows by index with their
// `counts` arrays (all, favorites, recent). The three rows and the section title also add up to
// `kFirstFolderRow`, 4, so a scope added here needs a change in all three places.
const QList<ScopeRow>& scopeRows() {
    static const QList<ScopeRow> rows{
        {QStringLiteral("전체 템플릿"), QStringLiteral("square.grid.2x2"), TemplateLibraryRules::kSidebarAll},
        {QStringLiteral("즐겨찾기"), QStringLiteral("star"), TemplateLibraryRules::kSidebarFavorites},
        {QStringLiteral("최근 사용"), QStringLiteral("clock"), TemplateLibraryRules::kSidebarRecent},
    };
    return rows;
}

QLabel* countLabel(const QString& count) {
    return label(count, textStyleFont(TextStyle::caption), secondaryTint());
}

// A scope's count, none for a library not read (yet, or at all): it is not a library of none.
QString badgeText(const TemplateLibraryState& state, qsizetype count) {
    return TemplateLibraryRules::libraryCountsAreKnown(state) ? QString::number(count) : QString();
}

// Made without a parent, as the list takes it over in `setItemWidget`. The badge's object name
// carries the scope's tag, by which `rebuildList` finds the label again.
QWidget* scopeRow(const ScopeRow& scope, const QString& count) {
    auto* host = new QWidget;
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(6, 4, 8, 4);
    row->setSpacing(7);
    row->addWidget(symbol(scope.symbol, 13, [](const QPalette& p) { return accent(p); }));
    row->addWidget(label(scope.title, textStyleFont(TextStyle::body)), 1);
    QLabel* badge = countLabel(count);
    badge->setObjectName(QStringLiteral("badge:") + scope.tag);
    row->addWidget(badge);
    // Presses go through the row to the list beneath, which then makes the item current; otherwise
    // the widget would cover its own item.
    host->setAttribute(Qt::WA_TransparentForMouseEvents);
    return host;
}

// The folder row's button, which announces itself as selected when its row is.
class FolderSelectButton : public templateViews::ContentButton {
public:
    using ContentButton::ContentButton;

protected:
    // A checkable button would toggle itself at each click. Here the check only follows
    // `setSelected`, so clicking the folder already selected does not uncheck it.
    void nextCheckState() override {}
};

}  // namespace

// --- Folder row --------------------------------------------------------------------------------

TemplateFolderRow::TemplateFolderRow(const TemplateFolder& folder, TemplateLibraryState& state,
                                     TemplateLibraryController& controller, QWidget* parent)
    : QWidget(parent), m_id(folder.id), m_folder(folder), m_controller(controller) {
    setObjectName(QStringLiteral("templateFolderRow"));
    acceptTextDrops(this, [this](const std::optional<QString>& text) { return dropText(text); });
    // Read once, when the row is made. That is enough because a change of the library's issue
    // rebuilds the whole list, and with it each row.
    const bool blocked = state.libraryIssue().has_value();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 4, 2);
    row->setSpacing(6);

    auto* content = new QWidget;
    auto* label = new QHBoxLayout(content);
    label->setContentsMargins(0, 3, 0, 3);
    label->setSpacing(10);
    m_symbolHost = new QWidget;
    m_symbolHost->setFixedWidth(18);
    auto* symbolLayout = new QHBoxLayout(m_symbolHost);
    symbolLayout->setContentsMargins(0, 0, 0, 0);
    label->addWidget(m_symbolHost);
    // Their texts, as the other parts that name the folder, are given by `showFolder` below.
    m_name = oneLineLabel({}, systemFont(13));
    m_name->setObjectName(QStringLiteral("folderName"));
    label->addWidget(m_name, 1);
    m_count = countLabel({});
    m_count->setObjectName(QStringLiteral("folderTemplateCount"));
    label->addWidget(m_count);
    auto* select = new FolderSelectButton(content);
    select->setObjectName(QStringLiteral("folderSelectButton"));
    select->setCheckable(true);
    showsFocusRing(select, 6);
    m_select = select;
    row->addWidget(select, 1);
    // Uses `m_id` and not the id given to the constructor, since `showFolder` may give this row
    // another folder later.
    connect(select, &QAbstractButton::clicked, this, [this] { m_controller.selectFolder(m_id); });

    // The call also hands back the menu through `m_menu`, so it has to come before the actions are
    // added.
    m_menuButton = ellipsisMenuButton(QStringLiteral("folderMenuButton"), folder.name + QStringLiteral(" 폴더 관리"),
                                      &m_menu);
    const QColor text = palette().color(QPalette::Text);
    QAction* rename = m_menu->addAction(symbolIcon(QStringLiteral("pencil"), text), QStringLiteral("이름 변경"));
    rename->setObjectName(QStringLiteral("renameFolderItem"));
    rename->setEnabled(!blocked);
    // The folder as it is now: a row stays while only its templates change.
    connect(rename, &QAction::triggered, this, [this] { m_controller.beginRenameFolder(m_folder); });
    QAction* exportItem =
        m_menu->addAction(symbolIcon(QStringLiteral("square.and.arrow.up"), text), QStringLiteral("이 폴더 내보내기"));
    // Not disabled while the library has an issue, unlike renaming and deleting: exporting leaves
    // the folder list open to use.
    exportItem->setObjectName(QStringLiteral("exportFolderItem"));
    connect(exportItem, &QAction::triggered, this, [this] { m_controller.exportFolder(m_folder); });
    m_menu->addSeparator();
    QAction* remove =
        m_menu->addAction(symbolIcon(QStringLiteral("trash"), standardColors::red(palette())), QStringLiteral("삭제"));
    remove->setObjectName(QStringLiteral("deleteFolderItem"));
    // The last folder cannot be deleted. The number of folders is read only here, so
    // `followFolders` makes the rows anew when it passes between one and two.
    remove->setEnabled(!blocked && state.folders().size() >= 2);
    // The row keeps no reference to the state, so the action carries a pointer to it; the state
    // has to outlive the row.
    TemplateLibraryState* marks = &state;
    connect(remove, &QAction::triggered, this, [this, marks] { marks->setDeletingFolder(m_folder); });
    row->addWidget(m_menuButton);

    m_handle = new DragHandle(TemplateLibraryRules::folderDragPayload(folder.id));
    m_handle->setFixedSize(14, 14);
    m_handle->setToolTip(QStringLiteral("드래그하여 폴더 순서 변경"));
    row->addWidget(m_handle);
    // Comes after all the controls are made, since it writes into each of them. The id is the same
    // as `m_id` here, so the handle keeps the payload it was made with.
    showFolder(folder);
    setSelected(TemplateLibraryRules::isFolderRowSelected(state, folder.id));
}

// Leaves the selected look alone: after giving a row another folder, the caller has to set it
// again, as `followFolders` does through `showSelection`.
void TemplateFolderRow::showFolder(const TemplateFolder& folder) {
    // The handle's payload names the folder by its id. Without this a reused row would drag the
    // folder it showed before.
    if (folder.id != m_id) {
        m_id = folder.id;
        m_handle->setPayload(TemplateLibraryRules::folderDragPayload(folder.id));
    }
    m_folder = folder;
    m_name->setText(folder.name);
    m_count->setText(QString::number(folder.templates.size()));
    m_select->setToolTip(folder.name);
    m_select->setAccessibleName(folder.name);
    m_menuButton->setAccessibleName(folder.name + QStringLiteral(" 폴더 관리"));
    m_handle->setAccessibleName(folder.name + QStringLiteral(" 폴더 순서 변경"));
}

QString TemplateFolderRow::symbolName() const {
    return m_selected ? QStringLiteral("folder.fill") : QStringLiteral("folder");
}

void TemplateFolderRow::setSelected(bool selected) {
    // `m_selected` starts as false, so for an unselected row the first call changes nothing by
    // value; the empty host lets it through, and the row gets its first symbol.
    if (m_symbolHost->layout()->count() > 0 && selected == m_selected) return;
    // Set before the symbol is made, because `symbolName` reads it.
    m_selected = selected;
    // A layout gives back its item but does not delete the widget in it, so both are deleted here.
    while (QLayoutItem* item = m_symbolHost->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_symbolHost->layout()->addWidget(symbol(symbolName(), 13, [](const QPalette& p) { return accent(p); }));
    m_name->setFont(systemFont(13, selected ? QFont::DemiBold : QFont::Normal));
    m_select->setChecked(selected);
}

// A drop without text reaches the controller as an empty list, so the controller decides on that
// case too.
bool TemplateFolderRow::dropText(const std::optional<QString>& text) {
    return m_controller.dropOnFolderRow(text ? QStringList{*text} : QStringList{}, m_id);
}

// --- Sidebar -----------------------------------------------------------------------------------

TemplateSidebar::TemplateSidebar(TemplateLibraryState& state, TemplateLibraryController& controller,
                                 QWidget* parent)
    : QWidget(parent), m_state(state), m_controller(controller) {
    setObjectName(QStringLiteral("templateSidebar"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* title = new QHBoxLayout;
    title->setContentsMargins(12, 12, 12, 0);
    title->addWidget(label(QStringLiteral("내 템플릿"), textStyleFont(TextStyle::headline)));
    title->addStretch(1);
    m_newFolderIcon = new QToolButton;
    m_newFolderIcon->setObjectName(QStringLiteral("newTemplateFolderIconButton"));
    m_newFolderIcon->setAutoRaise(true);
    m_newFolderIcon->setIcon(symbolIcon(QStringLiteral("folder.badge.plus"), VellumarkDesign::accent(palette())));
    m_newFolderIcon->setToolTip(QStringLiteral("새 폴더"));
    m_newFolderIcon->setAccessibleName(QStringLiteral("새 템플릿 폴더"));
    showsFocusRing(m_newFolderIcon);
    title->addWidget(m_newFolderIcon);
    column->addLayout(title);

    m_list = sidebarList(QStringLiteral("templateSidebarList"), QStringLiteral("내 템플릿"));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport's size and its first showing decide which rows are in view; `eventFilter`
    // catches both, and the scroll bar below covers scrolling.
    m_list->viewport()->installEventFilter(this);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { makeRowsInView(); });
    column->addWidget(m_list, 1);

    auto* actions = new QVBoxLayout;
    actions->setContentsMargins(10, 10, 10, 10);
    actions->setSpacing(8);
    m_restore = plainButton(QStringLiteral("백업 복구"), QStringLiteral("sidebarRestoreButton"),
                            QStringLiteral("clock.arrow.circlepath"));
    actions->addWidget(m_restore);
    m_newFolder = plainButton(QStringLiteral("새 폴더"), QStringLiteral("newTemplateFolderButton"), QStringLiteral("plus"));
    actions->addWidget(m_newFolder);
    auto* files = new QHBoxLayout;
    files->setSpacing(8);
    m_import = plainButton(QStringLiteral("불러오기"), QStringLiteral("template-import-open"),
                           QStringLiteral("square.and.arrow.down"));
    m_export = plainButton(QStringLiteral("내보내기"), QStringLiteral("templateExportButton"),
                           QStringLiteral("square.and.arrow.up"));
    for (QPushButton* small : {m_import, m_export}) {
        small->setFont(textStyleFont(TextStyle::callout));
        files->addWidget(small);
    }
    actions->addLayout(files);
    column->addLayout(actions);

    // The two buttons are of different classes, and the list in braces needs one type, hence the
    // casts to their common base.
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(m_newFolderIcon), static_cast<QAbstractButton*>(m_newFolder)})
        connect(button, &QAbstractButton::clicked, this, [&controller] { controller.beginNewFolder(); });
    connect(m_restore, &QPushButton::clicked, this, [&controller] { controller.restoreLibraryFromBackup(); });
    connect(m_import, &QPushButton::clicked, this, [&controller] { controller.importLibraryFromFile(); });
    connect(m_export, &QPushButton::clicked, this, [&controller] { controller.exportLibrary(); });
    // Runs for a choice by mouse or keyboard. The item is null when the list loses its current
    // one, and the tag is empty for the section title; neither changes the selection. Scope tags
    // and folder ids go through the same call.
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (m_showingSelection || !item) return;
        const QString tag = item->data(kTagRole).toString();
        if (!tag.isEmpty()) m_controller.setTemplateSidebarSelection(tag);
    });
    // The restore button is shown only while there is a backup, which is asked again after each
    // write of the file.
    connect(&controller, &TemplateLibraryController::libraryFileWritten, this, [this] { refreshActions(); });
    // The fields are matched by name, and other fields are ignored. Changed folders refresh the
    // badges and the selection too, inside `followFolders`, so that branch need not ask for them.
    connect(&state, &StateSlice::changed, this, [this](const QString& field) {
        if (field == QLatin1String("folders")) {
            keepingFocus([this] { followFolders(); });
            refreshActions();
        } else if (field == QLatin1String("libraryIssue")) {
            // The rows read the issue only when they are made, so enabling or disabling their menu
            // items takes new rows.
            keepingFocus([this] { rebuildList(); });
            refreshActions();
        } else if (field == QLatin1String("templateProductivity") ||
                   field == QLatin1String("readingLibrary")) {
            refreshBadges();
        } else if (field == QLatin1String("templateLibraryScope") ||
                   field == QLatin1String("selectedFolderID")) {
            showSelection();
        }
    });
    rebuildList();
    refreshActions();
}

void TemplateSidebar::paintEvent(QPaintEvent*) {
    // The bar's material is the panel colour.
    QPainter(this).fillRect(rect(), VellumarkDesign::panel(palette()));
}

// Items whose row is not made yet have no widget, and the scope rows are plain widgets, so the
// cast leaves out both.
QList<TemplateFolderRow*> TemplateSidebar::folderRows() const {
    QList<TemplateFolderRow*> rows;
    for (int i = 0; i < m_list->count(); ++i)
        if (auto* row = qobject_cast<TemplateFolderRow*>(m_list->itemWidget(m_list->item(i)))) rows.append(row);
    return rows;
}

// Null for a tag that is not a scope's.
QLabel* TemplateSidebar::badge(const QString& tag) const {
    return m_badges.value(tag);
}

// Makes all the items first, then the scope rows' widgets, then the folder rows in view. This is
// the way out for each change that `followFolders` cannot apply row by row.
void TemplateSidebar::rebuildList() {
    // Clearing and filling the list can move its current item, which must not reach the controller
    // as a choice.
    m_showingSelection = true;
    m_list->clear();
    // The labels go away with the rows that held them, so the pointers must not outlast the
    // clearing.
    m_badges.clear();
    const TemplateSidebarBadges badges = TemplateLibraryRules::templateSidebarBadges(m_state);
    const qsizetype counts[] = {badges.all, badges.favorites, badges.recent};
    QList<QListWidgetItem*> scopeItems;
    for (qsizetype i = 0; i < scopeRows().size(); ++i) {
        const ScopeRow& scope = scopeRows()[i];
        // An item made with the list as its parent is appended to it, so the order of creation is
        // the order of rows: scopes at 0 to 2, the section title at 3, folders from 4.
        auto* item = new QListWidgetItem(m_list);
        item->setData(kTagRole, scope.tag);
        item->setData(Qt::AccessibleTextRole, scope.title);
        scopeItems.append(item);
    }
    auto* section = new QListWidgetItem(QStringLiteral("폴더"), m_list);
    section->setFlags(Qt::NoItemFlags);
    section->setFont(textStyleFont(TextStyle::caption, QFont::DemiBold));
    m_shownFolders = m_state.folders();
    for (qsizetype i = 0; i < m_shownFolders.size(); ++i) insertFolderRow(i, m_shownFolders[i]);
    // Rows get their widgets once every item is in: the list lays all its items out again at each
    // item inserted while it shows a widget, which made the rows of a large library cost their
    // square.
    for (qsizetype i = 0; i < scopeRows().size(); ++i) {
        const ScopeRow& scope = scopeRows()[i];
        QWidget* row = scopeRow(scope, badgeText(m_state, counts[i]));
        m_badges.insert(scope.tag, row->findChild<QLabel*>(QStringLiteral("badge:") + scope.tag));
        scopeItems[i]->setSizeHint(row->sizeHint());
        m_list->setItemWidget(scopeItems[i], row);
    }
    makeRowsInView();
    m_showingSelection = false;
    // Last, because it sets the flag itself and leaves it false.
    showSelection();
}

void TemplateSidebar::keepingFocus(const std::function<void()>& change) {
    // The window remembers this widget even while another window is active. When it is null, it
    // matches no stop below.
    QWidget* focused = window()->focusWidget();
    std::optional<std::pair<QUuid, qsizetype>> held;
    for (const TemplateFolderRow* row : folderRows()) {
        // The focus is remembered as a folder id and a position, 0 for the select button and 1 for
        // the menu, because the widget itself may be deleted by the change.
        const qsizetype stop = row->focusStops().indexOf(focused);
        if (stop >= 0) held = {row->folderID(), stop};
    }
    // Away first, so that the row going takes the focus nowhere else meanwhile.
    if (held) focused->clearFocus();
    change();
    if (!held) return;
    // If the folder is gone, or its new row is out of view and not made, nothing takes the focus
    // back.
    for (const TemplateFolderRow* row : folderRows())
        if (row->folderID() == held->first) row->focusStops().at(held->second)->setFocus(Qt::OtherFocusReason);
}

// `at` counts folders, not list rows: folder 2 goes to row 6. The list owns the item once it is
// inserted.
void TemplateSidebar::insertFolderRow(qsizetype at, const TemplateFolder& folder) {
    auto* item = new QListWidgetItem;
    m_list->insertItem(int(kFirstFolderRow + at), item);
    setFolderRow(item, folder);
}

// The items need a height before their rows exist, so one sample row is measured and thrown away.
// Zero stands for not measured yet, and the result is at least 28.
int TemplateSidebar::folderRowHeight() {
    if (m_folderRowHeight == 0) {
        const TemplateFolder sample{QUuid(), QStringLiteral("폴더"), {}};
        m_folderRowHeight = std::max(28, TemplateFolderRow(sample, m_state, m_controller).sizeHint().height());
    }
    return m_folderRowHeight;
}

void TemplateSidebar::setFolderRow(QListWidgetItem* item, const TemplateFolder& folder) {
    item->setData(kTagRole, uuidString(folder.id));
    item->setData(Qt::AccessibleTextRole, folder.name);
    item->setSizeHint(QSize(kWidth - 8, folderRowHeight()));
    // The row it had goes; the new one is made once it is in view.
    if (m_list->itemWidget(item)) m_list->removeItemWidget(item);
}

// Rows once made are kept when they scroll out of view, so the cost is paid once for each folder
// until its item is reset or removed.
void TemplateSidebar::makeRowsInView() {
    // The list can hold fewer items than `m_shownFolders` says while it is being rebuilt. Just
    // after `clear` the count is 0, which gives -4 here, and the check below returns.
    const qsizetype folders = std::min<qsizetype>(m_shownFolders.size(), m_list->count() - kFirstFolderRow);
    // The layout below resizes the viewport when the scroll bar comes, which asks again: the rows
    // are made once, after the layout.
    if (folders <= 0 || m_makingRows) return;
    const QScopedValueRollback making(m_makingRows, true);
    // A few rows beyond each end, so a short scroll finds them made.
    constexpr int kMargin = 8;
    qsizetype first = 0;
    // Used as it is while the viewport is not visible and its geometry says nothing: at most the
    // first 32 rows, so 5 folders give 0 to 4.
    qsizetype last = std::min<qsizetype>(folders, 32) - 1;
    if (m_list->viewport()->isVisible()) {
        // Lays the items out now, so that `indexAt` answers for the items as they are and not for
        // an earlier layout.
        m_list->doItemsLayout();
        const QRect view = m_list->viewport()->rect();
        const QModelIndex top = m_list->indexAt(view.topLeft() + QPoint(1, 1));
        const QModelIndex bottom = m_list->indexAt(QPoint(1, view.bottom() - 1));
        // With list row 20 at the top this gives 20 - 4 - 8 = 8; with a scope row at the top it
        // would be negative and becomes 0.
        first = std::max<qsizetype>(0, (top.isValid() ? top.row() : 0) - kFirstFolderRow - kMargin);
        // With list row 30 at the bottom this gives 30 - 4 + 8 = 34, held to the last folder. When
        // the items end above the bottom edge no index is found, and the list's last row counts
        // instead.
        last = std::min<qsizetype>(folders - 1,
                                   (bottom.isValid() ? bottom.row() : m_list->count() - 1) - kFirstFolderRow + kMargin);
    }
    for (qsizetype i = first; i <= last; ++i) {
        QListWidgetItem* item = m_list->item(int(kFirstFolderRow + i));
        if (!item || m_list->itemWidget(item)) continue;
        // The row reads its own selected look from the state as it is made, so rows that come with
        // scrolling need no `showSelection`.
        m_list->setItemWidget(item, new TemplateFolderRow(m_shownFolders[i], m_state, m_controller));
    }
}

bool TemplateSidebar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        makeRowsInView();
    return QWidget::eventFilter(watched, event);
}

void TemplateSidebar::followFolders() {
    // Only the rows of folders that came or went are made or taken away, as long as the folders
    // kept their order; a row's delete item depends on whether a second folder exists.
    const QList<TemplateFolder>& folders = m_state.folders();
    // Folders by id, each with its place. An id that occurs twice leaves fewer entries than
    // folders, which the sizes compared below turn into a rebuild.
    QHash<QUuid, qsizetype> shown, now;
    for (qsizetype i = 0; i < m_shownFolders.size(); ++i) shown.insert(m_shownFolders[i].id, i);
    for (qsizetype i = 0; i < folders.size(); ++i) now.insert(folders[i].id, i);
    // The folders present both before and now, in each order. From A, B, C to A, C, D both lists
    // are A, C, so nothing was reordered; from A, B to B, A they differ.
    QList<QUuid> keptBefore, keptNow;
    for (const TemplateFolder& folder : m_shownFolders)
        if (now.contains(folder.id)) keptBefore.append(folder.id);
    for (const TemplateFolder& folder : folders)
        if (shown.contains(folder.id)) keptNow.append(folder.id);
    // The same folders in another order keep their rows, each showing the folder now in its place.
    const bool reordered = keptBefore != keptNow;
    const bool sameFolders = keptNow.size() == folders.size() && m_shownFolders.size() == folders.size();
    // Rebuilds when folders moved while others came or went, when the number passes between one
    // and two, or when an id is repeated.
    if ((reordered && !sameFolders) || (m_shownFolders.size() >= 2) != (folders.size() >= 2) ||
        shown.size() != m_shownFolders.size() || now.size() != folders.size())
        return rebuildList();

    m_showingSelection = true;
    // From the end, so that taking an item does not shift the places still to be visited.
    for (qsizetype i = m_shownFolders.size() - 1; i >= 0; --i)
        if (!now.contains(m_shownFolders[i].id)) delete m_list->takeItem(int(kFirstFolderRow + i));
    // Going up, the rows before `i` already match, so folder `i` belongs at `kFirstFolderRow + i`.
    // From A, B, C to A, C, D: B's row 5 is taken, C moves up to 5, and D is inserted at 6.
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const auto before = shown.constFind(folders[i].id);
        if (before == shown.cend()) {
            insertFolderRow(i, folders[i]);
        } else if (reordered || !(m_shownFolders[*before] == folders[i])) {
            QListWidgetItem* item = m_list->item(int(kFirstFolderRow + i));
            // A row made shows the folder anew, keeping its place; the focus follows its folder.
            if (auto* row = qobject_cast<TemplateFolderRow*>(m_list->itemWidget(item))) {
                // Written here directly, since `setFolderRow` would take away the row widget that
                // is being kept.
                item->setData(kTagRole, uuidString(folders[i].id));
                item->setData(Qt::AccessibleTextRole, folders[i].name);
                row->showFolder(folders[i]);
            } else {
                setFolderRow(item, folders[i]);
            }
        }
    }
    // Has to precede `makeRowsInView`, which makes its rows from this list.
    m_shownFolders = folders;
    makeRowsInView();
    m_showingSelection = false;
    refreshBadges();
    // After a reorder a kept row may show another folder, so its selected look is worked out
    // again.
    showSelection();
}

void TemplateSidebar::refreshBadges() {
    const TemplateSidebarBadges badges = TemplateLibraryRules::templateSidebarBadges(m_state);
    const qsizetype counts[] = {badges.all, badges.favorites, badges.recent};
    for (qsizetype i = 0; i < scopeRows().size(); ++i)
        if (QLabel* label = badge(scopeRows()[i].tag)) label->setText(badgeText(m_state, counts[i]));
}

// Export stays enabled whatever the issue.
void TemplateSidebar::refreshActions() {
    const bool blocked = m_state.libraryIssue().has_value();
    m_newFolderIcon->setEnabled(!blocked);
    m_newFolder->setEnabled(!blocked);
    m_import->setEnabled(!blocked);
    m_restore->setVisible(m_controller.hasLibraryBackup());
}

// Shows what the state has selected, in the list and on the folder rows made so far. It ends with
// the flag false whatever it was before, so a caller that still needs the flag set must call this
// last.
void TemplateSidebar::showSelection() {
    m_showingSelection = true;
    const std::optional<QString> selection = TemplateLibraryRules::templateSidebarSelection(m_state);
    selectTaggedRow(m_list, kTagRole, selection);
    for (TemplateFolderRow* row : folderRows())
        row->setSelected(TemplateLibraryRules::isFolderRowSelected(m_state, row->folderID()));
    m_showingSelection = false;
}

}  // namespace vm
