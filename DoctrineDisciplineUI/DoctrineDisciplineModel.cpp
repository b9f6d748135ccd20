/*
 * Holds the reader's state, runs data-source queries on the work queue and applies their answers
 * on the main thread. A load passes through the source, the editions and the stored library to
 * finishLoad, which selects an edition and then resolves the library titles. Requests carry the
 * value of a counter such as m_lifecycle or m_searchGeneration, and an answer that finds the
 * counter moved on leaves the state alone. Setters collect change bits, and a Batch holds the
 * signals back until the outermost one ends.
 */
#include "DoctrineDisciplineUI/DoctrineDisciplineModel.h"

#include <QSet>
#include <algorithm>

#include "platform/core/Memory.h"

namespace vm {

namespace {

// When several editions share the year, the first in the list is taken.
std::optional<EditionID> firstOfYear(const QList<Edition>& editions, qint64 year) {
    for (const Edition& edition : editions) {
        if (edition.editionYear == year) return edition.id;
    }
    return std::nullopt;
}

// The comparison's source: the 2023 edition, else the oldest.
std::optional<EditionID> defaultComparisonFrom(const QList<Edition>& newestFirst) {
    if (newestFirst.isEmpty()) return std::nullopt;
    // For editions of 2025, 2024 and 2022 there is no 2023, so the last entry, 2022, is the
    // source. This relies on the newest-first order that finishLoad sets up.
    return firstOfYear(newestFirst, 2023).value_or(newestFirst.last().id);
}

// The comparison's target and the edition shown: the 2025 edition, else the newest.
std::optional<EditionID> defaultComparisonTo(const QList<Edition>& newestFirst) {
    if (newestFirst.isEmpty()) return std::nullopt;
    // With a single edition this gives the same id as defaultComparisonFrom, a pair that
    // loadComparisons does not compare.
    return firstOfYear(newestFirst, 2025).value_or(newestFirst.first().id);
}

}  // namespace

// Batches nest by counting. Signals wait for the count to return to zero, so slots see all the
// changes of a method together and not a half-updated state.
DoctrineDisciplineModel::Batch::Batch(DoctrineDisciplineModel* model) : m_model(model) {
    if (m_model) ++m_model->m_batchDepth;
}

DoctrineDisciplineModel::Batch::~Batch() {
    if (!m_model) return;
    if (--m_model->m_batchDepth == 0) m_model->emitChanges();
}

// The queue and clock pointers of the environment are dereferenced here, so both must be set. The
// citation flow gets the model as its QObject parent and is deleted with it.
DoctrineDisciplineModel::DoctrineDisciplineModel(std::shared_ptr<DoctrineDataSource> dataSource,
                                                 std::shared_ptr<DoctrineUserLibraryStore> libraryStore,
                                                 std::shared_ptr<CitationHostAdapter> host,
                                                 DoctrineReaderEnvironment environment, QObject* parent)
    : QObject(parent),
      m_dataSource(std::move(dataSource)),
      m_libraryStore(std::move(libraryStore)),
      m_citation(new DoctrineCitationFlow(std::move(host), *environment.queue, this)),
      m_queue(*environment.queue),
      m_clock(*environment.clock),
      m_work(std::move(environment.work)),
      m_loadState(DoctrineDataLoadState::of(DoctrineDataLoadState::Kind::notLoaded)) {
    // Screens that watch only the model hear the citation flow's changes too.
    for (auto signal : {&DoctrineCitationFlow::phaseChanged, &DoctrineCitationFlow::previewChanged,
                        &DoctrineCitationFlow::payloadChanged, &DoctrineCitationFlow::messageChanged,
                        &DoctrineCitationFlow::needsDocumentInspectionChanged,
                        &DoctrineCitationFlow::isPresentedChanged}) {
        // These signals share one bit, so several changes of the flow inside one batch send
        // citationChanged once.
        connect(m_citation, signal, this, [this] { changed(CitationChange); });
    }
}

DoctrineDisciplineModel::~DoctrineDisciplineModel() = default;

// ---- Change signals ----------------------------------------------------------------------

void DoctrineDisciplineModel::changed(quint32 change) {
    // Bits are combined, so a field changed twice within a batch is still announced once.
    m_pendingChanges |= change;
    if (m_batchDepth == 0) emitChanges();
}

void DoctrineDisciplineModel::emitChanges() {
    // A slot may change the model again; what it changes is announced after this round.
    while (m_pendingChanges != 0) {
        // Taken and cleared before any slot runs, so that a bit set by a slot counts as new and is
        // not wiped together with the old ones.
        const quint32 changes = std::exchange(m_pendingChanges, 0);
        // A slot may delete the model. The check after each signal then leaves before another
        // member is touched.
        const QPointer<DoctrineDisciplineModel> self(this);
        const std::pair<quint32, void (DoctrineDisciplineModel::*)()> signalOf[] = {
            {LoadStateChange, &DoctrineDisciplineModel::loadStateChanged},
            {EditionsChange, &DoctrineDisciplineModel::editionsChanged},
            {SelectedEditionChange, &DoctrineDisciplineModel::selectedEditionIDChanged},
            {ContentsChange, &DoctrineDisciplineModel::contentsChanged},
            {ReaderContentChange, &DoctrineDisciplineModel::readerContentChanged},
            {ScrollRequestChange, &DoctrineDisciplineModel::readerScrollRequestChanged},
            {SearchResultsChange, &DoctrineDisciplineModel::searchResultsChanged},
            {ComparisonsChange, &DoctrineDisciplineModel::comparisonsChanged},
            {LibraryChange, &DoctrineDisciplineModel::libraryChanged},
            {LibraryTitlesChange, &DoctrineDisciplineModel::libraryTitlesChanged},
            {MessageChange, &DoctrineDisciplineModel::messageChanged},
            {TabChange, &DoctrineDisciplineModel::tabChanged},
            {QueryChange, &DoctrineDisciplineModel::queryTextChanged},
            {TextSizeChange, &DoctrineDisciplineModel::textSizeChanged},
            {CitationBlockChange, &DoctrineDisciplineModel::selectedCitationBlockIDChanged},
            {ComparisonSelectionChange, &DoctrineDisciplineModel::comparisonSelectionChanged},
            {CitationChange, &DoctrineDisciplineModel::citationChanged},
        };
        // Signals of one round go out in the order of the table, whatever order the fields were
        // changed in.
        for (const auto& [bit, signal] : signalOf) {
            if (!(changes & bit)) continue;
            (this->*signal)();
            if (!self) return;
        }
    }
}

// ---- Settable fields ---------------------------------------------------------------------

template <class T>
void DoctrineDisciplineModel::assign(T& field, T value, quint32 change) {
    // An equal value raises no bit. finishLoad depends on this: setting the same pair of editions
    // again sends no comparisonSelectionChanged, so it has to restart the comparison itself.
    if (field == value) return;
    field = std::move(value);
    changed(change);
}

void DoctrineDisciplineModel::setTab(DoctrineReaderTab tab) {
    assign(m_tab, tab, TabChange);
}

void DoctrineDisciplineModel::setQuery(const QString& query) {
    assign(m_query, query, QueryChange);
}

void DoctrineDisciplineModel::setTextSize(double size) {
    assign(m_textSize, size, TextSizeChange);
}

void DoctrineDisciplineModel::setSelectedCitationBlockID(const std::optional<ContentBlockID>& blockID) {
    assign(m_selectedCitationBlockID, blockID, CitationBlockChange);
}

void DoctrineDisciplineModel::setComparisonFrom(const std::optional<EditionID>& edition) {
    assign(m_comparisonFrom, edition, ComparisonSelectionChange);
}

void DoctrineDisciplineModel::setComparisonTo(const std::optional<EditionID>& edition) {
    assign(m_comparisonTo, edition, ComparisonSelectionChange);
}

void DoctrineDisciplineModel::setChangeFilter(const std::optional<ComparisonChange>& filter) {
    assign(m_changeFilter, filter, ComparisonSelectionChange);
}

void DoctrineDisciplineModel::setComparisonIndex(qint64 index) {
    assign(m_comparisonIndex, index, ComparisonSelectionChange);
}

// ---- Fields the model sets -----------------------------------------------------------------

void DoctrineDisciplineModel::setEditions(QList<Edition> editions) {
    assign(m_editions, editions, EditionsChange);
}

void DoctrineDisciplineModel::setRegulations(QList<Regulation> regulations) {
    assign(m_regulations, regulations, ContentsChange);
}

void DoctrineDisciplineModel::setToc(QList<TableOfContentsEntry> toc) {
    assign(m_toc, toc, ContentsChange);
}

void DoctrineDisciplineModel::setCurrentUnit(std::optional<ContentUnit> unit) {
    assign(m_currentUnit, unit, ReaderContentChange);
}

void DoctrineDisciplineModel::setHighlight(std::optional<SearchResult> highlight) {
    assign(m_highlight, highlight, ReaderContentChange);
}

void DoctrineDisciplineModel::raiseReaderContentGeneration() {
    // Raised even when the unit stays the same, so readerContentChanged goes out where setting an
    // equal unit would send nothing.
    ++m_readerContentGeneration;
    changed(ReaderContentChange);
}

void DoctrineDisciplineModel::setReaderScrollRequest(std::optional<DoctrineReaderScrollRequest> request) {
    assign(m_readerScrollRequest, request, ScrollRequestChange);
}

void DoctrineDisciplineModel::setSearchResults(QList<SearchResult> results) {
    assign(m_searchResults, results, SearchResultsChange);
}

// Shares its bit with the result list, so searchResultsChanged also tells that a search began or
// ended.
void DoctrineDisciplineModel::setIsSearching(bool searching) {
    assign(m_isSearching, searching, SearchResultsChange);
}

void DoctrineDisciplineModel::setComparisons(QList<DoctrineComparisonResult> comparisons) {
    assign(m_comparisons, comparisons, ComparisonsChange);
}

void DoctrineDisciplineModel::appendComparisons(const QList<DoctrineComparisonResult>& comparisons) {
    // Appending skips the comparison of whole lists that assign would make, so an empty page has
    // to be sorted out here to send no signal.
    if (comparisons.isEmpty()) return;
    m_comparisons.append(comparisons);
    changed(ComparisonsChange);
}

bool DoctrineDisciplineModel::dropComparisons() {
    // Read before anything is cleared. The caller learns whether there were rows or a running
    // comparison, and so whether it should start one again.
    const bool compared = !m_comparisons.isEmpty() || m_isComparing;
    // Ends a page walk under way: its next answer finds another number and asks for no further
    // page.
    ++m_comparisonGeneration;
    if (!m_comparisons.isEmpty()) {
        // Freed on the work queue: the rows may be the last holders of a whole pack's units, too
        // many to free on the window's thread.
        (void)m_work->run([rows = std::exchange(m_comparisons, {})]() mutable {
            // Emptied inside the work, because otherwise the closure would still hold the rows
            // while releaseFreedMemory runs.
            rows = {};
            releaseFreedMemory();
            // DoctrineWorkQueue::run stores what the work returns as the future's result, so the
            // work must return some value.
            return true;
        });
        changed(ComparisonsChange);
    }
    setIsComparing(false);
    return compared;
}

void DoctrineDisciplineModel::setIsComparing(bool comparing) {
    assign(m_isComparing, comparing, ComparisonsChange);
}

void DoctrineDisciplineModel::setLoadState(DoctrineDataLoadState state) {
    assign(m_loadState, state, LoadStateChange);
}

void DoctrineDisciplineModel::setSelectedEditionID(std::optional<EditionID> edition) {
    assign(m_selectedEditionID, edition, SelectedEditionChange);
}

void DoctrineDisciplineModel::setLibrary(DoctrineUserLibraryState library) {
    assign(m_library, library, LibraryChange);
}

void DoctrineDisciplineModel::setLibraryTitle(const ContentUnitID& unitID, const QString& title) {
    const auto it = m_libraryTitles.constFind(unitID);
    // An unchanged title sends no signal, so resolving the same library again after a reload is
    // silent.
    if (it != m_libraryTitles.constEnd() && *it == title) return;
    m_libraryTitles.insert(unitID, title);
    changed(LibraryTitlesChange);
}

void DoctrineDisciplineModel::setMessage(std::optional<QString> message) {
    assign(m_message, message, MessageChange);
}

// ---- Data-source queries -------------------------------------------------------------------

template <class T>
QFuture<T> DoctrineDisciplineModel::startQuery(std::function<T(DoctrineDataSource&)> read) {
    // The closure shares ownership of the data source, so a query still running when the model
    // goes away keeps its source. `read` runs off the main thread and must not use the model's
    // fields.
    return m_work->run([source = m_dataSource, read = std::move(read)] { return read(*source); });
}

template <class T>
void DoctrineDisciplineModel::awaitQuery(QFuture<T> future, std::function<void(T)> next) {
    // Queries are never cancelled: each one answers, and the answer's checks decide.
    awaitFuture<T>(std::move(future), m_queue, this, [this, next = std::move(next)](std::optional<T> value) {
        // Covers everything `next` changes, so one answer leads to one round of signals.
        const Batch batch(this);
        if (value) next(std::move(*value));
    });
}

template <class T>
void DoctrineDisciplineModel::query(std::function<T(DoctrineDataSource&)> read, std::function<void(T)> next) {
    awaitQuery<T>(startQuery<T>(std::move(read)), std::move(next));
}

// ---- Lifecycle and loading -----------------------------------------------------------------

bool DoctrineDisciplineModel::isCurrentLoad(const DoctrineTask& task, qint64 request) const {
    // deactivate raises m_lifecycle as well. A load begun before a deactivation therefore stays
    // stale even when a later load makes the model active again.
    return m_active && m_lifecycle == request && !task.isCancelled();
}

QFuture<void> DoctrineDisciplineModel::load() {
    const Batch batch(this);
    const DoctrineTask task;
    persistPendingReaderPosition();
    ++m_readerPositionGeneration;
    cancelPositionTimer();
    m_readerPositionTask.reset();
    m_active = true;
    // If load is called twice, the calls hold for example 1 and 2; an answer for 1 then finds 2,
    // ends its own task and leaves the load state alone.
    const qint64 request = ++m_lifecycle;
    setLoadState(DoctrineDataLoadState::of(DoctrineDataLoadState::Kind::loading));
    setMessage(std::nullopt);

    // load() of the source gives a future and result() blocks on it, which is why this runs on the
    // work queue and not on the window's thread.
    query<DoctrineDataLoadState>(
        [](DoctrineDataSource& source) { return source.load().result(); },
        [this, task, request](DoctrineDataLoadState state) {
            if (!isCurrentLoad(task, request)) return task.finish();
            const bool ready = state.kind == DoctrineDataLoadState::Kind::ready;
            // An unavailable source shows in the load state alone.
            setLoadState(std::move(state));
            if (!ready) return task.finish();
            query<DoctrineDataResult<QList<Edition>>>(
                [](DoctrineDataSource& source) { return source.editions(); },
                [this, task, request](DoctrineDataResult<QList<Edition>> editions) {
                    if (!editions) {
                        // The caller's cancellation is left out of this test, so a failed read is
                        // reported even when nobody waits for the load any more. The library read
                        // below follows the same rule.
                        if (m_active && m_lifecycle == request) setMessage(kReadFailed);
                        return task.finish();
                    }
                    if (!isCurrentLoad(task, request)) return task.finish();
                    loadLibraryStateAfterPendingSaves(
                        request, task,
                        [this, task, request,
                         editions = std::move(*editions)](Result<std::optional<DoctrineUserLibraryState>> stored) {
                            if (!stored && m_active && m_lifecycle == request) setMessage(kReadFailed);
                            if (!isCurrentLoad(task, request)) return task.finish();
                            // An unreadable library does not hide the content: the reader goes on
                            // with the library it holds, and its next save replaces the bad value.
                            finishLoad(task, editions, stored ? *stored : std::nullopt);
                        });
                });
        });
    return task.future();
}

void DoctrineDisciplineModel::finishLoad(const DoctrineTask& task, QList<Edition> editions,
                                         std::optional<DoctrineUserLibraryState> stored) {
    // defaultComparisonFrom and defaultComparisonTo expect the newest edition first. Editions of
    // the same year keep the order the source gave them.
    std::stable_sort(editions.begin(), editions.end(),
                     [](const Edition& a, const Edition& b) { return a.editionYear > b.editionYear; });
    const std::optional<EditionID> from = defaultComparisonFrom(editions);
    const std::optional<EditionID> shown = defaultComparisonTo(editions);
    // Rows compared over the content read before hold that content, which the new one replaces.
    const bool compared = dropComparisons();
    // Must be worked out before the setters below overwrite the old pair.
    const bool samePair = from == m_comparisonFrom && shown == m_comparisonTo;
    setEditions(std::move(editions));
    // Without a stored state the library in memory stands, including changes whose save failed.
    if (stored) setLibrary(std::move(*stored));
    setComparisonFrom(from);
    setComparisonTo(shown);
    // The compare screen on show compares again over the new content; a new pair of editions
    // makes it do so itself.
    if (compared && samePair && m_tab == DoctrineReaderTab::compare) loadComparisons();
    // The load's task ends only after the titles are resolved, so its future also covers selecting
    // the edition and opening a unit.
    const auto resolveTitles = [this, task] { resolveLibraryTitles([task] { task.finish(); }); };
    if (!shown) return resolveTitles();
    selectEditionIn(*shown, true, task, resolveTitles);
}

void DoctrineDisciplineModel::loadLibraryStateAfterPendingSaves(
    qint64 request, const DoctrineTask& task, std::function<void(Result<std::optional<DoctrineUserLibraryState>>)> done) {
    if (!m_active || !isCurrentLoad(task, request)) return done(std::nullopt);
    // Both counters are noted before waiting. If either has moved when the answer comes, the
    // stored library is older than the one in memory and must not replace it.
    const qint64 mutation = m_libraryMutationGeneration;
    const qint64 save = m_librarySaveGeneration;
    if (!m_saveTask) return readStoredLibrary(request, task, mutation, save, std::move(done));
    m_saveTask->whenResolved(m_queue, this, [this, request, task, mutation, save, done](bool saved) {
        const Batch batch(this);
        if (!isCurrentLoad(task, request)) return done(std::nullopt);
        // Another change or save came in meanwhile: wait for that one too.
        if (mutation != m_libraryMutationGeneration || save != m_librarySaveGeneration)
            return loadLibraryStateAfterPendingSaves(request, task, done);
        // After a failed save the store lacks changes that memory holds. Answering with nothing,
        // without reading, keeps finishLoad from replacing them.
        if (!saved) {
            setMessage(kSaveFailed);
            return done(std::nullopt);
        }
        readStoredLibrary(request, task, mutation, save, done);
    });
}

void DoctrineDisciplineModel::readStoredLibrary(
    qint64 request, const DoctrineTask& task, qint64 mutation, qint64 save,
    std::function<void(Result<std::optional<DoctrineUserLibraryState>>)> done) {
    awaitFuture<Result<DoctrineUserLibraryState>>(
        m_libraryStore->loadLibraryState(), m_queue, this,
        [this, request, task, mutation, save, done](std::optional<Result<DoctrineUserLibraryState>> loaded) {
            const Batch batch(this);
            // A withdrawn read counts as nothing read, not as a failure, so no message appears.
            if (!loaded) return done(std::nullopt);
            // Passed on before the check for a newer load, because the receiver in load decides
            // for itself whether the error is still worth showing.
            if (!loaded->has_value()) return done(std::unexpected(loaded->error()));
            if (!isCurrentLoad(task, request)) return done(std::nullopt);
            // What was read misses a change made in memory meanwhile: read again after its save.
            if (mutation != m_libraryMutationGeneration || save != m_librarySaveGeneration)
                return loadLibraryStateAfterPendingSaves(request, task, done);
            done(std::optional<DoctrineUserLibraryState>(std::move(**loaded)));
        });
}

// Each unit is looked up once, bookmarks before recent items: bookmarks A, B and recent items B, C
// give A, B, C.
void DoctrineDisciplineModel::resolveLibraryTitles(Done done) {
    QList<ContentUnitID> ids;
    QSet<ContentUnitID> seen;
    for (const DoctrineBookmark& bookmark : m_library.bookmarks) {
        if (!seen.contains(bookmark.unitID)) ids.append(bookmark.unitID), seen.insert(bookmark.unitID);
    }
    for (const DoctrineRecentItem& item : m_library.recent) {
        if (!seen.contains(item.id)) ids.append(item.id), seen.insert(item.id);
    }
    // The current lifecycle number goes along, so every step of the walk can tell whether a newer
    // load has taken over.
    resolveLibraryTitle(std::move(ids), 0, m_lifecycle, std::move(done));
}

void DoctrineDisciplineModel::resolveLibraryTitle(QList<ContentUnitID> ids, qsizetype index, qint64 lifecycle,
                                                  Done done) {
    // One unit at a time; a newer load or a deactivation ends the walk.
    if (index >= ids.size() || !m_active || m_lifecycle != lifecycle) return done();
    const ContentUnitID id = ids[index];
    query<DoctrineDataResult<std::optional<ContentUnit>>>(
        [id](DoctrineDataSource& source) { return source.unit(id); },
        [this, ids, index, lifecycle, done](DoctrineDataResult<std::optional<ContentUnit>> unit) {
            // A failure or a unit no longer found keeps whatever title it had.
            if (unit && *unit && m_active && m_lifecycle == lifecycle)
                setLibraryTitle(ids[index], (*unit)->hierarchyDisplayPath());
            // Reached from a queue answer, so a long list does not deepen the call stack. The walk
            // goes on after a failed lookup too, and `done` runs at its end.
            resolveLibraryTitle(ids, index + 1, lifecycle, done);
        });
}

void DoctrineDisciplineModel::deactivate() {
    const Batch batch(this);
    persistPendingReaderPosition();
    cancelPositionTimer();
    m_readerPositionTask.reset();
    m_active = false;
    // Nothing is cancelled here. Queries under way still answer, find their counters moved on, and
    // finish their tasks without changing the state.
    ++m_lifecycle;
    ++m_editionGeneration;
    ++m_navigationGeneration;
    ++m_searchGeneration;
    ++m_comparisonGeneration;
    m_citation->dismiss();
}

QFuture<void> DoctrineDisciplineModel::selectEdition(const EditionID& edition, bool restoreLastRead) {
    const Batch batch(this);
    const DoctrineTask task;
    selectEditionIn(edition, restoreLastRead, task, [task] { task.finish(); });
    return task.future();
}

void DoctrineDisciplineModel::selectEditionIn(const EditionID& edition, bool restoreLastRead,
                                              const DoctrineTask& task, Done done) {
    // Has to run before the pending position is reset and before another edition is selected,
    // since both happen further down.
    persistPendingReaderPosition();
    const qint64 selection = ++m_editionGeneration;
    // These counters move as well, so that a search still running for the edition being left
    // cannot fill the list of the new one.
    ++m_navigationGeneration;
    ++m_searchGeneration;
    raiseReaderContentGeneration();
    ++m_readerPositionGeneration;
    cancelPositionTimer();
    m_pendingReaderPosition.reset();

    // The old edition's contents are cleared before the queries start. While the new ones are on
    // the way, or if they fail, nothing of the old edition stays under the new id.
    setSelectedEditionID(edition);
    setToc({});
    setRegulations({});
    setCurrentUnit(std::nullopt);
    setHighlight(std::nullopt);
    setReaderScrollRequest(std::nullopt);
    setSearchResults({});
    setSelectedCitationBlockID(std::nullopt);
    // Withdraws a preview that was not applied; a commit already running goes on and still reports
    // its outcome.
    m_citation->dismiss();
    setIsSearching(false);

    // Both reads run at once; the table of contents is awaited first.
    auto toc = startQuery<DoctrineDataResult<QList<TableOfContentsEntry>>>(
        [edition](DoctrineDataSource& source) { return source.tableOfContents(edition); });
    // Already running while the table of contents is awaited. If it ends first, its result is kept
    // in the future until the inner wait asks for it.
    auto regulations = startQuery<DoctrineDataResult<QList<Regulation>>>(
        [edition](DoctrineDataSource& source) { return source.regulations(edition); });
    awaitQuery<DoctrineDataResult<QList<TableOfContentsEntry>>>(
        toc, [this, regulations, edition, restoreLastRead, task, selection,
              done](DoctrineDataResult<QList<TableOfContentsEntry>> entries) {
            awaitQuery<DoctrineDataResult<QList<Regulation>>>(
                regulations, [this, entries, edition, restoreLastRead, task, selection,
                              done](DoctrineDataResult<QList<Regulation>> regulations) {
                    // One failed read fails the selection: neither list is set, even if the other
                    // arrived. The message is left out when another edition has been selected
                    // since.
                    if (!entries || !regulations) {
                        if (m_editionGeneration == selection) setMessage(kEditionFailed);
                        return done();
                    }
                    if (!m_active || m_editionGeneration != selection || m_selectedEditionID != edition ||
                        task.isCancelled())
                        return done();
                    setToc(*entries);
                    setRegulations(*regulations);
                    if (!restoreLastRead) return done();

                    const auto stored = m_library.lastReadByEdition.find(edition);
                    if (stored != m_library.lastReadByEdition.end()) {
                        // Copied, so that the calls below do not depend on an iterator into
                        // m_library.
                        const DoctrineLastReadPosition position = stored->second;
                        // A remembered unit is opened only if this table of contents still lists
                        // it; otherwise the first entry is opened instead.
                        const bool listed = std::any_of(m_toc.cbegin(), m_toc.cend(), [&](const auto& entry) {
                            return entry.unitID == position.unitID;
                        });
                        if (listed) {
                            persistPendingReaderPosition();
                            return openIn(position.unitID, std::nullopt, position, task, done);
                        }
                    }
                    // An edition without entries ends here with no unit open, since first() needs
                    // a list that is not empty.
                    if (m_toc.isEmpty()) return done();
                    openByID(m_toc.first().unitID, std::nullopt, task, done);
                });
        });
}

// ---- Search and comparison -----------------------------------------------------------------

void DoctrineDisciplineModel::queryChanged() {
    const Batch batch(this);
    // Only drops what belongs to the old text: the answer of a running search becomes stale and
    // the shown results go. A new search starts with search().
    ++m_searchGeneration;
    setSearchResults({});
    setIsSearching(false);
}

QFuture<void> DoctrineDisciplineModel::search() {
    const Batch batch(this);
    const DoctrineTask task;
    const qint64 generation = ++m_searchGeneration;
    // Text and edition are copied because the query runs on another thread, and so that the answer
    // can be compared with what was asked.
    const QString text = m_query;
    const std::optional<EditionID> edition = m_selectedEditionID;
    // Text made only of spaces counts as empty, but other text is passed to the source untrimmed.
    if (!edition || text.trimmed().isEmpty()) {
        setSearchResults({});
        setIsSearching(false);
        task.finish();
        return task.future();
    }
    setIsSearching(true);
    query<DoctrineDataResult<QList<SearchResult>>>(
        [text, edition = *edition](DoctrineDataSource& source) { return source.search(text, edition, kSearchLimit); },
        [this, task, generation, text, edition](DoctrineDataResult<QList<SearchResult>> results) {
            if (!results) {
                // A failure of an overtaken search stays silent and leaves the busy flag to the
                // newer one.
                if (m_searchGeneration == generation) {
                    setIsSearching(false);
                    setMessage(kSearchFailed);
                }
                return task.finish();
            }
            // The text is compared as well as the counter, because setQuery changes the text
            // without raising the counter; only queryChanged and search do so.
            if (m_active && m_searchGeneration == generation && m_selectedEditionID == edition && m_query == text &&
                !task.isCancelled()) {
                setSearchResults(std::move(*results));
                setIsSearching(false);
            }
            task.finish();
        });
    return task.future();
}

QFuture<void> DoctrineDisciplineModel::loadComparisons() {
    const Batch batch(this);
    const DoctrineTask task;
    // Makes pages of an earlier comparison stale before the rows are cleared, so they cannot be
    // appended to the new list.
    const qint64 generation = ++m_comparisonGeneration;
    setComparisons({});
    setComparisonIndex(0);
    // Needed for the early return below: when an earlier comparison was running and the new pair
    // cannot be compared, the busy flag must not stay set.
    setIsComparing(false);
    const std::optional<EditionID> from = m_comparisonFrom;
    const std::optional<EditionID> to = m_comparisonTo;
    // An edition is never compared with itself.
    if (!from || !to || *from == *to) {
        task.finish();
        return task.future();
    }
    setIsComparing(true);
    // All pages run under this one number and task, so the returned future ends after the last
    // page, not the first.
    loadComparisonPage(task, generation, *from, *to, 0);
    return task.future();
}

void DoctrineDisciplineModel::loadComparisonPage(const DoctrineTask& task, qint64 generation, const EditionID& from,
                                                 const EditionID& to, qsizetype first) {
    const qsizetype limit = first == 0 ? kFirstComparisonPage : kComparisonPage;
    query<DoctrineDataResult<DoctrineComparisonPage>>(
        [from, to, first, limit](DoctrineDataSource& source) {
            return source.comparisonPage(from, to, first, limit);
        },
        [this, task, generation, from, to, first](DoctrineDataResult<DoctrineComparisonPage> page) {
            if (!page) {
                if (m_comparisonGeneration == generation) {
                    // Rows of earlier pages go too: a comparison is shown whole or not at all.
                    setComparisons({});
                    setIsComparing(false);
                    setMessage(kComparisonFailed);
                }
                return task.finish();
            }
            // The pair is checked besides the counter, since setComparisonFrom and setComparisonTo
            // change it without raising the counter.
            if (!m_active || m_comparisonGeneration != generation || m_comparisonFrom != from ||
                m_comparisonTo != to || task.isCancelled())
                return task.finish();
            appendComparisons(page->rows);
            // The index starts at the first row; the person may step on while later pages come.
            if (first == 0) setComparisonIndex(0);
            // With a total of 50, a page of 20 rows from 20 gives 40 and one more request; 10 rows
            // from 40 give 50 and end the walk. An empty page ends it too, because `next` would
            // not advance and the same page would be asked for again.
            const qsizetype next = first + page->rows.size();
            if (page->rows.isEmpty() || next >= page->total) {
                setIsComparing(false);
                // What comparing used on the way, and rows let go meanwhile, go back to the system.
                (void)m_work->run([] {
                    releaseFreedMemory();
                    return true;
                });
                return task.finish();
            }
            loadComparisonPage(task, generation, from, to, next);
        });
}

QList<DoctrineComparisonResult> DoctrineDisciplineModel::filteredComparisons() const {
    QList<DoctrineComparisonResult> out;
    for (const DoctrineComparisonResult& result : m_comparisons) {
        // Rows without a change are left out even when no filter is set. With a filter, a row
        // carrying several changes passes if one of them matches, and the order of the rows is
        // kept.
        if (result.changes.empty()) continue;
        if (!m_changeFilter || result.changes.contains(*m_changeFilter)) out.append(result);
    }
    return out;
}

}  // namespace vm
