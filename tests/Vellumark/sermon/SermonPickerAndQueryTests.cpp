/*
 * Checks the quick pickers and the recent-query list, first as plain functions over numbers and
 * stored text, then through the shared fixture. In the picker tests a click goes to the
 * controller, which writes the input field, the selection and sometimes a preview into the state,
 * and the expectations read them back from there. In the recent-query tests the tracker follows
 * the same state and keeps its lists as one JSON text in the preferences. Work that passes through
 * the virtual queue has to be run until idle before its result is read, and previews by number
 * need the initial resources prepared first.
 */
#include <gtest/gtest.h>

#include "Vellumark/sermon/SermonRecentQueries.h"
#include "tests/Vellumark/sermon/SermonMaterialsFixture.h"

namespace vm {
namespace {

using MaterialKind = SermonMaterialKind;
namespace Pickers = SermonQuickPickers;

// --- Number tiles and hymn pages ------------------------------------------------------------------

TEST(SermonQuickPickers, ATileIsHighlightedByTheDigitsOfTheInputJoined) {
    // The number 0 stands beside inputs that give no usable number, so a missing or overflowing
    // number must not be taken for zero. For "1²" the odd character spoils the whole number: if it
    // were merely skipped, the digit 1 would remain and tile 1 would light up.
    const struct {
        const char* input;
        qint64 number;
        bool selected;
    } cases[] = {
        {"교독문1번", 1, true},
        {"교독문 12번", 12, true},
        {"찬송가 23장", 23, true},
        {"찬송가 23장 2절", 232, true},  // every digit joins in
        {"찬송가 23장 2절", 23, false},
        {"교독문", 0, false},
        {"", 0, false},
        {"007", 7, true},
        {"٣", 3, false},   // a numeric character that is not an ASCII digit
        {"1²", 1, false},  // likewise, even beside an ASCII digit
        {"9223372036854775807", 9223372036854775807, true},
        {"9223372036854775808", 0, false},  // beyond 64 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(Pickers::isQuickNumberSelected(QString::fromUtf8(c.input), c.number), c.selected)
            << c.input;
}

TEST(SermonQuickPickers, HymnPagesRunInHundredsToTheLastNumber) {
    QList<qint64> numbers;
    for (qint64 n = 1; n <= 645; ++n) numbers.append(n);
    // 645 numbers give six full hundreds and a last page cut at the highest number, so 601 to 645
    // holds 45 tiles rather than running on to 700.
    const QList<HymnQuickPage> pages = Pickers::hymnQuickPages(numbers);
    ASSERT_EQ(pages.size(), 7);
    EXPECT_EQ(pages.front(), (HymnQuickPage{1, 100}));
    EXPECT_EQ(pages.back(), (HymnQuickPage{601, 645}));
    EXPECT_EQ(Pickers::visibleHymnQuickNumbers(numbers, 601).size(), 45);
    EXPECT_TRUE(Pickers::hymnQuickPages({}).isEmpty());
    // Missing numbers leave no gap; a start that is no page shows nothing.
    EXPECT_EQ(Pickers::visibleHymnQuickNumbers({250, 3, 1, 100, 101}, 1), (QList<qint64>{1, 3, 100}));
    EXPECT_TRUE(Pickers::visibleHymnQuickNumbers({1, 3}, 201).isEmpty());
    // The first page starts at 1 even though the lowest number is 3, and the end comes from the
    // highest number, 150, not from how many numbers there are.
    EXPECT_EQ(Pickers::hymnQuickPages({3, 150}), (QList<HymnQuickPage>{{1, 100}, {101, 150}}));
}

TEST(SermonQuickPickers, BooksOfATestamentAreCutIntoAtMostThreeRows) {
    // The row length is the book count divided by three, rounded up. Seven books give a length of
    // 3 and so rows of 3, 3 and 1; two books give a length of 1 and only two rows; no books give
    // no rows at all.
    const struct {
        int books;
        QList<int> rows;
    } cases[] = {{39, {13, 13, 13}}, {27, {9, 9, 9}}, {7, {3, 3, 1}}, {2, {1, 1}}, {0, {}}};
    for (const auto& c : cases) {
        // Default-made books are enough, because only the row sizes are compared.
        QList<BibleQuickBook> books(c.books);
        QList<int> sizes;
        for (const auto& row : Pickers::bibleQuickBookRows(books)) sizes.append(row.size());
        EXPECT_EQ(sizes, c.rows) << c.books;
    }
}

// --- The Bible picker through the controller ----------------------------------------------------------

class SermonBiblePickerTest : public test::SermonMaterialsFixture {
protected:
    SermonBiblePickerTest() {
        // The verse numbers jump from 2 to 16, so a range such as 2 to 18 spans numbers the picker
        // does not offer.
        QMap<qint64, QList<qint64>> verses;
        for (qint64 chapter = 1; chapter <= 5; ++chapter) verses.insert(chapter, {1, 2, 16, 17, 18});
        state.setBibleQuickBooks(
            {BibleQuickBook{QStringLiteral("창세기"), QStringLiteral("Gen"), BibleTestament::old, {}},
             BibleQuickBook{QStringLiteral("요한복음"), QStringLiteral("John"), BibleTestament::new_,
                            verses}});
    }
    // Index 1 depends on the order in which the constructor above lists the books.
    const BibleQuickBook& john() { return state.bibleQuickBooks()[1]; }
    // The set is copied into a list to compare it with the rows below, which works only if it
    // iterates in ascending order, as in 3, 4, 5.
    QList<qint64> chapters() const {
        const auto& set = state.selectedBibleQuickChapters();
        return QList<qint64>(set.cbegin(), set.cend());
    }
};

// The steps form one sequence, each starting from what the one before left, so they cannot be
// reordered. A click outside the selection stretches it: 16 then 18 gives 16-18. A click inside a
// range collapses it to that number, so 17 leaves 17 alone, and a second click on a lone number
// removes it. A click on an end trims it: with 3-5 selected, 5 leaves 3-4, and then 3 leaves 4. A
// chapter click that extends the range also drops the verses.
TEST_F(SermonBiblePickerTest, ChapterAndVerseClicksWriteTheReference) {
    // Each step: a chapter click (verse 0) or a verse click in chapter 3, then the field and
    // the chapters selected.
    const struct {
        qint64 chapter;
        qint64 verse;
        const char* korean;
        const char* english;
        QList<qint64> selected;
    } steps[] = {
        {3, 0, "요한복음 3장", "John 3", {3}},
        {3, 16, "요한복음 3장 16절", "John 3:16", {3}},
        {3, 18, "요한복음 3장 16절 ~ 18절", "John 3:16-18", {3}},
        {3, 17, "요한복음 3장 17절", "John 3:17", {3}},
        {3, 17, "요한복음 3장", "John 3", {3}},
        {3, 18, "요한복음 3장 18절", "John 3:18", {3}},
        {3, 2, "요한복음 3장 2절 ~ 18절", "John 3:2-18", {3}},
        {5, 0, "요한복음 3장 ~ 5장", "John 3-5", {3, 4, 5}},
        {4, 0, "요한복음 4장", "John 4", {4}},
        {4, 0, "", "", {}},
        {3, 0, "요한복음 3장", "John 3", {3}},
        {5, 0, "요한복음 3장 ~ 5장", "John 3-5", {3, 4, 5}},
        {5, 0, "요한복음 3장 ~ 4장", "John 3-4", {3, 4}},
        {3, 0, "요한복음 4장", "John 4", {4}},
    };
    for (const BibleTranslation translation : {BibleTranslation::koreanRevised, BibleTranslation::niv}) {
        state.setBibleTranslation(translation);
        const bool english = translation == BibleTranslation::niv;
        // The first pass ends with chapter 4 selected. Choosing the book again gives the second
        // language an empty start; otherwise its first click on 3 would extend a leftover
        // selection.
        controller.selectBibleQuickBook(john());
        for (const auto& s : steps) {
            if (s.verse)
                controller.selectBibleQuickVerse(s.verse, s.chapter);
            else
                controller.selectBibleQuickChapter(s.chapter);
            EXPECT_EQ(state.bibleReferenceInput(), QString::fromUtf8(english ? s.english : s.korean))
                << s.chapter << ":" << s.verse;
            EXPECT_EQ(chapters(), s.selected) << s.chapter << ":" << s.verse;
            // Verse ranges exist only while one chapter is selected.
            if (s.selected.size() != 1) {
                EXPECT_TRUE(state.selectedBibleQuickVerseRanges().isEmpty());
            }
        }
    }
}

TEST_F(SermonBiblePickerTest, BookAndTestamentClicksEmptyTheFieldAndTypingIsReplaced) {
    state.setBibleReferenceInput(QStringLiteral("롬 8:28"));
    controller.selectBibleQuickBook(john());
    EXPECT_EQ(state.bibleReferenceInput(), QString());
    EXPECT_EQ(controller.selectedBibleQuickBook(), john());
    state.setBibleReferenceInput(QStringLiteral("롬 8:28"));
    // The reference is built from the picker's own book and chapter, so the typed text for another
    // book leaves no trace in it.
    controller.selectBibleQuickChapter(3);
    EXPECT_EQ(state.bibleReferenceInput(), QStringLiteral("요한복음 3장"));

    // The testament on show again keeps everything; another one resets the picker.
    controller.selectBibleQuickTestament(BibleTestament::old);
    // 요한복음 was chosen directly, without a testament click, so the old testament is still the one
    // on show although the selected book belongs to the new one.
    EXPECT_EQ(state.selectedBibleQuickBookID(), QStringLiteral("요한복음"));
    EXPECT_EQ(state.bibleReferenceInput(), QStringLiteral("요한복음 3장"));
    EXPECT_EQ(controller.visibleBibleQuickBooks().size(), 1);
    controller.selectBibleQuickTestament(BibleTestament::new_);
    EXPECT_FALSE(state.selectedBibleQuickBookID());
    EXPECT_TRUE(state.selectedBibleQuickChapters().empty());
    EXPECT_EQ(state.bibleReferenceInput(), QString());
    EXPECT_EQ(controller.visibleBibleQuickBooks().front().name, QStringLiteral("요한복음"));

    // The testaments a translation offers.
    EXPECT_EQ(quickPickerTestaments(BibleTranslation::catholic).size(), 3);
    EXPECT_EQ(quickPickerTestaments(BibleTranslation::common).size(), 3);
    EXPECT_EQ(quickPickerTestaments(BibleTranslation::niv).size(), 2);
}

TEST_F(SermonBiblePickerTest, NumberTilesWriteTheirQueryAndPreview) {
    // The number lists and the hymn title in the preview come from loaded data, so the resources
    // must be ready before the first tile click.
    prepareInitialResources();
    controller.selectHymnQuickNumber(5);
    EXPECT_EQ(state.hymnInput(), QStringLiteral("찬송가 5장"));
    // Hymn 5 has empty lyrics in the fixture, which leaves the heading as the whole preview.
    EXPECT_EQ(state.sermonPreviewText(), QStringLiteral("[찬송가 5장] <이 세상의 모든 죄를>"));
    EXPECT_TRUE(controller.isHymnQuickNumberSelected(5));
    controller.selectResponsiveReadingQuickNumber(7);
    EXPECT_EQ(state.responsiveReadingInput(), QStringLiteral("교독문 7번"));
    EXPECT_EQ(state.sermonPreviewKind(), MaterialKind::responsiveReading);
    EXPECT_EQ(controller.responsiveReadingNumbers(), (QList<qint64>{1, 7}));

    // The hymn page changes only by its own tiles.
    state.setHymnInput(QStringLiteral("찬송가 23장"));
    // No hymn 23 exists in the data, and typing its number neither moves the page nor filters the
    // tiles.
    EXPECT_EQ(controller.visibleHymnQuickNumbers(), (QList<qint64>{1, 5, 28}));
    // The only page is 1 to 28, yet a start of 101 is accepted and simply matches no hymn; the
    // page list itself stays as it was.
    controller.selectHymnQuickRange(101);
    EXPECT_TRUE(controller.visibleHymnQuickNumbers().isEmpty());
    EXPECT_EQ(controller.hymnQuickPages(), (QList<HymnQuickPage>{{1, 28}}));

    // Without a service both number lists are empty.
    shared = std::unexpected(Error(AppError(QStringLiteral("없음"))));
    // The lists react at once because access() hands out a reference to the fixture's shared
    // member, not a copy taken earlier.
    EXPECT_TRUE(controller.hymnNumbers().isEmpty());
    EXPECT_TRUE(controller.responsiveReadingNumbers().isEmpty());
}

// --- Recent queries ------------------------------------------------------------------------------------

TEST(SermonRecentQueryList, StoredFormsThatCannotBeReadCountAsNone) {
    // The text is read as a whole: a hymn member that is not a list, or one number among the Bible
    // strings, discards the valid Bible entries too. An unfamiliar member such as "future" does no
    // harm.
    const struct {
        const char* stored;
        QStringList bible;
    } cases[] = {
        {"", {}},
        {"not json", {}},
        {R"(["요3:16"])", {}},
        {R"({"bible":["요3:16"],"hymn":"28"})", {}},
        {R"({"bible":["요3:16", 3]})", {}},
        {R"({"bible":["요3:16","창1:1"],"future":[]})", {"요3:16", "창1:1"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SermonRecentQueryList::recentQueries(QString::fromUtf8(c.stored), MaterialKind::bible),
                  c.bible)
            << c.stored;

    // Remembering over an unreadable text keeps only what it writes; other members are kept.
    EXPECT_EQ(SermonRecentQueryList::remembering(R"([1])", MaterialKind::bible, QStringLiteral(" 요3:16 \n")),
              QStringLiteral(R"({"bible":["요3:16"]})"));
    EXPECT_EQ(
        SermonRecentQueryList::remembering(R"({"future":["x"]})", MaterialKind::hymn, QStringLiteral("28")),
        QStringLiteral(R"({"future":["x"],"hymn":["28"]})"));
    // A query that is blank after trimming yields no text at all, which tells the caller there is
    // nothing to write.
    EXPECT_EQ(SermonRecentQueryList::remembering(R"({})", MaterialKind::hymn, QStringLiteral(" \n ")),
              std::nullopt);
    // Clearing removes the member itself instead of leaving an empty list behind.
    EXPECT_EQ(SermonRecentQueryList::clearing(R"({"bible":["a"],"hymn":["b"]})", MaterialKind::hymn),
              QStringLiteral(R"({"bible":["a"]})"));
}

TEST(SermonRecentQueryList, TheNewestEightDistinctQueriesAreKept) {
    // After "9" pushes out "1", the repeated "3" moves to the front without costing another entry
    // its place. The five later queries then push out 2, 4, 5, 6 and 7, which leaves 3, 9 and 8 at
    // the end. Spacing and letter case make queries distinct, and a line break inside one is kept.
    QString stored;
    const char* queries[] = {"1", "2", "3",      "4",       "5",    "6",    "7",     "8",
                             "9", "3", "요3:16", "요 3:16", "John", "john", "가\n나"};
    // The result is dereferenced unchecked, which holds only while no query in the table is blank.
    for (const char* query : queries)
        stored = *SermonRecentQueryList::remembering(stored, MaterialKind::bible, QString::fromUtf8(query));
    EXPECT_EQ(SermonRecentQueryList::recentQueries(stored, MaterialKind::bible),
              (QStringList{"가\n나", "john", "John", "요 3:16", "요3:16", "3", "9", "8"}));

    // Canonically equal forms are one query: the composed form replaces the decomposed one.
    stored = *SermonRecentQueryList::remembering(stored, MaterialKind::bible, QString::fromUtf8("하나"));
    stored = *SermonRecentQueryList::remembering(
        stored, MaterialKind::bible, QString::fromUtf8("하나").normalized(QString::NormalizationForm_D));
    const QStringList kept = SermonRecentQueryList::recentQueries(stored, MaterialKind::bible);
    EXPECT_EQ(kept.size(), 8);
    // QString equality compares code units, so the two forms are counted separately and added; the
    // sum is 1 whichever spelling is kept.
    EXPECT_EQ(kept.count(QString::fromUtf8("하나")) +
                  kept.count(QString::fromUtf8("하나").normalized(QString::NormalizationForm_D)),
              1);
}

class SermonRecentQueriesTest : public test::SermonMaterialsFixture {
protected:
    // As a member of the derived class it is built after the fixture's state and queue and
    // destroyed before them, so the references it is given stay valid.
    SermonRecentQueries recent{state, t.queue()};

    SermonRecentQueriesTest() { prepareInitialResources(); }
    // The queue is run to its end so that whatever the preview sets off has reached the recent
    // list before a test reads it.
    void preview(MaterialKind kind, const QString& input) {
        state.setInput(kind, input);
        controller.previewSermonMaterial(kind);
        t.queue().runUntilIdle();
    }
    void select(MaterialKind kind) {
        state.setSermonMaterialKind(kind);
        t.queue().runUntilIdle();
    }
    QStringList bible() const { return recent.recentQueries(MaterialKind::bible); }
};

TEST_F(SermonRecentQueriesTest, OnlyANewPreviewOfTheKindOnShowIsRecordedAndOnlyWhileShown) {
    preview(MaterialKind::bible, QStringLiteral("창 1:1"));
    EXPECT_TRUE(bible().isEmpty());  // the screen is not shown

    recent.setActive(true);  // the preview present when the screen appears does not count
    t.queue().runUntilIdle();
    EXPECT_TRUE(bible().isEmpty());
    preview(MaterialKind::bible, QStringLiteral(" 창 1:2 "));
    preview(MaterialKind::bible, QStringLiteral("창세기 1:2"));  // the same text again
    // Both inputs render the same verse, so the second brings no new preview text and is not
    // recorded, and the first is stored trimmed.
    EXPECT_EQ(bible(), QStringList{QStringLiteral("창 1:2")});

    // Away and back: the query that last made the preview, not the input as edited since.
    select(MaterialKind::hymn);
    state.setBibleReferenceInput(QStringLiteral("편집 중"));
    select(MaterialKind::bible);
    // Coming back to the Bible puts its preview on show again, which counts as new and now records
    // 창세기 1:2, ahead of the older entry.
    EXPECT_EQ(bible(), (QStringList{QStringLiteral("창세기 1:2"), QStringLiteral("창 1:2")}));

    // A reading the header opens has no query behind it: nothing is recorded.
    state.setPreview(MaterialKind::bible, RenderedBibleText{QStringLiteral("[상단 말씀]"), {}, {}, true},
                     BibleTranslation::niv, std::nullopt);
    t.queue().runUntilIdle();
    select(MaterialKind::hymn);
    select(MaterialKind::bible);
    // The std::nullopt passed as the last argument leaves the preview without a query, so neither
    // setting it nor returning to it adds a third entry.
    EXPECT_EQ(bible().size(), 2);

    // A preview of another kind than the one on show is not recorded either.
    preview(MaterialKind::hymn, QStringLiteral("28"));
    EXPECT_TRUE(recent.recentQueries(MaterialKind::hymn).isEmpty());
    select(MaterialKind::hymn);
    // The hymn preview made while the Bible was on show is recorded only now, when its kind is
    // selected.
    EXPECT_EQ(recent.recentQueries(MaterialKind::hymn), QStringList{QStringLiteral("28")});

    recent.setActive(false);
    preview(MaterialKind::hymn, QStringLiteral("1"));
    EXPECT_EQ(recent.recentQueries(MaterialKind::hymn), QStringList{QStringLiteral("28")});
}

TEST_F(SermonRecentQueriesTest, ClearingOneKindAndReusingAChip) {
    // Two references separated by a line break are one query and stay a single entry.
    // rememberQuery stores directly, with no preview made and without setActive having been
    // called.
    recent.rememberQuery(MaterialKind::bible, QStringLiteral("창 1:1\n마 5:1"));
    recent.rememberQuery(MaterialKind::hymn, QStringLiteral("28"));
    recent.clearRecentQueries(MaterialKind::hymn);
    EXPECT_TRUE(recent.recentQueries(MaterialKind::hymn).isEmpty());
    // The change reaches the preferences at once. In this raw literal the backslash and n are the
    // JSON escape for the line break.
    EXPECT_EQ(t.preferences().stringValue(SermonMaterialsState::storedSermonRecentQueriesKey),
              QStringLiteral(R"({"bible":["창 1:1\n마 5:1"]})"));

    // Reusing an entry only fills the input field: it adds no duplicate to the list, and the
    // preview stays empty until one is asked for.
    recent.useRecentQuery(MaterialKind::bible, bible().front());
    EXPECT_EQ(state.bibleReferenceInput(), QStringLiteral("창 1:1\n마 5:1"));
    EXPECT_EQ(bible().size(), 1);
    EXPECT_TRUE(state.sermonPreviewText().isEmpty());
}

}  // namespace
}  // namespace vm
