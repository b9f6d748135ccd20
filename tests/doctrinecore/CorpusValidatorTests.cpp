/*
 * Checks the validator that lists what is wrong with a corpus, and the lookups that read one. The
 * validator goes on after a fault and returns its issues in a fixed order: duplicate identifiers
 * first, then the references of regulations, units with their blocks, table of contents entries
 * and crosswalks. Tests flatten issues to strings, so code, path, message and order are all
 * compared at once. Duplicates are reported, yet both validator and unit lookup go on with the
 * first record of an identifier.
 */
#include <gtest/gtest.h>

#include "DoctrineFixtures.h"

using namespace vm;
using namespace vm::fixtures;

namespace {
using Code = CorpusValidationIssue::Code;
using C = ComparisonChange;

// Gives one line per issue, "code path message", so that a failed comparison prints readable text.
QStringList describe(const QList<CorpusValidationIssue>& issues) {
    QStringList out;
    for (const auto& issue : issues)
        out.append(rawValue(issue.code) + QLatin1Char(' ') + issue.path + QLatin1Char(' ') + issue.message);
    return out;
}

// The flags choose which payloads are present, and their contents stay empty or minimal, so a
// result can depend only on presence and kind.
ContentBlock withPayload(const QString& id, ContentBlockKind kind, bool text, bool table, bool image) {
    ContentBlock b{ContentBlockID(id), kind, std::nullopt, std::nullopt, std::nullopt, position()};
    // An empty string still sets the optional: the text is present, though it has no characters.
    if (text)
        b.rawText = QString();
    if (table)
        b.table = TableContent{};
    if (image)
        b.image = ImageContent{QStringLiteral("a.png"), QString(), std::nullopt};
    return b;
}
}  // namespace

TEST(DoctrineCorpusValidator, SoundCorpusHasNoIssues) {
    // No record of any kind is required, so an empty corpus passes.
    EXPECT_TRUE(CorpusValidator::issues(DoctrineCorpus{}).isEmpty());

    DoctrineCorpus corpus;
    corpus.editions = {edition(QStringLiteral("e1")), edition(QStringLiteral("e2"))};
    corpus.regulations = {regulation(QStringLiteral("r1"), QStringLiteral("e1")),
                          regulation(QStringLiteral("r2"), QStringLiteral("e2"))};
    // Empty text and a table without rows are still payloads of the right kind.
    corpus.units = {unit(QStringLiteral("u1"), QStringLiteral("e1"), QStringLiteral("r1"),
                         {textBlock(QStringLiteral("b1"), QString()), tableBlock(QStringLiteral("t1"), {})}),
                    unit(QStringLiteral("u2"), QStringLiteral("e2"), QStringLiteral("r2"))};
    corpus.tableOfContents = {tocEntry(QStringLiteral("toc1"), QStringLiteral("u1"))};
    // The trailing 1 gives a crosswalk its evidence, which a reviewed one needs. c3 has none and
    // passes because it is unreviewed, and its empty source side is accepted because it claims
    // moved, not added or deleted.
    corpus.crosswalks = {
        crosswalk(QStringLiteral("c1"), QStringLiteral("e1"), QStringLiteral("e2"), {}, {}, {C::added},
                  CrosswalkReviewStatus::reviewed, 1),
        crosswalk(QStringLiteral("c2"), QStringLiteral("e1"), QStringLiteral("e2"), {QStringLiteral("u1")},
                  {QStringLiteral("u2")}, {C::deleted}, CrosswalkReviewStatus::reviewed, 1),
        crosswalk(QStringLiteral("c3"), QStringLiteral("e1"), QStringLiteral("e2"), {},
                  {QStringLiteral("u2")}, {C::moved}, CrosswalkReviewStatus::reviewRequired),
    };
    // Comparing the described list, not just its emptiness, shows the unexpected issues when this
    // fails.
    EXPECT_EQ(describe(CorpusValidator::issues(corpus)), QStringList());
}

// One corpus with a fault of every kind, reported in the order of the check's steps.
TEST(DoctrineCorpusValidator, ReportsEveryIssueInStepOrder) {
    DoctrineCorpus corpus;
    // e1 stands here three times and yields two issues, one for each record after the first.
    corpus.editions = {edition(QStringLiteral("e1")), edition(QStringLiteral("e2")),
                       edition(QStringLiteral("e1")), edition(QStringLiteral("e1"))};
    // As the first r1 counts, r1 belongs to e1. That makes u2 below, of edition e2, a unit whose
    // regulation is of another edition.
    corpus.regulations = {
        regulation(QStringLiteral("r1"), QStringLiteral("e1")),
        regulation(QStringLiteral("r2"), QStringLiteral("e2")),
        regulation(QStringLiteral("r1"), QStringLiteral("e2")),  // duplicate; the first counts
        regulation(QStringLiteral("r9"), QStringLiteral("gone"))};
    // In u1, b1 and b4 are sound: text in a paragraph, and a table with text beside it. b2 and b6
    // have no payload, b3 is a paragraph with an image, and b5 is an image that also holds a
    // table. The b1 in u2 is both a repeat and a heading without text, so it gives two issues.
    corpus.units = {
        // Edition and regulation missing: its blocks are not examined, so b1 is not taken.
        unit(QStringLiteral("u0"), QStringLiteral("gone"), QStringLiteral("nope"),
             {withPayload(QStringLiteral("b1"), ContentBlockKind::table, false, false, false)}),
        unit(QStringLiteral("u1"), QStringLiteral("e1"), QStringLiteral("r1"),
             {withPayload(QStringLiteral("b1"), ContentBlockKind::paragraph, true, false, false),
              withPayload(QStringLiteral("b2"), ContentBlockKind::paragraph, false, false, false),
              withPayload(QStringLiteral("b3"), ContentBlockKind::paragraph, true, false, true),
              withPayload(QStringLiteral("b4"), ContentBlockKind::table, true, true, false),
              withPayload(QStringLiteral("b5"), ContentBlockKind::image, false, true, true),
              withPayload(QStringLiteral("b6"), ContentBlockKind::table, false, false, false)}),
        // Its regulation belongs to another edition: reported, and its blocks still examined.
        unit(QStringLiteral("u2"), QStringLiteral("e2"), QStringLiteral("r1"),
             {withPayload(QStringLiteral("b1"), ContentBlockKind::heading, false, false, false)}),
        unit(QStringLiteral("u1"), QStringLiteral("e2"), QStringLiteral("r2")),
    };
    // toc1 is used twice and toc2 names a unit that does not exist. Both uses of toc1 point to
    // existing units, so they add only the duplicate.
    corpus.tableOfContents = {tocEntry(QStringLiteral("toc1"), QStringLiteral("u1")),
                              tocEntry(QStringLiteral("toc2"), QStringLiteral("u404")),
                              tocEntry(QStringLiteral("toc1"), QStringLiteral("u2"))};
    // The first c1 fails twice: u1 is not of its source edition e2, and it is reviewed without
    // evidence. c2 has valid editions but claims added while unreviewed. c3 names a missing
    // edition and also claims deleted while unreviewed. The second c1 has evidence and no changes,
    // so only its identifier is at fault.
    corpus.crosswalks = {
        // Its source unit is the first u1, of edition e1, which is its target edition.
        crosswalk(QStringLiteral("c1"), QStringLiteral("e2"), QStringLiteral("e1"), {QStringLiteral("u1")},
                  {}, {C::moved}, CrosswalkReviewStatus::reviewed),
        crosswalk(QStringLiteral("c2"), QStringLiteral("e1"), QStringLiteral("e2"), {}, {}, {C::added},
                  CrosswalkReviewStatus::reviewRequired),
        crosswalk(QStringLiteral("c3"), QStringLiteral("e1"), QStringLiteral("gone"), {}, {}, {C::deleted},
                  CrosswalkReviewStatus::reviewRequired),
        crosswalk(QStringLiteral("c1"), QStringLiteral("e1"), QStringLiteral("e2"), {}, {}, {},
                  CrosswalkReviewStatus::reviewed, 1),
    };

    // The six duplicate issues come before any reference is checked. After that the order follows
    // the records: all issues of u1's blocks stand before those of u2, and a crosswalk's faulty
    // reference before its other fault.
    EXPECT_EQ(describe(CorpusValidator::issues(corpus)),
              (QStringList{
                  "duplicateEditionID e1 Duplicate edition ID.",
                  "duplicateEditionID e1 Duplicate edition ID.",
                  "duplicateRegulationID r1 Duplicate regulation ID.",
                  "duplicateUnitID u1 Duplicate unit ID.",
                  "duplicateTOCID toc1 Duplicate TOC ID.",
                  "duplicateCrosswalkID c1 Duplicate crosswalk ID.",
                  "missingEdition r9 Regulation refers to a missing edition.",
                  "missingEdition u0 Unit refers to a missing edition.",
                  "missingRegulation u0 Unit refers to a missing regulation.",
                  "invalidBlockPayload b2 Block payload does not match its kind.",
                  "invalidBlockPayload b3 Block payload does not match its kind.",
                  "invalidBlockPayload b5 Block payload does not match its kind.",
                  "invalidBlockPayload b6 Block payload does not match its kind.",
                  "missingRegulation u2 Unit and regulation editions differ.",
                  "duplicateBlockID b1 Block ID is not globally unique.",
                  "invalidBlockPayload b1 Block payload does not match its kind.",
                  "missingTOCUnit toc2 TOC entry refers to a missing unit.",
                  "invalidCrosswalkReference c1 Crosswalk edition or unit ownership is invalid.",
                  "reviewedCrosswalkWithoutEvidence c1 Reviewed crosswalk requires source evidence.",
                  "unresolvedCrosswalkClassifiedAsAddedOrDeleted c2 Unreviewed unmatched content must remain "
                  "reviewRequired, not added/deleted.",
                  "invalidCrosswalkReference c3 Crosswalk edition or unit ownership is invalid.",
                  "unresolvedCrosswalkClassifiedAsAddedOrDeleted c3 Unreviewed unmatched content must remain "
                  "reviewRequired, not added/deleted.",
              }));
}

TEST(DoctrineCorpusValidator, AnIssueIsAnErrorOfItsOwnKind) {
    // The issue is held by the general Error type without losing its own: is and as recover it
    // with its path, while the description is the bare message, without code or path.
    const Error error = CorpusValidationIssue(Code::missingTOCUnit, QStringLiteral("toc9"),
                                              QStringLiteral("TOC entry refers to a missing unit."));
    ASSERT_TRUE(error.is<CorpusValidationIssue>());
    EXPECT_EQ(error.as<CorpusValidationIssue>()->path, QStringLiteral("toc9"));
    EXPECT_EQ(error.description(), QStringLiteral("TOC entry refers to a missing unit."));
}

TEST(DoctrineCorpusValidator, BlockPayloadMustMatchItsKind) {
    // Text kinds accept text alone. A table or image needs its own payload, may have text beside
    // it, and must not hold the other's payload.
    struct Case {
        ContentBlockKind kind;
        bool text, table, image;
        bool valid;
    } cases[] = {
        {ContentBlockKind::heading, true, false, false, true},  // empty text counts as present
        {ContentBlockKind::heading, false, false, false, false},
        {ContentBlockKind::note, true, true, false, false},
        {ContentBlockKind::attachment, true, false, true, false},
        {ContentBlockKind::table, false, true, false, true},
        {ContentBlockKind::table, true, true, false, true},
        {ContentBlockKind::table, false, false, false, false},
        {ContentBlockKind::table, false, true, true, false},
        {ContentBlockKind::image, true, false, true, true},
        {ContentBlockKind::image, false, true, true, false},
        {ContentBlockKind::image, false, false, false, false},
    };
    // Each case gets a corpus whose edition and regulation are sound, so the single block is the
    // only thing that can raise an issue.
    for (const Case& c : cases) {
        DoctrineCorpus corpus;
        corpus.editions = {edition(QStringLiteral("e"))};
        corpus.regulations = {regulation(QStringLiteral("r"), QStringLiteral("e"))};
        corpus.units = {unit(QStringLiteral("u"), QStringLiteral("e"), QStringLiteral("r"),
                             {withPayload(QStringLiteral("b"), c.kind, c.text, c.table, c.image)})};
        EXPECT_EQ(CorpusValidator::issues(corpus).isEmpty(), c.valid)
            << rawValue(c.kind).toStdString() << c.text << c.table << c.image;
    }
}

TEST(DoctrineCorpus, LookupsTakeTheFirstRecordInFileOrder) {
    DoctrineCorpus corpus;
    // The two units named u1 differ in edition and blocks, so the comparison with units[0] shows
    // which was returned.
    corpus.units = {unit(QStringLiteral("u1"), QStringLiteral("e1"), QStringLiteral("r1"),
                         {textBlock(QStringLiteral("b"), QStringLiteral("첫"))}),
                    unit(QStringLiteral("u1"), QStringLiteral("e2"), QStringLiteral("r1")),
                    unit(QStringLiteral("u2"), QStringLiteral("e2"), QStringLiteral("r1"))};
    corpus.tableOfContents = {tocEntry(QStringLiteral("t3"), QStringLiteral("u2")),
                              tocEntry(QStringLiteral("t1"), QStringLiteral("u1")),
                              tocEntry(QStringLiteral("t2"), QStringLiteral("u9"))};

    ASSERT_TRUE(corpus.unit(ContentUnitID(QStringLiteral("u1"))).has_value());
    EXPECT_EQ(*corpus.unit(ContentUnitID(QStringLiteral("u1"))), corpus.units[0]);
    // A table of contents entry names u9, but that does not make it a unit.
    EXPECT_FALSE(corpus.unit(ContentUnitID(QStringLiteral("u9"))).has_value());

    // Collects entry identifiers in the order returned, so that both the choice and the order of
    // entries are checked.
    const auto titles = [&](const char* editionID) {
        QStringList ids;
        for (const auto& entry : corpus.tableOfContentsFor(EditionID(QString::fromLatin1(editionID))))
            ids.append(entry.id);
        return ids;
    };
    // Unlike the unit lookup, this filter looks beyond the first unit of an identifier: t1 leads
    // to u1, whose first record is in e1 and second in e2, so t1 is listed under both. t2 leads to
    // no unit and is listed under none of the editions asked for.
    EXPECT_EQ(titles("e2"), (QStringList{"t3", "t1"}));  // u1 has a unit in e2 too; file order kept
    EXPECT_EQ(titles("e1"), (QStringList{"t1"}));
    EXPECT_EQ(titles("e3"), QStringList());
}
