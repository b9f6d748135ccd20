#include <gtest/gtest.h>

#include "platform/core/Json.h"

using namespace vm;
using namespace vm::json;

namespace {
enum class Colour { red, green };
std::optional<Colour> colourFromRaw(const QString& s) {
    if (s == QLatin1String("red")) return Colour::red;
    if (s == QLatin1String("green")) return Colour::green;
    return std::nullopt;
}
}  // namespace

TEST(Json, ReaderNamesThePathOfEachFailure) {
    const auto object = parseObject(R"({"n": 3.0, "f": 3.5, "s": "x", "nul": null, "c": "Red", "big": 1e300,
                                       "o": {"inner": true}})")
                            .value();
    ObjectReader r(object);
    EXPECT_EQ(r.requiredInteger(QStringLiteral("n")).value(), 3);
    EXPECT_EQ(r.requiredInteger(QStringLiteral("f")).error().kind, JsonError::Kind::NotIntegral);
    EXPECT_EQ(r.requiredInteger(QStringLiteral("big")).error().kind, JsonError::Kind::OutOfRange);
    EXPECT_EQ(r.requiredString(QStringLiteral("n")).error().kind, JsonError::Kind::WrongType);
    EXPECT_EQ(r.requiredString(QStringLiteral("n")).error().path, QStringLiteral("root.n"));
    EXPECT_EQ(r.requiredString(QStringLiteral("nul")).error().kind, JsonError::Kind::MissingKey);
    EXPECT_EQ(r.optionalString(QStringLiteral("nul")).value(), std::nullopt);
    EXPECT_EQ(r.optionalString(QStringLiteral("absent")).value(), std::nullopt);
    EXPECT_EQ(r.optionalString(QStringLiteral("n")).error().kind, JsonError::Kind::WrongType);
    EXPECT_EQ(r.requiredEnum<Colour>(QStringLiteral("c"), colourFromRaw).error().kind, JsonError::Kind::UnknownValue);

    ObjectReader inner(r.requiredObject(QStringLiteral("o")).value(), r.pathOf(QStringLiteral("o")));
    // The person reads which member is wrong; where it sits and its types are for the log.
    const JsonError wrong = inner.requiredString(QStringLiteral("inner")).error();
    EXPECT_EQ(wrong.description(), QStringLiteral("‘inner’ 항목의 값 형식이 맞지 않습니다."));
    EXPECT_EQ(wrong.technicalDetail(), QStringLiteral("root.o.inner: expected a string, found a Boolean"));
}

TEST(Json, ParseRejectsBrokenDocuments) {
    EXPECT_FALSE(parse("{\"a\": 1"));
    EXPECT_FALSE(parse(""));
    EXPECT_FALSE(parseObject("[1]"));
    EXPECT_TRUE(parseArray("[1]"));
}

TEST(Json, CompactSortedKeepsSlashesAndSortsKeys) {
    QJsonObject o{{QStringLiteral("b"), QStringLiteral("a/b")}, {QStringLiteral("a"), 1}};
    EXPECT_EQ(compactSorted(o), QByteArray(R"({"a":1,"b":"a/b"})"));
}
