/*
 * Tests the records the Pages code passes around: clipboard items with their JSON form, the
 * selection state, and the error kinds. Clipboard items compare and hash by content, whereas
 * selection states compare their text by canonical equivalence. Malformed JSON and ranges outside
 * the text are refused rather than repaired.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "Vellumark/pages/PagesRecords.h"

using namespace vm;

namespace {
StoredPasteboardItem read(const char* json) {
    return StoredPasteboardItem::fromJson(json::parseObject(json).value()).value();
}
}  // namespace

TEST(StoredPasteboardItem, JsonFormsAndTheDataFallback) {
    // YQ== is a and Yg== is b in Base64. dataByType wins when both keys hold an object; a null one
    // gives way to data, while an empty object counts as present.
    EXPECT_EQ(read(R"({"dataByType": {"public.rtf": "YQ=="}, "data": {"x": "Yg=="}})").dataByType,
              (QMap<QString, QByteArray>{{QStringLiteral("public.rtf"), "a"}}));
    EXPECT_EQ(read(R"({"dataByType": null, "data": {"x": "Yg=="}})").dataByType,
              (QMap<QString, QByteArray>{{QStringLiteral("x"), "b"}}));
    EXPECT_TRUE(read(R"({"dataByType": {}})").dataByType.isEmpty());

    // A wrong type does not fall back: with an array in dataByType the valid data is ignored and
    // the parse fails. Yg fails because its padding is missing.
    for (const char* bad : {R"({})", R"({"dataByType": [], "data": {"x": "Yg=="}})",
                            R"({"dataByType": {"x": "Yg"}})", R"({"dataByType": {"x": 1}})"}) {
        EXPECT_FALSE(StoredPasteboardItem::fromJson(json::parseObject(bad).value())) << bad;
    }

    StoredPasteboardItem item;
    item.dataByType.insert(QStringLiteral("public.utf8-plain-text"), QByteArray("\xed\x95\x9c"));
    const QJsonObject written = item.toJson();
    EXPECT_EQ(written.keys(), QStringList{QStringLiteral("dataByType")});
    EXPECT_EQ(StoredPasteboardItem::fromJson(written).value(), item);
}

TEST(StoredPasteboardItem, EqualityIgnoresInsertionOrderAndHashesAlike) {
    StoredPasteboardItem a, b, c;
    a.dataByType.insert(QStringLiteral("public.rtf"), "r");
    a.dataByType.insert(QStringLiteral("public.html"), "h");
    b.dataByType.insert(QStringLiteral("public.html"), "h");
    b.dataByType.insert(QStringLiteral("public.rtf"), "r");
    c = b;
    c.dataByType[QStringLiteral("public.html")] = "H";
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, c);
    // a and b fall together and c stays apart, hence two; this needs equal hashes as well as
    // equality.
    QSet<StoredPasteboardItem> set{a, b, c};
    EXPECT_EQ(set.size(), 2);
}

TEST(PagesSelectionState, SelectedTextBounds) {
    PagesSelectionState s;
    s.documentText = QStringLiteral("0123456789");
    // Ten characters allow positions 0 to 10. {10, 0} is the caret at the end and gives an empty
    // text, while {3, 8} ends at 11 and gives none.
    struct Case {
        qint64 location, length;
        std::optional<QString> expected;
    } cases[] = {
        {10, 0, QString()},    {10, 1, std::nullopt}, {11, 0, std::nullopt},         {3, 8, std::nullopt},
        {-1, 1, std::nullopt}, {2, -1, std::nullopt}, {2, 3, QStringLiteral("234")},
    };
    for (const auto& c : cases) {
        s.range = {c.location, c.length};
        EXPECT_EQ(s.selectedText(), c.expected) << c.location << "," << c.length;
    }
    s.range = {10, 0};
    EXPECT_TRUE(s.selectedText().has_value() && s.selectedText()->isEmpty());

    // A range that ends inside a surrogate pair is cut at that code unit.
    s.documentText = QStringLiteral("a\U0001F600");
    s.range = {0, 2};
    // One unit for the a and one for the first half of the emoji: the result keeps half a pair
    // rather than being refused or widened.
    EXPECT_EQ(s.selectedText()->size(), 2);
}

TEST(PagesSelectionState, EqualityUsesCanonicalEquivalence) {
    PagesSelectionState a;
    a.document = {42, QStringLiteral("설교"), std::nullopt};
    a.range = {0, 1};
    a.documentText = QStringLiteral("\uD55C");
    PagesSelectionState b = a;
    b.documentText = QStringLiteral("\u1112\u1161\u11AB");
    EXPECT_EQ(a, b);
    b.document.documentURL = QStringLiteral("file:///x.pages");
    EXPECT_NE(a, b);
    b = a;
    b.range.length = 0;
    EXPECT_NE(a, b);
}

TEST(Errors, DescriptionsAreTheMessagesAndKindsStayDistinct) {
    const Error app = AppError(QStringLiteral("Pages가 실행 중이 아닙니다."));
    const Error unconfirmed = PagesPostWriteVerificationError(QStringLiteral("확인하지 못했습니다."));
    EXPECT_EQ(app.description(), QStringLiteral("Pages가 실행 중이 아닙니다."));
    EXPECT_EQ(unconfirmed.description(), QStringLiteral("확인하지 못했습니다."));
    // Each error answers only to its own kind, so a caller can tell an unconfirmed write from a
    // plain failure although both show just a message.
    EXPECT_TRUE(app.is<AppError>());
    EXPECT_FALSE(app.is<PagesPostWriteVerificationError>());
    EXPECT_TRUE(unconfirmed.is<PagesPostWriteVerificationError>());
    const Error platform = PlatformError(QStringLiteral("AX"), -25204, QStringLiteral("cannot complete"));
    EXPECT_EQ(platform.as<PlatformError>()->code, -25204);
}
