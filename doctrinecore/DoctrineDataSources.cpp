/*
 * Answers queries about editions, regulations, units, searches and comparisons from loaded
 * content, and reports failures as values. A query first copies a shared pointer to the content
 * under the mutex, then works on that copy without the lock, so a load can swap the content while
 * the query runs on. Until a load ends in the ready state, queries answer with notLoaded. The pack
 * source answers nothing itself: each successful load builds a fresh in-memory source from the
 * active pack, and queries are forwarded to it. Comparisons go through a plan of row positions,
 * from which only the requested rows are made.
 */
#include "doctrinecore/DoctrineDataSources.h"

#include <QSet>
#include <algorithm>
#include <limits>
#include <QtConcurrent/QtConcurrentRun>

#include "doctrinecore/DoctrineSearchEngine.h"
#include "platform/core/BackgroundThreads.h"
#include "platform/core/Memory.h"

namespace vm {

using namespace doctrine_detail;
using SourceCase = DoctrineDataSourceError::Case;

// ---- Summary and error -------------------------------------------------------------------

QJsonObject DoctrineDataPackSummary::toJson() const {
    return QJsonObject{
        {QStringLiteral("packVersion"), packVersion},
        {QStringLiteral("schemaVersion"), schemaVersion},
        {QStringLiteral("editionIDs"), writeRecords(editionIDs)},
    };
}

json::JsonResult<DoctrineDataPackSummary> DoctrineDataPackSummary::fromJson(const QJsonValue& value,
                                                                            const json::Path& path) {
    // Reads the three keys that toJson writes, each of them required, so a renamed key has to
    // change in both functions.
    return readObject<DoctrineDataPackSummary>(
        value, path, [](const json::ObjectReader& r) -> json::JsonResult<DoctrineDataPackSummary> {
            VM_DOCTRINE_TRY(packVersion, r.requiredString(QStringLiteral("packVersion")));
            VM_DOCTRINE_TRY(schemaVersion, requiredInt64(r, QStringLiteral("schemaVersion")));
            VM_DOCTRINE_TRY(editionIDs, requiredRecords<EditionID>(r, QStringLiteral("editionIDs")));
            return DoctrineDataPackSummary{packVersion, schemaVersion, editionIDs};
        });
}

// Each factory fills just the payload of its own case: the issues here, packError or text in the
// next two. The cases without a payload, notLoaded and missingCorpusFile, are constructed directly
// from the case.
DoctrineDataSourceError DoctrineDataSourceError::invalidCorpus(QList<CorpusValidationIssue> issues) {
    DoctrineDataSourceError e(Case::invalidCorpus);
    e.issues = std::move(issues);
    return e;
}

DoctrineDataSourceError DoctrineDataSourceError::dataPack(DataPackError error) {
    DoctrineDataSourceError e(Case::dataPack);
    e.packError = std::move(error);
    return e;
}

DoctrineDataSourceError DoctrineDataSourceError::malformedCorpus(QString description) {
    DoctrineDataSourceError e(Case::malformedCorpus);
    e.text = std::move(description);
    return e;
}

// Reads only the payload that the case's factory filled. A pack error speaks for itself through
// its own description, while the other cases build a Korean text and an English one.
QString DoctrineDataSourceError::description() const {
    switch (errorCase) {
        case Case::invalidCorpus:
            return describedFailure(QStringLiteral("교리와 장정 본문 검증에서 문제 %1건이 나왔습니다.").arg(issues.size()),
                                    QStringLiteral("invalid corpus (%1 issues)").arg(issues.size()));
        case Case::dataPack:
            return packError.description();
        case Case::malformedCorpus:
            // The parse detail goes into the Korean text only; the English one stays fixed.
            return describedFailure(QStringLiteral("교리와 장정 본문 파일을 읽지 못했습니다: ") + text,
                                    QStringLiteral("malformed corpus"));
        case Case::notLoaded:
            return describedFailure(QStringLiteral("교리와 장정 자료를 아직 불러오지 않았습니다."),
                                    QStringLiteral("no content loaded"));
        case Case::missingCorpusFile:
            return describedFailure(QStringLiteral("자료팩에 본문 파일이 하나로 지정되어 있지 않습니다."),
                                    QStringLiteral("the pack declares no single corpus file"));
    }
    // Reached only if errorCase holds a value outside the enumerators handled above.
    return {};
}

namespace {

// Runs `work` on the thread pool while the source lives; a source not owned by a shared
// pointer loads on the calling thread instead.
template <class Source>
QFuture<DoctrineDataLoadState> loadInBackground(Source* source) {
    // The lambda's copy of the pointer keeps the source alive until loadNow returns, even if its
    // other owners let go meanwhile. For an object that no shared pointer owns, lock() gives null,
    // where shared_from_this() would throw.
    if (auto self = source->weak_from_this().lock())
        return QtConcurrent::run(backgroundThreads(), [self] { return self->loadNow(); });
    // loadNow has already run to its end here, so the caller blocks for the whole load and
    // receives a finished future.
    return QtFuture::makeReadyFuture(source->loadNow());
}

// The query's answer over the loaded content, or the failure to reach it.
template <class T, class F>
auto mapLoaded(const DoctrineDataResult<T>& loaded, F&& f) {
    using R = std::invoke_result_t<F, const T&>;
    // Tells whether `f` can fail itself. If its return type has error(), as with the pack source's
    // forwarding lambdas, that result is passed on as it is; a plain value, such as the
    // QList<Edition> of the in-memory source, is wrapped as a success. Without the distinction,
    // forwarded results would end up nested inside another result.
    if constexpr (requires(R r) { r.error(); }) {
        if (!loaded) return R(std::unexpected(loaded.error()));
        return f(*loaded);
    } else {
        using Out = DoctrineDataResult<R>;
        if (!loaded) return Out(std::unexpected(loaded.error()));
        return Out(f(*loaded));
    }
}

// A linear scan that copies the matching records in file order. An edition that no record names
// gives an empty list, not an error.
template <class Record, class ID>
QList<Record> inEdition(const QList<Record>& records, const ID& edition, ID Record::*field) {
    QList<Record> out;
    for (const Record& record : records) {
        if (record.*field == edition) out.append(record);
    }
    return out;
}

// The stretch of `total` rows from `first` on, at most `limit` long: where it starts and how long
// it is.
std::pair<qsizetype, qsizetype> stretch(qsizetype total, qsizetype first, qsizetype limit) {
    // Out-of-range requests shrink instead of failing. With 10 rows, first 8 and limit 5 give {8,
    // 2}; first 12 gives {10, 0}; a negative first starts at 0 and a negative limit gives length
    // 0. The limit is compared with total - start, never added to first, so the largest qsizetype
    // can be passed as "no limit" without overflow.
    const qsizetype start = std::clamp<qsizetype>(first, 0, total);
    return {start, std::clamp<qsizetype>(limit, 0, total - start)};
}

// Makes a row for a unit that no crosswalk covers, around a crosswalk that exists only in the
// result. The row is marked for review and claims neither an addition nor a deletion.
DoctrineComparisonResult unmatchedRow(const EditionID& from, const EditionID& to, const ContentUnit& unit,
                                      bool sourceSide) {
    EditionCrosswalk crosswalk;
    // The identifier is derived from the arguments, so the same row gets the same one on each
    // call: unit u1 of edition A compared with B becomes "unmatched:A:B:source:u1". The side is
    // part of it because, when an edition is compared with itself, one unit can appear on both
    // sides.
    crosswalk.id = CrosswalkID(
        QStringLiteral("unmatched:") + from.rawValue() + QLatin1Char(':') + to.rawValue() +
        (sourceSide ? QStringLiteral(":source:") : QStringLiteral(":target:")) + unit.id.rawValue());
    crosswalk.sourceEditionID = from;
    crosswalk.targetEditionID = to;
    (sourceSide ? crosswalk.sourceUnitIDs : crosswalk.targetUnitIDs).append(unit.id);
    crosswalk.changes = {ComparisonChange::reviewRequired};
    crosswalk.reviewStatus = CrosswalkReviewStatus::reviewRequired;
    return sourceSide ? DoctrineComparisonResult(crosswalk, {unit}, {})
                      : DoctrineComparisonResult(crosswalk, {}, {unit});
}

}  // namespace

// The general way to page: make all the rows, then cut out the stretch. The page also carries the
// full row count, so a caller can tell how many rows lie beyond it. Both sources below override
// this to avoid making rows that are not asked for.
DoctrineDataResult<DoctrineComparisonPage> DoctrineDataSource::comparisonPage(const EditionID& from,
                                                                              const EditionID& to,
                                                                              qsizetype first,
                                                                              qsizetype limit) const {
    auto rows = comparisons(from, to);
    if (!rows) return std::unexpected(rows.error());
    const auto [start, length] = stretch(rows->size(), first, limit);
    return DoctrineComparisonPage{rows->mid(start, length), rows->size()};
}

// ---- In memory ---------------------------------------------------------------------------

// The rows of a comparison of two editions, in order, before any of them is made: each crosswalk
// from `from` to `to`, then each unit of either edition that none of them covers.
struct InMemoryDoctrineDataSource::ComparisonPlan {
    enum class Row { crosswalk, unmatchedSource, unmatchedTarget };

    // Keeps alive the records that the row positions refer to. It also lets comparisonPlan
    // recognise the content by address: while the plan holds this corpus, no newer one can take
    // the same address.
    std::shared_ptr<const DoctrineCorpus> corpus;
    EditionID from;
    EditionID to;
    std::unordered_map<ContentUnitID, qsizetype> unitIndex;
    // Each row's kind and its place among the corpus's crosswalks or units.
    QList<std::pair<Row, qsizetype>> rows;

    // Members are initialised in declaration order, so `corpus` has to stay declared before
    // `unitIndex`. The index is built from the member, since the parameter `c` has been moved from
    // by then.
    ComparisonPlan(std::shared_ptr<const DoctrineCorpus> c, EditionID f, EditionID t)
        : corpus(std::move(c)), from(std::move(f)), to(std::move(t)),
          unitIndex(firstIndexByID<ContentUnitID>(corpus->units)) {
        // Coverage is kept apart for each side, because being listed as a source says nothing
        // about a unit's place as a target.
        QSet<ContentUnitID> coveredSources;
        QSet<ContentUnitID> coveredTargets;
        for (qsizetype i = 0; i < corpus->crosswalks.size(); ++i) {
            const EditionCrosswalk& crosswalk = corpus->crosswalks[i];
            // Direction counts: a crosswalk from B to A contributes nothing to a comparison from A
            // to B.
            if (!(crosswalk.sourceEditionID == from) || !(crosswalk.targetEditionID == to)) continue;
            rows.append({Row::crosswalk, i});
            for (const ContentUnitID& id : crosswalk.sourceUnitIDs) coveredSources.insert(id);
            for (const ContentUnitID& id : crosswalk.targetUnitIDs) coveredTargets.insert(id);
        }
        // Example: units a1, a2 (edition A) and b1, b2 (edition B), with one crosswalk from a1 to
        // b1. The rows become {crosswalk, 0}, {unmatchedSource, 1}, {unmatchedTarget, 3}, where
        // the last two numbers are positions in `units`.
        for (qsizetype i = 0; i < corpus->units.size(); ++i) {
            const ContentUnit& unit = corpus->units[i];
            if (unit.editionID == from && !coveredSources.contains(unit.id)) rows.append({Row::unmatchedSource, i});
        }
        // A second pass, not a branch in the first, so that the unmatched target rows come after
        // all the unmatched source rows.
        for (qsizetype i = 0; i < corpus->units.size(); ++i) {
            const ContentUnit& unit = corpus->units[i];
            if (unit.editionID == to && !coveredTargets.contains(unit.id)) rows.append({Row::unmatchedTarget, i});
        }
    }

    // Makes one row on demand. `n` has to lie within `rows` and is not checked here;
    // comparisonPage keeps to that through stretch. What `i` indexes depends on the kind:
    // crosswalks for the first, units for the other two.
    DoctrineComparisonResult row(qsizetype n) const {
        const auto [kind, i] = rows[n];
        if (kind == Row::crosswalk) return corpus->comparison(corpus->crosswalks[i], unitIndex);
        return unmatchedRow(from, to, corpus->units[i], kind == Row::unmatchedSource);
    }
};

// Only stores the content. It is neither checked nor served until a load has run.
InMemoryDoctrineDataSource::InMemoryDoctrineDataSource(DoctrineCorpus corpus, DoctrineDataPackSummary summary)
    : m_corpus(std::move(corpus)), m_summary(std::move(summary)) {}

DoctrineDataLoadState InMemoryDoctrineDataSource::loadState() const {
    std::lock_guard lock(m_mutex);
    return m_loadState;
}

QFuture<DoctrineDataLoadState> InMemoryDoctrineDataSource::load() {
    return loadInBackground(this);
}

DoctrineDataLoadState InMemoryDoctrineDataSource::loadNow() {
    // One uninterrupted step: no query sees a half-finished load.
    std::lock_guard lock(m_mutex);
    // Set and replaced under the same lock, so another thread that calls loadState during this
    // load waits and then sees the outcome.
    m_loadState = DoctrineDataLoadState::of(DoctrineDataLoadState::Kind::loading);
    // The kept plan owns a pointer to the previous corpus and would otherwise hold it in memory
    // until another comparison replaced it.
    m_comparisonPlan.reset();
    if (auto issues = CorpusValidator::issues(m_corpus); !issues.isEmpty()) {
        // Content from an earlier load goes too. Queries then answer notLoaded, while the load
        // state carries the issues themselves.
        m_loadedCorpus.reset();
        m_loadState =
            DoctrineDataLoadState::unavailable(DoctrineDataSourceError::invalidCorpus(std::move(issues)));
    } else {
        // m_corpus stays in place so that a load can be repeated. The copy is cheap because QList
        // shares its storage until one side changes. Each load makes a new pointer, which is how a
        // plan for the earlier content is told apart.
        m_loadedCorpus = std::make_shared<const DoctrineCorpus>(m_corpus);
        m_loadState = DoctrineDataLoadState::ready(m_summary);
    }
    return m_loadState;
}

// The lock covers just the copy of the pointer. The caller's copy keeps that corpus alive and
// unchanged even if a load replaces it before the query is done.
DoctrineDataResult<std::shared_ptr<const DoctrineCorpus>> InMemoryDoctrineDataSource::loaded() const {
    std::lock_guard lock(m_mutex);
    if (!m_loadedCorpus) return std::unexpected(DoctrineDataSourceError(SourceCase::notLoaded));
    return m_loadedCorpus;
}

DoctrineDataResult<QList<Edition>> InMemoryDoctrineDataSource::editions() const {
    return mapLoaded(loaded(), [](const auto& corpus) { return corpus->editions; });
}

DoctrineDataResult<QList<Regulation>> InMemoryDoctrineDataSource::regulations(
    const EditionID& edition) const {
    return mapLoaded(loaded(), [&](const auto& corpus) {
        return inEdition(corpus->regulations, edition, &Regulation::editionID);
    });
}

DoctrineDataResult<QList<TableOfContentsEntry>> InMemoryDoctrineDataSource::tableOfContents(
    const EditionID& edition) const {
    return mapLoaded(loaded(), [&](const auto& corpus) { return corpus->tableOfContentsFor(edition); });
}

// An unknown identifier is a success that holds no unit; an error means that the content could not
// be reached.
DoctrineDataResult<std::optional<ContentUnit>> InMemoryDoctrineDataSource::unit(
    const ContentUnitID& id) const {
    return mapLoaded(loaded(), [&](const auto& corpus) { return corpus->unit(id); });
}

DoctrineDataResult<QList<SearchResult>> InMemoryDoctrineDataSource::search(const QString& query,
                                                                           const EditionID& edition,
                                                                           qint64 limit) const {
    return mapLoaded(loaded(), [&](const auto& corpus) {
        // The search engine is set up over the current content for this one call and not kept
        // between searches.
        return DoctrineSearchEngine(*corpus).search(query, edition, limit);
    });
}

DoctrineDataResult<QList<DoctrineComparisonResult>> InMemoryDoctrineDataSource::comparisons(
    const EditionID& from, const EditionID& to) const {
    // Asks for everything as one page. This relies on the comparisonPage override below: the base
    // version calls comparisons, so without the override the two would call each other without
    // end.
    return mapLoaded(comparisonPage(from, to, 0, std::numeric_limits<qsizetype>::max()),
                     [](const DoctrineComparisonPage& page) { return page.rows; });
}

DoctrineDataResult<DoctrineComparisonPage> InMemoryDoctrineDataSource::comparisonPage(const EditionID& from,
                                                                                      const EditionID& to,
                                                                                      qsizetype first,
                                                                                      qsizetype limit) const {
    return mapLoaded(comparisonPlan(from, to), [&](const std::shared_ptr<const ComparisonPlan>& plan) {
        const auto [start, length] = stretch(plan->rows.size(), first, limit);
        // The total is the plan's full row count whatever the page holds, so a request past the
        // end gives no rows but still the right total.
        DoctrineComparisonPage page{{}, plan->rows.size()};
        page.rows.reserve(length);
        for (qsizetype n = start; n < start + length; ++n) page.rows.append(plan->row(n));
        return page;
    });
}

DoctrineDataResult<std::shared_ptr<const InMemoryDoctrineDataSource::ComparisonPlan>>
InMemoryDoctrineDataSource::comparisonPlan(const EditionID& from, const EditionID& to) const {
    // loaded() takes m_mutex itself, so it is called before this function locks it.
    auto corpus = loaded();
    if (!corpus) return std::unexpected(corpus.error());
    {
        std::lock_guard lock(m_mutex);
        const auto& kept = m_comparisonPlan;
        // A kept plan serves only the same corpus object and the same two editions in the same
        // direction. Just one plan is kept: paging through one comparison reuses it, while
        // switching between pairs rebuilds it each time.
        if (kept && kept->corpus == *corpus && kept->from == from && kept->to == to) return kept;
    }
    // Built without the lock, so other queries need not wait for it. Two threads may build equal
    // plans at once, and the later one stored is kept. If a load has replaced the corpus
    // meanwhile, the pointer comparison above turns this plan down at the next call.
    auto plan = std::make_shared<const ComparisonPlan>(*corpus, from, to);
    std::lock_guard lock(m_mutex);
    m_comparisonPlan = plan;
    return plan;
}

// ---- Over a validated pack ---------------------------------------------------------------

ValidatedPackDoctrineDataSource::ValidatedPackDoctrineDataSource(std::shared_ptr<DataPackStore> packStore)
    : m_packStore(std::move(packStore)) {}

DoctrineDataLoadState ValidatedPackDoctrineDataSource::loadState() const {
    std::lock_guard lock(m_mutex);
    return m_loadState;
}

QFuture<DoctrineDataLoadState> ValidatedPackDoctrineDataSource::load() {
    return loadInBackground(this);
}

// The one place where a load's outcome is published. State, backing and pack change under a single
// lock, so the served content and the pack behind its assets stay in step.
DoctrineDataLoadState ValidatedPackDoctrineDataSource::finish(
    DoctrineDataLoadState state, std::shared_ptr<InMemoryDoctrineDataSource> backing,
    std::optional<ValidatedDataPack> pack) {
    std::shared_ptr<InMemoryDoctrineDataSource> previous;
    std::optional<ValidatedDataPack> previousPack;
    {
        std::lock_guard lock(m_mutex);
        m_loadState = state;
        // The old values are moved out to locals declared outside the locked block, so their
        // destruction does not hold up queries. A query still running has its own pointer to the
        // old backing, whose memory then goes only when that query ends.
        previous = std::exchange(m_backing, std::move(backing));
        previousPack = std::exchange(m_activePack, std::move(pack));
    }
    // The content that served before is let go here, on the loading thread, and its memory goes
    // back to the system with what the load itself used on the way (the file, its parse).
    previous.reset();
    previousPack.reset();
    // Has to follow the two resets, since what they still held could not be given back before.
    releaseFreedMemory();
    return state;
}

DoctrineDataLoadState ValidatedPackDoctrineDataSource::loadNow() {
    {
        // The previous content stays in service while this load runs.
        std::lock_guard lock(m_mutex);
        // The lock is dropped again before the pack is read, so queries go on being answered from
        // the old content while loadState already reports loading.
        m_loadState = DoctrineDataLoadState::of(DoctrineDataLoadState::Kind::loading);
    }
    // Each failure also withdraws the previous content: after a failed reload, queries answer
    // notLoaded instead of continuing with the older pack.
    const auto fail = [&](DoctrineDataSourceError error) {
        return finish(DoctrineDataLoadState::unavailable(std::move(error)), nullptr, std::nullopt);
    };

    auto pack = m_packStore->loadActiveValidatedPack();
    if (!pack) {
        // An error of the pack's own type is kept whole. Other kinds are reduced to their
        // description and reported as a malformed corpus.
        if (const auto* packError = pack.error().as<DataPackError>())
            return fail(DoctrineDataSourceError::dataPack(*packError));
        return fail(DoctrineDataSourceError::malformedCorpus(pack.error().description()));
    }
    qsizetype corpusFiles = 0;
    for (const DataPackFileEntry& entry : pack->manifest.files)
        corpusFiles += entry.role == DataPackFileRole::corpus ? 1 : 0;
    // Exactly one file may have the corpus role; none and two are refused alike.
    if (corpusFiles != 1) return fail(DoctrineDataSourceError(SourceCase::missingCorpusFile));

    // The validation decoded the very bytes whose digest it checked; the file is not read again.
    DoctrineDataPackSummary summary{pack->manifest.packVersion, pack->manifest.schemaVersion, {}};
    // The edition identifiers come from the manifest, in its order, and not from the corpus.
    for (const DataPackEditionEntry& entry : pack->manifest.editions)
        summary.editionIDs.append(entry.editionID);
    auto backing = std::make_shared<InMemoryDoctrineDataSource>(*pack->corpus, std::move(summary));
    // Called directly, not through load(), because this already is the loading thread. It runs the
    // corpus check, and its unavailable state, issues included, becomes the state of this source.
    // The backing is not yet published, so no query can be waiting on its lock.
    const DoctrineDataLoadState state = backing->loadNow();
    if (state.kind == DoctrineDataLoadState::Kind::ready)
        return finish(state, std::move(backing), std::move(*pack));
    return finish(state, nullptr, std::nullopt);
}

// Hands out a pointer copied under the lock, so a query finishes on the backing it began with even
// if a load swaps it meanwhile.
DoctrineDataResult<std::shared_ptr<InMemoryDoctrineDataSource>> ValidatedPackDoctrineDataSource::backing()
    const {
    std::lock_guard lock(m_mutex);
    if (!m_backing) return std::unexpected(DoctrineDataSourceError(SourceCase::notLoaded));
    return m_backing;
}

DoctrineDataResult<QList<Edition>> ValidatedPackDoctrineDataSource::editions() const {
    return mapLoaded(backing(), [](const auto& b) { return b->editions(); });
}

DoctrineDataResult<QList<Regulation>> ValidatedPackDoctrineDataSource::regulations(
    const EditionID& edition) const {
    return mapLoaded(backing(), [&](const auto& b) { return b->regulations(edition); });
}

DoctrineDataResult<QList<TableOfContentsEntry>> ValidatedPackDoctrineDataSource::tableOfContents(
    const EditionID& edition) const {
    return mapLoaded(backing(), [&](const auto& b) { return b->tableOfContents(edition); });
}

DoctrineDataResult<std::optional<ContentUnit>> ValidatedPackDoctrineDataSource::unit(
    const ContentUnitID& id) const {
    return mapLoaded(backing(), [&](const auto& b) { return b->unit(id); });
}

DoctrineDataResult<QList<SearchResult>> ValidatedPackDoctrineDataSource::search(const QString& query,
                                                                                const EditionID& edition,
                                                                                qint64 limit) const {
    return mapLoaded(backing(), [&](const auto& b) { return b->search(query, edition, limit); });
}

DoctrineDataResult<QList<DoctrineComparisonResult>> ValidatedPackDoctrineDataSource::comparisons(
    const EditionID& from, const EditionID& to) const {
    return mapLoaded(backing(), [&](const auto& b) { return b->comparisons(from, to); });
}

DoctrineDataResult<DoctrineComparisonPage> ValidatedPackDoctrineDataSource::comparisonPage(
    const EditionID& from, const EditionID& to, qsizetype first, qsizetype limit) const {
    // Forwarded so that the backing makes only the rows of this page; the base version would make
    // every row first. The comparison plan lives in the backing, so new content starts without
    // one.
    return mapLoaded(backing(), [&](const auto& b) { return b->comparisonPage(from, to, first, limit); });
}

Result<std::optional<QByteArray>> ValidatedPackDoctrineDataSource::assetData(
    const ImageContent& image) const {
    std::optional<ValidatedDataPack> pack;
    {
        std::lock_guard lock(m_mutex);
        // Copied so that the asset is read and checked outside the lock, against one manifest
        // throughout, even if a load finishes meanwhile. It is the pack of the content now served,
        // which during a reload is still the previous one.
        pack = m_activePack;
    }
    if (!pack) return std::unexpected(DoctrineDataSourceError(SourceCase::notLoaded));
    return m_packStore->validator().validatedData(image.resourcePath, DataPackFileRole::asset, *pack);
}

}  // namespace vm
