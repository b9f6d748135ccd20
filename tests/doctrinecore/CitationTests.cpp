/*
 * Pins down the text a citation renders to, the fingerprint that identifies it, and the values
 * exchanged with a citation host. One builder supplies a small fixed payload; each test changes
 * parts of it and compares rendered text, equality and fingerprint. The fingerprint must move with
 * every edit tried here, survive a trip through JSON, and agree for payloads that compare equal
 * although their Unicode forms differ. The host tests check that a prepared citation derives its
 * fingerprint and preview from its payload, and that incomplete or unknown JSON is refused.
 */
#include <gtest/gtest.h>
#include <QSet>

#include "tests/support/QtPrinters.h"

#include "doctrinecore/CitationHost.h"
#include "tests/doctrinecore/DoctrineFixtures.h"

namespace vm {
namespace {

using fixtures::parseJson;

CitationPayload payload(QList<ExcludedCitationBlock> excluded = {}) {
    Edition edition = fixtures::edition("2020");
    // The expected texts spell out this name, so it is set here rather than left to the fixture.
    edition.displayName = "E";
    // The braces are positional: a member added to or moved within CitationPayload has to be
    // matched here.
    return CitationPayload{1,
                           ContentUnitID("u1"),
                           "첫 줄\n둘째 줄",
                           edition,
                           fixtures::regulation("r1", "2020", "R"),
                           {HierarchyComponent{"a", HierarchyKind::part, "A"},
                            HierarchyComponent{"b", HierarchyKind::chapter, "B"},
                            HierarchyComponent{"c", HierarchyKind::article, "C"}},
                           OfficialSource{"S", "https://example.org/book/a"},
                           excluded};
}

const QString kReason = QStringLiteral("텍스트 인용에 포함되지 않음");

TEST(CitationPayload, RenderedText) {
    EXPECT_EQ(payload().renderedText(),
              "첫 줄\n둘째 줄\n판본: E\n규정: R\n위치: A › B › C\n공식 출처: S — https://example.org/book/a");

    // Excluded blocks add one closing line, in list order, each as its name with the reason in
    // parentheses.
    const auto excluded = payload({{ContentBlockID("t"), ContentBlockKind::table, "표", kReason},
                                   {ContentBlockID("i"), ContentBlockKind::image, "이미지", kReason}});
    EXPECT_TRUE(
        excluded.renderedText().endsWith("\n인용 제외: 표 (" + kReason + "), 이미지 (" + kReason + ")"));

    // Empty parts keep their labels and line feeds, so the number of lines does not depend on the
    // data. The empty raw text leaves the result starting with a line feed.
    CitationPayload bare = payload();
    bare.exactRawText = "";
    bare.hierarchy.clear();
    bare.regulation.displayName = "";
    EXPECT_EQ(bare.renderedText(), "\n판본: E\n규정: \n위치: \n공식 출처: S — https://example.org/book/a");
}

TEST(CitationPayload, FingerprintIsStableAndSensitive) {
    // Two different excluded blocks are needed, or swapping them below would change nothing.
    const CitationPayload p = payload({{ContentBlockID("t"), ContentBlockKind::table, "표", kReason},
                                       {ContentBlockID("i"), ContentBlockKind::image, "이미지", kReason}});
    EXPECT_EQ(p.fingerprint(), p.fingerprint());
    EXPECT_EQ(CitationPayload::fromJson(p.toJson())->fingerprint(), p.fingerprint());

    // Each edit touches one thing: order in either list, a trailing space, the schema version, or
    // the last letter of the address.
    const std::function<void(CitationPayload&)> changes[] = {
        [](CitationPayload& c) { c.hierarchy.swapItemsAt(0, 1); },
        [](CitationPayload& c) { c.excludedComplexBlocks.swapItemsAt(0, 1); },
        [](CitationPayload& c) { c.exactRawText += " "; },
        [](CitationPayload& c) { c.schemaVersion = 2; },
        [](CitationPayload& c) { c.officialSource.url = "https://example.org/book/b"; },
    };
    // The set starts with the original fingerprint and gains each changed one, so the five
    // variants are also checked against one another: six distinct values in the end.
    QSet<CitationPayloadFingerprint> seen{p.fingerprint()};
    for (const auto& change : changes) {
        // A fresh copy each time keeps the edits from piling up.
        CitationPayload changed = p;
        change(changed);
        // Proves that the edit took effect before its fingerprint is judged.
        EXPECT_NE(changed, p);
        EXPECT_FALSE(seen.contains(changed.fingerprint()));
        seen.insert(changed.fingerprint());
    }

    // Keys sorted at every depth and slashes as written.
    const QByteArray text = json::compactSorted(p.toJson());
    EXPECT_TRUE(text.startsWith("{\"edition\":"));
    EXPECT_TRUE(text.contains("\"https://example.org/book/a\""));
    EXPECT_TRUE(text.contains("{\"displayName\":\"표\",\"id\":\"t\",\"kind\":\"table\",\"reason\""));

    // A missing list is refused instead of being read as an empty one, which would silently drop
    // the statement of what was left out.
    QJsonObject missing = p.toJson();
    missing.remove("excludedComplexBlocks");
    EXPECT_FALSE(CitationPayload::fromJson(missing));
}

// A host that normalises text hands back an equal payload; its fingerprint must agree.
TEST(CitationPayload, CanonicallyEqualPayloadsHaveEqualFingerprints) {
    // Six UTF-16 units composed; NFD splits the accented letter in two and the Hangul syllable in
    // three, giving nine.
    const QString composed = QStringLiteral("caf\u00e9 \ud55c");
    const QString decomposed = unicode::nfd(composed);
    // QString compares code units, so the strings differ here. Were they equal, the rest of the
    // test would prove nothing.
    ASSERT_NE(composed, decomposed);
    // Puts the text at four depths: an excluded block's name, the raw text, a hierarchy title and
    // the regulation's path. A comparison that normalised only the top level would fail.
    const auto build = [](const QString& text) {
        CitationPayload p = payload({{ContentBlockID("t"), ContentBlockKind::table, text, kReason}});
        p.exactRawText = text;
        p.hierarchy[1].displayTitle = text;
        p.regulation.stableHierarchyPath = {text};
        return p;
    };
    EXPECT_EQ(build(composed), build(decomposed));
    EXPECT_EQ(build(composed).fingerprint(), build(decomposed).fingerprint());
    // Normalising must not trim: a trailing space is still a different citation.
    EXPECT_NE(build(composed).fingerprint(), build(composed + " ").fingerprint());
}

// The address is the corpus's own text: nothing lower-cases or re-encodes it.
TEST(CitationPayload, SourceAddressStaysAsGiven) {
    // Passing this through QUrl would lower-case the scheme and host, which the checks below would
    // catch.
    const auto source =
        OfficialSource::fromJson(parseJson(R"({"title":"S","url":"HTTPS://Example.COM/a%20b"})"));
    ASSERT_TRUE(source);
    CitationPayload p = payload();
    p.officialSource = *source;
    EXPECT_TRUE(p.renderedText().endsWith("\n공식 출처: S — HTTPS://Example.COM/a%20b"));
    EXPECT_EQ(source->toJson()["url"], "HTTPS://Example.COM/a%20b");
    // An address that leads to the same place is still a different payload when its spelling
    // differs.
    CitationPayload lowered = p;
    lowered.officialSource.url = "https://example.com/a%20b";
    EXPECT_NE(lowered, p);
    EXPECT_NE(lowered.fingerprint(), p.fingerprint());
}

TEST(CitationHostContract, TicketsPreparedCitationsAndAnswers) {
    const auto ticket = CitationHostTicket::issue();
    const auto copyOfTicket = ticket;
    EXPECT_EQ(ticket, copyOfTicket);
    // Equal tickets must hash alike to work as keys in QHash or QSet.
    EXPECT_EQ(qHash(ticket), qHash(copyOfTicket));
    EXPECT_NE(ticket, CitationHostTicket::issue());

    const CitationTargetDescription target{CitationTargetKind::caretInsertion, "문서", "커서에 넣습니다.",
                                           std::nullopt};
    const auto p = payload({{ContentBlockID("t"), ContentBlockKind::table, "표", kReason}});
    const PreparedCitation prepared(ticket, target, p);
    EXPECT_EQ(prepared.payloadFingerprint(), p.fingerprint());
    EXPECT_EQ(prepared.exactPreviewText(), p.renderedText());
    EXPECT_EQ(prepared, PreparedCitation(ticket, target, p));
    // The ticket takes part in equality: the same target and payload under a newly issued ticket
    // is another prepared citation.
    EXPECT_NE(prepared, PreparedCitation(CitationHostTicket::issue(), target, p));

    EXPECT_EQ(CitationCommitResult::confirmed(), CitationCommitResult::confirmed());
    EXPECT_NE(CitationCommitResult::sentUnconfirmed("a"), CitationCommitResult::sentUnconfirmed("b"));
    const CitationHostFailure busy{CitationHostFailure::Code::busy, "바쁩니다."};
    // The code is the same and only the message differs, so the message counts in the comparison
    // too.
    EXPECT_NE(CitationCommitResult::failed(busy), CitationCommitResult::failed({busy.code, "다른 말"}));
    EXPECT_NE(CitationCommitResult::failed(busy), CitationCommitResult::confirmed());
}

TEST(CitationHostContract, Json) {
    const CitationTargetDescription target{CitationTargetKind::selectionReplacement, "문서", "바꿉니다.",
                                           std::nullopt};
    // An absent preview is left out of the object, not written as null; reading accepts both
    // forms, as the null case below shows.
    EXPECT_FALSE(target.toJson().contains("selectedTextPreview"));
    EXPECT_EQ(fixtures::roundTrip(target), target);
    const CitationTargetDescription withPreview{target.kind, "문서", "바꿉니다.", QString("선택")};
    EXPECT_EQ(fixtures::roundTrip(withPreview), withPreview);

    EXPECT_TRUE(fixtures::reads<CitationTargetDescription>(
        R"({"kind":"caretInsertion","documentDisplayName":"d","displayDescription":"x","selectedTextPreview":null})"));
    EXPECT_FALSE(
        fixtures::reads<CitationTargetDescription>(R"({"kind":"caretInsertion","documentDisplayName":"d"})"));
    // An unknown kind name fails the read instead of falling back to some default.
    EXPECT_FALSE(fixtures::reads<CitationTargetDescription>(
        R"({"kind":"caret","documentDisplayName":"d","displayDescription":"x"})"));

    // Running over allCases brings a newly listed code into the round trip without an edit here.
    for (const auto code : allCases<CitationHostFailure::Code>()) {
        const CitationHostFailure failure{code, "문장."};
        EXPECT_EQ(fixtures::roundTrip(failure), failure);
    }
    EXPECT_FALSE(fixtures::reads<CitationHostFailure>(R"({"code":"timeout","message":"m"})"));
    EXPECT_FALSE(fixtures::reads<CitationHostFailure>(R"({"code":"busy"})"));
}

}  // namespace
}  // namespace vm
