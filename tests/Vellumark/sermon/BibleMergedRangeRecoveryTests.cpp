/*
 * Checks how verse records that have swallowed a following range are split apart again. A fixture
 * library is built as JSON, decoded, and handed with rules to applyingVerifiedRules; a rule names
 * a marker inside a verse and carries the offset and digests that verse must match. A rule that
 * fits leaves the text before the marker in place, moves the text after it to the first verse of
 * the range and adds a span, while a confirmed rule that doesn't fit refuses the whole call. The
 * last test goes through loadBibleIndex, where the digest of the whole file decides whether the
 * rules run.
 */
#include <gtest/gtest.h>
#include <QJsonArray>

#include "Vellumark/sermon/SermonDataService.h"
#include "platform/core/Encoding.h"
#include "tests/Vellumark/sermon/SermonTestSupport.h"

namespace vm {
namespace {

using Rule = BibleMergedRangeRecovery::Rule;
using test::jsonBytes;

// The text before the marker, its closing space included, is 24 UTF-16 units long, so ruleFor
// records offset 24 for it. The space before the marker matters: a marker glued to the preceding
// text is refused.
const QString kDeuteronomy1617 = QStringLiteral(
    "너희 하나님 여호와께서 명하신 것을 지키며 신6:18-19 여호와께서 보시기에 정직하고 선량한 일을 행하라");
// This marker points into the next chapter: the record is 91:16, but the words after the marker
// belong to 92:1-3. It starts at unit 26.
const QString kPsalm9116 = QStringLiteral(
    "내가 그를 장수하게 함으로 그를 만족하게 하며 시92:1-3 지존자여 십현금과 비파와 수금으로 아침마다");

// Chapter 6 jumps from verse 17 to 20, which leaves 18 and 19 free for the repair. `merged`
// replaces the text of 6:17; a rule for it has to be built from the same string, or its digests
// won't match.
QJsonObject deuteronomy(const QString& merged = kDeuteronomy1617) {
    QJsonObject b = test::book(
        QStringLiteral("신명기"), QStringLiteral("신"),
        {{QStringLiteral("6"),
          QJsonObject{{QStringLiteral("16"), QStringLiteral("너희가 맛사에서 시험한 것 같이")},
                      {QStringLiteral("17"), merged},
                      {QStringLiteral("20"), QStringLiteral("후일에 네 아들이 네게 묻기를")}}},
         {QStringLiteral("30"), QJsonObject{{QStringLiteral("1"), QStringLiteral("내가 네게 진술한")}}}},
        4);
    // The spans are out of order, chapter 30 before chapter 6, so the sorted list the first test
    // expects can't come from appending the new span to the input.
    b.insert(QStringLiteral("verseSpans"), QJsonArray{QJsonObject{{QStringLiteral("chapter"), 30},
                                                                  {QStringLiteral("startVerse"), 18},
                                                                  {QStringLiteral("endVerse"), 19}},
                                                      QJsonObject{{QStringLiteral("chapter"), 6},
                                                                  {QStringLiteral("startVerse"), 1},
                                                                  {QStringLiteral("endVerse"), 2}}});
    return b;
}

QJsonObject psalms() {
    return test::book(QStringLiteral("시편"), QStringLiteral("시"),
                      {{QStringLiteral("91"), QJsonObject{{QStringLiteral("16"), kPsalm9116}}},
                       {QStringLiteral("92"),
                        QJsonObject{{QStringLiteral("4"), QStringLiteral("여호와여 주께서 행하신 일로")}}}},
                      2);
}

// The total of 6 is the sum of the two books' counts, 4 and 2. It is passed unchanged for the
// other book lists in these tests as well.
QJsonObject revisedKorean(const QJsonArray& books) {
    return test::bible(QStringLiteral("개역개정"), books, 6);
}

// A confirmed rule whose offset and digests are those of `source`, as an audit would record them.
Rule ruleFor(const QString& book, qint64 sourceChapter, qint64 sourceVerse, qint64 targetChapter,
             qint64 start, qint64 end, const QString& marker, const QString& source) {
    // Takes the first occurrence, so `marker` must be in `source`; the offset would be -1
    // otherwise. When a marker occurs twice, the digests below describe the text around the first
    // one.
    const qsizetype at = source.indexOf(marker);
    Rule rule;
    rule.book = book;
    rule.sourceChapter = sourceChapter;
    rule.sourceVerse = sourceVerse;
    rule.targetChapter = targetChapter;
    rule.startVerse = start;
    rule.endVerse = end;
    rule.marker = marker;
    rule.markerUTF16Offset = at;
    rule.sourceRecordSHA256 = sha256Hex(source.toUtf8());
    // The digests cover the raw slices, with the blanks next to the marker, although the repaired
    // verses come out trimmed. Digests of trimmed text would make a fitting rule fail.
    rule.beforeMarkerSHA256 = sha256Hex(source.left(at).toUtf8());
    rule.afterMarkerSHA256 = sha256Hex(source.mid(at + marker.size()).toUtf8());
    // A rule with provisional or unknown evidence is skipped without an error, so a fixture rule
    // has to be confirmed to be tested at all.
    rule.structuralEvidence = BibleEvidenceConfidence::confirmed;
    return rule;
}

Rule deuteronomyRule(const QString& source = kDeuteronomy1617) {
    return ruleFor(QStringLiteral("신명기"), 6, 17, 6, 18, 19, QStringLiteral("신6:18-19"), source);
}
Rule psalmRule() {
    return ruleFor(QStringLiteral("시편"), 91, 16, 92, 1, 3, QStringLiteral("시92:1-3"), kPsalm9116);
}

QString verse(const BibleLibrary& library, int book, qint64 chapter, qint64 verse) {
    return library.books.at(book)
        .chapters.value(QString::number(chapter))
        .value(QString::number(verse), QStringLiteral("<none>"));
}

// For 6:17 the split leaves units 0 to 23 in verse 17 and puts what follows the marker in verse
// 18, both trimmed. Verse 19 gets no record of its own: the span 18-19 says that the text of 18
// stands for both.
TEST(BibleMergedRangeRecoveryTest, SplitsMergedRecordsAndRecordsTheSpans) {
    const BibleLibrary library = test::decodedLibrary(revisedKorean({deuteronomy(), psalms()}));
    const BibleLibrary untouched = library;
    const auto repaired =
        BibleMergedRangeRecovery::applyingVerifiedRules({deuteronomyRule(), psalmRule()}, library);
    ASSERT_TRUE(repaired.has_value()) << repaired.error().description().toStdString();

    EXPECT_EQ(verse(*repaired, 0, 6, 17), QStringLiteral("너희 하나님 여호와께서 명하신 것을 지키며"));
    EXPECT_EQ(verse(*repaired, 0, 6, 18), QStringLiteral("여호와께서 보시기에 정직하고 선량한 일을 행하라"));
    EXPECT_EQ(verse(*repaired, 0, 6, 19), QStringLiteral("<none>"));
    EXPECT_EQ(repaired->books.at(0).verseSpans,
              (QList<BibleVerseSpan>{{6, 1, 2}, {6, 18, 19}, {30, 18, 19}}));
    // Across a chapter boundary: the last verse of 91 keeps its text, 92 gains its first verse.
    EXPECT_EQ(verse(*repaired, 1, 91, 16), QStringLiteral("내가 그를 장수하게 함으로 그를 만족하게 하며"));
    EXPECT_EQ(verse(*repaired, 1, 92, 1), QStringLiteral("지존자여 십현금과 비파와 수금으로 아침마다"));
    EXPECT_EQ(verse(*repaired, 1, 92, 4), QStringLiteral("여호와여 주께서 행하신 일로"));
    EXPECT_EQ(repaired->books.at(1).verseSpans, (QList<BibleVerseSpan>{{92, 1, 3}}));

    // Nothing else changes, and the input stays as it was.
    EXPECT_EQ(repaired->books.at(0).verseCount, 4);
    EXPECT_EQ(repaired->books.at(0).short_, QStringLiteral("신"));
    EXPECT_EQ(repaired->translation, library.translation);
    EXPECT_EQ(library, untouched);
}

TEST(BibleMergedRangeRecoveryTest, OnlyConfirmedRulesApply) {
    const BibleLibrary library = test::decodedLibrary(revisedKorean({deuteronomy(), psalms()}));
    EXPECT_EQ(BibleMergedRangeRecovery::applyingVerifiedRules({}, library), library);
    for (auto evidence : {BibleEvidenceConfidence::provisional, BibleEvidenceConfidence::unknown}) {
        Rule rule = deuteronomyRule();
        rule.structuralEvidence = evidence;
        // Had the rule been checked against the verse, this digest would cause a refusal. Getting
        // the library back unchanged shows that the evidence is looked at first.
        rule.sourceRecordSHA256 = QStringLiteral("not even looked at");
        EXPECT_EQ(BibleMergedRangeRecovery::applyingVerifiedRules({rule}, library), library);
    }
}

// Each row damages the file or the rule in one way; the whole repair is refused with its reason.
TEST(BibleMergedRangeRecoveryTest, RefusedRules) {
    struct Case {
        const char* name;
        QJsonArray books;
        Rule rule;
        const char16_t* reason;
    };
    const auto withRule = [](std::function<void(Rule&)> change) {
        Rule rule = deuteronomyRule();
        change(rule);
        return rule;
    };
    // JSON objects are copied out, so the changed chapter has to be put back into the chapters and
    // those into the book. Adding 6:19 rather than 6:18 shows that the whole target range must be
    // free, not just its first verse.
    const auto withVerse = [](const char* chapter, const char* verse) {
        QJsonObject b = deuteronomy();
        QJsonObject chapters = b.value(QStringLiteral("chapters")).toObject();
        QJsonObject c = chapters.value(QLatin1String(chapter)).toObject();
        c.insert(QLatin1String(verse), QStringLiteral("이미 있는 절"));
        chapters.insert(QLatin1String(chapter), c);
        b.insert(QStringLiteral("chapters"), chapters);
        return b;
    };
    // Shares just verse 19 with the range 18-19, and the insert replaces the fixture's own spans.
    QJsonObject overlapping = deuteronomy();
    overlapping.insert(QStringLiteral("verseSpans"),
                       QJsonArray{QJsonObject{{QStringLiteral("chapter"), 6},
                                              {QStringLiteral("startVerse"), 19},
                                              {QStringLiteral("endVerse"), 20}}});
    // The rules built from these three texts carry digests that fit them. What refuses them is
    // therefore the second marker, the missing blank before the marker, and the lack of any text
    // once both sides are trimmed.
    const QString twice = kDeuteronomy1617 + QStringLiteral(" 신6:18-19 끝");
    const QString touching = QStringLiteral("너희 하나님 여호와께서 명하신 것을 지키며신6:18-19 여호와께서");
    const QString blank = QStringLiteral(" 신6:18-19 ");

    const Case cases[] = {
        {"two books of that name",
         {deuteronomy(), deuteronomy()},
         deuteronomyRule(),
         u"대상 성경 권을 하나로 확인하지 못했습니다"},
        {"no book of that name", {psalms()}, deuteronomyRule(), u"대상 성경 권을 하나로 확인하지 못했습니다"},
        {"target chapter absent",
         {deuteronomy()},
         withRule([](Rule& r) { r.targetChapter = 7; }),
         u"원본 또는 대상 장·절을 찾지 못했습니다"},
        {"source verse absent",
         {deuteronomy()},
         withRule([](Rule& r) { r.sourceVerse = 15; }),
         u"원본 또는 대상 장·절을 찾지 못했습니다"},
        {"a record inside the range",
         {withVerse("6", "19")},
         deuteronomyRule(),
         u"대상 범위에 이미 절 레코드가 있습니다"},
        {"a span over the range",
         {overlapping},
         deuteronomyRule(),
         u"대상 범위와 겹치는 합절 정보가 이미 있습니다"},
        {"source text changed",
         {deuteronomy()},
         withRule([](Rule& r) { r.sourceRecordSHA256 = sha256Hex("x"); }),
         u"원본 절 해시가 감사 근거와 다릅니다"},
        {"marker twice",
         {deuteronomy(twice)},
         deuteronomyRule(twice),
         u"합절 표기의 위치 또는 유일성이 감사 근거와 다릅니다"},
        {"marker moved",
         {deuteronomy()},
         withRule([](Rule& r) { r.markerUTF16Offset += 1; }),
         u"합절 표기의 위치 또는 유일성이 감사 근거와 다릅니다"},
        {"text before changed",
         {deuteronomy()},
         withRule([](Rule& r) { r.beforeMarkerSHA256 = sha256Hex("x"); }),
         u"합절 표기 전후 경계가 감사 근거와 다릅니다"},
        {"marker touching the text",
         {deuteronomy(touching)},
         deuteronomyRule(touching),
         u"합절 표기 전후 경계가 감사 근거와 다릅니다"},
        {"only blanks around the marker",
         {deuteronomy(blank)},
         deuteronomyRule(blank),
         u"경계 앞뒤 본문이 비어 있습니다"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BibleLibrary library = test::decodedLibrary(revisedKorean(c.books));
        const auto repaired = BibleMergedRangeRecovery::applyingVerifiedRules({c.rule}, library);
        ASSERT_FALSE(repaired.has_value());
        // The chapter comes from the rule's target, so the row with targetChapter 7 expects 7장.
        // The verses can be fixed because each row's rule derives from deuteronomyRule and keeps
        // its range.
        EXPECT_EQ(repaired.error().description(),
                  QStringLiteral("Bible.json의 신명기 %1장 18-19절 복구를 중단했습니다: %2.")
                      .arg(c.rule.targetChapter)
                      .arg(QString::fromUtf16(c.reason)));
    }
}

// The first rule would succeed by itself. The caller still gets the second rule's error and no
// library, so it can't go on with a half-repaired Bible.
TEST(BibleMergedRangeRecoveryTest, ALaterRefusalReturnsNothingOfTheEarlierRepairs) {
    const BibleLibrary library = test::decodedLibrary(revisedKorean({deuteronomy(), psalms()}));
    Rule broken = psalmRule();
    broken.afterMarkerSHA256 = sha256Hex("x");
    const auto repaired =
        BibleMergedRangeRecovery::applyingVerifiedRules({deuteronomyRule(), broken}, library);
    ASSERT_FALSE(repaired.has_value());
    EXPECT_EQ(
        repaired.error().description(),
        QStringLiteral(
            "Bible.json의 시편 92장 1-3절 복구를 중단했습니다: 합절 표기 전후 경계가 감사 근거와 다릅니다."));
}

TEST(BibleMergedRangeRecoveryTest, BuiltInRules) {
    const auto& rules = BibleMergedRangeRecovery::rules();
    // Fatal on a mismatch, since the checks below index up to rule 10. The rules are read here,
    // not applied: the first has its marker at 42, while the fixture verse has it at 24.
    ASSERT_EQ(rules.size(), 11);
    for (const Rule& rule : rules) EXPECT_EQ(rule.structuralEvidence, BibleEvidenceConfidence::confirmed);
    EXPECT_EQ(rules.at(0).marker, QStringLiteral("신6:18-19"));
    EXPECT_EQ(rules.at(0).markerUTF16Offset, 42);
    EXPECT_EQ(rules.at(4).book, QStringLiteral("시편"));
    EXPECT_EQ(std::tie(rules.at(4).sourceChapter, rules.at(4).sourceVerse, rules.at(4).targetChapter),
              std::tuple(91, 16, 92));
    EXPECT_EQ(rules.at(7).markerUTF16Offset, 117);
    EXPECT_EQ(rules.at(10).marker, QStringLiteral("롬9:1-2"));
    // The official classification may stay unknown. This rule is confirmed in structure, and that
    // is the evidence that decides whether a rule applies.
    EXPECT_EQ(rules.at(10).officialClassificationEvidence, BibleEvidenceConfidence::unknown);
    EXPECT_EQ(rules.at(6).officialClassificationEvidence, BibleEvidenceConfidence::confirmed);
}

// The loader repairs only the revised Korean file whose bytes are the pinned ones.
TEST(BibleMergedRangeRecoveryTest, WholeFileDigestGatesTheRepair) {
    // Serialised once and kept, because the digest is taken over these exact bytes.
    const QByteArray pinned = jsonBytes(revisedKorean({deuteronomy(), psalms()}));
    ShippedSermonData shipped;
    shipped.bibleSHA256 = sha256Hex(pinned);
    shipped.rules = {deuteronomyRule(), psalmRule()};

    test::MemoryResources files;
    files.put(QStringLiteral("Bible"), pinned);
    auto index = SermonDataService::loadBibleIndex(BibleTranslation::revisedKorean, files.loader(), shipped);
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(verse(index->library, 0, 6, 18),
              QStringLiteral("여호와께서 보시기에 정직하고 선량한 일을 행하라"));
    // Gaps describe the file as shipped, before the repair.
    EXPECT_TRUE(index->rawGaps.kinds.contains({QStringLiteral("신명기"), 6, 18}));
    // Alias entries carry the repaired book.
    EXPECT_EQ(index->aliases.at(0).book.chapters.value(QStringLiteral("6")).value(QStringLiteral("18")),
              QStringLiteral("여호와께서 보시기에 정직하고 선량한 일을 행하라"));

    // A newline after the JSON leaves its content the same but changes the digest. The file still
    // loads, with the merged text left as it is.
    QByteArray altered = pinned;
    altered.append('\n');
    files.put(QStringLiteral("Bible"), altered);
    index = SermonDataService::loadBibleIndex(BibleTranslation::revisedKorean, files.loader(), shipped);
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(verse(index->library, 0, 6, 18), QStringLiteral("<none>"));

    // Another translation is never repaired, even with the same digest.
    const QByteArray other = jsonBytes(test::bible(QStringLiteral("개역한글"), {deuteronomy()}));
    // Holds the same 6:17 record the first rule fits, and its digest is pinned below, so the
    // translation is the one condition left that keeps the rules off.
    files.put(QStringLiteral("BibleKoreanRevised"), other);
    shipped.bibleSHA256 = sha256Hex(other);
    index = SermonDataService::loadBibleIndex(BibleTranslation::koreanRevised, files.loader(), shipped);
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(verse(index->library, 0, 6, 17), kDeuteronomy1617);

    // A refused rule makes the translation fail to load.
    files.put(QStringLiteral("Bible"), pinned);
    shipped.bibleSHA256 = sha256Hex(pinned);
    // The file's digest matches again, so the rules run, and the first now disagrees with its
    // verse. The load fails instead of falling back to the unrepaired text.
    shipped.rules.first().sourceRecordSHA256 = sha256Hex("x");
    index = SermonDataService::loadBibleIndex(BibleTranslation::revisedKorean, files.loader(), shipped);
    ASSERT_FALSE(index.has_value());
    EXPECT_EQ(
        index.error().description(),
        QStringLiteral(
            "Bible.json의 신명기 6장 18-19절 복구를 중단했습니다: 원본 절 해시가 감사 근거와 다릅니다."));

    // As shipped today no Bible digest is pinned, so nothing is repaired.
    index = SermonDataService::loadBibleIndex(BibleTranslation::revisedKorean, files.loader());
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(verse(index->library, 0, 6, 17), kDeuteronomy1617);
}

}  // namespace
}  // namespace vm
