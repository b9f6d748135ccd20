#pragma once

// Test doubles of the reader's three contracts and a harness in virtual time: a data source
// over a corpus that fails the reads a test names, a library store whose saves a test can hold
// or fail, and a citation host that answers when the test says so.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPromise>
#include <QSet>
#include <memory>
#include <mutex>

#include "DoctrineDisciplineUI/DoctrineAsync.h"
#include "DoctrineDisciplineUI/DoctrineSyntheticExampleData.h"
#include "doctrinecore/CitationHost.h"
#include "doctrinecore/DoctrineDataSources.h"
#include "doctrinecore/ReaderLibraryState.h"
#include "platform/core/MainQueue.h"

namespace vm::test {

// A data source over a corpus held in memory; it records every read and fails those named in
// `failing`.
class ScriptedDataSource final : public DoctrineDataSource {
public:
    enum class Read { load, editions, regulations, toc, unit, search, comparisons };

    explicit ScriptedDataSource(DoctrineCorpus corpus) { replaceCorpus(std::move(corpus)); }

    // The content the next load serves.
    void replaceCorpus(DoctrineCorpus corpus) {
        DoctrineDataPackSummary summary{QStringLiteral("test"), 1, {}};
        for (const Edition& edition : corpus.editions) summary.editionIDs.append(edition.id);
        std::lock_guard lock(m_mutex);
        m_next = std::make_shared<InMemoryDoctrineDataSource>(std::move(corpus), std::move(summary));
    }

    QSet<Read> failing;
    QList<Read> reads;
    QStringList searchedTexts;
    QList<qint64> searchLimits;

    DoctrineDataLoadState loadState() const override {
        std::lock_guard lock(m_mutex);
        return m_current ? m_current->loadState() : DoctrineDataLoadState::of(DoctrineDataLoadState::Kind::notLoaded);
    }
    QFuture<DoctrineDataLoadState> load() override {
        note(Read::load);
        std::lock_guard lock(m_mutex);
        m_current = m_next;
        return QtFuture::makeReadyFuture(m_current->loadNow());
    }
    DoctrineDataResult<QList<Edition>> editions() const override {
        return answer(Read::editions, [](auto& s) { return s.editions(); });
    }
    DoctrineDataResult<QList<Regulation>> regulations(const EditionID& edition) const override {
        return answer(Read::regulations, [&](auto& s) { return s.regulations(edition); });
    }
    DoctrineDataResult<QList<TableOfContentsEntry>> tableOfContents(const EditionID& edition) const override {
        return answer(Read::toc, [&](auto& s) { return s.tableOfContents(edition); });
    }
    DoctrineDataResult<std::optional<ContentUnit>> unit(const ContentUnitID& id) const override {
        if (extraUnits.contains(id) && !failing.contains(Read::unit)) {
            const_cast<ScriptedDataSource*>(this)->note(Read::unit);
            return std::optional<ContentUnit>(extraUnits.value(id));
        }
        return answer(Read::unit, [&](auto& s) { return s.unit(id); });
    }

    // Units served beside the corpus, unchecked (for shapes the corpus check refuses).
    QHash<ContentUnitID, ContentUnit> extraUnits;
    DoctrineDataResult<QList<SearchResult>> search(const QString& query, const EditionID& edition,
                                                   qint64 limit) const override {
        const_cast<ScriptedDataSource*>(this)->searchedTexts.append(query);
        const_cast<ScriptedDataSource*>(this)->searchLimits.append(limit);
        return answer(Read::search, [&](auto& s) { return s.search(query, edition, limit); });
    }
    DoctrineDataResult<QList<DoctrineComparisonResult>> comparisons(const EditionID& from,
                                                                    const EditionID& to) const override {
        if (comparisonsAnswer) {
            const_cast<ScriptedDataSource*>(this)->note(Read::comparisons);
            return *comparisonsAnswer;
        }
        return answer(Read::comparisons, [&](auto& s) { return s.comparisons(from, to); });
    }

    DoctrineDataResult<DoctrineComparisonPage> comparisonPage(const EditionID& from, const EditionID& to,
                                                              qsizetype first, qsizetype limit) const override {
        const_cast<ScriptedDataSource*>(this)->comparisonPages.append({first, limit});
        if (comparisonsAnswer) {
            const_cast<ScriptedDataSource*>(this)->note(Read::comparisons);
            return DoctrineComparisonPage{comparisonsAnswer->mid(first, limit), comparisonsAnswer->size()};
        }
        return answer(Read::comparisons, [&](auto& s) { return s.comparisonPage(from, to, first, limit); });
    }

    // Given instead of the corpus's own rows.
    std::optional<QList<DoctrineComparisonResult>> comparisonsAnswer;
    // The first row and the limit of each page asked for.
    QList<std::pair<qsizetype, qsizetype>> comparisonPages;

    int count(Read read) const { return static_cast<int>(reads.count(read)); }

private:
    void note(Read read) { reads.append(read); }
    template <class F>
    auto answer(Read read, F&& f) const -> decltype(f(std::declval<InMemoryDoctrineDataSource&>())) {
        const_cast<ScriptedDataSource*>(this)->note(read);
        if (failing.contains(read)) return std::unexpected(DoctrineDataSourceError(DoctrineDataSourceError::Case::notLoaded));
        std::shared_ptr<InMemoryDoctrineDataSource> current;
        {
            std::lock_guard lock(m_mutex);
            current = m_current;
        }
        if (!current) return std::unexpected(DoctrineDataSourceError(DoctrineDataSourceError::Case::notLoaded));
        return f(*current);
    }

    mutable std::mutex m_mutex;
    std::shared_ptr<InMemoryDoctrineDataSource> m_next;
    std::shared_ptr<InMemoryDoctrineDataSource> m_current;
};

// A library store in memory whose saves can be held, and whose loads or saves can fail.
class ScriptedLibraryStore final : public DoctrineUserLibraryStore {
public:
    DoctrineUserLibraryState stored;
    bool failLoads = false;
    bool failSaves = false;
    bool holdSaves = false;
    bool holdLoads = false;
    int loads = 0;
    QList<DoctrineUserLibraryState> savesReceived;  // in the order they reached the store
    QList<DoctrineUserLibraryState> savesFinished;

    QFuture<Result<DoctrineUserLibraryState>> loadLibraryState() override {
        ++loads;
        // The state as it is now, answered now or when the test releases it.
        const Result<DoctrineUserLibraryState> answer =
            failLoads ? Result<DoctrineUserLibraryState>(std::unexpected(failure())) : stored;
        return later<Result<DoctrineUserLibraryState>>(holdLoads, m_heldLoads, [answer] { return answer; });
    }
    void releaseLoad() { release(m_heldLoads); }
    QFuture<VoidResult> saveLibraryState(const DoctrineUserLibraryState& state) override {
        savesReceived.append(state);
        return later<VoidResult>(holdSaves, m_held, [this, state]() -> VoidResult {
            if (failSaves) return std::unexpected(failure());
            stored = state;
            savesFinished.append(state);
            return {};
        });
    }
    qsizetype heldSaves() const { return m_held.size(); }
    void releaseSave() { release(m_held); }

private:
    // Answers with what `produce` gives, now or when the test releases it.
    template <class T>
    static QFuture<T> later(bool hold, QList<std::function<void()>>& held, std::function<T()> produce) {
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        auto finish = [promise, produce] {
            promise->addResult(produce());
            promise->finish();
        };
        if (hold) {
            held.append(finish);
        } else {
            finish();
        }
        return promise->future();
    }
    static void release(QList<std::function<void()>>& held) {
        if (held.isEmpty()) return ADD_FAILURE() << "nothing is held";
        held.takeFirst()();
    }
    static Error failure() { return Error(PlatformError(QStringLiteral("test"), 1, QStringLiteral("store failed"))); }
    QList<std::function<void()>> m_held;
    QList<std::function<void()>> m_heldLoads;
};

// A citation host that records every call and answers when the test says so.
class ScriptedCitationHost final : public CitationHostAdapter {
public:
    struct Preparation {
        CitationPayload payload;
        std::shared_ptr<QPromise<CitationPreparationResult>> promise;
    };
    QList<Preparation> preparations;
    QList<CitationHostTicket> commits;
    QList<std::shared_ptr<QPromise<CitationCommitResult>>> commitAnswers;
    QList<CitationHostTicket> cancelled;
    QList<std::shared_ptr<QPromise<CitationCopyResult>>> copies;

    QFuture<CitationPreparationResult> prepare(const CitationPayload& payload) override {
        preparations.append({payload, started<CitationPreparationResult>()});
        return preparations.last().promise->future();
    }
    QFuture<CitationCommitResult> commit(const CitationHostTicket& ticket) override {
        commits.append(ticket);
        commitAnswers.append(started<CitationCommitResult>());
        return commitAnswers.last()->future();
    }
    QFuture<void> cancel(const CitationHostTicket& ticket) override {
        cancelled.append(ticket);
        return QtFuture::makeReadyFuture();
    }
    QFuture<CitationCopyResult> copy(const CitationPayload&) override {
        copies.append(started<CitationCopyResult>());
        return copies.last()->future();
    }

    // A preview of the payload under a fresh ticket.
    static PreparedCitation previewOf(const CitationPayload& payload) {
        return PreparedCitation(CitationHostTicket::issue(),
                                {CitationTargetKind::caretInsertion, QStringLiteral("설교"),
                                 QStringLiteral("현재 커서에 인용을 삽입합니다."), std::nullopt},
                                payload);
    }
    // Answers preparation `index`; a preview of its own payload unless given.
    PreparedCitation answerPreview(qsizetype index) {
        const PreparedCitation preview = previewOf(preparations[index].payload);
        answer(preparations[index].promise, CitationPreparationResult(preview));
        return preview;
    }
    void answerPreparation(qsizetype index, CitationPreparationResult result) {
        answer(preparations[index].promise, std::move(result));
    }
    void answerCommit(qsizetype index, CitationCommitResult result) { answer(commitAnswers[index], std::move(result)); }
    void answerCopy(qsizetype index, CitationCopyResult result) { answer(copies[index], std::move(result)); }

private:
    template <class T>
    static std::shared_ptr<QPromise<T>> started() {
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        return promise;
    }
    template <class T>
    static void answer(const std::shared_ptr<QPromise<T>>& promise, T value) {
        promise->addResult(std::move(value));
        promise->finish();
    }
};

// A main queue and clock in virtual time and a work queue the test runs.
struct ReaderHarness {
    ManualClock clock;
    ManualMainQueue queue{&clock};
    std::shared_ptr<ManualDoctrineWork> work = std::make_shared<ManualDoctrineWork>();

    DoctrineReaderEnvironment environment() { return {&queue, &clock, work}; }

    // Runs everything due now, including what the event loop hands over (cancellations).
    void settle() {
        for (int round = 0; round < 1000; ++round) {
            QCoreApplication::processEvents();
            if (queue.runPending() == 0) {
                QCoreApplication::processEvents();
                if (queue.runPending() == 0) return;
            }
        }
        ADD_FAILURE() << "the queue never settled";
    }
};

// The synthetic corpus with its editions renamed and given the years asked for, in that order:
// each edition has one regulation, one unit and one table-of-contents entry.
inline DoctrineCorpus corpusOfYears(const QList<int>& years) {
    const DoctrineCorpus synthetic = DoctrineSyntheticExampleData::corpus();
    DoctrineCorpus corpus;
    for (qsizetype i = 0; i < years.size(); ++i) {
        Edition edition = synthetic.editions[0];
        edition.id = EditionID(QStringLiteral("e%1-%2").arg(i).arg(years[i]));
        edition.displayName = QStringLiteral("%1판").arg(years[i]);
        edition.editionYear = years[i];
        Regulation regulation = synthetic.regulations[0];
        regulation.id = RegulationID(edition.id.rawValue() + QStringLiteral(".A"));
        regulation.editionID = edition.id;
        ContentUnit unit = synthetic.units[0];
        unit.id = ContentUnitID(regulation.id.rawValue() + QStringLiteral(".u"));
        unit.editionID = edition.id;
        unit.regulationID = regulation.id;
        unit.blocks[0].id = ContentBlockID(unit.id.rawValue() + QStringLiteral(".text"));
        TableOfContentsEntry entry = synthetic.tableOfContents[0];
        entry.id = QStringLiteral("toc-") + unit.id.rawValue();
        entry.unitID = unit.id;
        corpus.editions.append(edition);
        corpus.regulations.append(regulation);
        corpus.units.append(unit);
        corpus.tableOfContents.append(entry);
    }
    return corpus;
}

}  // namespace vm::test
