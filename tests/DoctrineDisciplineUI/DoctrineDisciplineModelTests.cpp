/*
 * Drives DoctrineDisciplineModel through its public calls and checks its getters, its signals and
 * the reads and saves it causes, against scripted doubles for the data source, the library store
 * and the citation host. The harness supplies the work executor, the timer queue and the clock, so
 * a test decides when a read finishes and when a delay is over. A typical test loads first, then
 * holds background work, slips a second action in between a read's start and its arrival, and lets
 * the work run to see which result counts. Tests that swap the source or the store build a new
 * model afterwards, because a model works with the doubles it was made with.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "DoctrineDisciplineUI/DoctrineDisciplineModel.h"
#include "platform/core/PropertyList.h"
#include "tests/DoctrineDisciplineUI/ReaderTestDoubles.h"

using namespace vm;
using namespace vm::test;
using Read = ScriptedDataSource::Read;
using Phase = DoctrineCitationFlow::Phase;

namespace {

// These identifiers have to match the synthetic corpus. The 2025 edition is the newer one, so a
// plain load selects it and opens the first unit in its contents, u25A.
const EditionID e2023(QStringLiteral("synthetic.2023"));
const EditionID e2025(QStringLiteral("synthetic.2025"));
const ContentUnitID u23A(QStringLiteral("synthetic.2023.A.article1"));
const ContentUnitID u23B(QStringLiteral("synthetic.2023.B.article1"));
const ContentUnitID u25A(QStringLiteral("synthetic.2025.A.article1"));
const ContentUnitID u25B(QStringLiteral("synthetic.2025.B.article1"));
// The paragraph is block 1 of u25A and has raw text, so a character offset in it can be stored and
// restored. The table has no such text, and positions in it fall back to the block.
const ContentBlockID paragraph25A(QStringLiteral("synthetic.2025.A.article1.paragraph"));
const ContentBlockID table25A(QStringLiteral("synthetic.2025.A.article1.table"));
const ContentBlockID text25A(QStringLiteral("synthetic.2025.A.article1.text"));

// Looks a unit up by identifier in the synthetic corpus and returns a copy. An unknown identifier
// gives a default-constructed unit instead of a failure, so a mistyped one shows up later, in the
// expectations that use it.
ContentUnit syntheticUnit(const ContentUnitID& id) {
    for (const ContentUnit& unit : DoctrineSyntheticExampleData::corpus().units) {
        if (unit.id == id) return unit;
    }
    return {};
}

// Reduces editions to their raw identifiers, so that one comparison checks both membership and
// order and a failure prints readable text.
QStringList idsOf(const QList<Edition>& editions) {
    QStringList out;
    for (const Edition& edition : editions) out << edition.id.rawValue();
    return out;
}

// One edition of 2025 with `count` units, each in the table of contents.
DoctrineCorpus corpusWithUnits(int count) {
    DoctrineCorpus corpus = corpusOfYears({2025});
    // The first unit and its contents row are copied before the lists are cleared and then serve
    // as templates. A count of 3 gives u0, u1 and u2, which differ in their identifiers and share
    // regulation, hierarchy and text.
    const ContentUnit first = corpus.units[0];
    const TableOfContentsEntry entry = corpus.tableOfContents[0];
    corpus.units.clear();
    corpus.tableOfContents.clear();
    for (int i = 0; i < count; ++i) {
        ContentUnit unit = first;
        // Unit identifiers must differ: a corpus that repeats one fails the integrity check, and a
        // load of it ends as unavailable.
        unit.id = ContentUnitID(QStringLiteral("u%1").arg(i));
        unit.blocks[0].id = ContentBlockID(QStringLiteral("u%1.text").arg(i));
        TableOfContentsEntry row = entry;
        row.id = QStringLiteral("toc-u%1").arg(i);
        row.unitID = unit.id;
        corpus.units.append(unit);
        corpus.tableOfContents.append(row);
    }
    return corpus;
}

// Builds a search hit in u25A of the 2025 edition. The caller varies just what decides the scroll
// target: the kind of match, its block, its offset and its hierarchy component.
SearchResult hit(SearchMatchKind kind, std::optional<ContentBlockID> block, std::optional<qint64> location,
                 std::optional<QString> component = std::nullopt) {
    SearchResult result;
    result.id = QStringLiteral("hit");
    result.editionID = e2025;
    result.regulationID = RegulationID(QStringLiteral("synthetic.2025.A"));
    result.unitID = u25A;
    result.matchLocation.kind = kind;
    result.matchLocation.blockID = block;
    // A location of 3 becomes the range {3, 2}, and the 3 is what comes back as scroll offset and
    // as last-read offset. Without a location the range stays unset.
    if (location) result.matchLocation.originalTextRange = TextOffsetRange{*location, 2};
    result.matchLocation.hierarchyComponentID = component;
    return result;
}

// Members are initialised in the order they are declared, and the initialiser of `model` calls
// makeModel(), which reads h, source, store and host. The model therefore has to stay declared
// after them; this order also destroys it first.
class ReaderModelTest : public ::testing::Test {
public:
    ReaderHarness h;
    std::shared_ptr<ScriptedDataSource> source =
        std::make_shared<ScriptedDataSource>(DoctrineSyntheticExampleData::corpus());
    std::shared_ptr<ScriptedLibraryStore> store = std::make_shared<ScriptedLibraryStore>();
    std::shared_ptr<ScriptedCitationHost> host = std::make_shared<ScriptedCitationHost>();
    std::unique_ptr<DoctrineDisciplineModel> model = makeModel();

    // Hands over whatever source, store and host point to at this moment. A test that replaces one
    // of these pointers must call this again, while a change made inside the same double, such as
    // replaceCorpus(), reaches the existing model.
    std::unique_ptr<DoctrineDisciplineModel> makeModel() {
        return std::make_unique<DoctrineDisciplineModel>(source, store, host, h.environment());
    }
    // Loads and waits for everything; the 2025 edition's first unit is then open.
    void loaded() {
        model->load();
        h.settle();
    }
    void opened(const ContentUnitID& unit, std::optional<SearchResult> match = std::nullopt) {
        model->open(unit, match);
        h.settle();
    }
    // From here on background work waits in a queue. h.settle() delivers results but does not run
    // held work, so loaded() and opened() cannot finish their reads until setRunsAtOnce(true) is
    // set again.
    void holdWork() { h.work->setRunsAtOnce(false); }
    void runWork() {
        // Runs what is queued now and then delivers the results. A result may queue a further
        // read, which waits for the next call, so one call moves a chain of reads on by one stage.
        // That is why several tests call this twice in a row.
        h.work->runPending();
        h.settle();
    }
    // A report of the first visible character of the open unit.
    DoctrineVisibleTextPosition visible(const ContentBlockID& block, qint64 offset) {
        // Needs a selected edition and an open unit, since both are dereferenced. The report
        // carries the current content generation and so fits the open content, unless a test
        // alters it or the model moves on before it is recorded.
        return {*model->selectedEditionID(), model->currentUnit()->id, block, offset,
                model->readerContentGeneration()};
    }
    // Counts saves when the store receives them, so a save that is still held is included. Tests
    // compare against an earlier count because opening a unit saves too.
    int saves() const { return static_cast<int>(store->savesReceived.size()); }
};

}  // namespace

// Pins the state a view can rely on before load() is called: empty lists, no selection, the reader
// tab, text size 17 and an idle citation flow.
TEST_F(ReaderModelTest, NewModelHoldsItsStartingValuesAndReadsNothing) {
    EXPECT_TRUE(model->editions().isEmpty());
    EXPECT_TRUE(model->regulations().isEmpty());
    EXPECT_TRUE(model->toc().isEmpty());
    EXPECT_FALSE(model->currentUnit());
    EXPECT_TRUE(model->searchResults().isEmpty());
    EXPECT_TRUE(model->comparisons().isEmpty());
    EXPECT_EQ(model->loadState().kind, DoctrineDataLoadState::Kind::notLoaded);
    EXPECT_FALSE(model->selectedEditionID());
    EXPECT_EQ(model->library(), DoctrineUserLibraryState{});
    EXPECT_TRUE(model->libraryTitles().isEmpty());
    EXPECT_FALSE(model->highlight());
    EXPECT_FALSE(model->readerScrollRequest());
    EXPECT_EQ(model->readerContentGeneration(), 0);
    EXPECT_FALSE(model->message());
    EXPECT_FALSE(model->isSearching());
    EXPECT_FALSE(model->isComparing());
    EXPECT_EQ(model->tab(), DoctrineReaderTab::reader);
    EXPECT_EQ(model->query(), QString());
    EXPECT_EQ(model->textSize(), 17);
    EXPECT_FALSE(model->selectedCitationBlockID());
    EXPECT_FALSE(model->comparisonFrom());
    EXPECT_FALSE(model->comparisonTo());
    EXPECT_FALSE(model->changeFilter());
    EXPECT_EQ(model->comparisonIndex(), 0);
    EXPECT_FALSE(model->isActive());
    EXPECT_FALSE(model->programmaticScrollGeneration());
    EXPECT_EQ(model->citation().phase(), Phase::idle);
    EXPECT_FALSE(model->citation().isPresented());
    // Settling first gives deferred calls their chance to run, so the zero counts below show that
    // construction starts no read at all, not just that none has finished yet.
    h.settle();
    EXPECT_TRUE(source->reads.isEmpty());
    EXPECT_EQ(store->loads, 0);
}

TEST_F(ReaderModelTest, LoadOrdersEditionsAndChoosesTheDefaults) {
    struct Case {
        const char* name;
        QList<int> years;
        QList<int> order;  // indices into `years`, newest first
        // These are indices into `years` too. For 2019, 2025, 2023 the newest is index 1, so it is
        // shown and is the "to" side, and the next older, index 2, is the "from" side. With a
        // single edition both sides fall on index 0. Two editions of one year keep the order in
        // which the corpus lists them.
        int shown, from, to;
    } cases[] = {
        {"2019, 2025, 2023", {2019, 2025, 2023}, {1, 2, 0}, 1, 2, 1},
        {"2024 and 2021", {2024, 2021}, {0, 1}, 0, 1, 0},
        {"one edition", {2022}, {0}, 0, 0, 0},
        {"one year twice", {2024, 2024}, {0, 1}, 0, 1, 0},
    };
    for (const auto& c : cases) {
        const DoctrineCorpus corpus = corpusOfYears(c.years);
        source = std::make_shared<ScriptedDataSource>(corpus);
        // The fixture's model still holds the previous source, so a new one is made for the case.
        model = makeModel();
        loaded();
        QStringList expected;
        for (int i : c.order) expected << corpus.editions[i].id.rawValue();
        EXPECT_EQ(idsOf(model->editions()), expected) << c.name;
        EXPECT_EQ(model->selectedEditionID(), corpus.editions[c.shown].id) << c.name;
        EXPECT_EQ(model->comparisonFrom(), corpus.editions[c.from].id) << c.name;
        EXPECT_EQ(model->comparisonTo(), corpus.editions[c.to].id) << c.name;
        // An assertion that ends the test, because the next line dereferences the unit.
        ASSERT_TRUE(model->currentUnit()) << c.name;
        EXPECT_EQ(model->currentUnit()->editionID, corpus.editions[c.shown].id) << c.name;
        EXPECT_EQ(model->loadState().kind, DoctrineDataLoadState::Kind::ready) << c.name;
    }

    // Without editions nothing is chosen, and what the reader showed stays.
    source = std::make_shared<ScriptedDataSource>(DoctrineSyntheticExampleData::corpus());
    model = makeModel();
    loaded();
    const auto toc = model->toc();
    // The corpus is swapped inside the source the model already uses, so this second load runs on
    // a model that has content on show. It clears the edition list and both comparison sides but
    // leaves the selected edition and its contents in place.
    source->replaceCorpus(DoctrineCorpus{});
    loaded();
    EXPECT_TRUE(model->editions().isEmpty());
    EXPECT_FALSE(model->comparisonFrom());
    EXPECT_FALSE(model->comparisonTo());
    EXPECT_EQ(model->selectedEditionID(), e2025);
    EXPECT_EQ(model->toc(), toc);
}

// A corpus that fails its check is reported through loadState() with the error case, while
// message() stays empty. The load ends there, before the editions are read.
TEST_F(ReaderModelTest, UnavailableSourceShowsOnlyInTheLoadState) {
    DoctrineCorpus corpus = DoctrineSyntheticExampleData::corpus();
    corpus.units[1].id = corpus.units[0].id;  // fails the integrity check
    source->replaceCorpus(corpus);
    loaded();
    EXPECT_EQ(model->loadState().kind, DoctrineDataLoadState::Kind::unavailable);
    EXPECT_EQ(model->loadState().error.errorCase, DoctrineDataSourceError::Case::invalidCorpus);
    EXPECT_FALSE(model->message());
    EXPECT_TRUE(model->editions().isEmpty());
    EXPECT_EQ(source->count(Read::editions), 0);
}

TEST_F(ReaderModelTest, ReadFailuresDuringALoad) {
    // Unreadable editions stop the load; an unreadable library does not hide the content:
    // the reader goes on with the library it holds, and its next save replaces the stored one.
    struct Case {
        const char* name;
        bool editionsFail;
        bool libraryFails;
        bool contentShown;
    } cases[] = {
        {"editions", true, false, false},
        {"library", false, true, true},
    };
    for (const auto& c : cases) {
        source = std::make_shared<ScriptedDataSource>(DoctrineSyntheticExampleData::corpus());
        store = std::make_shared<ScriptedLibraryStore>();
        if (c.editionsFail) source->failing.insert(Read::editions);
        store->failLoads = c.libraryFails;
        model = makeModel();
        loaded();
        // Both failures give the same notice. What tells them apart is whether content is shown
        // afterwards.
        EXPECT_EQ(model->message(), DoctrineDisciplineModel::kReadFailed) << c.name;
        EXPECT_EQ(model->editions().isEmpty(), !c.contentShown) << c.name;
        EXPECT_EQ(model->currentUnit().has_value(), c.contentShown) << c.name;
        // Opening the first unit records it in the library and thereby causes a save. When the
        // editions cannot be read no unit opens, so there is nothing to save.
        EXPECT_EQ(saves() > 0, c.contentShown) << c.name;
    }
}

// Starts a load, lets something overtake it while its first piece of work is still queued, and
// then checks that the overtaken load goes no further.
TEST_F(ReaderModelTest, OnlyTheLatestLoadOfAnActiveModelApplies) {
    struct Case {
        const char* name;
        std::function<void(DoctrineDisciplineModel&, QFuture<void>&)> meanwhile;
        // Counts the edition reads of both loads together. The 1 for a second load means that the
        // first one stopped before this read; with a deactivated model or a cancelled load nobody
        // reads the editions.
        int editionReads;
    } cases[] = {
        {"a second load", [](DoctrineDisciplineModel& m, QFuture<void>&) { m.load(); }, 1},
        {"deactivation", [](DoctrineDisciplineModel& m, QFuture<void>&) { m.deactivate(); }, 0},
        {"a cancelled load", [](DoctrineDisciplineModel&, QFuture<void>& f) { f.cancel(); }, 0},
    };
    for (const auto& c : cases) {
        source = std::make_shared<ScriptedDataSource>(DoctrineSyntheticExampleData::corpus());
        model = makeModel();
        holdWork();
        auto first = model->load();
        // Called before the held work runs, so the first load finishes its work when it is already
        // out of date.
        c.meanwhile(*model, first);
        h.work->runNext();  // the first load's data-source load
        h.settle();
        // Two rounds are what a surviving load needs: one for its data-source load and one for the
        // reading of the editions that follows.
        runWork();
        runWork();
        EXPECT_EQ(source->count(Read::editions), c.editionReads) << c.name;
        EXPECT_EQ(!model->editions().isEmpty(), c.editionReads == 1) << c.name;
        // An overtaken load still finishes its future, so a caller that waits for it is not left
        // hanging.
        EXPECT_TRUE(first.isFinished()) << c.name;
        h.work->setRunsAtOnce(true);
    }
}

// Checks the order between saves and library reads. A read that ran ahead of a pending save would
// return the library without the user's latest change, and applying it would undo that change.
TEST_F(ReaderModelTest, LoadReadsTheLibraryOnlyAfterPendingSaves) {
    store->stored.recent.append(DoctrineRecentItem{u23B, e2023, RegulationID("synthetic.2023.B"), 1});
    loaded();
    ASSERT_EQ(store->loads, 1);

    // A save under way: the library is read once it has ended.
    store->holdSaves = true;
    model->toggleBookmark(*model->currentUnit());
    model->load();
    h.settle();
    // The second load has got as far as needing the library but waits for the held save, so the
    // count has not moved.
    EXPECT_EQ(store->loads, 1);
    store->releaseSave();
    h.settle();
    EXPECT_EQ(store->loads, 2);
    // The bookmark survives the reload because the save had ended before the read, and so what was
    // read back already contains it.
    EXPECT_EQ(model->library().bookmarks.size(), 1);

    // A save that failed: the reader says so and keeps what it holds.
    store->failSaves = true;
    // The second toggle on the same unit removes the bookmark, this time with saves set to fail.
    model->toggleBookmark(*model->currentUnit());
    model->load();
    store->releaseSave();
    h.settle();
    EXPECT_EQ(model->message(), DoctrineDisciplineModel::kSaveFailed);
    // No read follows the failed save. The store still has the bookmark that was just removed, and
    // reading it back would bring the bookmark to life again.
    EXPECT_EQ(store->loads, 2);
    EXPECT_TRUE(model->library().bookmarks.isEmpty());
    EXPECT_TRUE(model->currentUnit());
    // Switching failure and holding off and then releasing what is still held leaves the store
    // idle, so the next part starts without a save in its way.
    store->failSaves = false;
    store->holdSaves = false;
    while (store->heldSaves() > 0) store->releaseSave();  // the open's save
    h.settle();

    // A change while the library is read: what was read is dropped and read again.
    store->holdLoads = true;
    model->load();
    h.settle();
    // The store counts a read when it starts, so this number already includes the one being held.
    const int before = store->loads;
    // Changes the library after the read began and before its answer arrives. The answer lacks
    // this bookmark, which is why the model discards it and reads once more.
    model->toggleBookmark(*model->currentUnit());
    store->releaseLoad();
    h.settle();
    EXPECT_EQ(store->loads, before + 1);
    // The repeated read is held as well and needs a release of its own.
    store->releaseLoad();
    h.settle();
    EXPECT_EQ(model->library().bookmarks.size(), 1);
    EXPECT_EQ(store->stored.bookmarks.size(), 1);
}

TEST_F(ReaderModelTest, SelectingAnEdition) {
    loaded();
    // Twice in quick succession: only the second one's contents are kept.
    holdWork();
    model->selectEdition(e2023, true);
    model->selectEdition(e2025, true);
    // Selecting clears the contents and the open unit at once, before the reads for the new
    // edition have run, so the old edition's content does not stand under the new selection.
    EXPECT_TRUE(model->toc().isEmpty());
    EXPECT_FALSE(model->currentUnit());
    runWork();
    runWork();
    EXPECT_EQ(model->selectedEditionID(), e2025);
    EXPECT_EQ(model->toc().first().unitID, u25A);
    EXPECT_EQ(model->regulations().first().editionID, e2025);

    // Without restoring, nothing is opened.
    h.work->setRunsAtOnce(true);
    // The second argument decides whether a unit is opened once the contents have arrived. With
    // false the contents are filled in and the reader stays empty.
    model->selectEdition(e2023, false);
    h.settle();
    EXPECT_EQ(model->toc().first().unitID, u23A);
    EXPECT_FALSE(model->currentUnit());

    // A failure that a newer selection overtook says nothing; the current one's does.
    holdWork();
    model->selectEdition(e2023, true);
    source->failing.insert(Read::toc);
    // The read for 2023 fails here, but its failure is not delivered until runWork() settles.
    // Selecting 2025 in between makes that failure stale, so it must not produce a message.
    h.work->runNext();
    source->failing.clear();
    model->selectEdition(e2025, true);
    // The first round brings the contents of 2025, the second the unit chosen from them.
    runWork();
    runWork();
    EXPECT_FALSE(model->message());
    EXPECT_EQ(model->currentUnit()->id, u25A);
    h.work->setRunsAtOnce(true);
    source->failing.insert(Read::regulations);
    model->selectEdition(e2023, true);
    h.settle();
    EXPECT_EQ(model->message(), DoctrineDisciplineModel::kEditionFailed);
    // After a failed selection the new edition stays selected with nothing shown. The model
    // neither returns to the previous edition nor shows the part that could be read.
    EXPECT_EQ(model->selectedEditionID(), e2023);
    EXPECT_TRUE(model->toc().isEmpty());
    EXPECT_FALSE(model->currentUnit());
}

// Restoring goes by the edition's table of contents, not by whether the stored unit exists
// somewhere in the corpus.
TEST_F(ReaderModelTest, SelectionRestoresTheLastReadUnitWhenTheContentsListIt) {
    struct Case {
        const char* name;
        ContentUnitID stored;
        ContentUnitID opened;
    } cases[] = {
        {"listed", u25B, u25B},
        {"not in this edition's contents", u23B, u25A},
    };
    for (const auto& c : cases) {
        store = std::make_shared<ScriptedLibraryStore>();
        // The entry is filed under the 2025 edition in both cases. When it names u23B, which the
        // contents of 2025 do not list, the model falls back to their first row, u25A.
        store->stored.lastReadByEdition.insert_or_assign(
            e2025, DoctrineLastReadPosition{e2025, syntheticUnit(c.stored).regulationID, c.stored, {}, {}});
        model = makeModel();
        loaded();
        EXPECT_EQ(model->currentUnit()->id, c.opened) << c.name;
    }

    // An edition without contents opens nothing.
    DoctrineCorpus corpus = corpusOfYears({2025});
    corpus.tableOfContents.clear();
    source->replaceCorpus(corpus);
    model = makeModel();
    loaded();
    // The edition is still selected: missing contents leave the reader empty but are not treated
    // as an error.
    EXPECT_TRUE(model->selectedEditionID());
    EXPECT_FALSE(model->currentUnit());
}

// Covers in turn which queries are sent, how results that were overtaken are dropped, and which
// failures are reported.
TEST_F(ReaderModelTest, Search) {
    loaded();
    struct Case {
        const char* name;
        QString query;
        bool edition;
        bool sent;
    } cases[] = {
        {"blank", QStringLiteral("  \n\t "), true, false},
        {"no edition", QStringLiteral("합성"), false, false},
        {"spaces around a word", QStringLiteral("  합성 "), true, true},
    };
    for (const auto& c : cases) {
        source->searchedTexts.clear();
        // Each case gets a model of its own, so that `model`, loaded above, keeps its state for
        // the later parts of the test.
        auto m = makeModel();
        m->load();
        h.settle();
        // A model that has not been loaded has no selected edition, which is the condition this
        // case needs.
        if (!c.edition) m->deactivate(), m = makeModel();
        m->setQuery(c.query);
        m->search();
        h.settle();
        // The text goes out as it was typed. The query with spaces around the word arrives with
        // those spaces; blankness decides whether to search but does not trim what is sent.
        EXPECT_EQ(source->searchedTexts, c.sent ? QStringList{c.query} : QStringList{}) << c.name;
        EXPECT_EQ(!m->searchResults().isEmpty(), c.sent && c.edition && m->isActive()) << c.name;
        EXPECT_FALSE(m->isSearching()) << c.name;
    }
    EXPECT_EQ(source->searchLimits.last(), 300);

    // Results of a search that something overtook are dropped.
    struct Late {
        const char* name;
        std::function<void(DoctrineDisciplineModel&)> meanwhile;
        QString expectedFirstHitText;  // empty: no results
    } lates[] = {
        {"the query edited", [](DoctrineDisciplineModel& m) { m.queryChanged(); }, {}},
        {"another edition", [](DoctrineDisciplineModel& m) { m.selectEdition(e2023, false); }, {}},
        {"a newer search",
         [](DoctrineDisciplineModel& m) {
             m.setQuery(QStringLiteral("표"));
             m.search();
         },
         QStringLiteral("표")},
    };
    for (const auto& c : lates) {
        // Goes back to 2025 before the next case, because one of the overtaking actions leaves
        // 2023 selected.
        model->selectEdition(e2025, false);
        h.settle();
        model->setQuery(QStringLiteral("합성"));
        holdWork();
        model->search();
        EXPECT_TRUE(model->isSearching()) << c.name;
        // Runs while the first search is still queued, so its results arrive when they no longer
        // belong to the current query or edition.
        c.meanwhile(*model);
        runWork();
        runWork();
        h.work->setRunsAtOnce(true);
        // The searching flag has to go out even though the overtaken search brings no result of
        // its own, or a progress display would run on.
        EXPECT_FALSE(model->isSearching()) << c.name;
        if (c.expectedFirstHitText.isEmpty()) {
            EXPECT_TRUE(model->searchResults().isEmpty()) << c.name;
        } else {
            ASSERT_FALSE(model->searchResults().isEmpty()) << c.name;
            EXPECT_TRUE(model->searchResults().first().excerpt.contains(c.expectedFirstHitText)) << c.name;
        }
    }

    // A failure is reported by the latest search only, and keeps the results shown.
    model->setQuery(QStringLiteral("합성"));
    model->search();
    h.settle();
    const auto results = model->searchResults();
    ASSERT_FALSE(results.isEmpty());
    holdWork();
    model->search();
    model->search();
    // With two searches queued, the failure is switched on for the first piece of work and off
    // again before the second. The older search fails, the newer one succeeds, and no message may
    // appear.
    source->failing.insert(Read::search);
    h.work->runNext();
    source->failing.clear();
    runWork();
    EXPECT_FALSE(model->message());
    source->failing.insert(Read::search);
    model->search();
    runWork();
    EXPECT_EQ(model->message(), DoctrineDisciplineModel::kSearchFailed);
    EXPECT_FALSE(model->isSearching());
    // A failed search leaves the earlier results on show, so the message comes in addition to
    // them.
    EXPECT_EQ(model->searchResults(), results);
}

TEST_F(ReaderModelTest, Comparisons) {
    loaded();
    // An edition is never compared with itself, nor with none.
    for (const auto& [from, to] : {std::pair{std::optional(e2025), std::optional(e2025)},
                                   std::pair{std::optional<EditionID>(), std::optional(e2025)}}) {
        model->setComparisonFrom(from);
        model->setComparisonTo(to);
        model->loadComparisons();
        h.settle();
        EXPECT_EQ(source->count(Read::comparisons), 0);
        EXPECT_TRUE(model->comparisons().isEmpty());
        EXPECT_FALSE(model->isComparing());
    }

    model->setComparisonFrom(e2023);
    model->setComparisonTo(e2025);
    model->setComparisonIndex(5);
    model->loadComparisons();
    // The index is reset when the load starts and again when the first rows arrive. The result
    // here has three rows, so an index of 5 set in between would lie past the last valid one, 2.
    EXPECT_EQ(model->comparisonIndex(), 0);
    EXPECT_TRUE(model->isComparing());
    model->setComparisonIndex(5);
    h.settle();
    EXPECT_EQ(model->comparisonIndex(), 0);
    EXPECT_EQ(model->comparisons().size(), 3);
    EXPECT_EQ(model->comparisons().first().changes,
              (ComparisonChangeSet{ComparisonChange::modified, ComparisonChange::moved, ComparisonChange::renumbered}));

    // Results for a target the user has since changed are dropped.
    holdWork();
    model->loadComparisons();
    // The load was started for 2023 against 2025. By the time its rows arrive the target is 2023,
    // so they would be shown under a pair they do not belong to.
    model->setComparisonTo(e2023);
    runWork();
    h.work->setRunsAtOnce(true);
    EXPECT_TRUE(model->comparisons().isEmpty());

    model->setComparisonTo(e2025);
    source->failing.insert(Read::comparisons);
    model->loadComparisons();
    h.settle();
    EXPECT_EQ(model->message(), DoctrineDisciplineModel::kComparisonFailed);
    EXPECT_FALSE(model->isComparing());
}

// Rows whose changes are `modified`, named by their number.
QList<DoctrineComparisonResult> numberedRows(int count) {
    // The running number serves as identifier, so a comparison with rows.mid() also notices rows
    // that are missing, doubled or out of order.
    QList<DoctrineComparisonResult> rows;
    for (int i = 0; i < count; ++i) {
        DoctrineComparisonResult row;
        row.id = CrosswalkID(QString::number(i));
        row.changes = {ComparisonChange::modified};
        rows.append(row);
    }
    return rows;
}

TEST_F(ReaderModelTest, ComparisonRowsArePagesStoredAsTheyComeAndTheIndexIsLeftToThePerson) {
    constexpr qsizetype first = DoctrineDisciplineModel::kFirstComparisonPage;
    constexpr qsizetype page = DoctrineDisciplineModel::kComparisonPage;
    // Five rows more than the first two pages hold, so the load needs a third page that is not
    // full.
    const QList<DoctrineComparisonResult> rows = numberedRows(int(first + page + 5));
    source->comparisonsAnswer = rows;
    loaded();
    holdWork();

    model->setComparisonIndex(7);
    model->loadComparisons();
    runWork();
    // The first page is published as soon as it is in, while isComparing() stays true until the
    // last page has arrived.
    EXPECT_EQ(model->comparisons(), rows.mid(0, first));
    EXPECT_TRUE(model->isComparing());
    EXPECT_EQ(model->comparisonIndex(), 0);
    // The person steps on while the rest comes; later pages leave the index alone.
    model->setComparisonIndex(3);
    runWork();
    EXPECT_EQ(model->comparisons(), rows.mid(0, first + page));
    EXPECT_TRUE(model->isComparing());
    // Only the first page resets the index. If later pages did so too, the reader would be thrown
    // back to row 0 while stepping through the list.
    EXPECT_EQ(model->comparisonIndex(), 3);
    runWork();
    EXPECT_EQ(model->comparisons(), rows);
    EXPECT_FALSE(model->isComparing());
    EXPECT_EQ(model->comparisonIndex(), 3);
    // The pairs are the start row and the number of rows asked for. The last request asks for a
    // full page although five rows are left, and no fourth request follows it.
    EXPECT_EQ(source->comparisonPages, (QList<std::pair<qsizetype, qsizetype>>{
                                           {0, first}, {first, page}, {first + page, page}}));
    // Nothing more is asked for: what is left to run gives the memory used back.
    runWork();
    EXPECT_EQ(source->comparisonPages.size(), 3);
    EXPECT_EQ(h.work->pendingCount(), 0);
}

TEST_F(ReaderModelTest, AComparisonCutShortLeavesNoRowOfItsOwnBehind) {
    // 300 rows have to spread over three pages for the request lists below to hold: more than the
    // first two pages take together, and no more than the first page plus two further ones.
    const QList<DoctrineComparisonResult> rows = numberedRows(300);
    source->comparisonsAnswer = rows;
    loaded();
    holdWork();
    // Forgets the earlier requests, then brings in the first page and leaves the request for the
    // second one queued. The assertion inside leaves the lambda alone, not the test around it.
    const auto firstPageIn = [&] {
        source->comparisonPages.clear();
        runWork();
        ASSERT_EQ(model->comparisons().size(), DoctrineDisciplineModel::kFirstComparisonPage);
    };

    // A newer load: the older one's page on its way is dropped, and it asks for no more.
    model->loadComparisons();
    firstPageIn();
    // The older load's second page is already queued at this point. It still runs, but its rows
    // are dropped and the older load does not go on to a third page.
    model->loadComparisons();
    runWork();
    EXPECT_EQ(model->comparisons(), rows.mid(0, DoctrineDisciplineModel::kFirstComparisonPage));
    while (h.work->pendingCount() > 0) runWork();
    EXPECT_EQ(model->comparisons(), rows);
    constexpr qsizetype first = DoctrineDisciplineModel::kFirstComparisonPage;
    constexpr qsizetype page = DoctrineDisciplineModel::kComparisonPage;
    // Read in order: the older load's first page, its second page that was already on the way, and
    // then the three pages of the newer load.
    EXPECT_EQ(source->comparisonPages,
              (QList<std::pair<qsizetype, qsizetype>>{{0, first}, {first, page}, {0, first}, {first, page},
                                                      {first + page, page}}));

    // Another target: nothing more comes of the load.
    model->loadComparisons();
    firstPageIn();
    model->setComparisonTo(e2023);
    while (h.work->pendingCount() > 0) runWork();
    // Changing the target stops the load but does not clear the rows already shown. The count of 2
    // is made up of the first page and the one that was queued when the target changed.
    EXPECT_EQ(model->comparisons(), rows.mid(0, DoctrineDisciplineModel::kFirstComparisonPage));
    EXPECT_EQ(source->comparisonPages.size(), 2);
    model->setComparisonTo(e2025);

    // Cancelled, as when the screen is hidden: the rest is never asked for.
    QFuture<void> load = model->loadComparisons();
    firstPageIn();
    // Cancelling the future has the same effect as a new target: the page already queued may still
    // run, nothing is asked for after it, and the future finishes.
    load.cancel();
    h.settle();
    while (h.work->pendingCount() > 0) runWork();
    EXPECT_EQ(source->comparisonPages.size(), 2);
    EXPECT_TRUE(load.isFinished());

    // A page that fails takes the earlier pages' rows with it.
    model->loadComparisons();
    firstPageIn();
    source->comparisonsAnswer.reset();
    source->failing.insert(Read::comparisons);
    runWork();
    // Unlike a load that was overtaken, a failed one clears the rows it had already shown, so that
    // part of a list is not left standing as the whole.
    EXPECT_TRUE(model->comparisons().isEmpty());
    EXPECT_FALSE(model->isComparing());
    EXPECT_EQ(model->message(), DoctrineDisciplineModel::kComparisonFailed);
}

TEST_F(ReaderModelTest, ANewContentTakesTheRowsComparedOverTheOldOne) {
    loaded();
    model->loadComparisons();
    h.settle();
    // Needs at least one row with a source unit, since it takes the first of both. The size
    // assertions around its uses see to the rows.
    const auto unitOnLeft = [&] { return model->comparisons().first().sourceUnits.first(); };
    ASSERT_EQ(model->comparisons().size(), 3);
    ASSERT_EQ(unitOnLeft().hierarchy.size(), 2);

    // Another pack with the same editions: rows of the old one are gone after the load.
    DoctrineCorpus changed = DoctrineSyntheticExampleData::corpus();
    // Shortens the hierarchy from two components to one. The identifiers stay the same, so the
    // hierarchy size is what tells rows of the old content from rows of the new.
    for (ContentUnit& unit : changed.units) unit.hierarchy.removeLast();
    source->replaceCorpus(changed);
    model->load();
    h.settle();
    // Away from the compare tab the reload drops the rows and does not compare again.
    EXPECT_TRUE(model->comparisons().isEmpty());
    EXPECT_FALSE(model->isComparing());

    // On the compare tab they are compared again over the new content.
    model->loadComparisons();
    h.settle();
    // With the compare tab showing, load() starts the comparison itself; there is no
    // loadComparisons() call after it. The hierarchy size of 2 shows that the rows were made from
    // the restored corpus and not kept from the shortened one.
    model->setTab(DoctrineReaderTab::compare);
    source->replaceCorpus(DoctrineSyntheticExampleData::corpus());
    model->load();
    h.settle();
    ASSERT_EQ(model->comparisons().size(), 3);
    EXPECT_EQ(unitOnLeft().hierarchy.size(), 2);
    EXPECT_FALSE(model->isComparing());
}

// The filter works on the loaded rows when they are listed. comparisons() keeps its three rows
// whichever filter is set.
TEST_F(ReaderModelTest, FilteredComparisonsListOnlyRowsWithTheChosenChange) {
    using C = ComparisonChange;
    QList<DoctrineComparisonResult> rows;
    for (const ComparisonChangeSet& changes : {ComparisonChangeSet{C::modified}, ComparisonChangeSet{},
                                               ComparisonChangeSet{C::moved, C::renumbered}}) {
        DoctrineComparisonResult row;
        row.changes = changes;
        rows.append(row);
    }
    source->comparisonsAnswer = rows;
    loaded();
    model->loadComparisons();
    h.settle();
    ASSERT_EQ(model->comparisons().size(), 3);
    struct Case {
        // Without a filter rows 0 and 2 are listed: row 1 has an empty change set and is left out
        // even then. A filter matches when the row's set contains the change, so `moved` finds row
        // 2 although that row is renumbered as well.
        std::optional<C> filter;
        QList<int> listed;
    } cases[] = {{std::nullopt, {0, 2}}, {C::moved, {2}}, {C::added, {}}};
    for (const auto& c : cases) {
        model->setChangeFilter(c.filter);
        QList<DoctrineComparisonResult> expected;
        for (int i : c.listed) expected.append(rows[i]);
        EXPECT_EQ(model->filteredComparisons(), expected);
    }
}

TEST_F(ReaderModelTest, OpeningKeepsThirtyRecentUnitsNewestFirst) {
    source->replaceCorpus(corpusWithUnits(31));
    loaded();
    for (int i = 0; i <= 30; ++i) {
        // One second between openings gives the units different times.
        h.clock.advance(1);
        opened(ContentUnitID(QStringLiteral("u%1").arg(i)));
    }
    const auto& recent = model->library().recent;
    // 31 units were opened and the list holds 30, so the one opened longest ago dropped out.
    ASSERT_EQ(recent.size(), 30);
    EXPECT_EQ(recent.first().id, ContentUnitID("u30"));
    EXPECT_EQ(recent.last().id, ContentUnitID("u1"));  // u0, opened at load and again first, went
    h.clock.advance(10);
    opened(ContentUnitID("u5"));
    // Opening u5 again moves its entry to the front with a new time. The size stays at 30, so the
    // old entry was replaced and no other unit was pushed out.
    EXPECT_EQ(model->library().recent.size(), 30);
    EXPECT_EQ(model->library().recent.first().id, ContentUnitID("u5"));
    EXPECT_EQ(model->library().recent.first().openedAt,
              PropertyListValue::Date::fromDateTime(h.clock.now()).secondsSinceReferenceDate);
    EXPECT_EQ(model->library().recent.count(model->library().recent.first()), 1);
    // Titles are kept by unit identifier and show the hierarchy path. The generated units copy
    // their hierarchy from one template, whose path equals that of u23A.
    EXPECT_EQ(model->libraryTitles().value(ContentUnitID("u5")), syntheticUnit(u23A).hierarchyDisplayPath());
}

// Opening a unit directly switches the edition along the way. The stored 2023 position names u23B,
// so the test would fail if the switch restored that position instead of the requested u23A.
TEST_F(ReaderModelTest, OpeningAUnitOfAnotherEditionSwitchesWithoutItsOwnLastReadUnit) {
    store->stored.lastReadByEdition.insert_or_assign(
        e2023, DoctrineLastReadPosition{e2023, RegulationID("synthetic.2023.B"), u23B, {}, {}});
    loaded();
    model->setTab(DoctrineReaderTab::library);
    opened(u23A);
    EXPECT_EQ(model->selectedEditionID(), e2023);
    EXPECT_EQ(model->currentUnit()->id, u23A);
    EXPECT_EQ(model->toc().first().unitID, u23A);
    EXPECT_EQ(model->tab(), DoctrineReaderTab::reader);

    // The user picks an edition while the switch runs: the requested unit does not open.
    holdWork();
    model->open(u25B, std::nullopt);
    h.work->runNext();  // the unit
    // Delivering the unit shows the model that it belongs to 2025 and starts the edition switch,
    // whose reads are still held. The selection on the next line comes in between.
    h.settle();
    model->selectEdition(e2023, false);
    runWork();
    runWork();
    EXPECT_EQ(model->selectedEditionID(), e2023);
    EXPECT_FALSE(model->currentUnit());
}

TEST_F(ReaderModelTest, OnlyTheLatestNavigationShowsItsUnitOrItsFailure) {
    loaded();
    holdWork();
    model->open(u25B, std::nullopt);
    model->open(u25A, std::nullopt);
    source->failing.insert(Read::unit);
    // Just the read for u25B meets the failure. Since u25A was asked for later, that failure is
    // stale and must stay silent.
    h.work->runNext();
    source->failing.clear();
    runWork();
    EXPECT_FALSE(model->message());
    EXPECT_EQ(model->currentUnit()->id, u25A);
    h.work->setRunsAtOnce(true);

    opened(ContentUnitID("no-such-unit"));
    // A unit the source does not know and a read that fails have different messages. In both cases
    // the unit that was open stays open.
    EXPECT_EQ(model->message(), DoctrineDisciplineModel::kUnitNotFound);
    source->failing.insert(Read::unit);
    opened(u25B);
    EXPECT_EQ(model->message(), DoctrineDisciplineModel::kUnitFailed);
    EXPECT_EQ(model->currentUnit()->id, u25A);
}

TEST_F(ReaderModelTest, ScrollTargetsAndLastReadPositionsOfSearchHits) {
    loaded();
    // The kind of match decides how exact the target is. Body text in the paragraph gives a text
    // block with offset 3. In the table the same kind keeps its offset 4 but names no text block.
    // A table cell leads to the block and drops its offset, and titles lead to a heading or the
    // regulation line and store no block as last read.
    struct Case {
        const char* name;
        SearchResult match;
        std::optional<DoctrineReaderScrollRequest> request;  // generation left out
        std::optional<ContentBlockID> lastBlock;
        std::optional<qint64> lastOffset;
    } cases[] = {
        {"body text",
         hit(SearchMatchKind::bodyText, paragraph25A, 3),
         DoctrineReaderScrollRequest{0, paragraph25A.rawValue(), paragraph25A, 3, true},
         paragraph25A,
         3},
        {"body text in a block without exact text",
         hit(SearchMatchKind::bodyText, table25A, 4),
         DoctrineReaderScrollRequest{0, table25A.rawValue(), std::nullopt, 4, true},
         table25A,
         4},
        {"table cell",
         hit(SearchMatchKind::tableCellText, table25A, 1),
         DoctrineReaderScrollRequest{0, table25A.rawValue(), std::nullopt, std::nullopt, true},
         table25A,
         std::nullopt},
        {"hierarchy title",
         hit(SearchMatchKind::hierarchyTitle, std::nullopt, 0, QStringLiteral("article1-A")),
         DoctrineReaderScrollRequest{0, QStringLiteral("heading:article1-A"), std::nullopt, std::nullopt, true},
         std::nullopt,
         std::nullopt},
        {"regulation title",
         hit(SearchMatchKind::regulationTitle, std::nullopt, 0),
         DoctrineReaderScrollRequest{0, QStringLiteral("regulation"), std::nullopt, std::nullopt, true},
         std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        opened(u25A, c.match);
        auto request = model->readerScrollRequest();
        // The generation depends on how many requests came before, so it is set to 0 to let the
        // remaining fields be compared as a whole.
        if (request) request->generation = 0;
        EXPECT_EQ(request, c.request) << c.name;
        EXPECT_EQ(model->highlight(), c.match) << c.name;
        const auto& last = model->library().lastReadByEdition.at(e2025);
        EXPECT_EQ(last.blockID, c.lastBlock) << c.name;
        EXPECT_EQ(last.originalTextOffset, c.lastOffset) << c.name;
    }

    // Without a match the stored position comes back, exactly, its line at the top.
    opened(u25A, hit(SearchMatchKind::bodyText, paragraph25A, 3));
    // Opening the same unit without a match uses the position that the hit above stored. The exact
    // offset 3 returns, but there is no highlight, and the request asks for the line itself
    // instead of the start of the block.
    opened(u25A);
    EXPECT_FALSE(model->highlight());
    ASSERT_TRUE(model->readerScrollRequest());
    EXPECT_EQ(model->readerScrollRequest()->rawTextBlockID, paragraph25A);
    EXPECT_EQ(model->readerScrollRequest()->originalUTF16Offset, 3);
    EXPECT_FALSE(model->readerScrollRequest()->showsBlockStart);
}

// normalized() is called without a model and decides what remains of a stored position once the
// unit's present content is known. It discards the whole position, only the offset, or nothing.
TEST_F(ReaderModelTest, NormalizedKeepsOnlyWhatStillFitsTheUnit) {
    const ContentUnit unit = syntheticUnit(u25A);
    // Block 1 is the paragraph. The length counts UTF-16 units, as QString does and as the stored
    // offsets do.
    const qint64 length = unit.blocks[1].rawText->size();
    const auto at = [&](std::optional<ContentBlockID> block, std::optional<qint64> offset) {
        return DoctrineLastReadPosition{unit.editionID, unit.regulationID, unit.id, block, offset};
    };
    using P = std::optional<DoctrineLastReadPosition>;
    // A position in another regulation or in a missing block is dropped entirely. If the block
    // still exists but the offset does not fit, the block is kept alone. Offsets from 0 up to and
    // including the length fit, so `length` stays and `length + 1` goes. Without a block, or in a
    // table, an offset has no meaning and is removed.
    struct Case {
        const char* name;
        P position;
        P expected;
    } cases[] = {
        {"none", std::nullopt, std::nullopt},
        {"another regulation",
         DoctrineLastReadPosition{unit.editionID, RegulationID("synthetic.2025.B"), unit.id, paragraph25A, 1},
         std::nullopt},
        {"no block", at(std::nullopt, 4), at(std::nullopt, std::nullopt)},
        {"a missing block", at(ContentBlockID("gone"), 1), std::nullopt},
        {"inside", at(paragraph25A, 5), at(paragraph25A, 5)},
        {"at the end", at(paragraph25A, length), at(paragraph25A, length)},
        {"beyond the end", at(paragraph25A, length + 1), at(paragraph25A, std::nullopt)},
        {"negative", at(paragraph25A, -1), at(paragraph25A, std::nullopt)},
        {"a table", at(table25A, 0), at(table25A, std::nullopt)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DoctrineDisciplineModel::normalized(c.position, unit), c.expected) << c.name;
    }
}

// The generation number ties a report from the screen to one request. Reports that carry another
// number are ignored, so a late report cannot end a newer request.
TEST_F(ReaderModelTest, ScrollRequestsEndAsTheScreenReports) {
    loaded();
    opened(u25A, hit(SearchMatchKind::regulationTitle, std::nullopt, 0));
    const qint64 plain = model->readerScrollRequest()->generation;
    // The user interrupting a request whose scroll is running changes nothing.
    model->scrollWillApply(plain);
    EXPECT_EQ(model->programmaticScrollGeneration(), plain);
    model->scrollInterrupted(plain);
    model->scrollAttemptFailed(plain + 1);
    EXPECT_EQ(model->programmaticScrollGeneration(), plain);
    model->completeProgrammaticScroll(plain - 1);
    EXPECT_TRUE(model->readerScrollRequest());
    // A request without an exact text position is used up once its scroll completes, so both the
    // running mark and the request go.
    model->completeProgrammaticScroll(plain);
    EXPECT_FALSE(model->programmaticScrollGeneration());
    EXPECT_FALSE(model->readerScrollRequest());

    // An exact request stays published after it was carried out.
    opened(u25A, hit(SearchMatchKind::bodyText, paragraph25A, 3));
    const qint64 exact = model->readerScrollRequest()->generation;
    model->scrollWillApply(exact);
    // A failed attempt takes away the running mark and leaves the request published.
    model->scrollAttemptFailed(exact);
    EXPECT_FALSE(model->programmaticScrollGeneration());
    model->completeProgrammaticScroll(exact);
    EXPECT_TRUE(model->readerScrollRequest());

    // A request not yet begun that the user interrupts is withdrawn.
    model->scrollInterrupted(exact);
    EXPECT_FALSE(model->readerScrollRequest());
}

TEST_F(ReaderModelTest, PositionReportsThatDoNotFitAreIgnored) {
    loaded();
    const qint64 length = syntheticUnit(u25A).blocks[1].rawText->size();
    struct Case {
        // The report is built first and `before` is applied afterwards, because visible() needs an
        // open unit and a deactivated or scrolling model is meant to receive an otherwise fitting
        // report.
        const char* name;
        std::function<DoctrineVisibleTextPosition(ReaderModelTest&)> report;
        std::function<void(DoctrineDisciplineModel&)> before;
    } cases[] = {
        {"inactive", [](auto& t) { return t.visible(paragraph25A, 1); },
         [](DoctrineDisciplineModel& m) { m.deactivate(); }},
        {"during a programmatic scroll", [](auto& t) { return t.visible(paragraph25A, 1); },
         [](DoctrineDisciplineModel& m) {
             m.scrollWillApply(m.readerScrollRequest() ? m.readerScrollRequest()->generation : -1);
         }},
        {"older content",
         [](auto& t) {
             auto p = t.visible(paragraph25A, 1);
             --p.contentGeneration;
             return p;
         },
         {}},
        {"another edition",
         [](auto& t) {
             auto p = t.visible(paragraph25A, 1);
             p.editionID = e2023;
             return p;
         },
         {}},
        {"another unit",
         [](auto& t) {
             auto p = t.visible(paragraph25A, 1);
             p.unitID = u25B;
             return p;
         },
         {}},
        {"a table block", [](auto& t) { return t.visible(table25A, 0); }, {}},
        {"negative offset", [](auto& t) { return t.visible(paragraph25A, -1); }, {}},
        {"past the end", [length](auto& t) { return t.visible(paragraph25A, length + 1); }, {}},
    };
    for (const auto& c : cases) {
        store = std::make_shared<ScriptedLibraryStore>();
        model = makeModel();
        loaded();
        // A request that is still running, as the exact restore of a position leaves it.
        opened(u25A, hit(SearchMatchKind::regulationTitle, std::nullopt, 0));
        const auto library = model->library();
        const int before = saves();
        const auto report = c.report(*this);
        if (c.before) c.before(*model);
        model->recordVisibleTextPosition(report);
        // One second is longer than the delay before a position is saved, so an unchanged count
        // means that the report was ignored and not that its save is still to come.
        h.queue.advance(1);
        h.settle();
        EXPECT_EQ(saves(), before) << c.name;
        EXPECT_EQ(model->library(), library) << c.name;
    }
}

// A position report starts a delay instead of saving, and a further report restarts it. Without
// that, scrolling would write the library many times a second.
TEST_F(ReaderModelTest, ScrollingSavesTheReadingPositionOnceAfterAPause) {
    loaded();
    int rebuilds = 0;
    QObject::connect(model.get(), &DoctrineDisciplineModel::readerContentChanged, [&] { ++rebuilds; });
    const int before = saves();
    // Reports every 50 ms while the user scrolls.
    for (int offset = 0; offset < 10; ++offset) {
        model->recordVisibleTextPosition(visible(paragraph25A, offset));
        // Ten steps of 0.05 s add up to 0.5 s, far more than the delay, and still nothing is saved
        // because no gap between reports is long enough.
        h.queue.advance(0.05);
    }
    EXPECT_EQ(saves(), before);
    // Together with the last step of the loop, 0.2 s have now passed since the final report. One
    // save follows, with the final offset 9.
    h.queue.advance(0.15);
    h.settle();
    ASSERT_EQ(saves(), before + 1);
    const auto& last = store->savesReceived.last().lastReadByEdition.at(e2025);
    EXPECT_EQ(last.blockID, paragraph25A);
    EXPECT_EQ(last.originalTextOffset, 9);

    // The same position again saves nothing.
    model->recordVisibleTextPosition(visible(paragraph25A, 9));
    h.queue.advance(1);
    h.settle();
    EXPECT_EQ(saves(), before + 1);
    // Recording a position does not announce new reader content; a rebuild of the text during
    // scrolling would disturb the very position being recorded.
    EXPECT_EQ(rebuilds, 0);

    // Leaving the unit saves a waiting position at once.
    model->recordVisibleTextPosition(visible(paragraph25A, 2));
    opened(u25B);
    EXPECT_EQ(store->stored.lastReadByEdition.at(e2025).unitID, u25B);
    // Opening u25B produced two saves. The one before last still has the waiting offset 2 in u25A,
    // and the last one has u25B as the unit last read.
    EXPECT_EQ(store->savesReceived[saves() - 2].lastReadByEdition.at(e2025).originalTextOffset, 2);
}

TEST_F(ReaderModelTest, Bookmarks) {
    loaded();
    const ContentUnit unit = *model->currentUnit();
    // Moves the clock away from the time of the load, so the check of createdAt shows that the
    // time of the toggle is used.
    h.clock.advance(60);
    model->toggleBookmark(unit);
    ASSERT_EQ(model->library().bookmarks.size(), 1);
    const DoctrineBookmark first = model->library().bookmarks.first();
    // Bookmark identifiers are UUIDs in upper case without braces, which differs from what QUuid
    // prints by default.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(first.id.rawValue())
                    .hasMatch());
    EXPECT_EQ(first.createdAt, PropertyListValue::Date::fromDateTime(h.clock.now()).secondsSinceReferenceDate);
    EXPECT_EQ(first.editionID, unit.editionID);
    model->toggleBookmark(unit);
    EXPECT_TRUE(model->library().bookmarks.isEmpty());

    // Only the unit is compared: a bookmark kept under another edition is removed too.
    h.settle();
    DoctrineUserLibraryState library = model->library();
    DoctrineBookmark elsewhere = first;
    elsewhere.editionID = e2023;
    store->stored = library;
    store->stored.bookmarks = {elsewhere, DoctrineBookmark{BookmarkID("other"), e2023, unit.regulationID, u23A, 1}};
    loaded();
    // Toggling removes the entry for the same unit although it is filed under 2023, and adds none
    // in its place. The other bookmark names u23A and stays.
    model->toggleBookmark(unit);
    EXPECT_EQ(model->library().bookmarks.size(), 1);
    EXPECT_EQ(model->library().bookmarks.first().id, BookmarkID("other"));

    // Removing an identifier that is not there saves the same list again.
    h.settle();
    const int before = saves();
    model->removeBookmark(BookmarkID("absent"));
    h.settle();
    EXPECT_EQ(saves(), before + 1);
    model->removeBookmark(BookmarkID("other"));
    h.settle();
    EXPECT_TRUE(store->stored.bookmarks.isEmpty());
}

TEST_F(ReaderModelTest, SavesRunOneAfterAnotherInTheOrderOfTheChanges) {
    loaded();
    store->holdSaves = true;
    const ContentUnit unit = *model->currentUnit();
    const int before = saves();
    // From no bookmark the three toggles go on, off and on again. They are made while saving is
    // held, so three states queue up.
    model->toggleBookmark(unit);
    model->toggleBookmark(unit);
    model->toggleBookmark(unit);
    const auto third = model->library();
    h.settle();
    // The second save does not start until the first has ended, even though its state has long
    // been known.
    EXPECT_EQ(saves(), before + 1);
    store->releaseSave();
    h.settle();
    EXPECT_EQ(saves(), before + 2);
    // A save carries the library as it stood when it was asked for. The first of the three has the
    // bookmark and the second has none, although the model itself had already reached the third
    // state.
    EXPECT_FALSE(store->savesReceived.last().bookmarks.isEmpty() == store->savesReceived[before].bookmarks.isEmpty());
    store->releaseSave();
    h.settle();
    store->releaseSave();
    h.settle();
    EXPECT_EQ(saves(), before + 3);
    EXPECT_EQ(store->stored, third);

    // A failed save leaves its notice; the next save still runs and stores the newest state.
    store->holdSaves = false;
    store->failSaves = true;
    model->toggleBookmark(unit);
    h.settle();
    EXPECT_EQ(model->message(), DoctrineDisciplineModel::kSaveFailed);
    store->failSaves = false;
    model->toggleBookmark(unit);
    h.settle();
    // A later save that succeeds does not take the notice away, yet it does bring the store up to
    // the model's state, including the change whose own save failed.
    EXPECT_EQ(model->message(), DoctrineDisciplineModel::kSaveFailed);
    EXPECT_EQ(store->stored, model->library());
}

TEST_F(ReaderModelTest, WaitingForPersistenceEndsAfterTheTimerAndTheLastSave) {
    // With no delay running and no save under way, the future is finished from the start.
    EXPECT_TRUE(model->waitForPersistence().isFinished());
    loaded();
    h.settle();
    store->holdSaves = true;
    model->recordVisibleTextPosition(visible(paragraph25A, 4));
    auto waited = model->waitForPersistence();
    // Half of the 0.2 s are over. The position is not stored yet, so the wait must go on.
    h.queue.advance(0.1);
    EXPECT_FALSE(waited.isFinished());
    h.queue.advance(0.1);
    h.settle();
    EXPECT_FALSE(waited.isFinished());  // the timer's save is held
    store->releaseSave();
    h.settle();
    EXPECT_TRUE(waited.isFinished());
    EXPECT_EQ(store->stored.lastReadByEdition.at(e2025).originalTextOffset, 4);
}

TEST_F(ReaderModelTest, CitationPayloadOfTheUnitOrOneBlock) {
    loaded();
    const ContentUnit base = syntheticUnit(u25A);
    const SourcePosition position = base.sourcePosition;
    // The source title contains the block's identifier, so the title in the payload shows which
    // block it was taken from. The locator is a parameter because it becomes the title of a cited
    // paragraph.
    const auto block = [&](const QString& id, ContentBlockKind kind, std::optional<QString> text,
                           const QString& locator = QStringLiteral("위치")) {
        SourcePosition at = position;
        at.locator = locator;
        at.source.title = QStringLiteral("출처 ") + id;
        return ContentBlock{ContentBlockID(id), kind, text, std::nullopt, std::nullopt, at};
    };
    // The cases share one unit identifier, so inserting into extraUnits replaces the unit of the
    // case before.
    const auto unitOf = [&](QList<ContentBlock> blocks) {
        ContentUnit unit = base;
        unit.id = ContentUnitID(QStringLiteral("cited"));
        unit.blocks = std::move(blocks);
        return unit;
    };
    using K = ContentBlockKind;
    const QString reason = QStringLiteral("텍스트 인용에 포함되지 않음");
    // Texts are joined with line breaks. An empty text keeps its place while a missing one is
    // skipped, so 가, none, an empty text and 나 give "가\n\n나". Tables, images and attachments are
    // left out of the text and listed with a reason. Their kind decides this, not their text: the
    // attachment that has one still gives no payload. Without any citable text there is no
    // payload.
    struct Case {
        const char* name;
        ContentUnit unit;
        std::optional<ContentBlockID> selected;
        std::optional<QString> text;  // none: no payload
        QList<ExcludedCitationBlock> excluded;
        QString sourceTitle;
        std::optional<QString> extraTitle;  // the last hierarchy component's title
    } cases[] = {
        {"whole unit",
         unitOf({block("h", K::heading, "제목"), block("p1", K::paragraph, "첫 문단"),
                 block("p2", K::paragraph, "둘째 문단"), block("t", K::table, std::nullopt)}),
         std::nullopt,
         QStringLiteral("제목\n첫 문단\n둘째 문단"),
         {{ContentBlockID("t"), K::table, QStringLiteral("표"), reason}},
         QStringLiteral("출처 h"),
         std::nullopt},
        {"one paragraph",
         unitOf({block("h", K::heading, "제목"), block("p1", K::paragraph, "첫 문단", "문단 1")}),
         ContentBlockID("p1"),
         QStringLiteral("첫 문단"),
         {},
         QStringLiteral("출처 p1"),
         QStringLiteral("문단 1")},
        {"an image", unitOf({block("p", K::paragraph, "문단"), block("i", K::image, std::nullopt)}),
         ContentBlockID("i"), std::nullopt, {}, {}, std::nullopt},
        {"tables and images only",
         unitOf({block("t", K::table, std::nullopt), block("i", K::image, std::nullopt),
                 block("a", K::attachment, QStringLiteral("첨부"))}),
         std::nullopt, std::nullopt, {}, {}, std::nullopt},
        {"a block of another unit", unitOf({block("p", K::paragraph, "문단")}), ContentBlockID("elsewhere"),
         std::nullopt, {}, {}, std::nullopt},
        {"missing and empty texts",
         unitOf({block("a", K::paragraph, "가"), block("none", K::paragraph, std::nullopt),
                 block("empty", K::note, QString()), block("b", K::listItem, "나"),
                 block("x", K::attachment, std::nullopt)}),
         std::nullopt,
         QStringLiteral("가\n\n나"),
         {{ContentBlockID("x"), K::attachment, QStringLiteral("첨부 자료"), reason}},
         QStringLiteral("출처 a"),
         std::nullopt},
    };
    for (const auto& c : cases) {
        source->extraUnits.insert(c.unit.id, c.unit);
        opened(c.unit.id);
        // Set after opening, because opening another unit clears the chosen block.
        model->setSelectedCitationBlockID(c.selected);
        const auto payload = model->citationPayload();
        ASSERT_EQ(payload.has_value(), c.text.has_value()) << c.name;
        if (!payload) continue;
        EXPECT_EQ(payload->exactRawText, *c.text) << c.name;
        EXPECT_EQ(payload->excludedComplexBlocks, c.excluded) << c.name;
        EXPECT_EQ(payload->officialSource.title, c.sourceTitle) << c.name;
        EXPECT_EQ(payload->schemaVersion, 1) << c.name;
        EXPECT_EQ(payload->edition.id, e2025) << c.name;
        EXPECT_EQ(payload->regulation.id, base.regulationID) << c.name;
        // Citing one block adds a component for it below the unit's own hierarchy; citing the
        // whole unit leaves the hierarchy as it is.
        EXPECT_EQ(payload->hierarchy.size(), base.hierarchy.size() + (c.extraTitle ? 1 : 0)) << c.name;
        if (c.extraTitle) {
            EXPECT_EQ(payload->hierarchy.last().id, c.selected->rawValue()) << c.name;
            EXPECT_EQ(payload->hierarchy.last().kind, HierarchyKind::paragraph) << c.name;
            EXPECT_EQ(payload->hierarchy.last().displayTitle, *c.extraTitle) << c.name;
        }
    }

    // Without its regulation loaded, a unit cannot be cited.
    model->selectEdition(e2023, false);
    h.settle();
    model->setSelectedCitationBlockID(std::nullopt);
    source->extraUnits.insert(ContentUnitID("cited"), unitOf({block("p", K::paragraph, "문단")}));
    EXPECT_FALSE(model->citationPayload());
}

// Follows one citation from the choice of the block through the host's preview to its end when
// another unit is opened.
TEST_F(ReaderModelTest, CitingHandsThePayloadToTheFlow) {
    // An inactive model only closes the sheet and remembers the choice.
    model->prepareCitation(paragraph25A);
    h.settle();
    EXPECT_EQ(model->selectedCitationBlockID(), paragraph25A);
    EXPECT_TRUE(host->preparations.isEmpty());

    loaded();
    int citationSignals = 0;
    QObject::connect(model.get(), &DoctrineDisciplineModel::citationChanged, [&] { ++citationSignals; });
    auto done = model->prepareCitation(paragraph25A);
    h.settle();
    ASSERT_EQ(host->preparations.size(), 1);
    // The host receives the same payload that citationPayload() reports, so what a view displays
    // and what is prepared agree.
    EXPECT_EQ(host->preparations[0].payload, model->citationPayload());
    EXPECT_EQ(host->preparations[0].payload.exactRawText, *syntheticUnit(u25A).blocks[1].rawText);
    // The sheet is already presented before the host has answered; the preview phase begins with
    // the answer.
    EXPECT_TRUE(model->citation().isPresented());
    EXPECT_GT(citationSignals, 0);
    host->answerPreview(0);
    h.settle();
    EXPECT_EQ(model->citation().phase(), Phase::preview);
    EXPECT_TRUE(done.isFinished());

    // Opening another unit closes the sheet and clears the choice.
    opened(u25B);
    EXPECT_FALSE(model->citation().isPresented());
    EXPECT_FALSE(model->selectedCitationBlockID());
    // Closing the sheet by moving to another unit also cancels the citation at the host, so no
    // work for it goes on unseen.
    EXPECT_EQ(host->cancelled.size(), 1);
}

TEST_F(ReaderModelTest, SignalsAnnounceOnlyWhatChanged) {
    loaded();
    // The counters are connected after the load, so the signals of the load itself are not
    // counted.
    int content = 0, library = 0, tabs = 0, scrolls = 0;
    QObject::connect(model.get(), &DoctrineDisciplineModel::readerContentChanged, [&] { ++content; });
    QObject::connect(model.get(), &DoctrineDisciplineModel::libraryChanged, [&] { ++library; });
    QObject::connect(model.get(), &DoctrineDisciplineModel::tabChanged, [&] { ++tabs; });
    QObject::connect(model.get(), &DoctrineDisciplineModel::readerScrollRequestChanged, [&] { ++scrolls; });
    model->setTab(DoctrineReaderTab::reader);
    EXPECT_EQ(tabs, 0);
    // One open: the text blocks are rebuilt once, the library changes once.
    opened(u25B, hit(SearchMatchKind::regulationTitle, std::nullopt, 0));
    EXPECT_EQ(content, 1);
    // The recent list and the last-read position both change on opening, yet they are announced
    // together in one signal.
    EXPECT_EQ(library, 1);
    EXPECT_EQ(scrolls, 1);
    // A bookmark and its save touch only the library.
    model->toggleBookmark(*model->currentUnit());
    h.settle();
    EXPECT_EQ(content, 1);
    // One more signal for the toggle. The end of its save adds none, since the library itself does
    // not change then.
    EXPECT_EQ(library, 2);
}
