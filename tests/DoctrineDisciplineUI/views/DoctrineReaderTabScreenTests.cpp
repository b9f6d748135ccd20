// The search, comparison and library tabs over the reader's model.

#include <QScrollBar>
#include <QTest>

#include "DoctrineDisciplineUI/DoctrineSyntheticExampleData.h"
#include "DoctrineDisciplineUI/views/DoctrineUnitBody.h"
#include "Vellumark/common/views/LazyColumn.h"
#include "Vellumark/common/views/LineLimitedLabel.h"
#include "tests/DoctrineDisciplineUI/views/DoctrineReaderViewFixture.h"

using namespace vm;
using namespace vm::test;
using doctrineViews::DoctrinePlainButton;

// ---- Search ----------------------------------------------------------------------------------

TEST_F(ReaderViewFixture, SearchRunsOnReturnOrTheButtonAndTypingEmptiesTheList) {
    // shown() makes the view, loads it and settles it, so the checks start from the open 2025
    // edition. The view and its screens belong to the fixture, and the raw pointers taken here
    // last as long as that view.
    DoctrineDisciplineModel& model = shown();
    model.setTab(DoctrineReaderTab::search);
    SearchScreen* screen = view->searchScreen();
    EXPECT_EQ(screen->queryField()->placeholderText(), QStringLiteral("조문·제목·본문·표 검색"));
    EXPECT_EQ(screen->countLine()->text(), QStringLiteral("검색 결과 0개"));
    EXPECT_TRUE(screen->hint()->isVisible());
    EXPECT_FALSE(screen->progressRow()->isVisible());

    // Typing only edits the query (Hangul arrives composed, as from an input method).
    screen->queryField()->setFocus();
    screen->queryField()->insert(QStringLiteral("수정된"));
    settle();
    EXPECT_EQ(model.query(), QStringLiteral("수정된"));
    // The model already has the new query while the source has recorded no search, which separates
    // editing the text from asking for an answer.
    EXPECT_TRUE(source->searchedTexts.isEmpty());
    QTest::keyClick(screen->queryField(), Qt::Key_Return);
    settle();
    EXPECT_EQ(source->searchedTexts, QStringList{QStringLiteral("수정된")});
    // Both units of the 2025 edition say it.
    ASSERT_EQ(screen->rows().size(), 2);
    EXPECT_EQ(screen->countLine()->text(), QStringLiteral("검색 결과 2개"));
    EXPECT_FALSE(screen->hint()->isVisible());
    keepPicture(*view, QStringLiteral("doctrine-search"));

    // Searching again keeps the rows on screen, with the progress row, until the answer.
    h.work->setRunsAtOnce(false);
    // With setRunsAtOnce(false) this click's search stays queued until runPending() below, so the
    // checks in between see the time after the request and before the answer.
    screen->searchButton()->click();
    settle();
    EXPECT_EQ(screen->rows().size(), 2);
    EXPECT_TRUE(screen->progressRow()->isVisible());
    EXPECT_FALSE(screen->hint()->isVisible());
    // One more character empties the list at once, and the late answer is dropped.
    QTest::keyClicks(screen->queryField(), QStringLiteral("x"));
    EXPECT_TRUE(screen->rows().isEmpty());
    EXPECT_EQ(screen->countLine()->text(), QStringLiteral("검색 결과 0개"));
    EXPECT_FALSE(screen->progressRow()->isVisible());
    EXPECT_TRUE(screen->hint()->isVisible());
    // The queued search was for 수정된, but the field now reads 수정된x. Running it here lets its answer
    // arrive after the query has moved on, and the list must stay empty.
    h.work->runPending();
    settle();
    EXPECT_TRUE(screen->rows().isEmpty());

    // The button searches like Return.
    h.work->setRunsAtOnce(true);
    // setText replaces the whole field, so the query becomes 이전 and nothing of 수정된x remains in
    // front of it.
    screen->queryField()->setText(QStringLiteral("이전"));
    screen->searchButton()->click();
    settle();
    EXPECT_EQ(source->searchedTexts.last(), QStringLiteral("이전"));
    EXPECT_TRUE(screen->rows().isEmpty());  // only the 2023 edition says it
    // A search without hits is an ordinary answer and not a failure, so the model has no message
    // to show.
    EXPECT_FALSE(model.message());
}

TEST_F(ReaderViewFixture, SearchRowShowsExcerptAndLocatorAndOpensTheHitMarked) {
    DoctrineDisciplineModel& model = shown();
    model.setTab(DoctrineReaderTab::search);
    SearchScreen* screen = view->searchScreen();
    screen->queryField()->setText(QStringLiteral("검색 표"));
    screen->searchButton()->click();
    settle();
    ASSERT_EQ(screen->rows().size(), 1);
    DoctrinePlainButton* row = screen->rows().first();
    const auto* excerpt = row->findChild<LineLimitedLabel*>(QStringLiteral("doctrine.searchExcerpt"));
    const auto* locator = row->findChild<QLabel*>(QStringLiteral("doctrine.searchLocator"));
    // findChild returns null when no child has that type and object name, so the test stops here
    // before either label is read.
    ASSERT_TRUE(excerpt && locator);
    EXPECT_EQ(excerpt->text(), model.searchResults().first().excerpt);
    EXPECT_EQ(locator->text(), QStringLiteral("합성 규정 A / 제1조"));

    row->click();
    settle();
    EXPECT_EQ(view->tabs()->currentWidget(), view->readerScreen());
    // Opening the hit leaves the result list in the model, so its first entry can still be
    // compared with the mark.
    EXPECT_EQ(model.highlight(), model.searchResults().first());
}

// A word that hundreds of units say is listed at once: the rows in view are made, and the others
// as they are scrolled to, each opening its own hit.
TEST_F(ReaderViewFixture, ManyResultsAreMadeAsTheyComeIntoView) {
    DoctrineCorpus corpus = DoctrineSyntheticExampleData::corpus();
    // The template is held as a value of its own, so the appends to corpus.units in the loop
    // cannot change or move what the later copies are made from.
    const ContentUnit said = *corpus.unit(unitA2025());
    for (int i = 0; i < 250; ++i) {
        ContentUnit unit = said;
        // Unit and block ids get the same suffix, from .copy0 to .copy249. The copies share their
        // text, so without distinct ids a hit in one could not be told from a hit in another.
        unit.id = ContentUnitID(QStringLiteral("%1.copy%2").arg(said.id.rawValue()).arg(i));
        for (ContentBlock& block : unit.blocks)
            block.id = ContentBlockID(QStringLiteral("%1.copy%2").arg(block.id.rawValue()).arg(i));
        corpus.units.append(unit);
    }
    // The corpus is swapped before shown() creates and loads the view, so the first load already
    // reads the enlarged one.
    source->replaceCorpus(corpus);
    DoctrineDisciplineModel& model = shown();
    model.setTab(DoctrineReaderTab::search);
    SearchScreen* screen = view->searchScreen();
    screen->queryField()->setText(QStringLiteral("수정된"));
    screen->searchButton()->click();
    settle();
    const qsizetype found = model.searchResults().size();
    // The 250 copies and the unit they were made from give at least 251 hits, enough to tell a
    // list built in full from one built in part.
    ASSERT_GT(found, 250);
    EXPECT_EQ(screen->countLine()->text(), QStringLiteral("검색 결과 %1개").arg(found));
    ASSERT_FALSE(screen->rows().isEmpty());
    // The count line speaks for all hits, while rows() holds just the rows built so far. With over
    // 250 found, fewer than 40 rows shows that the rest were not made in advance.
    EXPECT_LT(screen->rows().size(), 40);

    LazyColumn* list = screen->resultList();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    settle();
    // The row is fetched after the scroll has settled, because the rows at the end are built only
    // once they come into view.
    DoctrinePlainButton* last = screen->rows().last();
    // Built rows carry their zero-based place in the results, so the last one must be found - 1.
    // This index matters because the copies have the same text and the excerpt below cannot tell
    // them apart.
    EXPECT_EQ(list->builtRows().last().first, found - 1);
    EXPECT_EQ(last->findChild<LineLimitedLabel*>(QStringLiteral("doctrine.searchExcerpt"))->text(),
              model.searchResults().last().excerpt);
    last->click();
    settle();
    EXPECT_EQ(model.highlight(), model.searchResults().last());
}

// ---- Compare ---------------------------------------------------------------------------------

TEST_F(ReaderViewFixture, CompareShowsTheSyntheticCrosswalkSideBySide) {
    DoctrineDisciplineModel& model = shown();
    model.setTab(DoctrineReaderTab::compare);
    settle();
    CompareScreen* screen = view->compareScreen();
    EXPECT_EQ(screen->fromPicker()->currentText(), QStringLiteral("2023판 합성 예시"));
    EXPECT_EQ(screen->toPicker()->currentText(), QStringLiteral("2025판 합성 예시"));
    ASSERT_TRUE(screen->rowView()->isVisible());
    // The reviewed crosswalk of regulation A first; the units of regulation B follow unmatched.
    const qsizetype rows = model.filteredComparisons().size();
    // The total is taken from the model, so the check holds however many unmatched units follow
    // the first row. Only the first row's kinds of change are fixed here.
    EXPECT_EQ(screen->headerLine()->text(), QStringLiteral("1 / %1 · 번호 변경 · 수정 · 이동").arg(rows));
    EXPECT_FALSE(screen->reviewWarning()->isVisible());
    EXPECT_FALSE(screen->previousButton()->isEnabled());
    EXPECT_EQ(screen->nextButton()->isEnabled(), rows > 1);
    // Side 0 is the edition compared from and side 1 the one compared to. Each must hold exactly
    // one body before first() is used on it.
    ASSERT_EQ(screen->bodies(0).size(), 1);
    ASSERT_EQ(screen->bodies(1).size(), 1);
    EXPECT_EQ(screen->bodies(0).first()->content()->unit.id, ContentUnitID("synthetic.2023.A.article1"));
    // A comparison side marks nothing and reports nothing.
    EXPECT_FALSE(screen->bodies(1).first()->content()->highlight);
    EXPECT_EQ(
        screen->bodies(1).first()->blockBox(ContentBlockID("synthetic.2025.A.article1.text"))->citeButton(),
        nullptr);
    // The evidence starts collapsed.
    EXPECT_FALSE(screen->evidence()->isVisible());
    screen->evidenceToggle()->click();
    EXPECT_TRUE(screen->evidence()->isVisible());
    const auto* note = screen->evidence()->findChild<QLabel*>(QStringLiteral("doctrine.evidenceNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QStringLiteral("합성 예시의 대응 관계입니다. 실제 판본 비교 근거가 아닙니다."));
    keepPicture(*view, QStringLiteral("doctrine-compare"));

    // A kind of change no row has: the empty state.
    screen->filterPicker()->activated(screen->filterPicker()->findText(QStringLiteral("신설")));
    // QComboBox emits activated for a person's choice and not for setCurrentIndex, so the test
    // emits it by hand to reach the screen's handler.
    settle();
    EXPECT_EQ(model.changeFilter(), ComparisonChange::added);
    EXPECT_FALSE(screen->rowView()->isVisible());
    EXPECT_TRUE(screen->emptyState()->isVisible());

    // "전문에서 열기" on the left opens the 2023 unit in the reading tab.
    screen->filterPicker()->activated(0);
    // Entry 0 lifts the filter. Under 신설 no row was left, so there would be no side to open a unit
    // from.
    settle();
    // The button is looked up inside the left side alone, so that a button of the same name on the
    // other side cannot be found instead.
    auto* open = screen->sides()->widget(0)->findChild<QPushButton*>(QStringLiteral("doctrine.openInReader"));
    ASSERT_NE(open, nullptr);
    open->click();
    settle();
    EXPECT_EQ(model.selectedEditionID(), EditionID("synthetic.2023"));
    EXPECT_EQ(model.currentUnit()->id, ContentUnitID("synthetic.2023.A.article1"));
    EXPECT_EQ(view->tabs()->currentWidget(), view->readerScreen());
    EXPECT_EQ(view->editionPicker()->currentText(), QStringLiteral("2023판 합성 예시"));
}

TEST_F(ReaderViewFixture, CompareStepsThroughTheRowsWithinBounds) {
    const DoctrineCorpus corpus = DoctrineSyntheticExampleData::corpus();
    using C = ComparisonChange;
    // Each row covers its own case: "one" has units only on the left and still needs review, "two"
    // has both sides, and "three" has units only on the right. None carries evidence. The answer
    // is set before the compare tab asks for it.
    source->comparisonsAnswer = QList<DoctrineComparisonResult>{
        DoctrineComparisonResult(CrosswalkID("one"), {corpus.units[1]}, {}, {C::renumbered, C::modified},
                                 CrosswalkReviewStatus::reviewRequired, {}),
        DoctrineComparisonResult(CrosswalkID("two"), {corpus.units[0]}, {corpus.units[2]}, {C::moved},
                                 CrosswalkReviewStatus::reviewed, {}),
        DoctrineComparisonResult(CrosswalkID("three"), {}, {corpus.units[3]}, {C::added, C::modified},
                                 CrosswalkReviewStatus::reviewed, {}),
    };
    DoctrineDisciplineModel& model = shown();
    model.setTab(DoctrineReaderTab::compare);
    settle();
    CompareScreen* screen = view->compareScreen();
    EXPECT_EQ(screen->headerLine()->text(), QStringLiteral("1 / 3 · 번호 변경 · 수정"));
    EXPECT_TRUE(screen->reviewWarning()->isVisible());
    EXPECT_FALSE(screen->previousButton()->isEnabled());
    EXPECT_TRUE(screen->nextButton()->isEnabled());
    // A side no crosswalk covers says so; a row without evidence says that too.
    EXPECT_NE(screen->sides()->widget(1)->findChild<QLabel*>(QStringLiteral("doctrine.noCounterpart")),
              nullptr);
    EXPECT_NE(screen->evidence()->findChild<QLabel*>(QStringLiteral("doctrine.noEvidence")), nullptr);

    // Two clicks without settling in between go from row 1 to row 3, so a step must take effect
    // within the click itself.
    screen->nextButton()->click();
    screen->nextButton()->click();
    // Row "three" was given as added, then modified, yet the line names 수정 before 신설: the kinds
    // appear in an order of their own, not in the order they were written.
    EXPECT_EQ(screen->headerLine()->text(), QStringLiteral("3 / 3 · 수정 · 신설"));
    EXPECT_TRUE(screen->previousButton()->isEnabled());
    EXPECT_FALSE(screen->nextButton()->isEnabled());
    // An index beyond either end shows the nearest row.
    model.setComparisonIndex(7);
    // With three rows the valid indexes are 0 to 2, so 7 becomes 2 and the line reads 3 / 3. In
    // the same way -2 becomes 0 below and reads 1 / 3.
    EXPECT_EQ(screen->headerLine()->text(), QStringLiteral("3 / 3 · 수정 · 신설"));
    model.setComparisonIndex(-2);
    EXPECT_EQ(screen->headerLine()->text(), QStringLiteral("1 / 3 · 번호 변경 · 수정"));
    EXPECT_FALSE(screen->previousButton()->isEnabled());

    // A new filter starts at its first row, even one that keeps the row shown.
    model.setComparisonIndex(2);
    // 수정 keeps rows "one" and "three". The row on screen is "three", which would be index 1 of the
    // shorter list, but the index goes back to 0 and the line reads 1 / 2.
    screen->filterPicker()->activated(screen->filterPicker()->findText(QStringLiteral("수정")));
    settle();
    EXPECT_EQ(model.comparisonIndex(), 0);
    EXPECT_EQ(screen->headerLine()->text(), QStringLiteral("1 / 2 · 번호 변경 · 수정"));

    // A side whose edition is not listed is titled "판본".
    model.setComparisonFrom(EditionID("gone"));
    settle();
    const auto* title =
        screen->sides()->widget(0)->findChild<QLabel*>(QStringLiteral("doctrine.compareSideTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("판본"));
}

TEST_F(ReaderViewFixture, CompareShowsTheFirstRowsWhileTheRestAreCompared) {
    using C = ComparisonChange;
    constexpr qsizetype first = DoctrineDisciplineModel::kFirstComparisonPage;
    constexpr qsizetype page = DoctrineDisciplineModel::kComparisonPage;
    // Every third row a move, every fifth without a change (never listed).
    QList<DoctrineComparisonResult> rows;
    // Twenty rows beyond the first two pages leave something to compare after both have arrived,
    // so the progress row is still on at that point.
    for (qsizetype i = 0; i < first + page + 20; ++i) {
        // The test for no change comes first and wins where both apply: row 9 divides by three but
        // has no change. Rows 0 to 9 therefore give three moves (0, 3, 6), five modified rows and
        // two that are not listed (4, 9).
        const ComparisonChangeSet changes = i % 5 == 4 ? ComparisonChangeSet{}
                                            : i % 3 == 0 ? ComparisonChangeSet{C::moved}
                                                         : ComparisonChangeSet{C::modified};
        rows.append(DoctrineComparisonResult(CrosswalkID(QString::number(i)), {}, {}, changes,
                                             CrosswalkReviewStatus::reviewed, {}));
    }
    // Works out the expected total from the rows themselves: of the first `count` rows, those with
    // a change and, if a kind is given, with that kind. For ten rows it gives 8 without a kind and
    // 3 for moves. Passing {} means no kind.
    const auto listed = [&](qsizetype count, std::optional<C> kind) {
        qsizetype n = 0;
        for (const auto& row : rows.mid(0, count))
            n += !row.changes.empty() && (!kind || row.changes.contains(*kind)) ? 1 : 0;
        return n;
    };
    source->comparisonsAnswer = rows;
    DoctrineDisciplineModel& model = shown();
    CompareScreen* screen = view->compareScreen();
    // Work is held back only after shown() has loaded the reader. From here on each comparison
    // page waits until the test lets it run.
    h.work->setRunsAtOnce(false);
    // Runs a single queued job and lets its result reach the screen, so that the state between two
    // pages can be checked.
    const auto nextPage = [&] {
        h.work->runNext();
        settle();
    };

    model.setTab(DoctrineReaderTab::compare);
    settle();
    EXPECT_TRUE(screen->progressRow()->isVisible());
    EXPECT_FALSE(screen->rowView()->isVisible());
    // No answer yet is not the same as an empty answer, so neither a row nor the empty state may
    // show while the first page is pending.
    EXPECT_FALSE(screen->emptyState()->isVisible());

    // The first page: its first row at once, the count as far as it is known, the progress on.
    nextPage();
    ASSERT_TRUE(screen->rowView()->isVisible());
    EXPECT_TRUE(screen->progressRow()->isVisible());
    EXPECT_EQ(screen->headerLine()->text(), QStringLiteral("1 / %1 · 이동").arg(listed(first, {})));
    EXPECT_TRUE(screen->nextButton()->isEnabled());
    screen->nextButton()->click();
    EXPECT_EQ(screen->headerLine()->text(), QStringLiteral("2 / %1 · 수정").arg(listed(first, {})));

    // Later pages add to the count and leave the row the person stepped to.
    nextPage();
    EXPECT_EQ(screen->headerLine()->text(), QStringLiteral("2 / %1 · 수정").arg(listed(first + page, {})));
    EXPECT_TRUE(screen->progressRow()->isVisible());
    screen->filterPicker()->activated(screen->filterPicker()->findText(QStringLiteral("이동")));
    settle();
    // The filter applies to the pages compared so far, so the total counts the moves among the
    // first two pages only.
    EXPECT_EQ(screen->headerLine()->text(), QStringLiteral("1 / %1 · 이동").arg(listed(first + page, C::moved)));
    screen->nextButton()->click();
    // The person stands on the second move while the remaining rows come in. runPending() then
    // clears whatever is still queued, so that the progress row can go away.
    nextPage();
    h.work->runPending();
    settle();
    EXPECT_FALSE(screen->progressRow()->isVisible());
    EXPECT_EQ(screen->headerLine()->text(), QStringLiteral("2 / %1 · 이동").arg(listed(rows.size(), C::moved)));
    screen->filterPicker()->activated(0);
    settle();
    // Lifting the filter is a new filter too, so it starts at row 1 again instead of keeping place
    // 2.
    EXPECT_EQ(screen->headerLine()->text(), QStringLiteral("1 / %1 · 이동").arg(listed(rows.size(), {})));
    // The last row, and no step past it.
    model.setComparisonIndex(listed(rows.size(), {}) - 1);
    EXPECT_FALSE(screen->nextButton()->isEnabled());
    // One arg() call fills both %1 marks with the same total. The expected 수정 depends on the
    // number of rows: another page size in the model can make the last listed row a move.
    EXPECT_EQ(screen->headerLine()->text(),
              QStringLiteral("%1 / %1 · 수정").arg(listed(rows.size(), {})));

    // Another edition compares again from the first page, the rows of the old pair gone.
    model.setComparisonFrom(EditionID("synthetic.2025"));
    model.setComparisonTo(EditionID("synthetic.2023"));
    settle();
    // The work is still held back, so rows seen here could only be those of the old pair.
    EXPECT_FALSE(screen->rowView()->isVisible());
    EXPECT_TRUE(screen->progressRow()->isVisible());
    // One step of the queue is enough to show the first page of the new pair, with the count back
    // to what that page holds.
    nextPage();
    EXPECT_EQ(screen->headerLine()->text(), QStringLiteral("1 / %1 · 이동").arg(listed(first, {})));
}

// ---- Library ---------------------------------------------------------------------------------

TEST_F(ReaderViewFixture, LibraryShowsItsEmptySectionsAndThenTheOpenedUnit) {
    make();
    LibraryScreen* screen = view->libraryScreen();
    // The view is made but not shown, so isVisible() would be false for every widget in it.
    // isVisibleTo(screen) asks whether the label would show if the screen did.
    EXPECT_TRUE(screen->noBookmarks()->isVisibleTo(screen));
    EXPECT_EQ(screen->noBookmarks()->text(), QStringLiteral("저장한 항목이 없습니다."));
    EXPECT_TRUE(screen->noRecent()->isVisibleTo(screen));
    EXPECT_EQ(screen->noRecent()->text(), QStringLiteral("최근 읽은 항목이 없습니다."));
    EXPECT_TRUE(screen->lastReadEntries().isEmpty());

    // A view already exists, so shown() keeps it instead of making another, and `screen` stays
    // valid. Loading opens the first unit, which fills both the recent and the last-read section.
    shown();
    ASSERT_EQ(screen->recentEntries().size(), 1);
    EXPECT_EQ(LibraryScreen::entryTitle(screen->recentEntries().first()),
              QStringLiteral("검증용 규정 A › 제1조"));
    EXPECT_EQ(LibraryScreen::entryEdition(screen->recentEntries().first()),
              QStringLiteral("2025판 합성 예시"));
    EXPECT_FALSE(screen->noRecent()->isVisibleTo(screen));
    ASSERT_EQ(screen->lastReadEntries().size(), 1);
    // Only the title and the edition: no date.
    EXPECT_EQ(screen->recentEntries().first()->findChildren<QLabel*>().size(), 2);
}

TEST_F(ReaderViewFixture, LibraryListsInOrderWithFallbacksAndRemovesOneBookmark) {
    // The first bookmark points into the synthetic corpus, the second to an edition and unit it
    // does not have, which brings out the fallback texts. The store is filled before the view
    // loads.
    store->stored.bookmarks = {
        DoctrineBookmark{BookmarkID("b1"), EditionID("synthetic.2025"), RegulationID("synthetic.2025.B"),
                         ContentUnitID("synthetic.2025.B.article1"), 1},
        DoctrineBookmark{BookmarkID("b2"), EditionID("retired"), RegulationID("r"),
                         ContentUnitID("retired.unit"), 2},
    };
    store->stored.lastReadByEdition.insert_or_assign(
        EditionID("synthetic.2023"),
        DoctrineLastReadPosition{EditionID("synthetic.2023"), RegulationID("synthetic.2023.B"),
                                 ContentUnitID("synthetic.2023.B.article1"),
                                 ContentBlockID("synthetic.2023.B.article1.text"), 6});
    store->stored.lastReadByEdition.insert_or_assign(
        EditionID("retired"),
        DoctrineLastReadPosition{EditionID("retired"), RegulationID("r"), ContentUnitID("retired.unit"),
                                 std::nullopt, std::nullopt});
    DoctrineDisciplineModel& model = shown();
    model.setTab(DoctrineReaderTab::library);
    settle();
    LibraryScreen* screen = view->libraryScreen();
    ASSERT_EQ(screen->bookmarkEntries().size(), 2);
    EXPECT_EQ(LibraryScreen::entryTitle(screen->bookmarkEntries()[0]),
              QStringLiteral("검증용 규정 B › 부칙 제1조"));
    // The unit cannot be found, so the title falls back to a general one and the edition asks to
    // be checked. The entry is still listed and not dropped.
    EXPECT_EQ(LibraryScreen::entryTitle(screen->bookmarkEntries()[1]), QStringLiteral("저장한 원문 열기"));
    EXPECT_EQ(LibraryScreen::entryEdition(screen->bookmarkEntries()[1]), QStringLiteral("판본 확인 필요"));
    // Newest edition first; an edition no longer listed is left out.
    ASSERT_EQ(screen->lastReadEntries().size(), 2);
    // Three positions are known by now: the two stored above and the one for 2025 that opening the
    // reader added. Without the retired one, two remain.
    EXPECT_EQ(LibraryScreen::entryEdition(screen->lastReadEntries()[0]), QStringLiteral("2025판 합성 예시"));
    EXPECT_EQ(LibraryScreen::entryEdition(screen->lastReadEntries()[1]), QStringLiteral("2023판 합성 예시"));
    // The edition is listed but is not the open one, so the entry has the edition's name and only
    // the general title. Clicking it below still finds the unit.
    EXPECT_EQ(LibraryScreen::entryTitle(screen->lastReadEntries()[1]), QStringLiteral("저장한 원문 열기"));
    keepPicture(*view, QStringLiteral("doctrine-library"));

    // Remove buttons stand in the same order as the entries, so button 0 takes away b1. The
    // entries are read again afterwards, and both the model and the store must have lost it.
    screen->removeButtons()[0]->click();
    settle();
    ASSERT_EQ(screen->bookmarkEntries().size(), 1);
    EXPECT_EQ(model.library().bookmarks.first().id, BookmarkID("b2"));
    EXPECT_EQ(store->stored.bookmarks.size(), 1);

    // A last position opens its unit in its edition at the stored place.
    screen->lastReadEntries()[1]->click();
    settle();
    EXPECT_EQ(model.selectedEditionID(), EditionID("synthetic.2023"));
    EXPECT_EQ(model.currentUnit()->id, ContentUnitID("synthetic.2023.B.article1"));
    EXPECT_EQ(view->tabs()->currentWidget(), view->readerScreen());
    // The request is an optional, so its presence is asserted before the offset is read. The 6 is
    // the offset stored for 2023 at the start.
    ASSERT_TRUE(model.readerScrollRequest());
    EXPECT_EQ(model.readerScrollRequest()->originalUTF16Offset, 6);
}
