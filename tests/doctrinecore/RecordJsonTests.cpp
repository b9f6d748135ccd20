/*
 * Checks the JSON form, equality and display path of the corpus records. Records built by the
 * fixtures go out to JSON and back, while hand-written JSON shows what reading accepts and
 * refuses. The largest test compares two routes to a corpus, a reader fed in pieces and a read of
 * the whole document, over many documents and cut places. The remaining tests pin down enumeration
 * texts, set handling and field-by-field comparison.
 */
#include <gtest/gtest.h>

#include "DoctrineFixtures.h"
#include "DoctrineDisciplineUI/DoctrineSyntheticExampleData.h"

using namespace vm;
using namespace vm::fixtures;

namespace {

// A complete position value that is spliced into larger JSON texts, so that those cases do not
// fail for want of one.
const char* const kPosition =
    R"({"source":{"title":"t","url":"https://example.org/"},"locator":"l","ordinal":1})";

// `members` is a comma-separated list without outer braces and must not be empty, since a comma is
// put before it. Passing `"kind":"note"` gives an object with id, sourcePosition and kind.
QByteArray blockJson(const char* members) {
    return QByteArray(R"({"id":"b1","sourcePosition":)") + kPosition + "," + members + "}";
}

template <class T>
bool readsBytes(const QByteArray& json) {
    return reads<T>(json.constData());
}

}  // namespace

// Each comparison sets an optional against the record itself, so a failed read counts as a
// difference. The samples favour values that a careless writer or reader would alter.
TEST(DoctrineRecordJson, EveryRecordRoundTrips) {
    ContentBlock table =
        tableBlock(QStringLiteral("t1"), {{QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("c")}});
    table.table->rows[0][0].rowSpan = 0;  // spans are carried as stored
    table.table->rows[0][1].columnSpan = -2;
    // The table now has rows of two cells and one cell, unusual spans and one header cell, and all
    // of it must come back unchanged.
    table.table->rows[1][0].isHeader = true;
    // One unit holds a text with a line break, the table, and images with and without a caption,
    // so the payload kinds are read side by side.
    ContentUnit u =
        unit(QStringLiteral("u1"), QStringLiteral("e1"), QStringLiteral("r1"),
             {textBlock(QStringLiteral("b1"), QStringLiteral("본문\n둘째 줄")), table,
              imageBlock(QStringLiteral("i1"), QStringLiteral("그림"), QStringLiteral("설명")),
              imageBlock(QStringLiteral("i2"), QStringLiteral("그림"), std::nullopt)},
             {HierarchyComponent{QStringLiteral("h1"), HierarchyKind::chapter, QStringLiteral("제1장")}});
    TableOfContentsEntry entry = tocEntry(QStringLiteral("toc1"), QStringLiteral("u1"));
    entry.depth = 9007199254740993LL;  // beyond a double's exact range

    EXPECT_EQ(roundTrip(edition(QStringLiteral("e1"))), edition(QStringLiteral("e1")));
    EXPECT_EQ(roundTrip(regulation(QStringLiteral("r1"), QStringLiteral("e1"))),
              regulation(QStringLiteral("r1"), QStringLiteral("e1")));
    EXPECT_EQ(roundTrip(u), u);
    EXPECT_EQ(roundTrip(entry), entry);
    // A trip through a double would round this to 9007199254740992. The literal checks the value
    // itself, beyond the equality of the two records.
    EXPECT_EQ(roundTrip(entry)->depth, 9007199254740993LL);

    // The target list is empty and the change set has two members, so empty and filled lists
    // appear in one record.
    const EditionCrosswalk c =
        crosswalk(QStringLiteral("c1"), QStringLiteral("e1"), QStringLiteral("e2"), {QStringLiteral("u1")},
                  {}, {ComparisonChange::split, ComparisonChange::moved}, CrosswalkReviewStatus::reviewed, 1);
    EXPECT_EQ(roundTrip(c), c);
    const DoctrineComparisonResult row(c, {u}, {});
    EXPECT_EQ(roundTrip(row), row);

    // The location points at row 1, column 0 of the table above, the cell holding "c", with a
    // range starting at 0 and one unit long. The round trip compares the fields but does not look
    // the match up.
    const SearchResult result{
        QStringLiteral("u1:tableCellText:t1:1:0:0:1"),
        EditionID(QStringLiteral("e1")),
        RegulationID(QStringLiteral("r1")),
        ContentUnitID(QStringLiteral("u1")),
        SearchMatchLocation{SearchMatchKind::tableCellText, ContentBlockID(QStringLiteral("t1")),
                            TextOffsetRange{0, 1}, std::nullopt, 1, 0},
        QStringLiteral("c"),
        position(11)};
    EXPECT_EQ(roundTrip(result), result);

    const CorpusValidationIssue issue(CorpusValidationIssue::Code::missingTOCUnit, QStringLiteral("toc1"),
                                      QStringLiteral("TOC entry refers to a missing unit."));
    EXPECT_EQ(roundTrip(issue), issue);

    const DoctrineCorpus corpus{{edition(QStringLiteral("e1"))},
                                {regulation(QStringLiteral("r1"), QStringLiteral("e1"))},
                                {u},
                                {entry},
                                {c}};
    // The corpus goes through its own `encode` and `decode` and not through `roundTrip`, so the
    // byte-level entry points are tested too. The assertion prints the read error and stops before
    // an empty result is dereferenced.
    const auto decoded = DoctrineCorpus::decode(corpus.encode());
    ASSERT_TRUE(decoded.has_value()) << decoded.error().description().toStdString();
    EXPECT_EQ(*decoded, corpus);
}

// An empty text is still present: the block below is given an empty QString and keeps its
// `rawText` key, while the table and image it does not have leave no key.
TEST(DoctrineRecordJson, AbsentOptionalsAreOmittedAndNullReadsAsAbsent) {
    // Only the keys that are present are written.
    EXPECT_EQ(keysOf(textBlock(QStringLiteral("b"), QString()).toJson()),
              (QStringList{"id", "kind", "rawText", "sourcePosition"}));
    EXPECT_EQ(keysOf(imageBlock(QStringLiteral("i"), QStringLiteral("a"), std::nullopt).image->toJson()),
              (QStringList{"alternativeText", "resourcePath"}));
    const SearchMatchLocation body{SearchMatchKind::bodyText,
                                   ContentBlockID(QStringLiteral("b")),
                                   TextOffsetRange{1, 2},
                                   std::nullopt,
                                   std::nullopt,
                                   std::nullopt};
    EXPECT_EQ(keysOf(body.toJson()), (QStringList{"blockID", "kind", "originalTextRange"}));
    // A title match has no block, so `blockID` is left out as well.
    const SearchMatchLocation title{SearchMatchKind::regulationTitle,
                                    std::nullopt,
                                    TextOffsetRange{0, 2},
                                    std::nullopt,
                                    std::nullopt,
                                    std::nullopt};
    EXPECT_EQ(keysOf(title.toJson()), (QStringList{"kind", "originalTextRange"}));

    // The null caption reads as absent and is then left out on writing, so null does not survive a
    // round trip.
    const auto image =
        ImageContent::fromJson(parseJson(R"({"resourcePath":"a.png","alternativeText":"x","caption":null})"));
    ASSERT_TRUE(image.has_value());
    EXPECT_FALSE(image->caption.has_value());
    EXPECT_FALSE(image->toJson().contains(QStringLiteral("caption")));

    // The row is null, the range has no key at all, and the column is 3. Each optional is read by
    // itself, so an absent row does not discard the column.
    const auto location = SearchMatchLocation::fromJson(
        parseJson(R"({"kind":"tableCellText","blockID":"b","tableRow":null,"tableColumn":3})"));
    ASSERT_TRUE(location.has_value());
    EXPECT_FALSE(location->tableRow.has_value());
    EXPECT_EQ(location->tableColumn, 3);
    EXPECT_FALSE(location->toJson().contains(QStringLiteral("tableRow")));

    // This note has neither text nor table and still reads. Reading checks the shape of the JSON
    // and not whether the payload suits the kind.
    const auto block = ContentBlock::fromJson(
        parseJson(blockJson(R"("kind":"note","rawText":null,"table":null)").constData()));
    ASSERT_TRUE(block.has_value());
    EXPECT_FALSE(block->rawText.has_value());
    EXPECT_FALSE(block->table.has_value());
}

// Reading is strict about keys, types and enumeration texts, but not about meaning. Zero and
// negative spans, a depth of -3 and uneven rows are accepted, and unknown keys are ignored. A
// fraction, a number in quotes or a text in the wrong case is refused.
TEST(DoctrineRecordJson, StrictReadingRejectsWhatIsNotThere) {
    // Ends right after the `sourcePosition` key, so `kPosition` and a closing brace must follow
    // it.
    const char* const unitTail = R"("editionID":"e","regulationID":"r","hierarchy":[],"sourcePosition":)";
    // The reads run while the array is being built, and the loop at the end compares stored
    // results. The depth 9223372036854775808 is 2^63, one more than a signed 64-bit integer can
    // hold, so it must fail and not wrap or round.
    struct Case {
        const char* name;
        bool reads;
        bool expected;
    } cases[] = {
        {"edition complete",
         reads<Edition>(
             R"({"id":"e","displayName":"d","editionYear":2024,"officialWebPublicationDate":"x","materialRevision":"m","dataPackVersion":"1"})"),
         true},
        {"edition without dataPackVersion",
         reads<Edition>(
             R"({"id":"e","displayName":"d","editionYear":2024,"officialWebPublicationDate":"x","materialRevision":"m"})"),
         false},
        {"edition year as a fraction",
         reads<Edition>(
             R"({"id":"e","displayName":"d","editionYear":2024.5,"officialWebPublicationDate":"x","materialRevision":"m","dataPackVersion":"1"})"),
         false},
        {"edition year as a string",
         reads<Edition>(
             R"({"id":"e","displayName":"d","editionYear":"2024","officialWebPublicationDate":"x","materialRevision":"m","dataPackVersion":"1"})"),
         false},
        {"regulation with an empty hierarchy path",
         reads<Regulation>(R"({"id":"r","editionID":"e","displayName":"n","stableHierarchyPath":[]})"), true},
        {"regulation path holding a number",
         reads<Regulation>(R"({"id":"r","editionID":"e","displayName":"n","stableHierarchyPath":[1]})"),
         false},
        {"hierarchy kind exactly",
         reads<HierarchyComponent>(R"({"id":"h","kind":"appendix","displayTitle":"t"})"), true},
        {"hierarchy kind capitalised",
         reads<HierarchyComponent>(R"({"id":"h","kind":"Article","displayTitle":"t"})"), false},
        {"hierarchy kind unlisted",
         reads<HierarchyComponent>(R"({"id":"h","kind":"volume","displayTitle":"t"})"), false},
        {"source with an unknown key",
         reads<OfficialSource>(R"({"title":"t","url":"https://example.org/","extra":1})"), true},
        {"source with an empty url", reads<OfficialSource>(R"({"title":"t","url":""})"), false},
        {"source with a space in the url",
         reads<OfficialSource>(R"({"title":"t","url":"https://example.org/a b"})"), false},
        {"position without ordinal",
         reads<SourcePosition>(R"({"source":{"title":"t","url":"https://e.org/"},"locator":"l"})"), false},
        {"cell with zero span",
         reads<TableCell>(R"({"rawText":"","rowSpan":0,"columnSpan":-1,"isHeader":false})"), true},
        {"cell without rowSpan", reads<TableCell>(R"({"rawText":"","columnSpan":1,"isHeader":false})"),
         false},
        {"cell header as a number",
         reads<TableCell>(R"({"rawText":"","rowSpan":1,"columnSpan":1,"isHeader":1})"), false},
        {"table with uneven rows",
         reads<TableContent>(R"({"rows":[[{"rawText":"a","rowSpan":1,"columnSpan":1,"isHeader":true}],[]]})"),
         true},
        {"table row that is not an array", reads<TableContent>(R"({"rows":[{}]})"), false},
        {"block kind listItem", readsBytes<ContentBlock>(blockJson(R"("kind":"listItem","rawText":"x")")),
         true},
        {"block kind list_item", readsBytes<ContentBlock>(blockJson(R"("kind":"list_item","rawText":"x")")),
         false},
        {"block kind ListItem", readsBytes<ContentBlock>(blockJson(R"("kind":"ListItem","rawText":"x")")),
         false},
        {"block breaking the payload rule still reads",
         readsBytes<ContentBlock>(blockJson(R"("kind":"paragraph","rawText":"x","table":{"rows":[]})")),
         true},
        {"block without sourcePosition", reads<ContentBlock>(R"({"id":"b","kind":"note","rawText":"x"})"),
         false},
        {"unit with an extra key and no blocks",
         readsBytes<ContentUnit>(QByteArray(R"({"id":"u","extra":[],"blocks":[],)") + unitTail + kPosition +
                                 "}"),
         true},
        {"unit without blocks",
         readsBytes<ContentUnit>(QByteArray(R"({"id":"u",)") + unitTail + kPosition + "}"), false},
        {"toc depth negative",
         readsBytes<TableOfContentsEntry>(
             QByteArray(R"({"id":"t","title":"x","depth":-3,"unitID":"u","sourcePosition":)") + kPosition +
             "}"),
         true},
        {"toc depth 1.5",
         readsBytes<TableOfContentsEntry>(
             QByteArray(R"({"id":"t","title":"x","depth":1.5,"unitID":"u","sourcePosition":)") + kPosition +
             "}"),
         false},
        {"toc depth past 64 bits",
         readsBytes<TableOfContentsEntry>(
             QByteArray(
                 R"({"id":"t","title":"x","depth":9223372036854775808,"unitID":"u","sourcePosition":)") +
             kPosition + "}"),
         false},
        {"crosswalk change unlisted",
         reads<EditionCrosswalk>(
             R"({"id":"c","sourceEditionID":"a","targetEditionID":"b","sourceUnitIDs":[],"targetUnitIDs":[],"changes":["split","renamed"],"reviewStatus":"reviewed","evidence":[]})"),
         false},
        {"crosswalk status capitalised",
         reads<EditionCrosswalk>(
             R"({"id":"c","sourceEditionID":"a","targetEditionID":"b","sourceUnitIDs":[],"targetUnitIDs":[],"changes":[],"reviewStatus":"Reviewed","evidence":[]})"),
         false},
        {"crosswalk without evidence key",
         reads<EditionCrosswalk>(
             R"({"id":"c","sourceEditionID":"a","targetEditionID":"b","sourceUnitIDs":[],"targetUnitIDs":[],"changes":[],"reviewStatus":"reviewed"})"),
         false},
        {"range utf16", reads<TextOffsetRange>(R"({"location":1,"length":2,"encoding":"utf16"})"), true},
        {"range UTF16", reads<TextOffsetRange>(R"({"location":1,"length":2,"encoding":"UTF16"})"), false},
        {"range utf8", reads<TextOffsetRange>(R"({"location":1,"length":2,"encoding":"utf8"})"), false},
        {"range without encoding", reads<TextOffsetRange>(R"({"location":1,"length":2})"), false},
        {"location without kind", reads<SearchMatchLocation>(R"({"blockID":"b"})"), false},
        {"issue with unlisted code",
         reads<CorpusValidationIssue>(R"({"code":"duplicateBookID","path":"p","message":"m"})"), false},
        {"corpus without crosswalks",
         reads<DoctrineCorpus>(R"({"editions":[],"regulations":[],"units":[],"tableOfContents":[]})"), false},
        {"corpus of empty lists",
         reads<DoctrineCorpus>(
             R"({"editions":[],"regulations":[],"units":[],"tableOfContents":[],"crosswalks":[]})"),
         true},
    };
    // The name is printed with a failure, because two booleans alone would not tell which row
    // broke.
    for (const Case& c : cases) EXPECT_EQ(c.reads, c.expected) << c.name;

    // The first text lacks its closing brace and is not JSON. The second is valid JSON with an
    // array where the corpus object belongs.
    EXPECT_FALSE(DoctrineCorpus::decode("{\"editions\":[]").has_value());
    EXPECT_FALSE(DoctrineCorpus::decode("[]").has_value());
}

namespace {

// What the record reader makes of `document` fed in the pieces that `cuts` marks.
std::optional<DoctrineCorpus> readPiecewise(QByteArrayView document, const QList<qsizetype>& cuts) {
    // A reader carries state from one piece to the next, so each run gets a fresh one.
    DoctrineCorpus::Reader reader;
    qsizetype from = 0;
    // The document's size is added as the last cut, so the tail is always fed. Cuts must rise and
    // stay within the document: with size 10 and a cut at 4, the pieces are bytes 0 to 3 and 4 to
    // 9. Without cuts, the whole document is one piece.
    for (const qsizetype to : cuts + QList<qsizetype>{document.size()}) {
        reader.feed(document.sliced(from, to - from));
        from = to;
    }
    // An empty result means that the reader gave the document up; no reason comes with it.
    return reader.finish();
}

// The ways of cutting `document`: not at all and at every byte; a small one also in two at
// every place.
QList<QList<qsizetype>> cutsOf(QByteArrayView document) {
    // Entry 0 stays empty for the uncut run and entry 1 collects every place. A document of 4
    // bytes gives {}, {1,2,3}, {1}, {2} and {3}.
    QList<QList<qsizetype>> cuts{{}, {}};
    // Each single cut costs another read of the whole document, so the work grows with the square
    // of the size. Larger documents get just the first two ways.
    constexpr qsizetype kSmall = 2048;
    for (qsizetype at = 1; at < document.size(); ++at) {
        // Cuts fall between bytes and not between characters, so a multi-byte Korean letter or a
        // byte-order mark is also split.
        cuts[1].append(at);
        if (document.size() <= kSmall) cuts.append(QList<qsizetype>{at});
    }
    return cuts;
}

// Failures must match in kind and in detail, not merely both be failures. The assertion comes
// first because `expected` alone then decides how both results are accessed.
void expectSameOutcome(const json::JsonResult<DoctrineCorpus>& actual,
                       const json::JsonResult<DoctrineCorpus>& expected) {
    ASSERT_EQ(actual.has_value(), expected.has_value());
    if (expected) {
        EXPECT_EQ(*actual, *expected);
    } else {
        EXPECT_EQ(actual.error().kind, expected.error().kind);
        EXPECT_EQ(actual.error().technicalDetail(), expected.error().technicalDetail());
    }
}

}  // namespace

// The corpus file is read record by record where it can be. Whatever it holds and wherever its
// pieces break, the record reader takes only what the whole read takes, as the same corpus; a
// file it gives up on is read whole, so that decoding always ends as the whole read does: the
// same corpus, or the same failure at the same place.
TEST(DoctrineRecordJson, TheRecordReaderTakesOnlyWhatTheWholeReadTakes) {
    const QByteArray compact = DoctrineSyntheticExampleData::corpus().encode();
    // The same corpus with line breaks and indentation, so that white space between tokens is read
    // too.
    const QByteArray indented = QJsonDocument(DoctrineSyntheticExampleData::corpus().toJson()).toJson();
    const QByteArray empty = R"({"editions":[],"regulations":[],"units":[],"tableOfContents":[],"crosswalks":[]})";
    // The block text contains a quote, a brace and a bracket. Whoever looks for the end of a
    // record must not count those inside a string.
    const QByteArray small = DoctrineCorpus{{edition(QStringLiteral("e1"))},
                                            {regulation(QStringLiteral("r1"), QStringLiteral("e1"))},
                                            {unit(QStringLiteral("u1"), QStringLiteral("e1"), QStringLiteral("r1"),
                                                  {textBlock(QStringLiteral("b1"), QStringLiteral("본문 \"}]"))})},
                                            {tocEntry(QStringLiteral("toc1"), QStringLiteral("u1"))},
                                            {}}
                                 .encode();
    QByteArray badKind = compact;
    // The search starts at the units list, so the kind that gets spoiled belongs to a block there.
    const qsizetype paragraph = badKind.indexOf(R"("kind":"paragraph")", badKind.indexOf(R"("units")"));
    // `indexOf` gives -1 when nothing is found, and replacing at that place would not spoil the
    // kind.
    ASSERT_GT(paragraph, 0);
    // 18 is the length in bytes of `"kind":"paragraph"`, which is 6 + 1 + 11. The new text is
    // equally long and differs in one capital letter.
    badKind.replace(paragraph, 18, R"("kind":"Paragraph")");
    const QByteArray byteOrderMark = "\xEF\xBB\xBF";
    // The member goes in right after the opening brace, followed by a comma, so the document must
    // already have another member. The document is taken by value and the caller's stays as it
    // was.
    const auto withMember = [](QByteArray document, const char* member) {
        return document.insert(1, QByteArray(member) + ',');
    };
    // The five empty lists but `missing`.
    const auto without = [](const char* missing) {
        // For "units" this gives an object with the other four names, each holding an empty array.
        // Adding a member to it then puts something else in the place of the list.
        QByteArrayList lists;
        for (const char* list : {"editions", "regulations", "units", "tableOfContents", "crosswalks"}) {
            if (qstrcmp(list, missing) != 0) lists.append(QByteArray("\"") + list + "\":[]");
        }
        return '{' + lists.join(',') + '}';
    };

    // The rows marked true vary what surrounds the records: white space, a byte-order mark and
    // extra members, even ones that contain the name of a list. The rows marked false spoil the
    // lists, their elements or the JSON itself.
    struct Case {
        const char* label;
        QByteArray document;
        bool piecewise;  // the record reader takes it itself
    } cases[] = {
        {"compact", compact, true},
        {"indented", indented, true},
        {"five empty lists", empty, true},
        {"a byte-order mark", byteOrderMark + compact, true},
        {"a byte-order mark, then space", byteOrderMark + " \n" + small, true},
        {"a text member", withMember(small, R"("notes":"비고 \"]}, \"units\":[")"), true},
        {"members of every other kind",
         withMember(small, R"("version":2,"draft":false,"gone":null,"meta":{"by":["x",{"units":[]}]},"notes":[{"a":1}],"비고":1.5)"),
         true},
        {"a member after the lists", small.chopped(1) + R"(,"notes":{"n":1}})", true},
        {"a list missing", without("crosswalks"), false},
        {"a list missing, an empty array in its place", withMember(without("crosswalks"), R"("x":[])"), false},
        {"a list missing, a text in its place", withMember(without("editions"), R"("notes":"x")"), false},
        {"every list missing, five empty arrays in their place", R"({"x":[],"y":[],"z":[],"w":[],"v":[]})", false},
        {"a list named with an escape", withMember(without("crosswalks"), R"("cross\u0077alks":[])"), false},
        {"a list twice", withMember(small, R"("crosswalks":[])"), false},
        {"a list that is no array", withMember(without("units"), R"("units":{})"), false},
        {"a list that is null", withMember(without("units"), R"("units":null)"), false},
        {"an element that is no object", withMember(without("editions"), R"("editions":[1])"), false},
        {"an element broken inside", withMember(without("editions"), R"("editions":[{"id":}])"), false},
        {"a block of an unknown kind", badKind, false},
        {"a member that is no JSON", withMember(small, R"("notes":[1 2])"), false},
        {"a member without a value", withMember(small, R"("notes":)"), false},
        {"space before a byte-order mark", " " + byteOrderMark + small, false},
        {"not an object", "[" + small + "]", false},
        {"not JSON", small.chopped(1), false},
        {"something after the document", small + " {}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Made once for each document, as the reference for all its cuts.
        const auto whole = DoctrineCorpus::decodeWhole(c.document);
        for (const auto& cuts : cutsOf(c.document)) {
            const auto piecewise = readPiecewise(c.document, cuts);
            // The outcome must not depend on where the pieces break. The message names the place
            // of a single cut and prints -1 for the uncut and the every-byte runs.
            ASSERT_EQ(piecewise.has_value(), c.piecewise) << "cut at " << (cuts.size() == 1 ? cuts.first() : -1);
            if (piecewise) {
                // A corpus from the record reader is right only if the whole read accepts the
                // document too.
                ASSERT_TRUE(whole.has_value());
                EXPECT_EQ(*piecewise, *whole);
            }
        }
        // The whole read, which lets the document go as it makes records, reads as the records
        // read themselves from the parsed document; decoding ends as the whole read does.
        const auto value = json::parse(c.document);
        // A parse error is wrapped in the same result type, so syntax errors and record errors go
        // through one comparison.
        expectSameOutcome(whole, value ? DoctrineCorpus::fromJson(*value)
                                       : json::JsonResult<DoctrineCorpus>(std::unexpected(value.error())));
        expectSameOutcome(DoctrineCorpus::decode(c.document), whole);
    }
    EXPECT_EQ(DoctrineCorpus::decode(compact).value(), DoctrineSyntheticExampleData::corpus());
    // Indexes in a path count from zero, so this is the second block of the third unit. The path
    // must lead to the spoiled value itself, even though the record reader gave up first.
    EXPECT_EQ(DoctrineCorpus::decode(badKind).error().path, QStringLiteral("root.units[2].blocks[1].kind"));
    // Required means present: whatever stands in for a list, the file is refused.
    for (const char* list : {"editions", "regulations", "units", "tableOfContents", "crosswalks"}) {
        // The added array brings the number of arrays back to five, so counting them would not
        // reveal the absent list.
        const auto decoded = DoctrineCorpus::decode(withMember(without(list), R"("x":[])"));
        ASSERT_FALSE(decoded.has_value()) << list;
        EXPECT_EQ(decoded.error().kind, json::JsonError::Kind::MissingKey) << list;
        // The path names the list that is absent, such as `root.units`, and not the member put in
        // its place.
        EXPECT_EQ(decoded.error().path, QStringLiteral("root.") + QLatin1String(list)) << list;
    }
}

// Three changes are given with "split" twice, and two are left after reading.
TEST(DoctrineRecordJson, CrosswalkChangesReadAsASet) {
    const auto c = EditionCrosswalk::fromJson(parseJson(
        R"({"id":"c","sourceEditionID":"a","targetEditionID":"b","sourceUnitIDs":["u1","u1"],"targetUnitIDs":[],"changes":["split","merged","split"],"reviewStatus":"reviewRequired","evidence":[]})"));
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->changes, (ComparisonChangeSet{ComparisonChange::split, ComparisonChange::merged}));
    EXPECT_EQ(c->sourceUnitIDs.size(), 2);  // lists keep repeats; only the set folds them
}

// These texts are what the records carry in JSON, so renaming a case changes the stored form. The
// joined list also fails when cases are reordered, added or removed.
TEST(DoctrineRecordJson, EnumerationsUseTheirRawTextsInDeclarationOrder) {
    const auto joined = [](auto cases) {
        QStringList names;
        for (auto c : cases) {
            names.append(rawValue(c));
            // Reading the text back must give the same case, which also shows that no two cases
            // share a text.
            EXPECT_EQ(fromRawValue<decltype(c)>(rawValue(c)), c);
        }
        return names.join(QLatin1Char(' '));
    };
    EXPECT_EQ(joined(allCases<HierarchyKind>()),
              "part chapter section article paragraph item addendum appendix narrative custom");
    EXPECT_EQ(joined(allCases<ContentBlockKind>()),
              "heading narrative article paragraph listItem table image addendum note attachment");
    EXPECT_EQ(joined(allCases<ComparisonChange>()),
              "modified added deleted moved renumbered split merged reviewRequired");
    EXPECT_EQ(joined(allCases<CrosswalkReviewStatus>()), "reviewed reviewRequired");
    EXPECT_EQ(joined(allCases<TextOffsetEncoding>()), "utf16");
    EXPECT_EQ(joined(allCases<SearchMatchKind>()), "bodyText hierarchyTitle regulationTitle tableCellText");
    EXPECT_EQ(joined(allCases<CorpusValidationIssue::Code>()),
              "duplicateEditionID duplicateRegulationID duplicateUnitID duplicateBlockID duplicateTOCID "
              "duplicateCrosswalkID missingEdition missingRegulation invalidBlockPayload missingTOCUnit "
              "invalidCrosswalkReference unresolvedCrosswalkClassifiedAsAddedOrDeleted "
              "reviewedCrosswalkWithoutEvidence");
    // Matching respects case: the listed text starts with a small letter.
    EXPECT_FALSE(fromRawValue<SearchMatchKind>(QStringLiteral("BodyText")).has_value());
}

TEST(DoctrineRecordEquality, ComparesFieldByFieldWithCanonicalText) {
    Edition composed = edition(QStringLiteral("e1"));
    Edition decomposed = composed;
    // The two names are the composed and decomposed forms of one syllable. Records that hold them
    // count as equal, although their code units differ.
    composed.displayName = QStringLiteral("\uD55C");
    decomposed.displayName = QStringLiteral("\u1112\u1161\u11AB");
    EXPECT_EQ(composed, decomposed);
    // Equal records must have equal hashes, or a hashed container would keep both.
    EXPECT_EQ(qHash(composed), qHash(decomposed));

    // One differing number is enough to make two positions unequal; the source and locator are
    // still the same.
    SourcePosition other = position(1);
    other.ordinal = 2;
    EXPECT_NE(position(1), other);

    EXPECT_EQ((TextOffsetRange{3, 4}), (TextOffsetRange{3, 4}));
    SearchMatchLocation withColumn{SearchMatchKind::tableCellText,
                                   ContentBlockID(QStringLiteral("b")),
                                   TextOffsetRange{0, 1},
                                   std::nullopt,
                                   0,
                                   0};
    // The column goes from 0 to absent. The two must stay distinct, because 0 is a real column,
    // the first one.
    SearchMatchLocation withoutColumn = withColumn;
    withoutColumn.tableColumn.reset();
    EXPECT_NE(withColumn, withoutColumn);

    const ContentUnit u =
        unit(QStringLiteral("u"), QStringLiteral("e"), QStringLiteral("r"),
             {textBlock(QStringLiteral("a"), QStringLiteral("x")),
              textBlock(QStringLiteral("b"), QStringLiteral("y"))},
             {HierarchyComponent{QStringLiteral("h"), HierarchyKind::part, QStringLiteral("제1편")}});
    ContentUnit reordered = u;
    // The same blocks in another order make another unit, since the order of a list is part of its
    // value.
    std::swap(reordered.blocks[0], reordered.blocks[1]);
    ContentUnit retitled = u;
    // The change lies one level down, in a title inside the hierarchy, so comparison has to reach
    // into nested records.
    retitled.hierarchy[0].displayTitle = QStringLiteral("제2편");
    EXPECT_NE(u, reordered);
    EXPECT_NE(u, retitled);
}

// Titles are joined by a space, U+203A and a space, with nothing skipped or trimmed. An empty
// middle title leaves two separators in a row. A title that contains the separator is not escaped,
// so the path is for display and cannot be split back into titles reliably.
TEST(DoctrineContentUnit, HierarchyDisplayPathJoinsEveryTitle) {
    struct Case {
        QList<QString> titles;
        QString path;
    } cases[] = {
        {{}, QString()},
        {{QStringLiteral("제1편")}, QStringLiteral("제1편")},
        {{QStringLiteral("제1편"), QString(), QStringLiteral("제3조")},
         QStringLiteral("제1편 \u203A  \u203A 제3조")},
        {{QStringLiteral(" a \u203A b "), QStringLiteral("c")}, QStringLiteral(" a \u203A b  \u203A c")},
    };
    for (const Case& c : cases) {
        // Each case starts from a unit without hierarchy, so no titles carry over and the first
        // case gives an empty path.
        ContentUnit u = unit(QStringLiteral("u"), QStringLiteral("e"), QStringLiteral("r"));
        // The id and kind are the same for each component, which leaves the titles and their order
        // to decide the path.
        for (const QString& title : c.titles)
            u.hierarchy.append(HierarchyComponent{QStringLiteral("h"), HierarchyKind::custom, title});
        EXPECT_EQ(u.hierarchyDisplayPath(), c.path);
    }
}
