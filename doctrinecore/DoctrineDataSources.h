#pragma once

#include <QByteArray>
#include <QFuture>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>

#include "doctrinecore/DataPackStore.h"
#include "doctrinecore/DoctrineCorpus.h"
#include "doctrinecore/SearchResults.h"

namespace vm {

// What a ready source reports about the content it serves.
struct DoctrineDataPackSummary {
    QString packVersion;
    qint64 schemaVersion = 0;
    QList<EditionID> editionIDs;  // in manifest order

    auto fields() const { return std::tie(packVersion, schemaVersion, editionIDs); }
    VM_DOCTRINE_VALUE_SEMANTICS(DoctrineDataPackSummary)

    QJsonObject toJson() const;
    static json::JsonResult<DoctrineDataPackSummary> fromJson(const QJsonValue& value,
                                                              const json::Path& path = QStringLiteral("root"));
};

// The one error of the data sources; it carries no text for the user (its description is a
// plain Korean sentence, the English detail goes to the diagnostics log).
struct DoctrineDataSourceError final : ErrorBase {
    enum class Case { invalidCorpus, dataPack, malformedCorpus, notLoaded, missingCorpusFile };

    Case errorCase = Case::notLoaded;
    QList<CorpusValidationIssue> issues;  // invalidCorpus
    DataPackError packError;              // dataPack
    QString text;                         // malformedCorpus

    DoctrineDataSourceError() = default;
    explicit DoctrineDataSourceError(Case c) : errorCase(c) {}
    static DoctrineDataSourceError invalidCorpus(QList<CorpusValidationIssue> issues);
    static DoctrineDataSourceError dataPack(DataPackError error);
    static DoctrineDataSourceError malformedCorpus(QString description);

    QString description() const override;
    bool operator==(const DoctrineDataSourceError& o) const {
        return errorCase == o.errorCase && issues == o.issues && packError == o.packError && text == o.text;
    }
};

struct DoctrineDataLoadState {
    enum class Kind { ready, unavailable, notLoaded, loading };

    Kind kind = Kind::notLoaded;
    DoctrineDataPackSummary summary;  // ready
    DoctrineDataSourceError error;    // unavailable

    static DoctrineDataLoadState ready(DoctrineDataPackSummary s) { return {Kind::ready, std::move(s), {}}; }
    static DoctrineDataLoadState unavailable(DoctrineDataSourceError e) {
        return {Kind::unavailable, {}, std::move(e)};
    }
    static DoctrineDataLoadState of(Kind k) { return {k, {}, {}}; }

    bool operator==(const DoctrineDataLoadState& o) const {
        return kind == o.kind && (kind != Kind::ready || summary == o.summary) &&
               (kind != Kind::unavailable || error == o.error);
    }
};

template <class T>
using DoctrineDataResult = std::expected<T, DoctrineDataSourceError>;

// One stretch of the rows of an edition comparison, in their order, and how many rows the
// comparison has in all.
struct DoctrineComparisonPage {
    QList<DoctrineComparisonResult> rows;
    qsizetype total = 0;

    bool operator==(const DoctrineComparisonPage&) const = default;
};

// The reader's one way to its content. Sources may be called from any thread; their own
// calls never overlap. `load()` runs on the thread pool and never fails: its outcome is
// the new load state, which the future also carries (continue it with `then(context, …)`
// to get back to the main thread). Queries without loaded content fail with `notLoaded`.
class DoctrineDataSource {
public:
    virtual ~DoctrineDataSource() = default;

    virtual DoctrineDataLoadState loadState() const = 0;
    virtual QFuture<DoctrineDataLoadState> load() = 0;
    virtual DoctrineDataResult<QList<Edition>> editions() const = 0;
    virtual DoctrineDataResult<QList<Regulation>> regulations(const EditionID& edition) const = 0;
    virtual DoctrineDataResult<QList<TableOfContentsEntry>> tableOfContents(
        const EditionID& edition) const = 0;
    virtual DoctrineDataResult<std::optional<ContentUnit>> unit(const ContentUnitID& id) const = 0;
    virtual DoctrineDataResult<QList<SearchResult>> search(const QString& query, const EditionID& edition,
                                                           qint64 limit) const = 0;
    virtual DoctrineDataResult<QList<DoctrineComparisonResult>> comparisons(const EditionID& from,
                                                                            const EditionID& to) const = 0;
    // The rows of `comparisons(from, to)` from `first` on, at most `limit` of them, so that the
    // first rows can be shown while the rest are made. By default the whole list is made each
    // time and cut.
    virtual DoctrineDataResult<DoctrineComparisonPage> comparisonPage(const EditionID& from, const EditionID& to,
                                                                      qsizetype first, qsizetype limit) const;
    // The file behind an image block; by default there is none.
    virtual Result<std::optional<QByteArray>> assetData(const ImageContent&) const {
        return std::optional<QByteArray>{};
    }
};

// Serves a corpus already in memory once it passed the integrity check.
class InMemoryDoctrineDataSource final : public DoctrineDataSource,
                                         public std::enable_shared_from_this<InMemoryDoctrineDataSource> {
public:
    InMemoryDoctrineDataSource(DoctrineCorpus corpus, DoctrineDataPackSummary summary);

    DoctrineDataLoadState loadState() const override;
    QFuture<DoctrineDataLoadState> load() override;
    // The same load on the calling thread.
    DoctrineDataLoadState loadNow();

    DoctrineDataResult<QList<Edition>> editions() const override;
    DoctrineDataResult<QList<Regulation>> regulations(const EditionID& edition) const override;
    DoctrineDataResult<QList<TableOfContentsEntry>> tableOfContents(const EditionID& edition) const override;
    DoctrineDataResult<std::optional<ContentUnit>> unit(const ContentUnitID& id) const override;
    DoctrineDataResult<QList<SearchResult>> search(const QString& query, const EditionID& edition,
                                                   qint64 limit) const override;
    // Crosswalk rows from `from` to `to`, then one row for each unit of either edition that
    // no matching crosswalk covers.
    DoctrineDataResult<QList<DoctrineComparisonResult>> comparisons(const EditionID& from,
                                                                    const EditionID& to) const override;
    // Which rows there are is worked out once per pair of editions; only the rows asked for
    // are made.
    DoctrineDataResult<DoctrineComparisonPage> comparisonPage(const EditionID& from, const EditionID& to,
                                                              qsizetype first, qsizetype limit) const override;

private:
    struct ComparisonPlan;

    DoctrineDataResult<std::shared_ptr<const DoctrineCorpus>> loaded() const;
    DoctrineDataResult<std::shared_ptr<const ComparisonPlan>> comparisonPlan(const EditionID& from,
                                                                             const EditionID& to) const;

    mutable std::mutex m_mutex;
    DoctrineDataLoadState m_loadState;
    const DoctrineCorpus m_corpus;
    const DoctrineDataPackSummary m_summary;
    std::shared_ptr<const DoctrineCorpus> m_loadedCorpus;
    // The plan of the last comparison asked for, over the loaded corpus.
    mutable std::shared_ptr<const ComparisonPlan> m_comparisonPlan;
};

// Serves the active pack of a pack store through a fresh in-memory source per load.
class ValidatedPackDoctrineDataSource final
    : public DoctrineDataSource,
      public std::enable_shared_from_this<ValidatedPackDoctrineDataSource> {
public:
    explicit ValidatedPackDoctrineDataSource(std::shared_ptr<DataPackStore> packStore);

    DoctrineDataLoadState loadState() const override;
    QFuture<DoctrineDataLoadState> load() override;
    DoctrineDataLoadState loadNow();

    DoctrineDataResult<QList<Edition>> editions() const override;
    DoctrineDataResult<QList<Regulation>> regulations(const EditionID& edition) const override;
    DoctrineDataResult<QList<TableOfContentsEntry>> tableOfContents(const EditionID& edition) const override;
    DoctrineDataResult<std::optional<ContentUnit>> unit(const ContentUnitID& id) const override;
    DoctrineDataResult<QList<SearchResult>> search(const QString& query, const EditionID& edition,
                                                   qint64 limit) const override;
    DoctrineDataResult<QList<DoctrineComparisonResult>> comparisons(const EditionID& from,
                                                                    const EditionID& to) const override;
    DoctrineDataResult<DoctrineComparisonPage> comparisonPage(const EditionID& from, const EditionID& to,
                                                              qsizetype first, qsizetype limit) const override;
    // The image file, checked again against its manifest entry on every call.
    Result<std::optional<QByteArray>> assetData(const ImageContent& image) const override;

private:
    DoctrineDataResult<std::shared_ptr<InMemoryDoctrineDataSource>> backing() const;
    DoctrineDataLoadState finish(DoctrineDataLoadState state,
                                 std::shared_ptr<InMemoryDoctrineDataSource> backing,
                                 std::optional<ValidatedDataPack> pack);

    mutable std::mutex m_mutex;
    DoctrineDataLoadState m_loadState;
    const std::shared_ptr<DataPackStore> m_packStore;
    std::shared_ptr<InMemoryDoctrineDataSource> m_backing;
    std::optional<ValidatedDataPack> m_activePack;
};

}  // namespace vm
