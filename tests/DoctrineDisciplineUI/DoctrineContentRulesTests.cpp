/*
 * Checks the rules that turn stored doctrine content into what the reader draws: marked text, the
 * form of a block, links that may open, table geometry and paragraph indents. Most tests run a
 * table of named cases through one function and compare whole results. The table tests follow a
 * chain in which source rows become placements, a layout takes its grid from those placements, and
 * a measuring callback supplies cell heights for the row heights and frames. No state is shared
 * between tests.
 */
#include <gtest/gtest.h>

#include <limits>

#include "DoctrineDisciplineUI/DoctrineContentRules.h"
#include "DoctrineDisciplineUI/DoctrineParagraphLayout.h"
#include "DoctrineDisciplineUI/DoctrineTableLayout.h"

using namespace vm;
using namespace Qt::StringLiterals;

namespace {

// Used as a cell span. A layout that visited each covered grid position would not finish with it,
// so these cases depend on spans being cut first.
constexpr qint64 kHuge = 1'000'000'000'000;  // 10^12

// Returns an optional so that the result fits both the rules' arguments and their expected values.
// Offsets count UTF-16 units, as QString does.
std::optional<TextOffsetRange> range(qint64 location, qint64 length) {
    return TextOffsetRange{location, length, TextOffsetEncoding::utf16};
}

TableCell cell(const QString& text, qint64 rowSpan = 1, qint64 columnSpan = 1) {
    return TableCell{text, rowSpan, columnSpan, false};
}

SourcePosition position() {
    return SourcePosition{OfficialSource{u"교리와 장정"_s, u"https://example.org/"_s}, u"p. 1"_s, 0};
}

// Builds a hit in which only the match location varies, since the rules under test look at nothing
// else here. A body hit can leave out the component, row and column.
SearchResult match(SearchMatchKind kind, std::optional<ContentBlockID> block, std::optional<TextOffsetRange> at,
                   std::optional<QString> component = std::nullopt, std::optional<qint64> row = std::nullopt,
                   std::optional<qint64> column = std::nullopt) {
    return SearchResult{u"hit"_s,
                        EditionID(u"e"_s),
                        RegulationID(u"r"_s),
                        ContentUnitID(u"u"_s),
                        SearchMatchLocation{kind, std::move(block), at, std::move(component), row, column},
                        u"…"_s,
                        position()};
}

// ---- Highlighting ---------------------------------------------------------------------------

TEST(DoctrineHighlight, MarksOnlyRangesOfPositiveLengthInsideTheTextOnCharacterBoundaries) {
    // Six UTF-16 units: syllables at 0 to 2, the pair at 3 and 4, and a syllable at 5. A range of
    // 5 with length 2 would end at 7 and is refused, not shortened to fit.
    const QString text = u"가나다\U0001F600라"_s;  // the emoji is a surrogate pair at 3 and 4
    // Three jamo form the first syllable, so a range of length 1 would cut a visible character
    // although no surrogate pair is involved.
    const QString decomposed = u"\u1112\u1161\u11AB 한"_s;
    const struct {
        const char* name;
        QString text;
        // For the two cases at the numeric limit, a plain sum of location and length overflows a
        // signed 64-bit integer. The bounds check must not depend on that sum.
        std::optional<TextOffsetRange> range;
        std::optional<TextRange> marked;
    } cases[] = {
        {"no range", text, std::nullopt, std::nullopt},
        {"length 0", text, range(1, 0), std::nullopt},
        {"negative location", text, range(-1, 2), std::nullopt},
        {"negative length", text, range(2, -1), std::nullopt},
        {"ends exactly at the end", text, range(3, 3), TextRange{3, 3}},
        {"the whole text", text, range(0, 6), TextRange{0, 6}},
        {"one past the end", text, range(5, 2), std::nullopt},
        {"starts inside the pair", text, range(4, 2), std::nullopt},
        {"ends inside the pair", text, range(2, 2), std::nullopt},
        {"the pair itself", text, range(3, 2), TextRange{3, 2}},
        {"a location that overflows", text, range(std::numeric_limits<qint64>::max(), 1), std::nullopt},
        {"a length that overflows", text, range(1, std::numeric_limits<qint64>::max()), std::nullopt},
        {"inside a decomposed syllable", decomposed, range(0, 1), std::nullopt},
        {"a decomposed syllable whole", decomposed, range(0, 3), TextRange{0, 3}},
        {"between CR and LF", u"a\r\nb"_s, range(0, 2), std::nullopt},
    };
    for (const auto& c : cases) {
        const DoctrineHighlightedText result = highlighted(c.text, c.range);
        // The text comes back unchanged even when the range is refused; a bad range costs the
        // mark, never the content.
        EXPECT_EQ(result.text, c.text) << c.name;
        EXPECT_EQ(result.marked, c.marked) << c.name;
    }
}

// ---- Unit body rules -----------------------------------------------------------------------

TEST(DoctrineUnitBodyRules, ATableComesBeforeAnImageBeforeRawTextDrawnByKind) {
    const TableContent table{{{cell(u"a"_s)}}};
    const ImageContent image{u"a.png"_s, u"그림"_s, std::nullopt};
    const struct {
        const char* name;
        ContentBlockKind kind;
        std::optional<QString> rawText;
        std::optional<TableContent> table;
        std::optional<ImageContent> image;
        // The expected form follows a fixed precedence: a table wins over an image, and an image
        // over raw text, whatever the block's kind says. The kind decides only once raw text is
        // all there is.
        DoctrineBlockContent content;
    } cases[] = {
        {"table and raw text", ContentBlockKind::table, u"글"_s, table, std::nullopt, DoctrineBlockContent::table},
        {"table and image", ContentBlockKind::paragraph, std::nullopt, table, image, DoctrineBlockContent::table},
        {"image and raw text", ContentBlockKind::image, u"글"_s, std::nullopt, image, DoctrineBlockContent::image},
        {"heading", ContentBlockKind::heading, u""_s, std::nullopt, std::nullopt, DoctrineBlockContent::headingText},
        {"attachment", ContentBlockKind::attachment, u"별지"_s, std::nullopt, std::nullopt,
         DoctrineBlockContent::attachmentText},
        {"paragraph", ContentBlockKind::paragraph, u"글"_s, std::nullopt, std::nullopt,
         DoctrineBlockContent::selectableText},
        {"note", ContentBlockKind::note, u"글"_s, std::nullopt, std::nullopt, DoctrineBlockContent::selectableText},
        {"nothing", ContentBlockKind::paragraph, std::nullopt, std::nullopt, std::nullopt,
         DoctrineBlockContent::none},
    };
    for (const auto& c : cases) {
        const ContentBlock block{ContentBlockID(u"b"_s), c.kind, c.rawText, c.table, c.image, position()};
        EXPECT_EQ(DoctrineUnitBodyRules::content(block), c.content) << c.name;
        // Citation goes with selectable text alone. A table block that also carries raw text
        // therefore offers none, and neither do headings and attachments.
        EXPECT_EQ(DoctrineUnitBodyRules::offersParagraphCitation(block),
                  c.content == DoctrineBlockContent::selectableText)
            << c.name;
    }
}

TEST(DoctrineUnitBodyRules, AMatchTintsItsBlockAndMarksTextOnlyForBodyTextOrItsOwnTitle) {
    const ContentBlock paragraph{ContentBlockID(u"b1"_s), ContentBlockKind::paragraph, u"본문"_s,
                                 std::nullopt, std::nullopt, position()};
    // The empty braces leave out the component; the two zeros are the cell's row and column.
    const auto cellHit = match(SearchMatchKind::tableCellText, ContentBlockID(u"b1"_s), range(0, 1), {}, 0, 0);
    EXPECT_TRUE(DoctrineUnitBodyRules::holdsMatch(cellHit, paragraph));
    // The range counts from the start of a cell's text, so applying it to the block's own text
    // would mark the wrong characters.
    EXPECT_EQ(DoctrineUnitBodyRules::textRange(cellHit, paragraph), std::nullopt);
    // The location is passed on because the kind and block identifier fit. This block holds no
    // table, so the rule does not depend on one being there.
    EXPECT_EQ(DoctrineUnitBodyRules::tableMatch(cellHit, paragraph), cellHit.matchLocation);

    const auto bodyHit = match(SearchMatchKind::bodyText, ContentBlockID(u"b1"_s), range(0, 1));
    EXPECT_EQ(DoctrineUnitBodyRules::textRange(bodyHit, paragraph), range(0, 1));
    // Same kind and range but another block, so all three rules must turn it down.
    const auto elsewhere = match(SearchMatchKind::bodyText, ContentBlockID(u"b2"_s), range(0, 1));
    EXPECT_FALSE(DoctrineUnitBodyRules::holdsMatch(elsewhere, paragraph));
    EXPECT_EQ(DoctrineUnitBodyRules::textRange(elsewhere, paragraph), std::nullopt);
    EXPECT_EQ(DoctrineUnitBodyRules::tableMatch(elsewhere, paragraph), std::nullopt);

    // A title match names its component; the identifiers compare as canonically equal text.
    const HierarchyComponent title{u"\u1112\u1161\u11AB"_s, HierarchyKind::chapter, u"제1장"_s};
    // The identifier here is one precomposed syllable and the title's is three jamo. QString's own
    // comparison works on code units and would treat them as different.
    const auto titleHit = match(SearchMatchKind::hierarchyTitle, std::nullopt, range(0, 2), u"한"_s);
    EXPECT_EQ(DoctrineUnitBodyRules::headingRange(titleHit, title), range(0, 2));
    const auto otherTitle = match(SearchMatchKind::hierarchyTitle, std::nullopt, range(0, 2), u"다른"_s);
    EXPECT_EQ(DoctrineUnitBodyRules::headingRange(otherTitle, title), std::nullopt);
    // Carries the right component but is a body match, which shows that the kind is checked as
    // well as the identifier.
    const auto bodyWithComponent = match(SearchMatchKind::bodyText, std::nullopt, range(0, 2), u"한"_s);
    EXPECT_EQ(DoctrineUnitBodyRules::headingRange(bodyWithComponent, title), std::nullopt);
    EXPECT_EQ(DoctrineUnitBodyRules::headingAnchor(u"c1"_s), u"heading:c1"_s);
}

TEST(DoctrineSourceLink, OnlyWebAddressesInAnyCaseOpen) {
    const struct {
        QString url;
        bool opens;
    } cases[] = {
        {u"https://example.org/a b"_s, true},  {u"HTTPS://EXAMPLE.ORG/"_s, true}, {u"http://example.org"_s, true},
        {u"ftp://example.org/file"_s, false},  {u"file:///etc/passwd"_s, false}, {u"javascript:alert(1)"_s, false},
        {u"mailto:someone@example.org"_s, false}, {u"example.org/path"_s, false}, {u""_s, false},
    };
    // The scheme decides. An address without one, such as a bare host and path, does not open,
    // while a space in the path is tolerated.
    for (const auto& c : cases) {
        const auto url = doctrineSourceLinkURL(OfficialSource{u"출처"_s, c.url});
        EXPECT_EQ(url.has_value(), c.opens) << c.url.toStdString();
        if (url) {
            // QUrl stores schemes in lower case, so the upper-case address also passes this
            // comparison.
            EXPECT_TRUE(url->scheme() == u"http"_s || url->scheme() == u"https"_s);
        }
    }
}

// ---- Tables --------------------------------------------------------------------------------

TEST(DoctrineTablePlacement, PlacesSpannedCellsAroundTheCellsOfRowsAbove) {
    using P = DoctrineTablePlacement;
    const struct {
        const char* name;
        QList<QList<TableCell>> rows;
        // Each placement lists source row, source column, grid row, grid column, row span and
        // column span. In the first case C is source cell (1, 0) but lands in grid column 1,
        // because A still covers column 0 of that row.
        QList<P> placements;
        // Never below 1, even for a table without cells, and the same holds for the grid rows.
        qint64 columns;
        qint64 gridRows;
    } cases[] = {
        {"a row span", {{cell(u"A"_s, 2), cell(u"B"_s)}, {cell(u"C"_s)}},
         {P{0, 0, 0, 0, 2, 1}, P{0, 1, 0, 1, 1, 1}, P{1, 0, 1, 1, 1, 1}}, 2, 2},
        {"a column span", {{cell(u"A"_s, 1, 2)}, {cell(u"B"_s), cell(u"C"_s), cell(u"D"_s)}},
         {P{0, 0, 0, 0, 1, 2}, P{1, 0, 1, 0, 1, 1}, P{1, 1, 1, 1, 1, 1}, P{1, 2, 1, 2, 1, 1}}, 3, 2},
        {"spans of 0 and below", {{cell(u"A"_s, 0, -1), cell(u"B"_s, -1, 0)}, {cell(u"C"_s)}},
         {P{0, 0, 0, 0, 1, 1}, P{0, 1, 0, 1, 1, 1}, P{1, 0, 1, 0, 1, 1}}, 2, 2},
        {"rows of different lengths", {{cell(u"A"_s)}, {cell(u"B"_s), cell(u"C"_s)}},
         {P{0, 0, 0, 0, 1, 1}, P{1, 0, 1, 0, 1, 1}, P{1, 1, 1, 1, 1, 1}}, 2, 2},
        // Stored spans have no bound: they are cut to the rows left and the number of cells.
        {"a span of 10^12 rows and columns", {{cell(u"A"_s, kHuge, kHuge), cell(u"B"_s)}, {cell(u"C"_s)}},
         {P{0, 0, 0, 0, 2, 3}, P{0, 1, 0, 3, 1, 1}, P{1, 0, 1, 3, 1, 1}}, 4, 2},
        {"no rows", {}, {}, 1, 1},
        {"only empty rows", {{}, {}}, {}, 1, 1},
    };
    for (const auto& c : cases) {
        // In the 10^12 case there are two rows and three cells, so A is cut to 2 rows by 3
        // columns. B then starts at column 3, and so does C below it, which makes four columns.
        // Spans of 0 or less count as 1.
        const QList<P> placements = P::make(c.rows);
        EXPECT_EQ(placements, c.placements) << c.name;
        const DoctrineSpannedTableLayout layout{placements};
        EXPECT_EQ(layout.columnCount(), c.columns) << c.name;
        EXPECT_EQ(layout.rowCount(), c.gridRows) << c.name;
    }
}

TEST(DoctrineTablePlacement, ATallTableOfHugeSpansStaysWithinItsRows) {
    QList<QList<TableCell>> rows;
    // Every row holds one huge cell and one plain cell, giving 600 placements from 300 rows.
    for (int r = 0; r < 300; ++r) rows.append({cell(u"x"_s, kHuge, kHuge), cell(u"y"_s)});
    const QList<DoctrineTablePlacement> placements = DoctrineTablePlacement::make(rows);
    ASSERT_EQ(placements.size(), 600);
    // The first row has all 300 rows left below its top edge, so its huge cell is cut to exactly
    // that.
    EXPECT_EQ(placements.front().rowSpan, 300);
    EXPECT_EQ(placements.back().rowSpan, 1);
    const DoctrineSpannedTableLayout layout{placements};
    EXPECT_EQ(layout.rowCount(), 300);
    // The callback gets a placement's index and the width offered to it, and returns the height it
    // needs. A constant is enough here because only the number of rows is checked.
    const auto metrics = layout.metrics(800, [](qsizetype, double) { return 10.0; });
    EXPECT_EQ(metrics.rowHeights.size(), 300);
}

TEST(DoctrineSpannedTableLayout, ColumnsShareTheWidthAndRowsFitTheirTallestCell) {
    const auto rowOf = [](int n) {
        QList<TableCell> row;
        for (int i = 0; i < n; ++i) row.append(cell(u"c"_s));
        return row;
    };
    // Less than the minimum row height of 32, so the heights expected below show that minimum and
    // not the measured value.
    const auto short20 = [](qsizetype, double) { return 20.0; };

    // Four columns in 300: each column is 100 wide and the table 400.
    const DoctrineSpannedTableLayout four{DoctrineTablePlacement::make({rowOf(4)})};
    // An even share would be 75, which is under the minimum column width, so the table becomes
    // wider than the space offered.
    const auto narrow = four.metrics(300, short20);
    EXPECT_DOUBLE_EQ(narrow.columnWidth, 100);
    EXPECT_EQ(four.sizeThatFits(300.0, short20), QSizeF(400, 32));

    // No width offered: laid out in 600.
    const DoctrineSpannedTableLayout two{DoctrineTablePlacement::make({rowOf(2)})};
    EXPECT_EQ(two.sizeThatFits(std::nullopt, short20), QSizeF(600, 32));

    // Empty: one row 32 high, one column as wide as offered, at least 100.
    const DoctrineSpannedTableLayout empty{DoctrineTablePlacement::make({{}})};
    EXPECT_EQ(empty.sizeThatFits(250.0, short20), QSizeF(250, 32));
    // The offered 50 is raised to the minimum column width. An empty table follows the same limit
    // as one with cells.
    EXPECT_EQ(empty.sizeThatFits(50.0, short20), QSizeF(100, 32));

    // A cell over two rows needing 90 makes each of them at least 45; short rows stay 32. It is
    // measured at the width of the columns it spans.
    const DoctrineSpannedTableLayout spanned{
        DoctrineTablePlacement::make({{cell(u"tall"_s, 2, 2), cell(u"b"_s)}, {cell(u"c"_s)}, {rowOf(3)}})};
    // Records the width passed for each measurement, so the test can check what a spanning cell
    // was offered.
    QList<double> offered;
    const auto metrics = spanned.metrics(600, [&](qsizetype index, double width) {
        offered.append(width);
        return index == 0 ? 90.0 : 20.0;
    });
    // The tall cell's 90 is shared by two rows, 45 each, which is more than the 20 that its
    // neighbours need. The third row holds only short cells and keeps the minimum of 32.
    EXPECT_EQ(metrics.rowHeights, (QList<double>{45, 45, 32}));
    // Three columns share 600, so each is 200 wide and the cell over two of them is measured at
    // 400. A narrower width would wrap its text and overstate its height.
    EXPECT_DOUBLE_EQ(offered.front(), 400);
    // The bounds supply the origin and the width. Their height is 0 here, and the frames still get
    // full row heights.
    const QList<QRectF> frames = spanned.frames(QRectF(10, 20, 600, 0), [](qsizetype index, double) {
        return index == 0 ? 90.0 : 20.0;
    });
    EXPECT_EQ(frames[0], QRectF(10, 20, 400, 90));
    // Starts at 10 + 400 and fills the whole row height of 45 although it asked for only 20, so
    // neighbouring cells end on the same line.
    EXPECT_EQ(frames[1], QRectF(410, 20, 200, 45));
    EXPECT_EQ(frames[2], QRectF(410, 65, 200, 45));
    // The third row starts below both 45-high rows, at 20 + 90.
    EXPECT_EQ(frames[3], QRectF(10, 110, 200, 32));
}

TEST(DoctrineTableCellRules, ATableCellMatchMarksOnlyItsSourceCell) {
    // Names source row 0 and source column 1, counted as stored and not as placed in the grid.
    const SearchMatchLocation at{SearchMatchKind::tableCellText, ContentBlockID(u"t"_s), range(0, 2), {}, 0, 1};
    // The cell at source row 0, column 1 sits in grid column 2 behind a spanned cell; it is
    // still the one marked.
    const auto placements = DoctrineTablePlacement::make({{cell(u"A"_s, 1, 2), cell(u"목표"_s)}});
    // Guards the point of the test: if the source and grid columns were equal, mixing them up
    // would go unnoticed below.
    ASSERT_EQ(placements[1].column, 2);
    EXPECT_EQ(DoctrineTableCellRules::highlightRange(at, placements[1].sourceRow, placements[1].sourceColumn),
              range(0, 2));
    EXPECT_EQ(DoctrineTableCellRules::highlightRange(at, 0, 0), std::nullopt);
    // The column is right and the row is wrong, so both have to agree.
    EXPECT_EQ(DoctrineTableCellRules::highlightRange(at, 1, 1), std::nullopt);

    // Each copy changes one field of a location that matches, so a refusal can only come from that
    // field.
    SearchMatchLocation body = at;
    body.kind = SearchMatchKind::bodyText;
    EXPECT_EQ(DoctrineTableCellRules::highlightRange(body, 0, 1), std::nullopt);
    SearchMatchLocation noColumn = at;
    noColumn.tableColumn.reset();
    EXPECT_EQ(DoctrineTableCellRules::highlightRange(noColumn, 0, 1), std::nullopt);
    EXPECT_EQ(DoctrineTableCellRules::highlightRange(std::nullopt, 0, 1), std::nullopt);

    // Rows and columns count from 0 in the code and from 1 in the spoken name.
    EXPECT_EQ(DoctrineTableCellRules::accessibleName(0, 1, u"값"_s), u"1행 2열, 값"_s);
}

// ---- Paragraph markers ---------------------------------------------------------------------

TEST(DoctrineParagraphLayout, FindsTheMarkerThatOpensAParagraphAndItsLevel) {
    using DoctrineParagraphLayout::Marker;
    // A marker holds a number for its form, the range of the marker itself, and a range that also
    // takes in the blanks around it. In the second case two leading spaces put the marker at 2 to
    // 7, while the wider range runs from 0 through the tab at 8.
    const struct {
        QString text;
        // Numbered and lettered forms need a blank or the end of the text after them, which keeps
        // 3.14 from reading as item 3. A circled number needs neither.
        std::optional<Marker> marker;
    } cases[] = {
        {u"제3조의2 목적"_s, Marker{1, {0, 5}, {0, 6}}},
        {u"  제 12 조\t내용"_s, Marker{1, {2, 6}, {0, 9}}},
        {u"①항목"_s, Marker{2, {0, 1}, {0, 1}}},
        {u"㊿ 끝"_s, Marker{2, {0, 1}, {0, 2}}},
        {u"1. 항목"_s, Marker{3, {0, 2}, {0, 3}}},
        {u"12."_s, Marker{3, {0, 3}, {0, 3}}},
        {u"3.14는 소수입니다"_s, std::nullopt},
        {u"1) 항목"_s, Marker{4, {0, 2}, {0, 3}}},
        {u"(1) 항목"_s, Marker{5, {0, 3}, {0, 4}}},
        {u"가. 항목"_s, Marker{5, {0, 2}, {0, 3}}},
        {u"가) 항목"_s, Marker{6, {0, 2}, {0, 3}}},
        {u"(가) 항목"_s, Marker{6, {0, 3}, {0, 4}}},
        {u"가나. 항목"_s, std::nullopt},
        {u"가.항목"_s, std::nullopt},
        {u"본문 1. 중간"_s, std::nullopt},
        {u""_s, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto paragraphs = DoctrineParagraphLayout::paragraphs(c.text);
        // The empty text also yields one paragraph, so callers always have a first entry to read.
        // The ASSERT protects the index below.
        ASSERT_EQ(paragraphs.size(), 1) << c.text.toStdString();
        EXPECT_EQ(paragraphs[0].marker, c.marker) << c.text.toStdString();
    }
    // The level is the form's number less one, so form 1 sits at level 0.
    EXPECT_EQ(Marker({3, {}, {}}).level(), 2);
    EXPECT_EQ(Marker({6, {}, {}}).level(), 5);
}

TEST(DoctrineParagraphLayout, SplitsParagraphsAtEveryTerminatorAndReportsWholeTextOffsets) {
    using DoctrineParagraphLayout::Marker;
    using DoctrineParagraphLayout::Paragraph;
    // CR LF counts as one terminator of length 2, while U+2028 does not split and stays inside the
    // fourth paragraph. That paragraph runs from 17 to 21.
    const QString text = u"1. 가\r\n2) 나\r(가) 다\u2029① 라\u2028줄\n"_s;
    const QList<Paragraph> expected{
        {{0, 4}, 2, Marker{3, {0, 2}, {0, 3}}},
        {{6, 4}, 1, Marker{4, {6, 2}, {6, 3}}},
        {{11, 5}, 1, Marker{6, {11, 3}, {11, 4}}},
        {{17, 5}, 1, Marker{2, {17, 1}, {17, 2}}},
        {{23, 0}, 0, std::nullopt},
    };
    // Each entry holds its range without the terminator, the terminator's length and the marker.
    // Marker ranges count from the start of the whole text, as with the second one at 6. The final
    // newline opens an empty paragraph at 23, just past the last character.
    EXPECT_EQ(DoctrineParagraphLayout::paragraphs(text), expected);
}

TEST(DoctrineParagraphLayout, OnlyALongTextOfCharactersThatNeedNoShapingIsLaidOutWithout) {
    const qsizetype n = DoctrineParagraphLayout::kUnshapedLength;
    // A long text of the rule book's own characters, with one character of a case put in its middle.
    const auto longWith = [n](const QString& piece) {
        // The phrase is longer than 40 units, so n / 40 + 1 repeats exceed n even though the
        // division rounds down.
        QString text = u"제12조 ① 교회는 총회(總會)의 規定에 따라 — “Grace” 1.5%를 가진다. ㉑ ※ "_s.repeated(n / 40 + 1);
        // Placed in the middle so that a check of only the beginning or the end would miss it. The
        // phrase has no surrogate pairs, so the cut cannot split one.
        text.insert(text.size() / 2, piece);
        return text;
    };
    struct Case {
        const char* name;
        QString text;
        // Both conditions must hold: n - 1 plain syllables are still too short, and one unsuitable
        // piece rules out the whole long text.
        bool unshaped;
    } cases[] = {
        {"short", u"교회는 총회의 규정에 따라"_s, false},
        {"just too short", u"가"_s.repeated(n - 1), false},
        {"long", longWith({}), true},
        {"full-width", longWith(u"ＡＢ（가）"_s), true},
        {"combining mark", longWith(u"é"_s), false},
        {"conjoining jamo", longWith(u"가"_s), false},
        {"old Hangul extended jamo", longWith(u"ힰ"_s), false},
        {"Arabic", longWith(u"عربي"_s), false},
        {"Thai", longWith(u"กิ"_s), false},
        {"emoji sequence", longWith(u"👨‍👩"_s), false},
        {"variation selector", longWith(u"❤️"_s), false},
        {"zero width joiner", longWith(u"‍"_s), false},
        {"direction mark", longWith(u"‏"_s), false},
        {"tone mark", longWith(u"〮"_s), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DoctrineParagraphLayout::laysOutWithoutShaping(c.text), c.unshaped) << c.name;
}

TEST(DoctrineParagraphLayout, TheIndentStepGrowsWithTheSizeUpTo25) {
    // 18.7 is 17 times 1.1, compared with a tolerance because 1.1 has no exact binary form. At
    // that rate size 30 would give 33, so the next line sees the cap.
    EXPECT_NEAR(DoctrineParagraphLayout::indentStep(17), 18.7, 1e-9);
    EXPECT_DOUBLE_EQ(DoctrineParagraphLayout::indentStep(30), 25);
    // In the (?x) mode, unescaped whitespace in a pattern is ignored, so the line breaks are
    // layout and match nothing. This check and the count below still fix them, so reformatting the
    // pattern fails the test even when its matches stay the same.
    EXPECT_TRUE(DoctrineParagraphLayout::pattern().startsWith(u"(?x) ^[\\p{Zs}\\t]*\n(?:\n"_s));
    EXPECT_EQ(DoctrineParagraphLayout::pattern().count(u'\n'), 9);
}

}  // namespace
