/*
 * Checks when an audit of a Bible's missing verses is accepted and which state each gap then gets.
 * AuditFixture keeps the Bible bytes, the library and the gaps in step, and builds an audit that
 * agrees with them. The tests take that audit, change one part through the edit helpers and pass
 * it to loadIfValid, which gives either a full index or nothing. Most loads pin the digest of the
 * very bytes they pass in, so a refusal there comes from the content and not from the pin. The
 * last test goes through SermonDataService, where a refused audit must leave the Bible usable.
 */
#include <gtest/gtest.h>
#include <QJsonArray>

#include "Vellumark/sermon/SermonDataService.h"
#include "platform/core/Encoding.h"
#include "tests/Vellumark/sermon/SermonTestSupport.h"

namespace vm {
namespace {

using S = BibleContentQualityState;
using test::jsonBytes;

// The pointer is derived from the numbers once, here: book 1, chapter 23, verse 2 gives
// /books/1/chapters/23/2. A later edit of a number leaves it as it was.
QJsonObject coordinate(qint64 bookIndex, const QString& name, const QString& shortName, qint64 chapter,
                       qint64 verse) {
    return QJsonObject{{QStringLiteral("bookIndex"), bookIndex},
                       {QStringLiteral("bookName"), name},
                       {QStringLiteral("bookShort"), shortName},
                       {QStringLiteral("chapter"), chapter},
                       {QStringLiteral("verse"), verse},
                       {QStringLiteral("jsonPointer"),
                        QStringLiteral("/books/%1/chapters/%2/%3").arg(bookIndex).arg(chapter).arg(verse)}};
}

// The classification, the status and the verified flag are judged together, so a valid finding
// needs a combination that fits, not just three known values.
QJsonObject finding(const QString& resourceID, const QString& kind, const QJsonObject& where,
                    const QString& classification, const QString& status, bool verified) {
    return QJsonObject{
        {QStringLiteral("resourceID"), resourceID}, {QStringLiteral("findingKind"), kind},
        {QStringLiteral("coordinate"), where},      {QStringLiteral("classification"), classification},
        {QStringLiteral("decisionStatus"), status}, {QStringLiteral("directlyVerified"), verified}};
}

// The three-book Bible as 개역한글 with an audit built from its own gaps.
struct AuditFixture {
    // The three members must describe the same Bible. gaps is built from library and so has to be
    // declared after it; a test that replaces the bytes must also replace library and gaps, in
    // that order.
    QByteArray bibleBytes = jsonBytes(test::threeBookBibleJson());
    BibleLibrary library = test::decodedLibrary(test::threeBookBibleJson());
    BibleRawGapIndex gaps{library};

    // Built anew on each call. The Bible digest follows the current bibleBytes, but the findings
    // and the record count of 12 are fixed and need editing when a test swaps the Bible.
    QJsonObject audit() const {
        const QString id = QStringLiteral("BibleKRV");
        const QString missing = QStringLiteral("internalMissingKey");
        const QString confirmed = QStringLiteral("confirmed");
        // The tests address these by position: 0 is the other translation, 1 and 2 are the Genesis
        // gaps, 3 is the blank Psalm verse and 4 is the provisional one in Matthew. Reordering
        // them changes what the edits hit.
        QJsonArray findings{
            // Another translation's finding with an impossible place is never looked at.
            finding(QStringLiteral("BibleNew"), missing, coordinate(99, {}, {}, 0, 0), QStringLiteral("?"),
                    QStringLiteral("?"), false),
            finding(id, missing, coordinate(0, QStringLiteral("창세기"), QStringLiteral("창"), 1, 3),
                    QStringLiteral("intentionalOmission"), confirmed, true),
            finding(id, missing, coordinate(0, QStringLiteral("창세기"), QStringLiteral("창"), 2, 1),
                    QStringLiteral("conversionLoss"), confirmed, true),
            finding(id, QStringLiteral("blankBody"),
                    coordinate(1, QStringLiteral("시편"), QStringLiteral("시"), 23, 2),
                    QStringLiteral("sourceDamage"), confirmed, true),
            finding(id, missing, coordinate(2, QStringLiteral("마태복음"), QStringLiteral("마"), 5, 4),
                    QStringLiteral("unverified"), QStringLiteral("provisional"), false),
        };
        // The second entry made with this has a digest of "0" and a count of 0, which match
        // nothing in the fixture, so the audit could not load if that entry were the one used.
        const auto resource = [](const QString& resourceID, const QString& sha, qint64 count) {
            return QJsonObject{{QStringLiteral("resourceID"), resourceID},
                               {QStringLiteral("translation"), QStringLiteral("개역한글")},
                               {QStringLiteral("sha256"), sha},
                               {QStringLiteral("decodedRecordCount"), count}};
        };
        return QJsonObject{
            {QStringLiteral("schemaVersion"), 1},
            {QStringLiteral("artifactType"), QStringLiteral("bible_content_quality_audit")},
            {QStringLiteral("containsBibleBodyText"), false},
            // Only the first entry of an identifier counts.
            {QStringLiteral("resources"),
             QJsonArray{resource(QStringLiteral("BibleKRV"), sha256Hex(bibleBytes), 12),
                        resource(QStringLiteral("BibleKRV"), QStringLiteral("0"), 0)}},
            {QStringLiteral("findings"), findings},
        };
    }

    // Loads with the given audit file pinned as shipped.
    std::optional<BibleContentQualityIndex> load(const QByteArray& auditBytes,
                                                 std::optional<QString> pinned = std::nullopt) const {
        // A fresh store for each load holds just the audit, because the Bible itself is handed
        // over as bytes.
        test::MemoryResources files;
        files.put(QStringLiteral("BibleContentQuality"), auditBytes);
        // Without a pin the digest is taken from the given bytes and therefore matches. An empty
        // QString is still a given value, so it reaches the loader as an empty pin instead of
        // being replaced.
        return BibleContentQualityIndex::loadIfValid(QStringLiteral("BibleKRV"), bibleBytes, library, gaps,
                                                     files.loader(), pinned.value_or(sha256Hex(auditBytes)));
    }
    // Serialising and pinning the edited audit lets it pass the digest check, so the rules behind
    // that check are reached.
    std::optional<BibleContentQualityIndex> load(const QJsonObject& auditJson) const {
        return load(jsonBytes(auditJson));
    }
};

// Qt's JSON containers hand out copies, so the changed finding has to be written back into the
// array and the array into the root. The index must exist in the array.
void editFinding(QJsonObject& root, int index, const std::function<void(QJsonObject&)>& edit) {
    QJsonArray findings = root.value(QStringLiteral("findings")).toArray();
    QJsonObject f = findings.at(index).toObject();
    edit(f);
    findings.replace(index, f);
    root.insert(QStringLiteral("findings"), findings);
}

// One level deeper than editFinding, with the same need to write back. It leaves jsonPointer
// alone, so a test that wants a consistent move to another verse must edit both keys.
void editCoordinate(QJsonObject& root, int index, const char* key, const QJsonValue& value) {
    editFinding(root, index, [&](QJsonObject& f) {
        QJsonObject c = f.value(QStringLiteral("coordinate")).toObject();
        c.insert(QLatin1String(key), value);
        f.insert(QStringLiteral("coordinate"), c);
    });
}

// Edits entry 0, the one that counts when an identifier occurs twice.
void editResource(QJsonObject& root, const char* key, const QJsonValue& value) {
    QJsonArray resources = root.value(QStringLiteral("resources")).toArray();
    QJsonObject r = resources.at(0).toObject();
    r.insert(QLatin1String(key), value);
    resources.replace(0, r);
    root.insert(QStringLiteral("resources"), resources);
}

// Covers the three outcomes: a confirmed omission, confirmed loss or damage, which both become
// missingMaterial, and a provisional finding, which stays at checking.
TEST(BibleContentQualityTest, ValidAuditClassifiesEveryGap) {
    AuditFixture f;
    const auto index = f.load(f.audit());
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(index->translation, QStringLiteral("개역한글"));
    const QHash<BibleCoordinate, S> expected{
        {{QStringLiteral("창세기"), 1, 3}, S::confirmedOmission},
        {{QStringLiteral("창세기"), 2, 1}, S::missingMaterial},
        {{QStringLiteral("시편"), 23, 2}, S::missingMaterial},
        {{QStringLiteral("마태복음"), 5, 4}, S::checking},
    };
    // Comparing the whole hash also proves that nothing extra was stored, such as a state for the
    // other translation's finding.
    EXPECT_EQ(index->states, expected);
}

TEST(BibleContentQualityTest, ProvisionalUnverifiedIsCheckingEvenWhenVerified) {
    AuditFixture f;
    QJsonObject audit = f.audit();
    // Finding 4 is the provisional one. Direct verification alone must not lift it out of
    // checking.
    editFinding(audit, 4, [](QJsonObject& x) { x.insert(QStringLiteral("directlyVerified"), true); });
    const auto index = f.load(audit);
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(index->states.value({QStringLiteral("마태복음"), 5, 4}), S::checking);
}

TEST(BibleContentQualityTest, EmptyAuditForABibleWithoutGaps) {
    AuditFixture f;
    // One chapter with its single verse 1 leaves no gap and gives one record.
    f.bibleBytes = jsonBytes(test::bible(
        QStringLiteral("개역한글"),
        {test::book(QStringLiteral("룻기"), QStringLiteral("룻"),
                    {{QStringLiteral("1"), QJsonObject{{QStringLiteral("1"), QStringLiteral("사사들이")}}}})},
        1));
    f.library = test::decodedLibrary(QJsonDocument::fromJson(f.bibleBytes).object());
    // The gaps do not follow the library by themselves. Left as they were, they would still list
    // the four old ones, and an empty findings list would not cover them.
    f.gaps = BibleRawGapIndex(f.library);
    QJsonObject audit = f.audit();
    audit.insert(QStringLiteral("findings"), QJsonArray{});
    // Only the count needs correcting: audit() ran after the bytes were replaced, so its digest
    // already fits the new Bible.
    editResource(audit, "decodedRecordCount", 1);
    const auto index = f.load(audit);
    ASSERT_TRUE(index.has_value());
    EXPECT_TRUE(index->states.isEmpty());
}

// Every row breaks one rule; one bad detail rejects the whole audit.
TEST(BibleContentQualityTest, RejectedAudits) {
    // Each change works on its own fresh audit, so the rows do not affect one another and their
    // order is free.
    struct Case {
        const char* name;
        std::function<void(QJsonObject&)> change;
    };
    const Case cases[] = {
        {"schema version 2", [](QJsonObject& a) { a.insert(QStringLiteral("schemaVersion"), 2); }},
        {"another artifact",
         [](QJsonObject& a) { a.insert(QStringLiteral("artifactType"), QStringLiteral("audit")); }},
        {"claims to hold body text",
         [](QJsonObject& a) { a.insert(QStringLiteral("containsBibleBodyText"), true); }},
        {"body text flag as a string",
         [](QJsonObject& a) { a.insert(QStringLiteral("containsBibleBodyText"), QStringLiteral("false")); }},
        {"no entry for the translation",
         [](QJsonObject& a) { a.insert(QStringLiteral("resources"), QJsonArray{}); }},
        {"other translation name",
         [](QJsonObject& a) { editResource(a, "translation", QStringLiteral("개역개정")); }},
        {"upper-case Bible digest",
         [](QJsonObject& a) {
             // Upper case spells the same hash value, but the digest is compared as text and has
             // to be lower case.
             QJsonArray r = a.value(QStringLiteral("resources")).toArray();
             editResource(a, "sha256",
                          r.at(0).toObject().value(QStringLiteral("sha256")).toString().toUpper());
         }},
        {"record count differs", [](QJsonObject& a) { editResource(a, "decodedRecordCount", 13); }},
        {"book index out of range", [](QJsonObject& a) { editCoordinate(a, 1, "bookIndex", 3); }},
        {"book name differs",
         [](QJsonObject& a) { editCoordinate(a, 1, "bookName", QStringLiteral("출애굽기")); }},
        {"book short differs",
         [](QJsonObject& a) { editCoordinate(a, 1, "bookShort", QStringLiteral("창세")); }},
        {"chapter 0", [](QJsonObject& a) { editCoordinate(a, 1, "chapter", 0); }},
        {"pointer differs",
         [](QJsonObject& a) {
             // "03" reads as the number 3, yet the pointer must match exactly, character for
             // character.
             editCoordinate(a, 1, "jsonPointer", QStringLiteral("/books/0/chapters/1/03"));
         }},
        {"kind differs from the gap",
         [](QJsonObject& a) {
             // Psalm 23:2 is present but blank, so calling it a missing key contradicts the gap
             // index.
             editFinding(a, 3, [](QJsonObject& x) {
                 x.insert(QStringLiteral("findingKind"), QStringLiteral("internalMissingKey"));
             });
         }},
        {"finding without a gap",
         [](QJsonObject& a) {
             // Verse and pointer move together so that the finding agrees with itself. Genesis 1:2
             // has text, so there is no gap for it to explain.
             editCoordinate(a, 1, "verse", 2);
             editCoordinate(a, 1, "jsonPointer", QStringLiteral("/books/0/chapters/1/2"));
         }},
        {"gap without a finding",
         [](QJsonObject& a) {
             // Drops the Matthew finding and leaves that gap unexplained. Findings and gaps must
             // match in both directions.
             QJsonArray findings = a.value(QStringLiteral("findings")).toArray();
             findings.removeAt(4);
             a.insert(QStringLiteral("findings"), findings);
         }},
        {"two findings for one verse",
         [](QJsonObject& a) {
             // The copy is valid in itself and all four gaps stay covered, so the repeated
             // coordinate is the one thing wrong.
             QJsonArray findings = a.value(QStringLiteral("findings")).toArray();
             findings.append(findings.at(1));
             a.insert(QStringLiteral("findings"), findings);
         }},
        {"confirmed but unverified",
         [](QJsonObject& a) {
             // A confirmed decision needs a settled classification; "unverified" goes with a
             // provisional one.
             editFinding(a, 1, [](QJsonObject& x) {
                 x.insert(QStringLiteral("classification"), QStringLiteral("unverified"));
             });
         }},
        {"confirmed without direct verification",
         [](QJsonObject& a) {
             editFinding(a, 1, [](QJsonObject& x) { x.insert(QStringLiteral("directlyVerified"), false); });
         }},
        {"provisional omission",
         [](QJsonObject& a) {
             // The reverse mismatch: an intentional omission has to be confirmed, even when
             // directlyVerified is true.
             editFinding(a, 1, [](QJsonObject& x) {
                 x.insert(QStringLiteral("decisionStatus"), QStringLiteral("provisional"));
             });
         }},
        {"another translation's finding missing a key",
         [](QJsonObject& a) {
             // Finding 0 may hold impossible values because it belongs to another resource, but it
             // must still have the complete shape.
             editFinding(a, 0, [](QJsonObject& x) { x.remove(QStringLiteral("classification")); });
         }},
    };
    AuditFixture f;
    // The unchanged audit has to load first; otherwise every row below would pass for the wrong
    // reason.
    ASSERT_TRUE(f.load(f.audit()).has_value());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject audit = f.audit();
        c.change(audit);
        EXPECT_FALSE(f.load(audit).has_value());
    }
}

TEST(BibleContentQualityTest, DigestsGateTheAudit) {
    AuditFixture f;
    const QByteArray shipped = jsonBytes(f.audit());
    // One byte away from the pinned file.
    QByteArray altered = shipped;
    // A trailing space leaves the JSON meaning the same, so the digest is what refuses it.
    altered.append(' ');
    EXPECT_FALSE(f.load(altered, sha256Hex(shipped)).has_value());
    // While no digest is pinned, no audit is trusted.
    EXPECT_FALSE(f.load(shipped, QString()).has_value());
    // A Bible file whose bytes differ from the audited one, even by formatting only.
    AuditFixture repacked = f;
    // The library and gaps still match and the audit's own pin is right. Only the Bible digest
    // recorded inside the audit no longer fits these indented bytes.
    repacked.bibleBytes = QJsonDocument(test::threeBookBibleJson()).toJson(QJsonDocument::Indented);
    EXPECT_FALSE(repacked.load(shipped).has_value());
    // An audit file that cannot be read.
    test::MemoryResources none;
    // The pin is the right one here, so the refusal comes from the empty store.
    EXPECT_FALSE(BibleContentQualityIndex::loadIfValid(QStringLiteral("BibleKRV"), f.bibleBytes, f.library,
                                                       f.gaps, none.loader(), sha256Hex(shipped))
                     .has_value());
}

TEST(BibleContentQualityTest, TheLoaderAttachesTheAuditWithoutEverFailing) {
    AuditFixture f;
    test::MemoryResources files;
    // The Bible is stored under BibleKoreanRevised while the audit speaks of BibleKRV. The loader
    // has to bring the two names together for the four states to appear.
    files.put(QStringLiteral("BibleKoreanRevised"), f.bibleBytes);
    const QByteArray audit = jsonBytes(f.audit());
    files.put(QStringLiteral("BibleContentQuality"), audit);
    ShippedSermonData shipped;
    shipped.auditSHA256 = sha256Hex(audit);
    auto index = SermonDataService::loadBibleIndex(BibleTranslation::koreanRevised, files.loader(), shipped);
    ASSERT_TRUE(index.has_value());
    ASSERT_TRUE(index->contentQuality.has_value());
    // An accepted audit has exactly one state for each raw gap, hence four of both.
    EXPECT_EQ(index->contentQuality->states.size(), 4);
    EXPECT_EQ(index->rawGaps.kinds.size(), 4);

    files.put(QStringLiteral("BibleContentQuality"), "not json");
    // Pinning the digest of the broken text gets it past the digest check, so it is the parsing
    // that fails. The Bible index must load all the same, just without contentQuality.
    shipped.auditSHA256 = sha256Hex("not json");
    index = SermonDataService::loadBibleIndex(BibleTranslation::koreanRevised, files.loader(), shipped);
    ASSERT_TRUE(index.has_value());
    EXPECT_FALSE(index->contentQuality.has_value());
    // As shipped today no audit digest is pinned, so the audit stays off.
    index = SermonDataService::loadBibleIndex(BibleTranslation::koreanRevised, files.loader());
    ASSERT_TRUE(index.has_value());
    EXPECT_FALSE(index->contentQuality.has_value());
}

}  // namespace
}  // namespace vm
