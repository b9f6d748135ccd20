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

// U+FEFF is a character like any other wherever it stands in a string or a name, as another
// program's writer leaves it unescaped; only a byte-order mark that opens the document is no data.
TEST(Json, AByteOrderMarkIsDataEverywhereButAtTheStart) {
    const QByteArray bom = "\xEF\xBB\xBF";
    const QString feff = QStringLiteral("\uFEFF");
    struct Case {
        const char* label;
        QByteArray bytes;
        std::optional<QJsonObject> read;  // nothing: refused
    };
    const Case cases[] = {
        {"a mark that opens the document", bom + R"({"a": "b"})", QJsonObject{{"a", "b"}}},
        {"where a string begins", "{\"a\": \"" + bom + "b\"}", QJsonObject{{"a", feff + "b"}}},
        {"where a name begins", "{\"" + bom + "a\": 1}", QJsonObject{{feff + "a", 1}}},
        {"inside and at the end of a string", "{\"a\": \"b" + bom + "c" + bom + "\"}",
         QJsonObject{{"a", "b" + feff + "c" + feff}}},
        {"a mark that opens the document and one where its first name begins", bom + "{\"" + bom + "a\": 1}",
         QJsonObject{{feff + "a", 1}}},
        {"after an escaped backslash", "{\"a\": \"\\\\" + bom + "\"}", QJsonObject{{"a", "\\" + feff}}},
        {"after a lone backslash, which escapes nothing", "{\"a\": \"\\" + bom + "\"}", std::nullopt},
        {"between members, outside any string", "{\"a\": 1," + bom + "\"b\": 2}", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto read = parseObject(c.bytes);
        ASSERT_EQ(read.has_value(), c.read.has_value());
        if (read) {
            EXPECT_EQ(*read, *c.read);
        }
    }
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

using Elements = QMap<QString, QList<QByteArray>>;

// The elements of the arrays "a" and "b" found in `document` fed in the pieces that `cuts`
// marks, by member; nothing when the document is refused.
std::optional<Elements> elementsOf(QByteArrayView document, const QList<qsizetype>& cuts) {
    Elements found;
    RootArrayElements elements({QStringLiteral("a"), QStringLiteral("b")},
                               [&](const QString& name, QByteArrayView element) {
                                   found[name].append(element.toByteArray());
                                   return true;
                               });
    qsizetype from = 0;
    for (const qsizetype to : cuts + QList<qsizetype>{document.size()}) {
        if (!elements.feed(document.sliced(from, to - from))) return std::nullopt;
        from = to;
    }
    if (!elements.finish()) return std::nullopt;
    for (const QString& name : elements.names()) found[name];  // members without elements too
    return found;
}

// The ways of cutting `document`: not at all, at every byte, and in two at every place.
QList<QList<qsizetype>> cutsOf(QByteArrayView document) {
    QList<QList<qsizetype>> cuts{{}, {}};
    for (qsizetype at = 1; at < document.size(); ++at) {
        cuts[1].append(at);
        cuts.append(QList<qsizetype>{at});
    }
    return cuts;
}

// The arrays "a" and "b" of `document` as a whole parse reads them, each element as the
// compact bytes of its object; nothing when the parse refuses it or they are not arrays of
// objects.
std::optional<Elements> elementsParsedWhole(const QByteArray& document) {
    const auto root = parseObject(document);
    if (!root) return std::nullopt;
    Elements found;
    for (const QString& name : {QStringLiteral("a"), QStringLiteral("b")}) {
        if (!root->contains(name)) continue;
        if (!root->value(name).isArray()) return std::nullopt;
        QList<QByteArray>& list = found[name];
        for (const QJsonValue& element : root->value(name).toArray()) {
            if (!element.isObject()) return std::nullopt;
            list.append(compactSorted(element));
        }
    }
    return found;
}

Elements compacted(const Elements& elements) {
    Elements out;
    for (auto it = elements.cbegin(); it != elements.cend(); ++it) {
        QList<QByteArray>& list = out[it.key()];
        for (const QByteArray& element : it.value()) list.append(compactSorted(parseObject(element).value()));
    }
    return out;
}

}  // namespace

// The scan finds each element of the named arrays as the bytes it spans, whatever its strings
// hold and wherever the pieces break, passes over every other member that a whole parse takes,
// and refuses every other document. Whatever it takes, a whole parse takes alike.
TEST(Json, RootArrayElementsAreFoundOnlyInDocumentsOfThatShape) {
    const QByteArray good = " {\"a\" : [ {\"s\": \"}]\\\\\", \"t\": \"\\\"{\"} ,{\"n\":[1,{}]}] ,\n\"b\":[]\r\n}\t";
    const Elements expected{
        {QStringLiteral("a"), {"{\"s\": \"}]\\\\\", \"t\": \"\\\"{\"}", "{\"n\":[1,{}]}"}},
        {QStringLiteral("b"), {}},
    };
    for (const auto& cuts : cutsOf(good)) EXPECT_EQ(elementsOf(good, cuts), expected) << cuts.size();

    struct Case {
        const char* label;
        QByteArray document;
        bool taken;
    };
    const Case cases[] = {
        {"a byte-order mark", "\xEF\xBB\xBF{\"a\": [{}]}", true},
        {"a byte-order mark, then space", "\xEF\xBB\xBF\n {\"a\": [{}]}", true},
        {"other members of every kind",
         R"({"s": "]}, \"a\": [{\\", "n": -1.5e3, "t": true, "f": false, "z": null, "o": {"a": [1, {"}": "]"}]},
             "x": [{"y": 1}], "e": [], "ä b": 1, "a": [{}]})",
         true},
        {"another member alone", R"({"notes": "x"})", true},
        {"another member last", "{\"a\": [{}], \"n\":1\n}", true},
        {"no member", "{}", false},
        {"not an object", "[]", false},
        {"an array twice", R"({"a": [{}], "a": [{}]})", false},
        {"an array that is no array", R"({"a": [{}], "b": 1})", false},
        {"an element that is no object", R"({"a": [1]})", false},
        {"a comma too many after a member", R"({"a": [{}],})", false},
        {"a comma too many after an element", R"({"a": [{}, ]})", false},
        {"something after the document", R"({"a": [{}]} x)", false},
        {"an array named with an escape", R"({"\u0061": [{}]})", false},
        {"an array named with an escape, as another member", R"({"\u0061": 1})", false},
        {"space before a byte-order mark", " \xEF\xBB\xBF{\"a\": [{}]}", false},
        {"a byte-order mark cut short", "\xEF\xBB{\"a\": [{}]}", false},
        {"a byte-order mark twice", "\xEF\xBB\xBF\xEF\xBB\xBF{\"a\": [{}]}", false},
        {"another member without a value", R"({"x": , "a": [{}]})", false},
        {"another member of two values", R"({"x": 1 2, "a": [{}]})", false},
        {"another member of a broken array", R"({"x": [1 2], "a": [{}]})", false},
        {"another member closing what it never opened", R"({"x": 1], "a": [{}]})", false},
        {"another member closing the wrong kind", R"({"x": [1}, "a": [{}]})", false},
        {"another member misspelled", R"({"x": tru, "a": [{}]})", false},
        {"another member named in broken UTF-8", "{\"\xC3\": 1, \"a\": [{}]}", false},
        {"another member that never ends", R"({"a": [{}], "x": {"y": 1)", false},
        {"a string that never ends", R"({"a": [{"s": "unclosed}]})", false},
        {"an element that never ends", R"({"a": [{"s": 1})", false},
        {"a root that never ends", R"({"a": [{}])", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto whole = elementsParsedWhole(c.document);
        for (const auto& cuts : cutsOf(c.document)) {
            const auto found = elementsOf(c.document, cuts);
            ASSERT_EQ(found.has_value(), c.taken) << "cut at " << (cuts.size() == 1 ? cuts.first() : -1);
            if (found) {
                EXPECT_EQ(compacted(*found), whole);
            }
        }
    }

    // Nested far deeper than any record, but within what a whole parse takes.
    const QByteArray nesting = QByteArray(600, '[') + QByteArray(600, ']');
    for (const QByteArray& deep : {"{\"a\": [{\"x\": " + nesting + "}]}", "{\"x\": " + nesting + ", \"a\": []}"}) {
        EXPECT_TRUE(parse(deep));
        EXPECT_FALSE(elementsOf(deep, {}).has_value());
    }

    // An element the reader does not take refuses the document.
    RootArrayElements refusing({QStringLiteral("a")}, [](const QString&, QByteArrayView) { return false; });
    EXPECT_FALSE(refusing.feed("{\"a\": [{}]}"));
    EXPECT_FALSE(refusing.finish());
}
