// The reader model's navigation, scroll requests, reading positions, library and citations.

#include <algorithm>

#include "DoctrineDisciplineUI/DoctrineDisciplineModel.h"
#include "platform/core/Encoding.h"
#include "platform/core/PropertyList.h"

namespace vm {

// An offset into the original text has meaning just for these blocks. The test also guarantees
// that rawText is set, which fitsBlock() relies on when it dereferences it.
bool isExactReaderTextBlock(const ContentBlock& block) {
    return block.rawText && block.kind != ContentBlockKind::heading && block.kind != ContentBlockKind::attachment;
}

// Gives null both for an unknown id and for a block that has no exact text. The pointer refers
// into unit.blocks, so it holds only as long as that unit is alive and unchanged.
const ContentBlock* exactReaderTextBlock(const ContentUnit& unit, const ContentBlockID& blockID) {
    for (const ContentBlock& block : unit.blocks) {
        if (block.id == blockID && isExactReaderTextBlock(block)) return &block;
    }
    return nullptr;
}

namespace {

// A reported or stored offset that lies inside the block's text (its end included).
bool fitsBlock(const ContentBlock& block, qint64 offset) {
    // For a text of 5 code units, 0 to 5 are accepted and 6 is not. The caller must have checked
    // that the block has raw text.
    return offset >= 0 && offset <= block.rawText->size();
}

}  // namespace

double DoctrineDisciplineModel::now() const {
    return PropertyListValue::Date::fromDateTime(m_clock.now()).secondsSinceReferenceDate;
}

// ---- Opening units -------------------------------------------------------------------------

QFuture<void> DoctrineDisciplineModel::open(const ContentUnitID& unitID, const std::optional<SearchResult>& match) {
    const Batch batch(this);
    const DoctrineTask task;
    openByID(unitID, match, task, [task] { task.finish(); });
    return task.future();
}

// Unlike the overload above, this one takes the position to restore from the caller: it neither
// saves a pending position first nor searches the library for one.
QFuture<void> DoctrineDisciplineModel::open(const ContentUnitID& unitID, const std::optional<SearchResult>& match,
                                            const std::optional<DoctrineLastReadPosition>& restoredPosition) {
    const Batch batch(this);
    const DoctrineTask task;
    openIn(unitID, match, restoredPosition, task, [task] { task.finish(); });
    return task.future();
}

void DoctrineDisciplineModel::openByID(const ContentUnitID& unitID, const std::optional<SearchResult>& match,
                                       const DoctrineTask& task, Done done) {
    // Must come before the lookup, so that a position still waiting for its timer is found there.
    // It must also come before show() replaces the unit, because a pending position that belongs
    // to another unit is discarded.
    persistPendingReaderPosition();
    std::optional<DoctrineLastReadPosition> restored;
    // A search match decides the place itself, so no stored position is looked up for it. Without
    // a match, a position is found if this unit is the last one read in some edition, since the
    // library keeps one position per edition.
    if (!match) {
        for (const auto& [edition, position] : m_library.lastReadByEdition) {
            if (position.unitID == unitID) {
                restored = position;
                break;
            }
        }
    }
    openIn(unitID, match, restored, task, std::move(done));
}

void DoctrineDisciplineModel::openIn(const ContentUnitID& unitID, const std::optional<SearchResult>& match,
                                     const std::optional<DoctrineLastReadPosition>& restoredPosition,
                                     const DoctrineTask& task, Done done) {
    // Raising the counter makes this the newest navigation. The answer arrives later, and
    // comparing both remembered numbers with the counters then tells whether another opening or an
    // edition change has overtaken it. Every path of the callback ends in done() or hands it on,
    // so the caller's future is finished even when the result is dropped.
    const qint64 navigation = ++m_navigationGeneration;
    const qint64 edition = m_editionGeneration;
    m_citation->dismiss();
    setSelectedCitationBlockID(std::nullopt);
    query<DoctrineDataResult<std::optional<ContentUnit>>>(
        [unitID](DoctrineDataSource& source) { return source.unit(unitID); },
        [this, unitID, match, restoredPosition, task, navigation, edition,
         done](DoctrineDataResult<std::optional<ContentUnit>> loaded) {
            if (!loaded) {
                // A failure of an overtaken navigation stays silent, so it cannot put its message
                // over the newer one.
                if (m_navigationGeneration == navigation) setMessage(kUnitFailed);
                return done();
            }
            if (!m_active || m_navigationGeneration != navigation || m_editionGeneration != edition ||
                task.isCancelled())
                return done();
            // The query succeeded but holds no unit, which is a different case from the failed
            // query above.
            if (!*loaded) {
                setMessage(kUnitNotFound);
                return done();
            }
            const ContentUnit unit = std::move(**loaded);
            if (m_selectedEditionID == unit.editionID) {
                show(unitID, unit, match, restoredPosition);
                return done();
            }
            // The unit belongs to another edition: switch to it without its own last-read unit,
            // then start over, unless something else took over meanwhile.
            const qint64 nextEdition = m_editionGeneration + 1;
            const qint64 nextNavigation = m_navigationGeneration + 1;
            selectEditionIn(unit.editionID, false, task,
                            [this, unitID, match, restoredPosition, task, done, nextEdition, nextNavigation,
                             editionID = unit.editionID] {
                                if (m_selectedEditionID == editionID && m_active &&
                                    m_editionGeneration == nextEdition && m_navigationGeneration == nextNavigation) {
                                    // Loads the unit again under a new navigation number. The
                                    // edition now agrees, so this pass reaches show() instead of
                                    // switching once more. done is passed along and not called
                                    // here, which keeps the future open until then.
                                    return openIn(unitID, match, restoredPosition, task, done);
                                }
                                done();
                            });
        });
}

void DoctrineDisciplineModel::show(const ContentUnitID& unitID, const ContentUnit& unit,
                                   const std::optional<SearchResult>& match,
                                   const std::optional<DoctrineLastReadPosition>& restoredPosition) {
    // Checked against the loaded unit before anything else uses it. If the position no longer
    // applies, the result is empty and the code below falls back to the match.
    const std::optional<DoctrineLastReadPosition> position = normalized(restoredPosition, unit);
    m_citation->dismiss();
    // Reported positions carry a content generation, so those measured on the previous content can
    // be told apart from those of the unit set next.
    raiseReaderContentGeneration();
    setCurrentUnit(unit);
    setHighlight(match);

    // Where to scroll: the restored position, else the match's place.
    std::optional<QString> target;
    // target names the element to scroll to, exactBlock is set just when that block has exact
    // text, and offset is the place within its original text.
    std::optional<ContentBlockID> exactBlock;
    std::optional<qint64> offset;
    const auto exactIfPresent = [&unit](const std::optional<ContentBlockID>& id) -> std::optional<ContentBlockID> {
        if (id && exactReaderTextBlock(unit, *id)) return id;
        return std::nullopt;
    };
    // A restored position wins over the match. If it names no block, target stays empty and no
    // scroll is requested, even when there is a match.
    if (position) {
        if (position->blockID) target = position->blockID->rawValue();
        exactBlock = exactIfPresent(position->blockID);
        offset = position->originalTextOffset;
    } else if (match) {
        const SearchMatchLocation& location = match->matchLocation;
        switch (location.kind) {
            case SearchMatchKind::bodyText:
                if (location.blockID) target = location.blockID->rawValue();
                exactBlock = exactIfPresent(location.blockID);
                if (location.originalTextRange) offset = location.originalTextRange->location;
                break;
            case SearchMatchKind::hierarchyTitle:
                // The prefix marks the id as that of a hierarchy component rather than a block:
                // component "c2" becomes "heading:c2".
                if (location.hierarchyComponentID) target = QStringLiteral("heading:") + *location.hierarchyComponentID;
                break;
            case SearchMatchKind::regulationTitle:
                target = QStringLiteral("regulation");
                break;
            case SearchMatchKind::tableCellText:
                if (location.blockID) target = location.blockID->rawValue();
                break;
        }
    }
    // Called without a target too, because that withdraws the request of the previous unit. The
    // last argument is true only when the match, not a restored position, chose the place.
    requestScroll(target, exactBlock, offset, !position && match);
    setTab(DoctrineReaderTab::reader);
    setLibraryTitle(unitID, unit.hierarchyDisplayPath());

    // Newest first, each unit once, at most thirty; and the edition's last-read position.
    DoctrineUserLibraryState library = m_library;
    // The unit goes in front with a fresh time and its older entry is skipped, so A, B, C becomes
    // C, A, B when C is opened again.
    QList<DoctrineRecentItem> recent{DoctrineRecentItem{unitID, unit.editionID, unit.regulationID, now()}};
    for (const DoctrineRecentItem& item : std::as_const(m_library.recent)) {
        if (!(item.id == unitID)) recent.append(item);
    }
    library.recent = recent.mid(0, kRecentLimit);
    DoctrineLastReadPosition lastRead;
    if (position) {
        lastRead = *position;
    } else {
        // An offset is stored only for a body text hit that has a range. Other matches store their
        // block, if they have one, and an opening with neither match nor position stores the unit
        // alone.
        const bool bodyHit = match && match->matchLocation.kind == SearchMatchKind::bodyText &&
                             match->matchLocation.originalTextRange;
        lastRead = DoctrineLastReadPosition{
            unit.editionID, unit.regulationID, unit.id,
            match ? match->matchLocation.blockID : std::nullopt,
            bodyHit ? std::optional<qint64>(match->matchLocation.originalTextRange->location) : std::nullopt};
    }
    // Replaces whatever position this edition had, even one in another unit. The recent list and
    // the position are changed in the same copy, so opening a unit causes one save, not two.
    library.lastReadByEdition.insert_or_assign(unit.editionID, lastRead);
    changeLibrary(std::move(library));
}

std::optional<DoctrineLastReadPosition> DoctrineDisciplineModel::normalized(
    const std::optional<DoctrineLastReadPosition>& position, const ContentUnit& unit) {
    // Reduces a position to what still holds in this unit. A different edition, regulation or
    // unit, or a block that is gone, rejects it entirely. A position without a block is kept as
    // the unit alone. An unusable offset costs just the offset: 120 in a block of 80 code units
    // leaves the block without an offset.
    if (!position) return std::nullopt;
    if (!(position->editionID == unit.editionID) || !(position->regulationID == unit.regulationID) ||
        !(position->unitID == unit.id))
        return std::nullopt;
    DoctrineLastReadPosition result{unit.editionID, unit.regulationID, unit.id, std::nullopt, std::nullopt};
    if (!position->blockID) return result;
    const auto block = std::find_if(unit.blocks.cbegin(), unit.blocks.cend(),
                                    [&](const ContentBlock& b) { return b.id == *position->blockID; });
    if (block == unit.blocks.cend()) return std::nullopt;
    result.blockID = position->blockID;
    if (position->originalTextOffset && isExactReaderTextBlock(*block) &&
        fitsBlock(*block, *position->originalTextOffset))
        result.originalTextOffset = position->originalTextOffset;
    return result;
}

// ---- Scroll requests -----------------------------------------------------------------------

void DoctrineDisciplineModel::requestScroll(const std::optional<QString>& target,
                                            const std::optional<ContentBlockID>& rawTextBlock,
                                            std::optional<qint64> originalUTF16Offset, bool showsBlockStart) {
    // Raised even when there is no target, so a late callback for the previous request carries a
    // number that no longer matches.
    ++m_readerRequestGeneration;
    if (!target) {
        setReaderScrollRequest(std::nullopt);
        // Without a new scroll nothing would report completion, and a number left here would keep
        // recordVisibleTextPosition() ignoring the reader's positions.
        m_programmaticScrollGeneration.reset();
        return;
    }
    setReaderScrollRequest(DoctrineReaderScrollRequest{m_readerRequestGeneration, *target, rawTextBlock,
                                                       originalUTF16Offset, showsBlockStart});
}

void DoctrineDisciplineModel::scrollWillApply(qint64 generation) {
    // From here until the scroll completes or fails, visible positions are not recorded, since
    // they come from the program's scroll and not from reading. A call for a replaced request has
    // no effect.
    if (m_readerScrollRequest && m_readerScrollRequest->generation == generation)
        m_programmaticScrollGeneration = generation;
}

void DoctrineDisciplineModel::completeProgrammaticScroll(qint64 generation) {
    const Batch batch(this);
    // The two conditions are separate because the request may have been replaced while its scroll
    // was running: the block on recording is lifted by its own number, and the newer request is
    // left alone.
    if (m_programmaticScrollGeneration == generation) m_programmaticScrollGeneration.reset();
    // An exact request stays published until the next one replaces it.
    if (m_readerScrollRequest && m_readerScrollRequest->generation == generation &&
        !m_readerScrollRequest->isExact())
        setReaderScrollRequest(std::nullopt);
}

void DoctrineDisciplineModel::scrollInterrupted(qint64 generation) {
    const Batch batch(this);
    // An interruption reported while this request's own scroll is being applied is ignored. At
    // other times it withdraws the request, an exact one included.
    if (m_programmaticScrollGeneration == generation) return;
    if (m_readerScrollRequest && m_readerScrollRequest->generation == generation)
        setReaderScrollRequest(std::nullopt);
}

void DoctrineDisciplineModel::scrollAttemptFailed(qint64 generation) {
    // Lets positions be recorded again but leaves the request published, unlike completion, which
    // withdraws a request that is not exact.
    if (m_programmaticScrollGeneration == generation) m_programmaticScrollGeneration.reset();
}

// ---- Reading positions ---------------------------------------------------------------------

void DoctrineDisciplineModel::recordVisibleTextPosition(const DoctrineVisibleTextPosition& position) {
    // These checks drop reports made during a program scroll or measured on earlier content.
    // Storing one would replace the real reading place with a passing or foreign one.
    if (!m_active || m_programmaticScrollGeneration || position.contentGeneration != m_readerContentGeneration)
        return;
    if (!m_selectedEditionID || !(*m_selectedEditionID == position.editionID)) return;
    if (!m_currentUnit || !(m_currentUnit->id == position.unitID)) return;
    const ContentBlock* block = exactReaderTextBlock(*m_currentUnit, position.blockID);
    if (!block || !fitsBlock(*block, position.originalUTF16Offset)) return;

    // Each accepted report replaces the pending position and restarts the delay, so a steady
    // scroll is saved once, after it comes to rest. The number lets the callback recognise that a
    // later report has taken over.
    const qint64 generation = ++m_readerPositionGeneration;
    m_pendingReaderPosition = position;
    cancelPositionTimer();
    // Saved once the reports have paused for a moment.
    const PositionTimer timer;
    m_readerPositionTask = timer;
    const QPointer<DoctrineDisciplineModel> self(this);
    // The callback can run after the model is gone, hence the guarded pointer. A cancelled timer
    // returns at once because cancelPositionTimer() has resolved its outcome already; otherwise
    // the outcome is resolved even if nothing was saved, so that waitForPersistence() does not
    // hang on it.
    m_queue.postAfter(kPositionSaveDelay, [self, timer, generation] {
        if (*timer.cancelled) return;
        if (self && self->m_readerPositionGeneration == generation) {
            const Batch batch(self.data());
            self->persistPendingReaderPosition();
        }
        timer.ended.resolve(true);
    });
}

void DoctrineDisciplineModel::cancelPositionTimer() {
    if (!m_readerPositionTask) return;
    *m_readerPositionTask->cancelled = true;
    // Resolved here and not by the queued callback, so whoever waits need not sit out the rest of
    // the delay.
    m_readerPositionTask->ended.resolve(false);
}

void DoctrineDisciplineModel::persistPendingReaderPosition() {
    const Batch batch(this);
    // Taken out before the checks, so a position that fails them is dropped rather than tried
    // again, and a second call finds nothing to do.
    const std::optional<DoctrineVisibleTextPosition> pending = std::exchange(m_pendingReaderPosition, std::nullopt);
    if (!pending) return;
    // The checks made on recording are repeated, because the unit, the edition or the content may
    // have changed during the delay.
    if (pending->contentGeneration != m_readerContentGeneration) return;
    if (!m_selectedEditionID || !(*m_selectedEditionID == pending->editionID)) return;
    if (!m_currentUnit || !(m_currentUnit->id == pending->unitID)) return;
    const ContentBlock* block = exactReaderTextBlock(*m_currentUnit, pending->blockID);
    if (!block || !fitsBlock(*block, pending->originalUTF16Offset)) return;

    const ContentUnit& unit = *m_currentUnit;
    const DoctrineLastReadPosition position{unit.editionID, unit.regulationID, unit.id, pending->blockID,
                                            pending->originalUTF16Offset};
    const auto stored = m_library.lastReadByEdition.find(unit.editionID);
    // An unchanged position ends here, without raising the library's counter or starting a save.
    if (stored != m_library.lastReadByEdition.end() && stored->second == position) return;
    DoctrineUserLibraryState library = m_library;
    library.lastReadByEdition.insert_or_assign(unit.editionID, position);
    changeLibrary(std::move(library));
}

// ---- Library -------------------------------------------------------------------------------

void DoctrineDisciplineModel::toggleBookmark(const ContentUnit& unit) {
    const Batch batch(this);
    DoctrineUserLibraryState library = m_library;
    // Only the unit is compared: a bookmark kept under another edition still counts.
    const auto ofUnit = [&unit](const DoctrineBookmark& bookmark) { return bookmark.unitID == unit.id; };
    if (std::any_of(library.bookmarks.cbegin(), library.bookmarks.cend(), ofUnit)) {
        // Removes all bookmarks of the unit, so one toggle clears duplicates and those under other
        // editions together.
        library.bookmarks.removeIf(ofUnit);
    } else {
        library.bookmarks.append(
            DoctrineBookmark{BookmarkID(newUuidString()), unit.editionID, unit.regulationID, unit.id, now()});
    }
    changeLibrary(std::move(library));
}

void DoctrineDisciplineModel::removeBookmark(const BookmarkID& id) {
    const Batch batch(this);
    DoctrineUserLibraryState library = m_library;
    // Goes by the bookmark's own id, not the unit's. An unknown id removes nothing, though the
    // library is still saved.
    library.bookmarks.removeIf([&id](const DoctrineBookmark& bookmark) { return bookmark.id == id; });
    changeLibrary(std::move(library));
}

void DoctrineDisciplineModel::changeLibrary(DoctrineUserLibraryState state) {
    ++m_libraryMutationGeneration;
    // Has to precede persist(), which copies m_library as the state to write.
    setLibrary(std::move(state));
    persist();
}

void DoctrineDisciplineModel::persist() {
    // The outcome of the latest save is the end of a chain: this save waits for it, then takes its
    // place for the next one. Three quick changes are therefore written in the order 1, 2, 3, each
    // with the state it had when requested, and the newest is written last.
    const std::optional<DoctrineOutcome<bool>> previous = m_saveTask;
    const DoctrineUserLibraryState state = m_library;
    ++m_librarySaveGeneration;
    const DoctrineOutcome<bool> save;
    m_saveTask = save;
    // The chain holds the store and the state itself, so a save under way still ends after
    // the model is gone; each save starts only after the one before it ended.
    const QPointer<DoctrineDisciplineModel> self(this);
    // Captured by reference in the chain, so the queue has to outlive both the model and the saves
    // still waiting.
    MainQueue& queue = m_queue;
    auto run = [store = m_libraryStore, state, self, save, &queue] {
        awaitFuture<VoidResult>(store->saveLibraryState(state), queue, nullptr,
                                [self, save](std::optional<VoidResult> stored) {
                                    // A missing result and an error result both count as a failed
                                    // save.
                                    const bool saved = stored && stored->has_value();
                                    if (!saved && self) {
                                        const Batch batch(self.data());
                                        self->setMessage(kSaveFailed);
                                    }
                                    // Resolved after a failure as well, otherwise the saves queued
                                    // behind this one would not start.
                                    save.resolve(saved);
                                });
    };
    // The previous result is ignored: a failed save does not hold back the next, which carries the
    // whole state anyway.
    if (previous) return previous->whenResolved(queue, nullptr, [run](bool) { run(); });
    queue.post(run);
}

QFuture<void> DoctrineDisciplineModel::waitForPersistence() {
    const DoctrineTask task;
    const QPointer<DoctrineDisciplineModel> self(this);
    MainQueue& queue = m_queue;
    // Read after the timer: it may have started one more save.
    auto awaitSaves = [self, task, &queue] {
        // Waiting for the latest save covers the earlier ones, since it starts after they ended.
        // The future finishes whether or not the save succeeded, so it tells nothing about the
        // result.
        if (self && self->m_saveTask) return self->m_saveTask->whenResolved(queue, nullptr, [task](bool) { task.finish(); });
        task.finish();
    };
    // The timer comes first because its callback may change the library and so put a new save in
    // m_saveTask.
    if (m_readerPositionTask) {
        m_readerPositionTask->ended.whenResolved(queue, nullptr, [awaitSaves](bool) { awaitSaves(); });
    } else {
        awaitSaves();
    }
    return task.future();
}

// ---- Citation ------------------------------------------------------------------------------

std::optional<CitationPayload> DoctrineDisciplineModel::citationPayload() const {
    if (!m_currentUnit) return std::nullopt;
    const ContentUnit& unit = *m_currentUnit;
    const auto edition = std::find_if(m_editions.cbegin(), m_editions.cend(),
                                      [&](const Edition& e) { return e.id == unit.editionID; });
    const auto regulation = std::find_if(m_regulations.cbegin(), m_regulations.cend(),
                                         [&](const Regulation& r) { return r.id == unit.regulationID; });
    // The payload holds the full edition and regulation, so without either entry in the loaded
    // lists there is no citation.
    if (edition == m_editions.cend() || regulation == m_regulations.cend()) return std::nullopt;

    QList<ContentBlock> cited;
    for (const ContentBlock& block : unit.blocks) {
        // With no block selected the whole unit is cited. A selected id that the unit does not
        // contain leaves the list empty, and the text check below then ends the method.
        if (!m_selectedCitationBlockID || block.id == *m_selectedCitationBlockID) cited.append(block);
    }
    QStringList texts;
    QList<ExcludedCitationBlock> excluded;
    for (const ContentBlock& block : std::as_const(cited)) {
        // Tables, images and attachments add no text but are listed with a reason. Text "A", a
        // table and text "B" give "A" and "B" on two lines and one excluded entry. Headings fall
        // under the default case and are quoted.
        switch (block.kind) {
            case ContentBlockKind::table:
                excluded.append({block.id, block.kind, QStringLiteral("표"), kExcludedReason});
                break;
            case ContentBlockKind::image:
                excluded.append({block.id, block.kind, QStringLiteral("이미지"), kExcludedReason});
                break;
            case ContentBlockKind::attachment:
                excluded.append({block.id, block.kind, QStringLiteral("첨부 자료"), kExcludedReason});
                break;
            default:
                if (block.rawText) texts.append(*block.rawText);
        }
    }
    const QString text = texts.join(QLatin1Char('\n'));
    // Also protects the calls to cited.first() below, as a text that is not empty implies at least
    // one cited block. A selected table on its own ends here.
    if (text.isEmpty()) return std::nullopt;

    QList<HierarchyComponent> hierarchy = unit.hierarchy;
    // A single cited block gets one more step under the unit's hierarchy, labelled with the
    // block's locator, so the citation points at the paragraph and not just the unit.
    if (m_selectedCitationBlockID) {
        hierarchy.append(HierarchyComponent{m_selectedCitationBlockID->rawValue(), HierarchyKind::paragraph,
                                            cited.first().sourcePosition.locator});
    }
    return CitationPayload{CitationPayload::currentSchemaVersion,
                           unit.id,
                           text,
                           *edition,
                           *regulation,
                           hierarchy,
                           cited.first().sourcePosition.source,
                           excluded};
}

QFuture<void> DoctrineDisciplineModel::prepareCitation(const std::optional<ContentBlockID>& blockID) {
    const Batch batch(this);
    m_citation->dismiss();
    // Must be set before citationPayload(), which reads the selection to decide what to cite. An
    // empty id selects the whole unit.
    setSelectedCitationBlockID(blockID);
    if (!m_active) return finishedDoctrineOperation();
    const std::optional<CitationPayload> payload = citationPayload();
    if (!payload) return finishedDoctrineOperation();
    // The flow's preparation is this task: cancelling it cancels the preview.
    return m_citation->prepare(*payload);
}

}  // namespace vm
