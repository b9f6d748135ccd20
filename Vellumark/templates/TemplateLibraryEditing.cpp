// The folder and template edits of the controller, the drops that lead to them, and the
// screen's small actions.
#include <QStringList>

#include "Vellumark/common/StatusLine.h"
#include "Vellumark/pages/AppServices.h"
#include "Vellumark/templates/TemplateLibraryCodec.h"
#include "Vellumark/templates/TemplateLibraryController.h"
#include "Vellumark/templates/TemplateLibraryState.h"
#include "platform/core/Encoding.h"

namespace vm {

namespace {

using Folders = QList<TemplateFolder>;
using E = TemplateLibraryError;

// Names come in the folder's own order. With no `except`, the comparison with an empty optional is
// true for every index, so no template is left out; a rename passes the template's index so that
// its current name is skipped.
QStringList templateNames(const TemplateFolder& folder, std::optional<qsizetype> except = std::nullopt) {
    QStringList names;
    for (qsizetype i = 0; i < folder.templates.size(); ++i)
        if (i != except) names.append(folder.templates[i].name);
    return names;
}

// Moves the entry at `from` so that it stands directly before the entry now at `before`.
template <class T>
void moveBefore(QList<T>& list, qsizetype from, qsizetype before) {
    // Taking the entry out first shifts everything behind it one place forward, which is why the
    // target index drops by one when the entry came from before it. With A B C D, moving 0 before
    // 3 takes A, inserts at 2 and gives B C A D; moving 3 before 1 inserts at 1 and gives A D B C.
    // Both indexes must be valid in the same list.
    T moved = list.takeAt(from);
    list.insert(from < before ? before - 1 : before, std::move(moved));
}

// The pieces of a drag payload; empty pieces are dropped.
struct Payload {
    QString kind;
    // Their order carries meaning: for a template the source folder comes first and the template
    // second; for a folder there is a single id.
    QList<QUuid> ids;
};
// Splits "kind|id|id" into its parts. "template|F|T", with F and T as UUID texts, gives the kind
// "template" and the ids F, T. The kind and the number of ids are not judged here; the drop
// handlers do that, since each accepts a different set.
std::optional<Payload> parsePayload(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const QStringList pieces = text->split(u'|', Qt::SkipEmptyParts);
    // A text that is empty or holds nothing but separators leaves no pieces, and `first()` below
    // needs one.
    if (pieces.isEmpty()) return std::nullopt;
    Payload payload{pieces.first(), {}};
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const auto id = parseUuid(pieces[i]);
        // One unreadable id refuses the whole payload, so a damaged drag cannot pass for a shorter
        // one with its ids shifted.
        if (!id) return std::nullopt;
        payload.ids.append(*id);
    }
    return payload;
}

}  // namespace

void TemplateLibraryController::edit(const Change& change, const QString& success,
                                     const std::function<void()>& after) {
    // Asked before the change runs, so a refused edit costs nothing and leaves both the window and
    // the dialog's fields as they were. The status already holds the reason.
    if (!canEditLibrary()) return;
    // The change gets its own copy of the list and runs before this call returns, so the callers'
    // lambdas may capture their locals by reference. An error here leaves the window's folders
    // untouched.
    auto changed = change(m_state.folders());
    if (!changed) return fail(changed.error().description());
    // Every library rule, on the whole changed library; these bytes are the ones saved.
    auto library = m_encoder.encode(*changed, m_services.clock->now());
    if (!library) return fail(library.error().description());
    // Must come before `setFolders`: it compares the window's old folders with the changed ones,
    // and afterwards both would be the same.
    const QStringList changes = TemplateLibraryEditor::describeChanges(m_state.folders(), *changed);
    m_state.setFolders(*changed);
    // The success text waits for the file to be written, which may be after this function has
    // returned, so it is captured by value. The window already shows the change by then.
    save(std::move(*library), changes, [this, success] { m_status.setStatus(success); });
    // Runs once the save has been handed over, without waiting for its result. A dialog closed
    // here therefore closes even if the write fails later, while a change refused above leaves it
    // open with what was typed.
    if (after) after();
}

// Counts the names of all the window's folders as taken, including that of a folder being edited,
// so it suits new folders rather than renames.
QString TemplateLibraryController::uniqueFolderName(const QString& name) const {
    QStringList names;
    for (const TemplateFolder& f : m_state.folders()) names.append(f.name);
    return TemplateLibraryEditor::uniqueName(name, names);
}

void TemplateLibraryController::createFolder() {
    // Trimmed before the empty check, so a name of spaces alone is refused like an empty one.
    const QString trimmed = m_state.newFolderName().trimmed();
    if (trimmed.isEmpty()) return m_status.setStatus(QStringLiteral("❌ 폴더 이름을 입력하세요."));
    const QString name = uniqueFolderName(trimmed);
    // Made outside the change because two steps need it: the change gives it to the new folder,
    // and the follow-up selects that folder.
    const QUuid id = QUuid::createUuid();
    edit(
        [&](Folders folders) -> TemplateLibraryResult<Folders> {
            folders.append(TemplateFolder{id, name, {}});
            return folders;
        },
        QStringLiteral("📁 ") + name + QStringLiteral(" 폴더를 만들었습니다."),
        [this, id] {
            // Selecting has to wait until the window's folders contain the new one. If the edit is
            // refused, neither line runs, and the typed name stays for another try.
            m_state.setSelectedFolderID(id);
            m_state.setNewFolderName(QString());
        });
}

void TemplateLibraryController::renameFolder() {
    const auto folder = m_state.editingFolder();
    if (!folder) return;
    // Not made unique: a taken name is refused by the library check.
    const QString name = m_state.editingFolderName().trimmed();
    edit(
        [&](Folders folders) -> TemplateLibraryResult<Folders> {
            // The dialog's folder is a copy taken when it opened, so the folder is found again by
            // its id; its position may have changed since, and if it is gone the edit ends with
            // the lookup's error.
            const auto index = TemplateLibraryEditor::folderIndex(folder->id, folders);
            if (!index) return std::unexpected(index.error());
            folders[*index].name = name;
            return folders;
        },
        QStringLiteral("✅ 폴더 이름을 변경했습니다."), [this] { m_state.setEditingFolder(std::nullopt); });
}

void TemplateLibraryController::deleteFolder() {
    const auto folder = m_state.deletingFolder();
    if (!folder) return;
    // Keeps at least one folder in the library. The pending deletion is cleared here because the
    // follow-up of `edit`, which normally does it, is not reached.
    if (m_state.folders().size() < 2) {
        m_state.setDeletingFolder(std::nullopt);
        return m_status.setStatus(QStringLiteral("❌ 마지막 폴더는 삭제할 수 없습니다."));
    }
    edit(
        [&](Folders folders) -> TemplateLibraryResult<Folders> {
            const auto index = TemplateLibraryEditor::folderIndex(folder->id, folders);
            if (!index) return std::unexpected(index.error());
            // The folder's templates live inside it and go with it; none are moved elsewhere.
            folders.removeAt(*index);
            return folders;
        },
        QStringLiteral("🗑 폴더를 삭제했습니다."),
        [this, id = folder->id] {
            // The window's folders no longer hold the deleted one here, so `first()` is the first
            // that remains: deleting the selected A from A B C selects B. When another folder was
            // selected, the selection stays.
            if (m_state.selectedFolderID() == id && !m_state.folders().isEmpty())
                m_state.setSelectedFolderID(m_state.folders().first().id);
            m_state.setDeletingFolder(std::nullopt);
        });
}

void TemplateLibraryController::renameTemplate() {
    const auto t = m_state.editingTemplate();
    if (!t) return;
    const QString name = m_state.editingTemplateName().trimmed();
    edit(
        [&](Folders folders) -> TemplateLibraryResult<Folders> {
            // Searched through the whole library by id, so a template moved to another folder
            // while the dialog was open is still renamed, and its new name is compared with those
            // of the folder it is in now.
            const auto at = TemplateLibraryEditor::templateLocation(t->id, folders);
            if (!at) return std::unexpected(at.error());
            TemplateFolder& folder = folders[at->folder];
            // The template's own old name does not count as taken.
            folder.templates[at->template_].name =
                TemplateLibraryEditor::uniqueName(name, templateNames(folder, at->template_));
            return folders;
        },
        QStringLiteral("✅ 템플릿 이름을 변경했습니다."), [this] { m_state.setEditingTemplate(std::nullopt); });
}

void TemplateLibraryController::deleteTemplate() {
    const auto t = m_state.deletingTemplate();
    if (!t) return;
    edit(
        [&](Folders folders) -> TemplateLibraryResult<Folders> {
            const auto at = TemplateLibraryEditor::templateLocation(t->id, folders);
            if (!at) return std::unexpected(at.error());
            // The location is looked up in this same copy just before, so the index cannot be out
            // of date by the time it is used.
            folders[at->folder].templates.removeAt(at->template_);
            return folders;
        },
        QStringLiteral("🗑 템플릿을 삭제했습니다."), [this] { m_state.setDeletingTemplate(std::nullopt); });
}

void TemplateLibraryController::duplicateTemplate(const SavedTemplate& t, const QUuid& folderID) {
    // Read once for the copy's creation time; `edit` asks the clock again for the time it gives
    // the encoder, so the two may differ slightly.
    const QDateTime now = m_services.clock->now();
    edit(
        [&](Folders folders) -> TemplateLibraryResult<Folders> {
            const auto index = TemplateLibraryEditor::folderIndex(folderID, folders);
            if (!index) return std::unexpected(index.error());
            const auto at = TemplateLibraryEditor::templateLocation(t.id, folders);
            if (!at) return std::unexpected(at.error());
            // The caller names the folder it believes the template is in. If the template has
            // moved since, the copy would land somewhere unexpected, so the edit is refused.
            if (at->folder != *index)
                return std::unexpected(E::invalid(QStringLiteral("복제할 템플릿의 폴더가 변경되었습니다.")));
            TemplateFolder& folder = folders[*index];
            // A copy of the stored template, not of what the card showed.
            SavedTemplate copy = folder.templates[at->template_];
            // Edits find templates by id alone, so the copy needs one of its own to be told apart
            // from its source.
            copy.id = QUuid::createUuid();
            // Unlike in a rename, no name is left out: the source stays in the folder, so its name
            // counts as taken for the copy.
            copy.name = TemplateLibraryEditor::uniqueName(copy.name, templateNames(folder));
            copy.createdAt = now;
            // The copy goes to the end of the folder, not next to its source.
            folder.templates.append(std::move(copy));
            return folders;
        },
        QStringLiteral("✅ 템플릿을 복제했습니다."));
}

void TemplateLibraryController::moveTemplate(const QUuid& templateID, const QUuid& sourceFolderID,
                                             const QUuid& destinationFolderID) {
    // Returns silently, with no status and no save. Going on would take the template out and
    // append it again, moving it to the end of its own folder.
    if (sourceFolderID == destinationFolderID) return;
    edit(
        [&](Folders folders) -> TemplateLibraryResult<Folders> {
            const auto source = TemplateLibraryEditor::folderIndex(sourceFolderID, folders);
            if (!source) return std::unexpected(source.error());
            const auto destination = TemplateLibraryEditor::folderIndex(destinationFolderID, folders);
            if (!destination) return std::unexpected(destination.error());
            const auto at = TemplateLibraryEditor::templateLocation(templateID, folders);
            if (!at) return std::unexpected(at.error());
            // The source comes from the drag, which may be older than the window's folders. A
            // template that now sits elsewhere is refused instead of being taken from a folder the
            // person did not drag it from.
            if (at->folder != *source)
                return std::unexpected(E::invalid(QStringLiteral("이동할 템플릿의 폴더가 변경되었습니다.")));
            // Taking the template out changes a folder's contents but not the order of the
            // folders, so `destination` is still right below. The template keeps its id and
            // creation time; only its name may change.
            SavedTemplate moved = folders[*source].templates.takeAt(at->template_);
            TemplateFolder& target = folders[*destination];
            // The names are collected before the template is appended, so it does not clash with
            // itself.
            moved.name = TemplateLibraryEditor::uniqueName(moved.name, templateNames(target));
            target.templates.append(std::move(moved));
            return folders;
        },
        QStringLiteral("✅ 템플릿을 다른 폴더로 이동했습니다."));
}

void TemplateLibraryController::reorderTemplate(const QUuid& templateID, const QUuid& targetID,
                                                const QUuid& folderID) {
    if (templateID == targetID) return;
    edit(
        [&](Folders folders) -> TemplateLibraryResult<Folders> {
            const auto index = TemplateLibraryEditor::folderIndex(folderID, folders);
            if (!index) return std::unexpected(index.error());
            const auto dragged = TemplateLibraryEditor::templateLocation(templateID, folders);
            if (!dragged) return std::unexpected(dragged.error());
            const auto target = TemplateLibraryEditor::templateLocation(targetID, folders);
            if (!target) return std::unexpected(target.error());
            // Both positions are used as indexes into one folder's list, so both templates must be
            // in it; an index from another folder would point at an unrelated template.
            if (dragged->folder != *index || target->folder != *index)
                return std::unexpected(E::invalid(QStringLiteral("순서를 바꿀 템플릿의 폴더가 변경되었습니다.")));
            // The dragged template lands before the target whichever way it was dragged, so
            // dropping on the last card puts it second to last.
            moveBefore(folders[*index].templates, dragged->template_, target->template_);
            return folders;
        },
        QStringLiteral("✅ 템플릿 순서를 변경했습니다."));
}

void TemplateLibraryController::reorderFolder(const QUuid& folderID, const QUuid& targetFolderID) {
    if (folderID == targetFolderID) return;
    edit(
        [&](Folders folders) -> TemplateLibraryResult<Folders> {
            const auto dragged = TemplateLibraryEditor::folderIndex(folderID, folders);
            if (!dragged) return std::unexpected(dragged.error());
            const auto target = TemplateLibraryEditor::folderIndex(targetFolderID, folders);
            if (!target) return std::unexpected(target.error());
            // The folders' order is the order of this list, so moving the entry is the whole
            // change; the templates inside travel with their folder.
            moveBefore(folders, *dragged, *target);
            return folders;
        },
        QStringLiteral("✅ 폴더 순서를 변경했습니다."));
}

bool TemplateLibraryController::handleFolderDrop(const std::optional<QString>& text, const QUuid& targetFolderID) {
    const auto payload = parsePayload(text);
    if (!payload) return false;
    // Requiring the exact number of ids keeps the indexing below in range and refuses payloads
    // with pieces left over. A folder dropped on itself still answers true, though `reorderFolder`
    // then does nothing.
    if (payload->kind == QLatin1String("folder") && payload->ids.size() == 1) {
        reorderFolder(payload->ids[0], targetFolderID);
        return true;
    }
    if (payload->kind == QLatin1String("template") && payload->ids.size() == 2) {
        // The payload has the source folder first and the template second, while `moveTemplate`
        // takes the template first, so the two ids are swapped here.
        moveTemplate(payload->ids[1], payload->ids[0], targetFolderID);
        return true;
    }
    return false;
}

bool TemplateLibraryController::handleTemplateDrop(const std::optional<QString>& text,
                                                   const QUuid& targetTemplateID, const QUuid& folderID) {
    const auto payload = parsePayload(text);
    if (!payload || payload->kind != QLatin1String("template") || payload->ids.size() != 2) return false;
    // A card reorders within its own folder only; moving to another folder is a folder row's drop.
    if (payload->ids[0] != folderID) return false;
    // `ids[0]` has just been matched with `folderID`; `reorderTemplate` still checks against the
    // library that both templates are in that folder.
    reorderTemplate(payload->ids[1], targetTemplateID, folderID);
    return true;
}

// --- The screen's actions --------------------------------------------------------------------

QList<TemplateSearchEntry> TemplateLibraryController::visibleTemplateEntries() {
    // A search before the folding ahead ended takes over the rest of it rather than waiting.
    if (m_searchFolding && !TemplateSearch::foldedTerms(m_state.templateSearchText()).isEmpty()) {
        // Reached only when the search text yields terms, so merely listing templates leaves the
        // folding ahead running. Once its texts are in the index the folding is dropped, and
        // `searchTextsAreFolded` then answers true.
        m_searchFolding->finishInto(m_searchIndex);
        m_searchFolding.reset();
    }
    return TemplateLibraryRules::visibleTemplateEntries(m_state, &m_searchIndex, &allTemplateEntries());
}

const QList<TemplateSearchEntry>& TemplateLibraryController::allTemplateEntries() {
    // Kept with the folders they were made of: folders set anew are another list.
    const QList<TemplateFolder>& folders = m_state.folders();
    // Comparing the data pointers avoids comparing the contents. It works because the kept copy
    // shares the list's storage: that storage cannot be freed and reused while held here, and a
    // write to the window's list would detach it to a new address. `made` covers the first call
    // with an empty library, where pointer and size could match without any entries having been
    // made.
    if (m_allEntries.folders.constData() != folders.constData() || m_allEntries.folders.size() != folders.size() ||
        !m_allEntries.made) {
        m_allEntries = {folders, TemplateLibraryRules::allTemplateEntries(folders), true};
    }
    // A reference into the cache: the next call after a change of the folders replaces what it
    // refers to, so callers should not hold on to it across edits.
    return m_allEntries.entries;
}

void TemplateLibraryController::clearRecentTemplates() {
    TemplateProductivity productivity = m_state.templateProductivity();
    // Works on a copy of the whole record, so the favorites are set back unchanged along with the
    // emptied recents.
    productivity.recentIDs.clear();
    m_state.setTemplateProductivity(productivity);
    saveProductivity();
}

void TemplateLibraryController::toggleTemplateFavorite(const QUuid& id) {
    // Favorites live in the preferences, not in the library file: no writable check.
    TemplateProductivity productivity = m_state.templateProductivity();
    // `remove` tells whether the id was there, so one call both takes a favorite away and shows
    // when it has to be added instead.
    if (!productivity.favoriteIDs.remove(id)) productivity.favoriteIDs.insert(id);
    m_state.setTemplateProductivity(productivity);
    saveProductivity();
}

void TemplateLibraryController::setTemplateSidebarSelection(const std::optional<QString>& tag) {
    // No choice in the list keeps the current scope and folder.
    if (!tag) return;
    if (*tag == TemplateLibraryRules::kSidebarAll) return m_state.setTemplateLibraryScope(TemplateLibraryScope::all);
    if (*tag == TemplateLibraryRules::kSidebarFavorites)
        return m_state.setTemplateLibraryScope(TemplateLibraryScope::favorites);
    if (*tag == TemplateLibraryRules::kSidebarRecent)
        return m_state.setTemplateLibraryScope(TemplateLibraryScope::recent);
    // The fixed tags are tried first; what is left must be a folder's id, and any other text is
    // ignored.
    const auto id = parseUuid(*tag);
    if (!id) return;
    const auto& folders = m_state.folders();
    // A tag can outlive its folder, for example after a deletion; the selection then stays as it
    // was instead of pointing at a folder that is not there.
    if (std::none_of(folders.cbegin(), folders.cend(), [&](const TemplateFolder& f) { return f.id == *id; })) return;
    selectFolder(*id);
}

void TemplateLibraryController::selectFolder(const QUuid& folderID) {
    // The folder is set before the scope, so whatever reacts to the scope change already finds the
    // right folder selected.
    m_state.setSelectedFolderID(folderID);
    m_state.setTemplateLibraryScope(TemplateLibraryScope::folder);
}

bool TemplateLibraryController::dropOnFolderRow(const QStringList& texts, const QUuid& folderID) {
    // Refused without a status and before the payload is read. A drop that passes still meets the
    // writable check in `edit`.
    if (m_state.libraryIssue()) return false;
    // Only the first dropped text counts. A drop without texts becomes an empty payload, which the
    // handler answers with false.
    return handleFolderDrop(texts.isEmpty() ? std::nullopt : std::optional<QString>(texts.first()), folderID);
}

bool TemplateLibraryController::dropOnTemplateCard(const QStringList& texts, const QUuid& templateID,
                                                   const QUuid& folderID) {
    if (m_state.libraryIssue()) return false;
    return handleTemplateDrop(texts.isEmpty() ? std::nullopt : std::optional<QString>(texts.first()), templateID,
                              folderID);
}

void TemplateLibraryController::beginNewFolder() {
    // Cleared before the dialog is shown, so a name left from an earlier, abandoned attempt does
    // not appear in it.
    m_state.setNewFolderName(QString());
    m_state.setShowNewFolder(true);
}

// The name goes first, so a dialog opened by the mark shows it.
void TemplateLibraryController::beginRenameFolder(const TemplateFolder& folder) {
    m_state.setEditingFolderName(folder.name);
    m_state.setEditingFolder(folder);
}

void TemplateLibraryController::beginRenameTemplate(const SavedTemplate& t) {
    // Name before mark, as for folders. The mark keeps a copy of the template, of which the rename
    // later uses just the id.
    m_state.setEditingTemplateName(t.name);
    m_state.setEditingTemplate(t);
}

void TemplateLibraryController::retrySaveLibrary() {
    // Saves the window's folders as they are, without an edit; the status is set only once the
    // file has been written.
    saveLibrary([this] { m_status.setStatus(TemplateLibraryRules::kRetrySaveSucceeded); });
}

void TemplateLibraryController::focusTemplateSearch() {
    m_status.setStatus(TemplateLibraryRules::kSearchFocusStatus);
    m_state.setTemplateSearchIsFocused(true);
}

void TemplateLibraryController::resetTemplateSearch() {
    // Both filters are reset, since a scope such as the favorites could keep the list empty even
    // with no search text. The selected folder is left alone.
    m_state.setTemplateSearchText(QString());
    m_state.setTemplateLibraryScope(TemplateLibraryScope::all);
}

}  // namespace vm
