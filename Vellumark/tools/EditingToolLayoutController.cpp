/*
 * Carries out the edits of the tool palette and answers what it shows. A layout edit copies the
 * layout out of the shared tools state, checks and changes the copy, and hands it to commit(),
 * which publishes it, saves it and reports the outcome; an edit that fails its checks leaves the
 * layout untouched. Text edits take two calls: a begin method fills draft fields in the state, and
 * a save or rename method later reads them back. Lists of favourites and recents are kept in that
 * state as JSON text and decoded at each use.
 */
#include "Vellumark/tools/EditingToolLayoutController.h"

#include "Vellumark/ai/AIEditingState.h"
#include "Vellumark/common/StatusLine.h"
#include "platform/core/Encoding.h"
#include "platform/core/PreferenceStore.h"

namespace vm {

namespace {
const QString kEnterFolderName = QStringLiteral("❌ 폴더 이름을 입력하세요.");
}

EditingToolLayoutController::EditingToolLayoutController(EditingToolsState& tools, AIEditingState& ai,
                                                         StatusLine& status, PreferenceStore& preferences,
                                                         QObject* parent)
    : QObject(parent), m_tools(tools), m_ai(ai), m_status(status), m_preferences(preferences) {}

// Has to come before selectFirstToolFolder(), which picks from the folders set here.
void EditingToolLayoutController::loadEditingToolLayout() {
    m_tools.setEditingToolLayout(EditingToolLayoutStore::load(m_preferences));
}

void EditingToolLayoutController::selectFirstToolFolder() {
    const auto& folders = m_tools.editingToolLayout().folders;
    // An existing selection is kept, even if its folder is no longer in the layout.
    if (!m_tools.selectedToolFolderID() && !folders.isEmpty())
        m_tools.setSelectedToolFolderID(folders.first().id);
}

// --- What the palette shows ---------------------------------------------------------

ToolPalette::Filter EditingToolLayoutController::filter() const {
    // The values are matched to the filter's fields by position, so their order must follow that
    // struct.
    return {m_tools.editingToolSearchText(), m_tools.editingToolScope(), m_tools.selectedToolFolderID(),
            favoriteToolIDs(), recentToolIDs()};
}

QList<EditingToolFolder> EditingToolLayoutController::visibleEditingToolFolders() const {
    return ToolPalette::visibleFolders(m_tools.editingToolLayout(), filter());
}

QString EditingToolLayoutController::toolLibraryTitle() const {
    return ToolPalette::libraryTitle(m_tools.editingToolLayout(), m_tools.editingToolScope(),
                                     m_tools.selectedToolFolderID());
}

bool EditingToolLayoutController::hasVisibleAITools() const {
    // Held in a variable because begin() and end() must come from the same list; two calls would
    // yield two separate lists.
    const auto folders = visibleEditingToolFolders();
    return std::any_of(folders.begin(), folders.end(), [](const auto& f) { return !f.aiTools.isEmpty(); });
}

// Returns a copy, so the caller holds no pointer into a layout that the next edit replaces. An id
// without a folder gives the same empty result as no selection.
std::optional<EditingToolFolder> EditingToolLayoutController::selectedEditingToolFolder() const {
    const auto id = m_tools.selectedToolFolderID();
    const EditingToolFolder* folder = id ? m_tools.editingToolLayout().folder(*id) : nullptr;
    return folder ? std::optional(*folder) : std::nullopt;
}

// Folds scope and folder into one value for the sidebar: a scope other than the folder scope is
// returned as it is, and in the folder scope the folder's id stands for it. Nothing is returned in
// the folder scope while no folder is selected.
std::optional<QString> EditingToolLayoutController::toolSidebarSelection() const {
    if (m_tools.editingToolScope() != ToolPalette::kScopeFolder) return m_tools.editingToolScope();
    if (const auto id = m_tools.selectedToolFolderID()) return uuidString(*id);
    return std::nullopt;
}

void EditingToolLayoutController::setToolSidebarSelection(const std::optional<QString>& value) {
    // A sidebar that reports no selection leaves the current scope and folder as they are.
    if (!value || value->isEmpty()) return;
    // The inverse of toolSidebarSelection(): text that parses as an id is a folder, and other text
    // is taken as a scope. This works as long as no scope name has the form of an id.
    if (const auto id = parseUuid(*value)) {
        m_tools.setSelectedToolFolderID(*id);
        m_tools.setEditingToolScope(ToolPalette::kScopeFolder);
    } else {
        // The selected folder's id stays in the state, so it is still there when the folder scope
        // returns.
        m_tools.setEditingToolScope(*value);
    }
}

// --- Favorites and recents --------------------------------------------------------------

QStringList EditingToolLayoutController::favoriteToolIDs() const {
    return ToolPalette::decodeToolIDs(m_tools.editingToolFavoritesJSON());
}

QStringList EditingToolLayoutController::recentToolIDs() const {
    return ToolPalette::decodeToolIDs(m_tools.editingToolRecentJSON());
}

bool EditingToolLayoutController::isFavorite(const QString& toolID) const {
    return favoriteToolIDs().contains(toolID);
}

// Decodes the current list, lets ToolPalette work out the new one and writes the whole text back.
// Unlike layout edits, this goes through neither commit() nor the status line.
void EditingToolLayoutController::rememberToolSelection(const QString& toolID) {
    m_tools.setEditingToolRecentJSON(
        ToolPalette::encodeToolIDs(ToolPalette::remembered(recentToolIDs(), toolID)));
}

void EditingToolLayoutController::toggleFavorite(const QString& toolID, bool wasFavorite) {
    m_tools.setEditingToolFavoritesJSON(
        ToolPalette::encodeToolIDs(ToolPalette::toggledFavorite(favoriteToolIDs(), toolID, wasFavorite)));
}

// --- Folders ------------------------------------------------------------------------------

void EditingToolLayoutController::commit(const EditingToolLayout& layout, const QString& success) {
    // The state changes before saving, so the palette shows the edit even when the store refuses
    // it; in that case the edit lasts only in memory.
    m_tools.setEditingToolLayout(layout);
    if (!EditingToolLayoutStore::save(m_preferences, layout)) return m_status.setStatus(kSaveFailed);
    // Shown as soon as the store accepts the value, without waiting for the file.
    m_status.setStatus(success);
    // The file is written off the main thread; a write that fails is told when it does.
    m_preferences.whenWritten(this, [this](bool written) {
        // A successful write says nothing, because by then the status line may hold a newer
        // message.
        if (!written) m_status.setStatus(kSaveFailed);
    });
}

// Clears the draft first, so a name left from an earlier attempt does not appear in the new form.
void EditingToolLayoutController::beginNewToolFolder() {
    m_tools.setNewToolFolderName(QString());
    m_tools.setShowNewToolFolder(true);
}

void EditingToolLayoutController::beginRenamingToolFolder(const QUuid& id) {
    const EditingToolFolder* folder = m_tools.editingToolLayout().folder(id);
    if (!folder) return;
    m_tools.setEditingToolFolderName(folder->name);
    // Marks the folder that renameEditingToolFolder() will change. The name draft is filled before
    // it, so the target is never set with another folder's name beside it.
    m_tools.setEditingToolFolderID(id);
}

void EditingToolLayoutController::createEditingToolFolder() {
    // Trimming comes before the check, so a name of blanks counts as empty. Equal names are
    // allowed, since folders are told apart by id; a folder named like a category can therefore
    // receive that category's missing tools in repair().
    const QString name = m_tools.newToolFolderName().trimmed();
    if (name.isEmpty()) {
        m_status.setStatus(kEnterFolderName);
        return;
    }
    EditingToolLayout layout = m_tools.editingToolLayout();
    const QUuid id = QUuid::createUuid();
    layout.folders.append({id, name, QStringLiteral("folder"), {}, {}, false});
    // The layout goes in before the selection, so the id selected next can already be found.
    // commit() sets the same layout once more and saves it.
    m_tools.setEditingToolLayout(layout);
    m_tools.setSelectedToolFolderID(id);
    m_tools.setEditingToolScope(ToolPalette::kScopeFolder);
    commit(layout, QStringLiteral("✅ 도구 폴더를 만들었습니다."));
}

void EditingToolLayoutController::renameEditingToolFolder() {
    const auto id = m_tools.editingToolFolderID();
    // Without a target, or with one that has since been deleted, the call ends without a message.
    if (!id) return;
    EditingToolLayout layout = m_tools.editingToolLayout();
    EditingToolFolder* folder = layout.folder(*id);
    if (!folder) return;
    const QString name = m_tools.editingToolFolderName().trimmed();
    if (name.isEmpty()) {
        m_status.setStatus(kEnterFolderName);
        return;
    }
    // `folder` points into the local copy, so the shared state is unchanged until commit().
    // Whether a folder is an AI folder depends on its flag, so renaming it does not affect that.
    // An ordinary folder renamed away from its category no longer attracts that category's missing
    // tools.
    folder->name = name;
    // Ends the rename. The empty-name case returns earlier and so keeps the target and the draft
    // for another try.
    m_tools.setEditingToolFolderID(std::nullopt);
    commit(layout, QStringLiteral("✅ 도구 폴더 이름을 변경했습니다."));
}

void EditingToolLayoutController::deleteEditingToolFolder(const QUuid& id) {
    EditingToolLayout layout = m_tools.editingToolLayout();
    const EditingToolFolder* folder = layout.folder(id);
    if (!folder) return;
    // Tested before the contents, so the last folder gets this message whether or not it is empty.
    if (layout.folders.size() < 2) {
        m_status.setStatus(QStringLiteral("❌ 마지막 도구 폴더는 삭제할 수 없습니다."));
        return;
    }
    // Requiring an empty folder means that no tool loses its place. An empty AI folder may be
    // deleted too; if it was the only one, repair() adds a new one at the next load.
    if (!folder->tools.isEmpty() || !folder->aiTools.isEmpty()) {
        m_status.setStatus(QStringLiteral("❌ 폴더 안의 도구를 다른 폴더로 옮긴 뒤 삭제하세요."));
        return;
    }
    // The difference of the two pointers is the folder's index. Both point into the local copy,
    // whose list folder() has already detached, so data() does not move it. After the removal
    // `folder` must not be used.
    layout.folders.removeAt(folder - layout.folders.data());
    m_tools.setEditingToolLayout(layout);
    // A selection on another folder stays; otherwise the first remaining folder takes over.
    if (m_tools.selectedToolFolderID() == id)
        m_tools.setSelectedToolFolderID(layout.folders.isEmpty() ? std::nullopt
                                                                 : std::optional(layout.folders.first().id));
    commit(layout, QStringLiteral("✅ 도구 폴더를 삭제했습니다."));
}

// Accepts a dragged tool or a dragged folder. The result tells whether the payload was accepted,
// not whether something moved: a tool drop returns true even if moveTool() finds a stale source
// and does nothing.
bool EditingToolLayoutController::handleEditingFolderDrop(const std::optional<QString>& payload,
                                                          const QUuid& targetFolderID) {
    const auto parsed = ToolDragPayload::parse(payload);
    if (!parsed) return false;
    if (const auto* local = std::get_if<ToolDragPayload::Local>(&*parsed)) {
        // With no tool to stand before, the dragged one goes to the end of the target folder.
        moveEditingTool(local->tool, local->sourceFolderID, targetFolderID, std::nullopt);
        return true;
    }
    if (const auto* ai = std::get_if<ToolDragPayload::AI>(&*parsed)) {
        moveAITool(ai->tool, ai->sourceFolderID, targetFolderID, std::nullopt);
        return true;
    }
    // Both tool kinds are handled above, so a folder is what remains; std::get would throw on
    // anything else.
    const QUuid dragged = std::get<ToolDragPayload::Folder>(*parsed).id;
    if (dragged == targetFolderID) return false;
    EditingToolLayout layout = m_tools.editingToolLayout();
    const EditingToolFolder* source = layout.folder(dragged);
    const EditingToolFolder* target = layout.folder(targetFolderID);
    if (!source || !target) return false;
    // Taking the source out shifts later folders down by one, hence the two cases. In [A, B, C,
    // D], dropping A on C gives s = 0 and t = 2, so A moves to 1: [B, A, C, D]. Dropping D on B
    // gives s = 3 and t = 1, so D moves to 1: [A, D, B, C].
    const qsizetype s = source - layout.folders.data();
    const qsizetype t = target - layout.folders.data();
    // The dragged folder comes to stand directly before the target.
    layout.folders.move(s, s < t ? t - 1 : t);
    commit(layout, QStringLiteral("✅ 도구 폴더 순서를 변경했습니다."));
    return true;
}

// Replaces the folders and keeps the person's own tool names and descriptions. Folders the person
// made disappear, and their tools return to the standard places.
void EditingToolLayoutController::resetEditingToolLayoutToStandard() {
    EditingToolLayout layout = m_tools.editingToolLayout();
    layout.folders = EditingToolLayout::standard().folders;
    m_tools.setEditingToolLayout(layout);
    // The standard folders have new ids, so the old selection would match none of them.
    m_tools.setSelectedToolFolderID(layout.folders.isEmpty() ? std::nullopt
                                                             : std::optional(layout.folders.first().id));
    m_ai.setExpandedAITool(std::nullopt);
    m_tools.setShownEditingToolPreview(std::nullopt);
    commit(layout, QStringLiteral("✅ 수정 도구의 폴더와 도구 배치를 처음 상태로 복원했습니다."));
}

// --- Tools ---------------------------------------------------------------------------------

void EditingToolLayoutController::beginEditingLocalTool(LocalEditingTool tool) {
    // The drafts start from the shown texts, which are the person's own where they exist. `layout`
    // refers to the shared state, so it is read here and not changed.
    const EditingToolLayout& layout = m_tools.editingToolLayout();
    m_tools.setEditingLocalToolName(layout.name(tool));
    m_tools.setEditingLocalToolDescription(layout.description(tool));
    m_tools.setEditingLocalTool(tool);
}

template <class Tool>
void EditingToolLayoutController::moveTool(QList<Tool> EditingToolFolder::*list, Tool tool, const QUuid& from,
                                           const QUuid& to, std::optional<Tool> before,
                                           const QString& success) {
    // A tool dropped on itself stays where it is, without a save or a message. Past this line it
    // would be removed first, its own position could not be found, and it would land at the end.
    if (before && from == to && *before == tool) return;
    EditingToolLayout layout = m_tools.editingToolLayout();
    EditingToolFolder* source = layout.folder(from);
    EditingToolFolder* target = layout.folder(to);
    // The ids come from a drag and may be out of date. A tool that is no longer in the source
    // folder is not moved, which keeps it from being inserted twice.
    if (!source || !target || !(source->*list).contains(tool)) return;
    (source->*list).removeOne(tool);
    QList<Tool>& tools = target->*list;
    // Looked up after the removal, so a move within one folder needs no correction. Moving a
    // before c in [a, b, c] leaves [b, c], finds c at 1 and gives [b, a, c].
    const qsizetype at = before ? tools.indexOf(*before) : -1;
    // Falls back to the end both when no position was asked for and when the tool to stand before
    // is not in the target folder.
    tools.insert(at >= 0 ? at : tools.size(), tool);
    commit(layout, success);
}

void EditingToolLayoutController::moveEditingTool(LocalEditingTool tool, const QUuid& from, const QUuid& to,
                                                  std::optional<LocalEditingTool> before) {
    moveTool(&EditingToolFolder::tools, tool, from, to, before, QStringLiteral("✅ 도구를 이동했습니다."));
}

void EditingToolLayoutController::moveAITool(AIToolKind tool, const QUuid& from, const QUuid& to,
                                             std::optional<AIToolKind> before) {
    moveTool(&EditingToolFolder::aiTools, tool, from, to, before,
             QStringLiteral("✅ AI 도구를 이동했습니다."));
}

// Handles a drop onto a local tool, placing the dragged one before it. Payloads for AI tools and
// folders are refused with false, since an AI tool cannot stand in the list of local tools.
bool EditingToolLayoutController::handleEditingToolDrop(const std::optional<QString>& payload,
                                                        LocalEditingTool before,
                                                        const QUuid& targetFolderID) {
    const auto parsed = ToolDragPayload::parse(payload);
    const auto* local = parsed ? std::get_if<ToolDragPayload::Local>(&*parsed) : nullptr;
    if (!local) return false;
    moveEditingTool(local->tool, local->sourceFolderID, targetFolderID, before);
    return true;
}

// Changes just the drafts. The person's own texts go away when saveLocalToolEdits() finds the
// drafts equal to the catalogue's.
void EditingToolLayoutController::restoreLocalToolCatalogueTexts(LocalEditingTool tool) {
    m_tools.setEditingLocalToolName(title(tool));
    m_tools.setEditingLocalToolDescription(detail(tool));
}

// Checks the typed texts and returns a changed copy of the layout, or nothing after setting the
// error message. Storing is left to the caller, which first closes its form. The member pointers
// let local and AI tools share the rules.
template <class Tool>
std::optional<EditingToolLayout> EditingToolLayoutController::editedToolTexts(
    QMap<Tool, QString> EditingToolLayout::*names, QMap<Tool, QString> EditingToolLayout::*descriptions,
    Tool tool, const QString& typedName, const QString& typedDescription, const QString& catalogueName,
    const QString& catalogueDescription) {
    const QString name = typedName.trimmed();
    const QString description = typedDescription.trimmed();
    if (name.isEmpty() || description.isEmpty()) {
        m_status.setStatus(QStringLiteral("❌ 이름과 설명을 입력하세요."));
        return std::nullopt;
    }
    EditingToolLayout layout = m_tools.editingToolLayout();
    // A text equal to the catalogue's is no text of the person's own.
    if (name == catalogueName)
        (layout.*names).remove(tool);
    else
        (layout.*names).insert(tool, name);
    // Name and description are judged separately: a changed name beside the catalogue description
    // stores the name alone, and the description keeps following the catalogue.
    if (description == catalogueDescription)
        (layout.*descriptions).remove(tool);
    else
        (layout.*descriptions).insert(tool, description);
    return layout;
}

void EditingToolLayoutController::saveLocalToolEdits(LocalEditingTool tool) {
    const auto layout = editedToolTexts(
        &EditingToolLayout::customNames, &EditingToolLayout::customDescriptions, tool,
        m_tools.editingLocalToolName(), m_tools.editingLocalToolDescription(), title(tool), detail(tool));
    // The form's target is still set at this point, so the person can correct the texts and save
    // again.
    if (!layout) return;
    m_tools.setEditingLocalTool(std::nullopt);
    commit(*layout, QStringLiteral("✅ 도구 이름과 설명을 변경했습니다."));
}

// --- AI tools ---------------------------------------------------------------------------

void EditingToolLayoutController::beginEditingAITool(AIToolKind tool) {
    // The AI tools have draft fields of their own, so this does not disturb a local tool's drafts.
    const EditingToolLayout& layout = m_tools.editingToolLayout();
    m_tools.setEditingAIToolName(layout.name(tool));
    m_tools.setEditingAIToolDescription(layout.description(tool));
    m_tools.setEditingAITool(tool);
}

void EditingToolLayoutController::restoreAIToolCatalogueTexts(AIToolKind tool) {
    // The raw value serves as the catalogue name here, and saveAIToolEdits() compares with the
    // same value; the two must agree for a restored name to count as unchanged.
    m_tools.setEditingAIToolName(rawValue(tool));
    m_tools.setEditingAIToolDescription(detail(tool));
}

void EditingToolLayoutController::saveAIToolEdits(AIToolKind tool) {
    const auto layout = editedToolTexts(
        &EditingToolLayout::customAINames, &EditingToolLayout::customAIDescriptions, tool,
        m_tools.editingAIToolName(), m_tools.editingAIToolDescription(), rawValue(tool), detail(tool));
    if (!layout) return;
    // Closes the form before commit(), so it stays closed even if saving fails and the status line
    // reports it.
    m_tools.setEditingAITool(std::nullopt);
    commit(*layout, QStringLiteral("✅ AI 도구 이름과 설명을 변경했습니다."));
}

bool EditingToolLayoutController::handleAIToolDrop(const std::optional<QString>& payload, AIToolKind before,
                                                   const QUuid& targetFolderID) {
    // Asks for an AI tool directly, so a payload that is not one is refused and the drop returns
    // false.
    const auto dragged = ToolDragPayload::parseAITool(payload);
    if (!dragged) return false;
    moveAITool(dragged->tool, dragged->sourceFolderID, targetFolderID, before);
    return true;
}

}  // namespace vm
