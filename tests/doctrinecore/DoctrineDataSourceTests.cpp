/*
 * Takes doctrine data sources from loading to answering queries, first the in-memory one and then
 * the one that reads an installed pack through a DataPackStore. Loading returns a future that the
 * tests wait for, and loadState keeps the outcome. Until a load ends as ready, editions and
 * comparisons are answered with notLoaded; afterwards the checked corpus serves editions, search,
 * units and comparisons. A load that ends as unavailable leaves no content served, even if an
 * earlier one had succeeded.
 */
#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include "tests/support/QtPrinters.h"

#include "doctrinecore/DoctrineDataSources.h"
#include "tests/doctrinecore/fixtures/DataPackBuilder.h"
#include "DoctrineDisciplineUI/DoctrineSyntheticExampleData.h"

namespace vm {
namespace {

using test::DataPackBuilder;
using Kind = DoctrineDataLoadState::Kind;
using SourceCase = DoctrineDataSourceError::Case;

const DoctrineDataSourceError kNotLoaded{SourceCase::notLoaded};

// Loads on the thread pool and waits for the outcome; nothing sleeps.
DoctrineDataLoadState loadAndWait(DoctrineDataSource& source) {
    QFuture<DoctrineDataLoadState> future = source.load();
    future.waitForFinished();
    return future.result();
}

// Keeps the order of the rows, so comparing two lists checks their sequence as well as their
// members.
QStringList ids(const QList<DoctrineComparisonResult>& rows) {
    QStringList out;
    for (const auto& row : rows) out.append(row.id.rawValue());
    return out;
}

TEST(SyntheticExample, CorpusPassesTheCheckAndServesTheExample) {
    EXPECT_TRUE(CorpusValidator::issues(DoctrineSyntheticExampleData::corpus()).isEmpty());
    const auto source = DoctrineSyntheticExampleData::dataSource();
    EXPECT_EQ(source->editions().error(), kNotLoaded);
    // The example has no bytes for its image and says so with an empty answer even before loading,
    // whereas the pack source reports notLoaded at that point.
    EXPECT_EQ(*source->assetData(ImageContent{"synthetic-unavailable.png", {}, {}}), std::nullopt);

    const auto state = loadAndWait(*source);
    ASSERT_EQ(state.kind, Kind::ready);
    EXPECT_EQ(state.summary,
              (DoctrineDataPackSummary{
                  "synthetic-only", 1, {EditionID("synthetic.2023"), EditionID("synthetic.2025")}}));
    EXPECT_EQ(source->loadState(), state);

    const EditionID e2023("synthetic.2023"), e2025("synthetic.2025");
    // Search stays inside the edition it is given: the same word has two hits in 2025 and none in
    // 2023.
    EXPECT_EQ(source->search("수정된", e2025, 10)->size(), 2);
    EXPECT_TRUE(source->search("수정된", e2023, 10)->isEmpty());
    EXPECT_EQ(source->search("이전", e2023, 10)->size(), 2);
    EXPECT_EQ(source->tableOfContents(e2025)->size(), 4);
    // An unknown edition gives an empty list and an unknown unit an empty optional; neither is an
    // error.
    EXPECT_TRUE(source->regulations(EditionID("nowhere"))->isEmpty());
    EXPECT_EQ((*source->unit(ContentUnitID("synthetic.2025.A.article1")))->blocks.size(), 4);
    EXPECT_EQ(*source->unit(ContentUnitID("none")), std::nullopt);

    const auto rows = *source->comparisons(e2023, e2025);
    // The row from the crosswalk comes first, then the unmatched unit of the source edition, then
    // that of the target. An unmatched row's id is put together from both editions, the side and
    // the unit, which keeps it distinct between pairs and directions.
    EXPECT_EQ(ids(rows),
              (QStringList{"synthetic-map",
                           "unmatched:synthetic.2023:synthetic.2025:source:synthetic.2023.B.article1",
                           "unmatched:synthetic.2023:synthetic.2025:target:synthetic.2025.B.article1"}));
    EXPECT_EQ(rows[0].changes, (ComparisonChangeSet{ComparisonChange::modified, ComparisonChange::moved,
                                                    ComparisonChange::renumbered}));
    EXPECT_EQ(rows[1].changes, ComparisonChangeSet{ComparisonChange::reviewRequired});
    // An unmatched row fills only the side its unit belongs to and leaves the other empty.
    EXPECT_EQ(rows[1].sourceUnits.size(), 1);
    EXPECT_TRUE(rows[1].targetUnits.isEmpty());
    EXPECT_TRUE(rows[2].sourceUnits.isEmpty());

    // A crosswalk running the other way covers nothing; one edition against itself lists
    // each uncovered unit on both sides.
    EXPECT_EQ(source->comparisons(e2025, e2023)->size(), 4);
    EXPECT_EQ(ids(*source->comparisons(e2023, e2023)),
              (QStringList{"unmatched:synthetic.2023:synthetic.2023:source:synthetic.2023.A.article1",
                           "unmatched:synthetic.2023:synthetic.2023:source:synthetic.2023.B.article1",
                           "unmatched:synthetic.2023:synthetic.2023:target:synthetic.2023.A.article1",
                           "unmatched:synthetic.2023:synthetic.2023:target:synthetic.2023.B.article1"}));
}

TEST(InMemoryDoctrineDataSource, ComparisonPagesAreStretchesOfTheWholeList) {
    const auto source = DoctrineSyntheticExampleData::dataSource();
    const EditionID e2023("synthetic.2023"), e2025("synthetic.2025");
    EXPECT_EQ(source->comparisonPage(e2023, e2025, 0, 1).error(), kNotLoaded);
    ASSERT_EQ(loadAndWait(*source).kind, Kind::ready);

    // The two directions give different lists: three rows that begin with a crosswalk row, and
    // four that are all unmatched.
    for (const auto& [from, to] : {std::pair{e2023, e2025}, std::pair{e2025, e2023}}) {
        const QList<DoctrineComparisonResult> whole = *source->comparisons(from, to);
        // The cases below read up to the second row and beyond, so a shorter list would make them
        // say little.
        ASSERT_GE(whole.size(), 3);
        struct Case {
            // The first two numbers are the request, the last two the stretch of the whole list it
            // should return. With three rows, a request for 99 from row 1 gives rows 1 and 2. A
            // negative start counts as 0 and doesn't shorten the page, so -4 with limit 2 gives
            // rows 0 and 1. A limit of zero or less gives an empty page.
            qsizetype first, limit, start, length;
        } cases[] = {{0, 1, 0, 1},  {1, 1, 1, 1},  {1, 99, 1, whole.size() - 1}, {whole.size(), 2, 0, 0},
                     {99, 2, 0, 0}, {-4, 2, 0, 2}, {0, 0, 0, 0},                  {1, -3, 0, 0}};
        for (const Case& c : cases) {
            const auto page = source->comparisonPage(from, to, c.first, c.limit);
            ASSERT_TRUE(page) << c.first << " " << c.limit;
            // The total is that of the whole list even when the page is empty, as it is for a
            // start past the end.
            EXPECT_EQ(page->total, whole.size());
            EXPECT_EQ(page->rows, whole.mid(c.start, c.length)) << c.first << " " << c.limit;
        }
        // Page after page, the rows of the whole list and no other.
        QList<DoctrineComparisonResult> paged;
        // With three rows the pages hold two and one, so a short last page is covered too.
        for (qsizetype first = 0; first < whole.size(); first += 2) paged += source->comparisonPage(from, to, first, 2)->rows;
        EXPECT_EQ(ids(paged), ids(whole));
        EXPECT_EQ(paged, whole);
    }
}

TEST(InMemoryDoctrineDataSource, InvalidCorpusLeavesNothingLoaded) {
    DoctrineCorpus corpus = DoctrineSyntheticExampleData::corpus();
    // Two units with one id make the corpus invalid.
    corpus.units[1].id = corpus.units[0].id;
    InMemoryDoctrineDataSource source(corpus, {});
    const auto state = loadAndWait(source);  // not shared: loads on this thread
    ASSERT_EQ(state.kind, Kind::unavailable);
    // The error carries the same issues that the validator reports for this corpus when asked
    // directly.
    EXPECT_EQ(state.error, DoctrineDataSourceError::invalidCorpus(CorpusValidator::issues(corpus)));
    EXPECT_EQ(source.editions().error(), kNotLoaded);
}

class PackSourceTest : public ::testing::Test {
protected:
    QString install(const QString& version) {
        const QString folder = DataPackBuilder(version).write(m_sources.path() + "/" + version);
        auto installed = store->installValidatedPack(folder);
        // An ASSERT can't be used in a function that returns a value, so a failed install is
        // recorded here and an empty path is returned.
        EXPECT_TRUE(installed);
        return installed ? installed->directory : QString();
    }
    void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QTemporaryDir m_root;
    QTemporaryDir m_sources;
    // The order of these members matters: the store needs the path of m_root, and the source below
    // needs the store.
    std::shared_ptr<DataPackStore> store =
        std::make_shared<DataPackStore>(m_root.path(), DataPackValidator(DataPackValidator::coreVersion));
    std::shared_ptr<ValidatedPackDoctrineDataSource> source =
        std::make_shared<ValidatedPackDoctrineDataSource>(store);
};

TEST_F(PackSourceTest, NoPackThenPackThenBrokenPack) {
    EXPECT_EQ(source->assetData(ImageContent{}).error().as<DoctrineDataSourceError>()->errorCase,
              SourceCase::notLoaded);
    auto state = loadAndWait(*source);
    // A store without a pack makes the load unavailable, with the store's own error wrapped in
    // that of the data source.
    EXPECT_EQ(state, DoctrineDataLoadState::unavailable(DoctrineDataSourceError::dataPack(
                         DataPackError(DataPackError::Case::noActivePack))));
    EXPECT_EQ(source->editions().error(), kNotLoaded);

    const QString directory = install("1.0.0");
    state = loadAndWait(*source);
    ASSERT_EQ(state.kind, Kind::ready);
    EXPECT_EQ(state.summary.packVersion, "1.0.0");
    EXPECT_EQ(source->editions()->size(), 2);
    const ImageContent image{"synthetic-unavailable.png", {}, {}};
    EXPECT_EQ(*source->assetData(image), DataPackBuilder::assetBytes());
    const EditionID e2023("synthetic.2023"), e2025("synthetic.2025");
    // Page and whole list must agree for this source too: one row from index 1 is the second row
    // of the comparison.
    EXPECT_EQ(source->comparisonPage(e2023, e2025, 1, 1)->rows, source->comparisons(e2023, e2025)->mid(1, 1));

    // The image changes on disk after loading: that one read fails, the state stays.
    QByteArray changed = DataPackBuilder::assetBytes();
    // The length stays the same, so the read fails on its digest and not on its size.
    changed[3] = 'x';
    write(directory + "/synthetic-unavailable.png", changed);
    const auto asset = source->assetData(image);
    ASSERT_FALSE(asset);
    // A failed image read hands on the DataPackError itself, while a failed load wraps it.
    EXPECT_EQ(asset.error().as<DataPackError>()->errorCase, DataPackError::Case::checksumMismatch);
    EXPECT_EQ(source->loadState().kind, Kind::ready);

    // A reload that fails drops the content that served before.
    state = loadAndWait(*source);
    EXPECT_EQ(state, DoctrineDataLoadState::unavailable(DoctrineDataSourceError::dataPack(
                         DataPackError(DataPackError::Case::noValidActiveOrPreviousPack))));
    EXPECT_EQ(source->editions().error(), kNotLoaded);
}

TEST_F(PackSourceTest, OverlappingLoadsEndWithTheLastWritten) {
    install("1.0.0");
    QFuture<DoctrineDataLoadState> first = source->load();
    // The second load is started without waiting for the first, so the two may run at once and end
    // in either order. Both read the same pack, which makes the expected state the same whichever
    // finishes last.
    QFuture<DoctrineDataLoadState> second = source->load();
    first.waitForFinished();
    second.waitForFinished();
    EXPECT_EQ(source->loadState().kind, Kind::ready);
    EXPECT_EQ(source->editions()->size(), 2);
}

}  // namespace
}  // namespace vm
