#include <gtest/gtest.h>

#include <QMap>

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

// A path made member by member spells out what the texts of old spelled: the parent's text, then
// ".key" or "[index]", only when it is asked for.
TEST(Json, PathsSpellOutOnlyWhenAsked) {
    const Path root;
    const Path units = root.member(QStringLiteral("units"));
    const Path unit = units.element(1);
    const Path blocks = unit.member(QStringLiteral("blocks"));
    const Path block = blocks.element(0);
    EXPECT_EQ(block.member(QStringLiteral("kind")).text(), QStringLiteral("root.units[1].blocks[0].kind"));
    const Path file(QStringLiteral("file"));
    EXPECT_EQ(file.element(2).text(), indexPath(QStringLiteral("file"), 2));

    const auto object = parseObject(R"({"list": [{"n": "x"}]})").value();
    ObjectReader outer(object);
    const auto list = outer.requiredArray(QStringLiteral("list")).value();
    const Path listPath = outer.memberPath(QStringLiteral("list"));
    ObjectReader inner(list.at(0).toObject(), listPath.element(0));
    EXPECT_EQ(inner.requiredInteger(QStringLiteral("n")).error().path, QStringLiteral("root.list[0].n"));
    EXPECT_EQ(inner.path(), QStringLiteral("root.list[0]"));
}

namespace {

// The elements found in `document` fed in pieces of `pieceSize` bytes, by member; nothing when
// the document is refused.
std::optional<QMap<QString, QList<QByteArray>>> elementsOf(QByteArrayView document, qsizetype pieceSize) {
    QMap<QString, QList<QByteArray>> found;
    RootArrayElements elements([&](const QString& name, QByteArrayView element) {
        found[name].append(element.toByteArray());
        return true;
    });
    for (qsizetype at = 0; at < document.size(); at += pieceSize) {
        if (!elements.feed(document.sliced(at, std::min(pieceSize, document.size() - at)))) return std::nullopt;
    }
    if (!elements.finish()) return std::nullopt;
    for (const QString& name : elements.names()) found[name];  // members without elements too
    return found;
}

}  // namespace

// The scan finds each element of the root's arrays as the bytes it spans, whatever its strings
// hold and wherever the pieces break, and refuses every other shape of document.
TEST(Json, RootArrayElementsAreFoundOnlyInDocumentsOfThatShape) {
    const QByteArray good = " {\"a\" : [ {\"s\": \"}]\\\\\", \"t\": \"\\\"{\"} ,{\"n\":[1,{}]}] ,\n\"b\":[]\r\n}\t";
    const QMap<QString, QList<QByteArray>> expected{
        {QStringLiteral("a"), {"{\"s\": \"}]\\\\\", \"t\": \"\\\"{\"}", "{\"n\":[1,{}]}"}},
        {QStringLiteral("b"), {}},
    };
    for (const qsizetype pieceSize : {good.size(), qsizetype(1), qsizetype(3)}) {
        SCOPED_TRACE(pieceSize);
        EXPECT_EQ(elementsOf(good, pieceSize), expected);
    }
    for (const QByteArray& element : expected[QStringLiteral("a")]) EXPECT_TRUE(parseObject(element));

    const char* others[] = {
        "{}",                              // no member
        "[]",                              // not an object
        "{\"a\": [{}], \"a\": [{}]}",      // a name twice
        "{\"a\": [{}], \"b\": 1}",         // a member that is no array
        "{\"a\": [1]}",                    // an element that is no object
        "{\"a\": [{}],}",                  // a comma too many
        "{\"a\": [{},]}",                  //
        "{\"a\": [{}]} x",                 // something after the document
        "{\"a\\u0062\": [{}]}",            // an escape in a name
        "{\"ä\": [{}]}",                   // a name that is not plain ASCII letters
        "\xEF\xBB\xBF{\"a\": [{}]}",       // a byte-order mark
        "{\"a\": [{\"s\": \"unclosed}]}",  // a string that never ends
        "{\"a\": [{\"s\": 1}",             // an element that never ends
        "{\"a\": [{}]",                    // a root that never ends
    };
    for (const char* document : others) {
        SCOPED_TRACE(document);
        EXPECT_FALSE(elementsOf(QByteArrayView(document), 1).has_value());
        EXPECT_FALSE(elementsOf(QByteArrayView(document), 1000).has_value());
    }
    // Nested far deeper than any record, but within what a whole parse takes.
    const QByteArray deep = "{\"a\": [{\"x\": " + QByteArray(600, '[') + QByteArray(600, ']') + "}]}";
    EXPECT_TRUE(parse(deep));
    EXPECT_FALSE(elementsOf(deep, 1000).has_value());

    // An element the reader does not take refuses the document.
    RootArrayElements refusing([](const QString&, QByteArrayView) { return false; });
    EXPECT_FALSE(refusing.feed("{\"a\": [{}]}"));
    EXPECT_FALSE(refusing.finish());
}
