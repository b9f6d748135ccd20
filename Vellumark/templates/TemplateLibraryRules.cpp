/*
 * Works out what the template window shows from the library state: the listed entries, title,
 * badges, empty-list text, recovery banner and import choices, and also drag payloads and export
 * file names. Listing flattens the folders into entries, narrows them by scope and then filters
 * them by search terms. The search index keeps folded texts between searches and checks them
 * against the current texts before use, so edits need no notice to it. The rule functions only
 * read the state; the one thing they change is an index handed in.
 */
#include "Vellumark/templates/TemplateLibraryRules.h"

#include <QSet>

#include "Vellumark/templates/TemplateLibraryState.h"
#include "platform/core/Encoding.h"
#include "platform/core/Unicode.h"

namespace vm {

namespace {

// Equal texts; a copy of the same text is recognised without comparing its characters.
bool sameText(const QString& a, const QString& b) {
    // The size is compared beside the pointer because two strings can start at the same address
    // with different lengths. Texts read separately have different pointers and fall through to
    // the full comparison.
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

}  // namespace

TemplateSearchIndex::FoldedTemplate TemplateSearchIndex::FoldedTemplate::of(const SavedTemplate& t) {
    // The original texts are kept beside their folds so that isFoldOf can later tell whether the
    // template was edited.
    return {t.name, t.preview, TemplateSearch::folded(t.name), TemplateSearch::folded(t.preview)};
}

bool TemplateSearchIndex::FoldedTemplate::isFoldOf(const SavedTemplate& t) const {
    return sameText(name, t.name) && sameText(preview, t.preview);
}

// Folds a template on first sight and again whenever its name or preview differs from what was
// folded. The reference points into the hash, so use it before the next insertion into
// m_templates, which may move the elements.
const TemplateSearchIndex::FoldedTemplate& TemplateSearchIndex::fold(const TemplateSearchEntry& entry) {
    auto it = m_templates.find(entry.id());
    if (it == m_templates.end()) return *m_templates.insert(entry.id(), FoldedTemplate::of(entry.template_));
    if (!it->isFoldOf(entry.template_)) *it = FoldedTemplate::of(entry.template_);
    return *it;
}

// Asks without folding: false both for an unknown identifier and for a template edited since it
// was folded.
bool TemplateSearchIndex::holdsFoldOf(const TemplateSearchEntry& entry) const {
    const auto it = m_templates.constFind(entry.id());
    return it != m_templates.constEnd() && it->isFoldOf(entry.template_);
}

// Takes a fold made elsewhere, replacing what the identifier had. A stale one costs only a new
// fold, since fold() compares its texts before using it.
void TemplateSearchIndex::adopt(const QUuid& id, FoldedTemplate folded) {
    m_templates.insert(id, std::move(folded));
}

// The reference from fold() stays valid while the folder name is looked up, because folder names
// live in a hash of their own.
bool TemplateSearchIndex::matches(const TemplateSearchEntry& entry, const QStringList& foldedTerms) {
    const FoldedTemplate& folded = fold(entry);
    return TemplateSearch::containsAll(
        foldedTerms, {folded.foldedName, folded.foldedPreview, foldedFolderName(entry.folderName)});
}

// Keyed by the name itself, so a renamed folder simply misses and is folded anew, and folders with
// equal names share one fold. The old name stays until retainOnly drops it.
const QString& TemplateSearchIndex::foldedFolderName(const QString& name) {
    auto it = m_folderNames.find(name);
    if (it == m_folderNames.end()) it = m_folderNames.insert(name, TemplateSearch::folded(name));
    return *it;
}

// Carries over only folds that already exist for the given entries; nothing is folded here, and an
// entry without a fold gets one at its next match.
void TemplateSearchIndex::retainOnly(const QList<TemplateSearchEntry>& entries) {
    QHash<QUuid, FoldedTemplate> kept;
    QHash<QString, QString> keptFolders;
    for (const TemplateSearchEntry& e : entries) {
        if (auto it = m_templates.constFind(e.id()); it != m_templates.constEnd()) kept.insert(e.id(), *it);
        if (auto it = m_folderNames.constFind(e.folderName); it != m_folderNames.constEnd())
            keptFolders.insert(e.folderName, *it);
    }
    m_templates = std::move(kept);
    m_folderNames = std::move(keptFolders);
}

namespace TemplateLibraryRules {

namespace {

// A set, so an identifier found in two folders counts once in the badges.
QSet<QUuid> libraryTemplateIDs(const QList<TemplateFolder>& folders) {
    QSet<QUuid> ids;
    for (const TemplateFolder& f : folders)
        for (const SavedTemplate& t : f.templates) ids.insert(t.id);
    return ids;
}

}  // namespace

// Empty both when no folder is selected and when the selected one is no longer in the library, so
// callers need a fallback for either.
std::optional<qsizetype> currentFolderIndex(const TemplateLibraryState& state) {
    const auto& selected = state.selectedFolderID();
    if (!selected) return std::nullopt;
    const auto& folders = state.folders();
    for (qsizetype i = 0; i < folders.size(); ++i)
        if (folders[i].id == *selected) return i;
    return std::nullopt;
}

// Entries come in folder order, then in each folder's display order. The filters below keep that
// order, except for recents.
QList<TemplateSearchEntry> allTemplateEntries(const QList<TemplateFolder>& folders) {
    qsizetype count = 0;
    for (const TemplateFolder& folder : folders) count += folder.templates.size();
    QList<TemplateSearchEntry> entries;
    entries.reserve(count);
    for (const TemplateFolder& folder : folders)
        for (const SavedTemplate& t : folder.templates) entries.append({t, folder.id, folder.name});
    return entries;
}

// `given` spares flattening the folders again and must hold the entries of this state's library.
// Without an index each search folds every scoped text anew. The index is pruned against the whole
// library rather than the scope, so narrowing the scope loses no folds; with 100 templates that
// happens once its size passes 264.
QList<TemplateSearchEntry> visibleTemplateEntries(const TemplateLibraryState& state, TemplateSearchIndex* index,
                                                  const QList<TemplateSearchEntry>* given) {
    const QList<TemplateSearchEntry> all = given ? *given : allTemplateEntries(state.folders());
    const TemplateProductivity& productivity = state.templateProductivity();
    QList<TemplateSearchEntry> scoped;
    switch (state.templateLibraryScope()) {
        case TemplateLibraryScope::all:
            scoped = all;
            break;
        case TemplateLibraryScope::favorites:
            for (const auto& e : all)
                if (productivity.favoriteIDs.contains(e.id())) scoped.append(e);
            break;
        case TemplateLibraryScope::recent: {
            // Maps each recent identifier to its rank. With recents C, A and library A, B, C, the
            // ranks are C 0 and A 1; B is dropped and the list becomes C, A. Recents whose
            // template is gone never appear, as only library entries are walked.
            QHash<QUuid, qsizetype> position;
            for (qsizetype i = 0; i < productivity.recentIDs.size(); ++i)
                position.insert(productivity.recentIDs[i], i);
            for (const auto& e : all)
                if (position.contains(e.id())) scoped.append(e);
            // Stable, so entries sharing an identifier keep their library order.
            std::stable_sort(scoped.begin(), scoped.end(), [&](const auto& a, const auto& b) {
                return position.value(a.id()) < position.value(b.id());
            });
            break;
        }
        case TemplateLibraryScope::folder:
            // Folder scope with nothing selected lists nothing rather than everything.
            if (const auto& selected = state.selectedFolderID()) {
                for (const auto& e : all)
                    if (e.folderID == *selected) scoped.append(e);
            }
            break;
    }

    const QStringList terms = TemplateSearch::foldedTerms(state.templateSearchText());
    // Without terms nothing is folded and the index stays untouched.
    if (terms.isEmpty()) return scoped;
    QList<TemplateSearchEntry> visible;
    for (const auto& e : scoped) {
        // Both branches test the same three texts, name, preview and folder name. Keep them alike,
        // or results would depend on whether an index was passed.
        const bool match = index ? index->matches(e, terms)
                                 : TemplateSearch::containsAll(terms, {TemplateSearch::folded(e.template_.name),
                                                                       TemplateSearch::folded(e.template_.preview),
                                                                       TemplateSearch::folded(e.folderName)});
        if (match) visible.append(e);
    }
    // Deleted and renamed templates leave stale folds behind; drop them once they pile up.
    if (index && index->size() > 2 * all.size() + 64) index->retainOnly(all);
    return visible;
}

QString templateLibraryTitle(const TemplateLibraryState& state) {
    if (state.templateLibraryScope() == TemplateLibraryScope::folder) {
        // A selection that no longer matches a folder falls through to the scope's own title.
        if (const auto i = currentFolderIndex(state)) return state.folders()[*i].name;
    }
    return TemplateLibraryScopes::rawValue(state.templateLibraryScope());
}

// Goes by the stored identifiers, not the listed entries, so it holds even when none of the
// recents is still in the library.
bool offersClearingRecents(const TemplateLibraryState& state) {
    return state.templateLibraryScope() == TemplateLibraryScope::recent &&
           !state.templateProductivity().recentIDs.isEmpty();
}

bool isFavorite(const TemplateLibraryState& state, const QUuid& templateID) {
    return state.templateProductivity().favoriteIDs.contains(templateID);
}

QString cardFolderName(const QList<TemplateFolder>& folders, const QUuid& folderID) {
    for (const TemplateFolder& f : folders)
        if (f.id == folderID) return f.name;
    return kUnknownFolderName;
}

// An identifier that matches no folder leaves every folder as a target.
QList<TemplateFolder> moveTargets(const QList<TemplateFolder>& folders, const QUuid& folderID) {
    QList<TemplateFolder> targets;
    for (const TemplateFolder& f : folders)
        if (f.id != folderID) targets.append(f);
    return targets;
}

QString folderDragPayload(const QUuid& folderID) {
    return QStringLiteral("folder|") + uuidString(folderID);
}

// The leading word tells this payload from a folder's. The source folder comes before the
// template, an order that any reader of the payload has to follow.
QString templateDragPayload(const QUuid& folderID, const QUuid& templateID) {
    return QStringLiteral("template|") + uuidString(folderID) + u'|' + uuidString(templateID);
}

std::optional<QString> templateSidebarSelection(const TemplateLibraryState& state) {
    switch (state.templateLibraryScope()) {
        case TemplateLibraryScope::all:
            return kSidebarAll;
        case TemplateLibraryScope::favorites:
            return kSidebarFavorites;
        case TemplateLibraryScope::recent:
            return kSidebarRecent;
        case TemplateLibraryScope::folder:
            // Without a selected folder no sidebar row is chosen.
            if (const auto& selected = state.selectedFolderID()) return uuidString(*selected);
            return std::nullopt;
    }
    return std::nullopt;
}

// Favorites and recents count only if their template is still in the library: with templates A and
// B and favorites A and X, the badges show 2 for all and 1 for favorites.
TemplateSidebarBadges templateSidebarBadges(const TemplateLibraryState& state) {
    const QSet<QUuid> ids = libraryTemplateIDs(state.folders());
    const TemplateProductivity& productivity = state.templateProductivity();
    TemplateSidebarBadges badges;
    badges.all = ids.size();
    for (const QUuid& id : productivity.favoriteIDs)
        if (ids.contains(id)) ++badges.favorites;
    for (const QUuid& id : productivity.recentIDs)  // never holds an identifier twice
        if (ids.contains(id)) ++badges.recent;
    return badges;
}

bool isFolderRowSelected(const TemplateLibraryState& state, const QUuid& folderID) {
    // The scope is tested too, since a selected folder alone does not mean that the folder scope
    // is showing. An empty selection equals no identifier.
    return state.templateLibraryScope() == TemplateLibraryScope::folder && state.selectedFolderID() == folderID;
}

bool libraryIsBeingRead(const TemplateLibraryState& state) {
    // The store refuses writes until its first read, and no failure is known; once it has read
    // the file, the window may not hold what it read yet.
    const auto& store = state.libraryStore;
    // A known issue ends the waiting, and folders already in the window do too, so reading again
    // over a filled list does not count. Without a store the answer is false.
    return store && (!store->isWritable() || state.readingLibrary()) && !state.libraryIssue() &&
           state.folders().isEmpty();
}

// An empty library read without an issue has known counts, namely zero. With an issue, counts are
// known only while the window still holds folders.
bool libraryCountsAreKnown(const TemplateLibraryState& state) {
    return !libraryIsBeingRead(state) && !(state.libraryIssue() && state.folders().isEmpty());
}

// Explains an empty list, and the order of the checks decides which text wins: reading, then an
// issue, then a search without results, then the scope.
TemplateEmptyState templateEmptyState(const TemplateLibraryState& state) {
    // The library is read after the window shows: until it is in, nothing listed says nothing
    // about it, not even about a search typed meanwhile, which is answered once it is.
    if (libraryIsBeingRead(state)) {
        return {QStringLiteral("라이브러리를 읽는 중입니다"),
                QStringLiteral("저장된 템플릿을 불러오고 있습니다. 잠시만 기다려 주세요."), QStringLiteral("clock"),
                {}, false};
    }
    // While the library has an issue the banner above tells it, and nothing can be saved: the
    // empty list says the same, and invites no save, where the window has no library to search or
    // the scope would invite one.
    const bool invitesSaving = state.templateSearchText().isEmpty() &&
                               (state.templateLibraryScope() == TemplateLibraryScope::all ||
                                state.templateLibraryScope() == TemplateLibraryScope::folder);
    // With folders loaded and an issue known, the favorites scope still gets its own text, while
    // all and folder get this one unless a search is typed.
    if (state.libraryIssue() && (state.folders().isEmpty() || invitesSaving)) {
        // The banner holds a value here because the issue was just tested. The backup argument
        // does not affect the heading.
        return {libraryRecoveryBanner(state, false)->heading,
                QStringLiteral("위의 안내를 확인해 주세요. 그때까지 새 템플릿을 저장하거나 폴더를 만들 수 없습니다."),
                QStringLiteral("exclamationmark.triangle"), {}, false};
    }
    // Any character of search text counts, white space too.
    if (!state.templateSearchText().isEmpty()) {
        return {QStringLiteral("검색 결과가 없습니다"),
                QStringLiteral("다른 이름이나 내용으로 검색해 보세요. 전체 템플릿에서 모든 폴더를 함께 찾을 수 있습니다."),
                QStringLiteral("magnifyingglass"), QStringLiteral("template-search-empty-state"), true};
    }
    switch (state.templateLibraryScope()) {
        case TemplateLibraryScope::favorites:
            return {QStringLiteral("자주 쓰는 서식을 가까이"),
                    QStringLiteral("템플릿의 별을 누르면 이곳에 모아둘 수 있습니다."), QStringLiteral("star"), {},
                    false};
        case TemplateLibraryScope::recent:
            return {QStringLiteral("사용한 템플릿이 여기에 표시됩니다"),
                    QStringLiteral("Pages에 입력한 템플릿을 최근 순서로 빠르게 다시 찾으세요."),
                    QStringLiteral("clock"), {}, false};
        case TemplateLibraryScope::all:
        case TemplateLibraryScope::folder:
            // Both scopes share the invitation to save that follows the switch.
            break;
    }
    return {QStringLiteral("첫 템플릿을 저장해 보세요"),
            QStringLiteral("Pages에서 다시 사용할 영역을 선택한 뒤 ‘선택 영역 저장’을 누르세요. 글과 서식을 함께 보관합니다."),
            QStringLiteral("doc.badge.plus"), {}, false};
}

// Present exactly while an issue is known. Unsaved changes alter only the heading and the flag;
// the issue text is passed on as it stands.
std::optional<LibraryRecoveryBanner> libraryRecoveryBanner(const TemplateLibraryState& state,
                                                           bool hasLibraryBackup) {
    const auto& issue = state.libraryIssue();
    if (!issue) return std::nullopt;
    const bool unsaved = state.libraryHasUnsavedChanges();
    return LibraryRecoveryBanner{unsaved ? QStringLiteral("저장되지 않은 변경이 있습니다")
                                         : QStringLiteral("라이브러리를 확인해 주세요"),
                                 *issue, unsaved, hasLibraryBackup};
}

// The person's choice comes first, even before a plan for it exists; then the policy the plan was
// made with; then rename.
ImportConflictPolicy shownImportPolicy(const TemplateLibraryState& state) {
    if (const auto& chosen = state.pendingTemplateImportPolicy()) return *chosen;
    if (const auto& plan = state.pendingTemplateImport()) return plan->policy;
    return ImportConflictPolicy::rename;
}

bool canConfirmTemplateImport(const TemplateLibraryState& state) {
    const auto& plan = state.pendingTemplateImport();
    if (!plan || state.templateImportHasBlockingError()) return false;
    // The plan must have been made for the policy now chosen. After another choice the import
    // cannot be confirmed until the plan matches, and an empty choice equals no policy, so it
    // blocks too.
    if (state.pendingTemplateImportPolicy() != plan->policy) return false;
    // At least one outcome must do something; a plan that is empty or skips everything cannot be
    // confirmed.
    return std::any_of(plan->outcomes.cbegin(), plan->outcomes.cend(),
                       [](const TemplateImportOutcome& o) { return o.action != TemplateImportAction::skip; });
}

// Removal takes precedence over the applied count. Outcomes removing 1 and 2 existing templates
// give the removal text with 3 and true; with none removed, the applied count is shown with false.
TemplateImportEffect templateImportEffect(const TemplateImportPlan& plan) {
    qsizetype removed = 0;
    for (const TemplateImportOutcome& o : plan.outcomes) removed += o.removedExistingTemplateCount;
    if (removed > 0)
        return {QStringLiteral("교체를 확인하면 기존 템플릿 %1개가 제거됩니다.").arg(removed), true};
    return {QStringLiteral("반영될 템플릿 %1개").arg(plan.appliedTemplateCount()), false};
}

QString exportFileName(const QString& name) {
    static const QString kExtension = QStringLiteral(".json");
    static constexpr qsizetype kMaxFileNameBytes = 255;
    QString safe;
    safe.reserve(name.size());
    // Slashes and control characters would break a file name, so each becomes one hyphen and the
    // length in characters stays the same.
    for (QChar c : name) safe.append(c == u'/' || c.category() == QChar::Other_Control ? QChar(u'-') : c);
    // The limit counts UTF-8 bytes, not characters: 255 less 5 for the extension leaves 250.
    const qsizetype budget = kMaxFileNameBytes - kExtension.toUtf8().size();
    if (safe.toUtf8().size() > budget) {
        qsizetype end = 0;
        qsizetype bytes = 0;
        // Whole grapheme clusters are taken while they fit, so no accent, emoji or surrogate pair
        // is cut apart. A name of 100 Hangul syllables at 3 bytes each keeps 83, which is 249
        // bytes; the next would make 252. With the extension the file name has 254 bytes.
        for (const TextRange& cluster : unicode::graphemeClusters(safe)) {
            const qsizetype clusterBytes = safe.mid(cluster.location, cluster.length).toUtf8().size();
            if (bytes + clusterBytes > budget) break;
            bytes += clusterBytes;
            end = cluster.end();
        }
        safe.truncate(end);
    }
    return safe + kExtension;
}

}  // namespace TemplateLibraryRules

}  // namespace vm
