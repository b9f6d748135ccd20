/*
 * Checks the text forms of hashes, Base64 and UUIDs: SHA-256 as lowercase hex, Base64 that refuses
 * malformed text instead of repairing it, and UUIDs written in upper case but read in either.
 */
#include <gtest/gtest.h>

#include "platform/core/Encoding.h"

using namespace vm;

TEST(Encoding, Sha256IsLowercaseHex) {
    EXPECT_EQ(sha256Hex(QByteArray("abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(sha256Hex(QByteArray()), QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

TEST(Encoding, StrictBase64) {
    // Empty text is valid and gives an empty array, which is distinct from no value. "YQ=="
    // carries one byte; the single character in "Y===" carries 6 bits, too few for one.
    struct Case {
        const char* text;
        std::optional<QByteArray> bytes;
    } cases[] = {
        {"", QByteArray()},
        {"YWJj", QByteArray("abc")},
        {"YWI=", QByteArray("ab")},
        {"YQ==", QByteArray("a")},
        {"YQ", std::nullopt},          // padding missing
        {"YQ=\n=", std::nullopt},      // white space
        {"Y Q==", std::nullopt},
        {"YQ==YWJj", std::nullopt},    // data after padding
        {"YWJ*", std::nullopt},        // outside the alphabet
        {"Y===", std::nullopt},
    };
    for (const auto& c : cases) {
        // The byte and string overloads must agree on each row.
        EXPECT_EQ(base64DecodeStrict(QByteArrayView(c.text)), c.bytes) << c.text;
        EXPECT_EQ(base64DecodeStrict(QString::fromLatin1(c.text)), c.bytes) << c.text;
    }
    // Text read from JSON: a character outside Latin-1 is refused, not cut to its low byte ('Y').
    EXPECT_EQ(base64DecodeStrict(QString(QChar(0x0159)) + QStringLiteral("Q==")), std::nullopt);
}

TEST(Encoding, UuidTextIsUpperCaseAndReadInEitherCaseWithoutBraces) {
    const auto lower = parseUuid(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    ASSERT_TRUE(lower);
    EXPECT_EQ(uuidString(*lower), QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
    EXPECT_EQ(parseUuid(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E")), lower);
    // Braces, missing hyphens and a digit outside hexadecimal (the final g) are each refused.
    EXPECT_FALSE(parseUuid(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}")));
    EXPECT_FALSE(parseUuid(QStringLiteral("0f8fad5bd9cb469fa16570867728950e")));
    EXPECT_FALSE(parseUuid(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950g")));
    // 32 digits and 4 hyphens.
    EXPECT_EQ(newUuidString().size(), 36);
    const QString fresh = newUuidString();
    EXPECT_EQ(fresh, fresh.toUpper());
    EXPECT_TRUE(parseUuid(fresh));
}
