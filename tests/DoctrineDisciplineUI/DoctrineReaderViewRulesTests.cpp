// What the reader's screens decide without widgets: the table of contents as a tree, the
// unavailable panel's detail and official link, the comparison's stepping and header, and the
// library's names and labels.

#include <gtest/gtest.h>

#include "DoctrineDisciplineUI/DoctrineReaderViewRules.h"
#include "DoctrineDisciplineUI/DoctrineTableOfContentsTree.h"

using namespace vm;

namespace {

// Builds one entry per depth, with ids running a, b, c by position, so {1, 3} gives "a" at depth 1
// and "b" at depth 3. Keep a list within 26 depths: the next ids would be punctuation and make the
// expected shapes hard to read.
QList<TableOfContentsEntry> entriesOfDepths(const QList<qint64>& depths) {
    QList<TableOfContentsEntry> entries;
    for (qsizetype i = 0; i < depths.size(); ++i) {
        TableOfContentsEntry entry;
        entry.id = QString(QChar(char16_t(u'a' + i)));
        entry.title = entry.id.toUpper();
        entry.depth = depths[i];
        entry.unitID = ContentUnitID(QStringLiteral("u-") + entry.id);
        entries.append(entry);
    }
    return entries;
}

// "a(b,c)d": each node's entry id, its children in brackets.
QString shape(const QList<TOCNode>& nodes) {
    QString out;
    for (const TOCNode& node : nodes) {
        out += node.entry.id;
        // A leaf adds no brackets, so siblings stand side by side and nesting shows only where a
        // node has children: "ab" is two roots, "a(b)" a parent and its child.
        if (!node.children.isEmpty()) out += QLatin1Char('(') + shape(node.children) + QLatin1Char(')');
    }
    return out;
}

}  // namespace

// In these rows an entry opens a child level only when it is deeper than the entry just before it.
// For {2, 3, 1, 2}, b nests under a, c closes that level and goes on at the top, and d nests under
// c because 2 is deeper than 1, although a also has depth 2. In {1, 3, 2, 2}, d equals c and so
// stays beside it.
TEST(TableOfContentsTree, NestsEntriesByDepthAndShowsEachOnce) {
    const struct {
        QList<qint64> depths;
        QString tree;
    } cases[] = {
        {{}, ""},
        {{1, 2, 3}, "a(b(c))"},
        {{1, 1, 1}, "abc"},
        // A child level starts at its first entry's depth.
        {{1, 3, 3}, "a(bc)"},
        // A shallower entry joins the nearest level that starts at or above it.
        {{1, 3, 2}, "a(b)c"},
        {{1, 3, 2, 2}, "a(b)cd"},
        // Shallower than the first entry: the rest goes on at the top rather than vanishing.
        {{2, 1, 1}, "abc"},
        {{2, 3, 1, 2}, "a(b)c(d)"},
        {{0, 1, 0, 1}, "a(b)c(d)"},
    };
    for (const auto& c : cases) {
        const auto entries = entriesOfDepths(c.depths);
        const QList<TOCNode> tree = TOCNode::build(entries);
        // The expected shape is printed on failure to tell which row of the table broke.
        EXPECT_EQ(shape(tree), c.tree) << c.tree.toStdString();
        // The entries travel whole, sources included.
        if (!tree.isEmpty()) {
            // The shape shows ids alone, so this compares the other fields too. The empty row has
            // to skip it, since first() needs a non-empty list.
            EXPECT_EQ(tree.first().entry, entries.first());
        }
    }
}

// The split follows the error case, not whether a pack exists: a pack that is unvalidated or lacks
// distribution rights still counts as missing text. The two cases called missingCorpusFile differ
// as well: the data source's own means missing, the one wrapped from a data pack means unreadable.
TEST(ReaderRootRules, UnavailableDetailSaysWhetherApprovedTextIsMissingOrUnreadable) {
    using Source = DoctrineDataSourceError;
    using Pack = DataPackError::Case;
    const QString missing = DoctrineRootRules::kNoApprovedText;
    const QString unreadable = DoctrineRootRules::kUnreadable;
    const struct {
        DoctrineDataSourceError error;
        QString detail;
    } cases[] = {
        {Source(Source::Case::notLoaded), missing},
        {Source(Source::Case::missingCorpusFile), missing},
        {Source::dataPack(DataPackError(Pack::noActivePack)), missing},
        {Source::dataPack(DataPackError(Pack::missingManifest)), missing},
        {Source::dataPack(DataPackError(Pack::notValidated)), missing},
        {Source::dataPack(DataPackError(Pack::distributionRightsNotApproved)), missing},
        {Source::dataPack(DataPackError(Pack::noValidActiveOrPreviousPack)), unreadable},
        {Source::dataPack(DataPackError(Pack::checksumMismatch, QStringLiteral("corpus.json"))), unreadable},
        {Source::dataPack(DataPackError(Pack::missingCorpusFile)), unreadable},
        {Source::malformedCorpus(QStringLiteral("not JSON")), unreadable},
        {Source::invalidCorpus({}), unreadable},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DoctrineRootRules::unavailableDetail(c.error), c.detail)
            << c.error.description().toStdString();
    // The rows above compare against the constants, so the wording itself is pinned only here and
    // in the next check.
    EXPECT_EQ(missing, QStringLiteral("현재 검증과 배포 허가를 마친 전문 자료가 없습니다. "
                                      "전문·검색·비교·인용을 아직 사용할 수 없습니다."));
    EXPECT_EQ(unreadable,
              QStringLiteral("자료를 읽거나 검증하지 못했습니다. 잘못된 원문을 표시하지 않도록 열기를 "
                             "중단했습니다. 자료 상태를 다시 확인하세요."));
}

// The scheme and the path are fixed, and the setting supplies the host with an optional port.
// Outer spaces are trimmed, while a space inside the host refuses the whole setting.
TEST(ReaderRootRules, OfficialPageTakesOnlyAHostFromTheSetting) {
    const QString path = QStringLiteral("/combination-resources/gyoriwa-jangjeong/gyoriwa-jangjeong-2025");
    const struct {
        std::optional<QString> host;
        std::optional<QString> url;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {QStringLiteral("church.example"), QStringLiteral("https://church.example") + path},
        {QStringLiteral(" church.example "), QStringLiteral("https://church.example") + path},
        {QStringLiteral("church.example:8443"), QStringLiteral("https://church.example:8443") + path},
        // Anything beyond a host could lead the link elsewhere.
        {QStringLiteral("https://church.example"), std::nullopt},
        {QStringLiteral("church.example/other"), std::nullopt},
        {QStringLiteral("evil.example@church.example"), std::nullopt},
        {QStringLiteral("church.example?x=1"), std::nullopt},
        {QStringLiteral("church.example#top"), std::nullopt},
        {QStringLiteral("church example"), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto url = DoctrineRootRules::officialPageURL(c.host);
        // Comparing optionals keeps "no link" apart from a link with empty text.
        EXPECT_EQ(url ? std::optional(url->toString()) : std::nullopt, c.url)
            << c.host.value_or("<none>").toStdString();
    }
}

// The index may lie outside the rows, so it is signed and each rule must cope alone. With 3 rows
// and index 7, the row shown is 2, back is on and forward is off; with index -4, row 0 is shown
// and only forward is on. No rows means no row to show, not row 0.
TEST(CompareRules, StepButtonsAndTheRowShown) {
    const struct {
        qsizetype count;
        qint64 index;
        std::optional<qsizetype> shown;
        bool back;
        bool forward;
    } cases[] = {
        {0, 0, std::nullopt, false, false},
        {1, 0, 0, false, false},
        {3, 0, 0, false, true},
        {3, 1, 1, true, true},
        {3, 2, 2, true, false},
        // An index past the end shows the last row; one below zero the first.
        {3, 7, 2, true, false},
        {3, -4, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " rows, index " << c.index);
        EXPECT_EQ(DoctrineCompareRules::shownRow(c.index, c.count), c.shown);
        // This rule gets no count, so it depends on the index alone.
        EXPECT_EQ(DoctrineCompareRules::canStepBack(c.index), c.back);
        EXPECT_EQ(DoctrineCompareRules::canStepForward(c.index, c.count), c.forward);
    }
}

TEST(CompareRules, HeaderListsTheLabelsInStringOrder) {
    using C = ComparisonChange;
    EXPECT_EQ(DoctrineCompareRules::header(0, 3, {C::renumbered, C::modified}),
              QStringLiteral("1 / 3 · 번호 변경 · 수정"));
    // The index counts from zero and the header from one, so 2 of 12 reads "3 / 12". Moved is
    // passed first yet its label comes last, which shows that the order comes from the label text
    // and not from the argument.
    EXPECT_EQ(DoctrineCompareRules::header(2, 12, {C::moved, C::modified}),
              QStringLiteral("3 / 12 · 수정 · 이동"));
    EXPECT_EQ(
        DoctrineCompareRules::header(0, 1, {C::reviewRequired, C::added, C::merged, C::split, C::deleted}),
        QStringLiteral("1 / 1 · 병합 · 분할 · 삭제 · 신설 · 확인 필요"));
}

TEST(LibraryRules, EditionNamesAndTheBookmarkLabel) {
    const QList<Edition> editions{Edition{EditionID("e25"), QStringLiteral("2025판"), 2025, {}, {}, {}},
                                  Edition{EditionID("e23"), QStringLiteral("2023판"), 2023, {}, {}, {}}};
    EXPECT_EQ(DoctrineLibraryRules::editionName(editions, EditionID("e23"), QStringLiteral("판본")),
              QStringLiteral("2023판"));
    // An id that matches no edition gives the caller's fallback text, just as having no id does
    // below.
    EXPECT_EQ(DoctrineLibraryRules::editionName(editions, EditionID("gone"), QStringLiteral("판본")),
              QStringLiteral("판본"));
    EXPECT_EQ(DoctrineLibraryRules::editionName(editions, std::nullopt, QStringLiteral("판본")),
              QStringLiteral("판본"));

    DoctrineUserLibraryState library;
    // The label names what pressing it would do: add while the unit has no bookmark, remove once
    // it has one.
    EXPECT_EQ(DoctrineLibraryRules::bookmarkLabel(library, ContentUnitID("u")), QStringLiteral("즐겨찾기"));
    // A bookmark kept under another edition still marks the unit.
    library.bookmarks.append(
        DoctrineBookmark{BookmarkID("b"), EditionID("e23"), RegulationID("r"), ContentUnitID("u"), 1});
    EXPECT_EQ(DoctrineLibraryRules::bookmarkLabel(library, ContentUnitID("u")),
              QStringLiteral("즐겨찾기 해제"));
    // The match is by unit id, so the bookmark on "u" leaves other units unmarked.
    EXPECT_EQ(DoctrineLibraryRules::bookmarkLabel(library, ContentUnitID("other")),
              QStringLiteral("즐겨찾기"));
}
