/*
 * Checks propertylist::read from three sides: documents it must read, documents it must refuse,
 * and one whose cost would explode if shared objects were decoded repeatedly. Fixed binary and XML
 * fixtures are compared with one expected value, and values made by the test writer go through
 * both forms and back. The refusal tests run tables of named faults, then read nearly identical
 * valid documents, so a reader that refused everything would fail too.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <limits>

#include "platform/core/PropertyList.h"
#include "tests/platform/core/PropertyListTestWriter.h"

using namespace vm;
using test::bigEndian;
using test::BinaryPlistBuilder;
using V = PropertyListValue;

namespace {

V dict(std::initializer_list<std::pair<QString, V>> members) {
    V::Dictionary d;
    for (const auto& [key, value] : members) d.insert(key, value);
    return V::dictionary(d);
}
V str(const char* utf8) {
    return V::string(QString::fromUtf8(utf8));
}

// The document both fixtures below hold.
V expectedDocument() {
    // The values cover different encodings. 200 has the high bit set in its single byte, so
    // reading it as signed would give -56. -42 and 2^62 take eight bytes, the emoji needs a
    // surrogate pair, and the long string has 28 characters, past the 14 that fit in a marker.
    // Empty containers appear inside others.
    return dict({
        {QStringLiteral("array"), V::array({V::integer(1), str("two"), V::array({})})},
        {QStringLiteral("big"), V::integer(qint64(1) << 62)},
        {QStringLiteral("data"), V::data(QByteArray("\x00\x01\xff", 3))},
        {QStringLiteral("date"), V::date({V::Date::fromDateTime(QDateTime::fromString(
                                     QStringLiteral("2024-03-01T12:30:45Z"), Qt::ISODate))})},
        {QStringLiteral("dict"), dict({{QStringLiteral("nested"), dict({})}})},
        {QStringLiteral("int"), V::integer(-42)},
        {QStringLiteral("korean"), str("오르벨 😀")},
        {QStringLiteral("no"), V::boolean(false)},
        {QStringLiteral("real"), V::real(2.5)},
        {QStringLiteral("small"), V::integer(200)},
        {QStringLiteral("string"), str("A string longer than fifteen")},
        {QStringLiteral("yes"), V::boolean(true)},
    });
}

// Written by another implementation of the binary form (Python's plistlib), so the reader is
// not only checked against our own test writer.
const QByteArray kForeignBinary = QByteArray::fromHex(
    "62706c6973743030dc0102030405060708090a0b0c0d111213141718191a1b1c1d5561727261795362696754646174615464"
    "617465546469637453696e74566b6f7265616e526e6f547265616c55736d616c6c56737472696e6753796573a30e0f101001"
    "5374776fa0134000000000000000430001ff3341c5c900fa800000d11516566e6573746564d013ffffffffffffffd666c624"
    "b974bca80020d83dde000823400400000000000010c85f101c4120737472696e67206c6f6e676572207468616e2066696674"
    "65656e090821272b30353a3e45484d535a5e6264686972767f82898a93a0a1aaaccb0000000000000101000000000000001e"
    "000000000000000000000000000000cc");

// The same document in the XML form, using what writers and hand edits put there: a
// document type, comments, wrapped base64, CDATA, character and predefined entities.
const QByteArray kXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist>
<plist version="1.0">
<!-- a comment -->
<dict>
	<key>array</key>
	<array><integer>+1</integer><string>t&#x77;o</string><array/></array>
	<key>big</key> <integer>4611686018427387904</integer>
	<key>data</key>
	<data>
	AA
	H/
	</data>
	<key>date</key><date>2024-03-01T12:30:45Z</date>
	<key>dict</key><dict><key>nested</key><dict></dict></dict>
	<key>int</key><integer> -42 </integer>
	<key>korean</key><string>오르벨 &#x1F600;</string>
	<key>no</key><false/>
	<key>real</key><real>25e-1</real>
	<key>small</key><integer>200</integer>
	<key>string</key><string><![CDATA[A string]]> longer than fifteen</string>
	<key>yes</key><true></true>
</dict>
</plist>
)";

}  // namespace

TEST(PropertyListTest, ReadsTheBinaryAndTheXmlForm) {
    const auto binary = propertylist::read(kForeignBinary);
    // Stops the test on failure, because the next line dereferences the result.
    ASSERT_TRUE(binary) << binary.error().description().toStdString();
    EXPECT_EQ(*binary, expectedDocument());

    const auto xml = propertylist::read(kXml);
    ASSERT_TRUE(xml) << xml.error().description().toStdString();
    EXPECT_EQ(*xml, expectedDocument());
    // The expected value got its date through fromDateTime; this also checks the conversion back.
    EXPECT_EQ(xml->as<V::Dictionary>()->value(QStringLiteral("date")).as<V::Date>()->toDateTime(),
              QDateTime::fromString(QStringLiteral("2024-03-01T12:30:45Z"), Qt::ISODate));
}

TEST(PropertyListTest, KeepsEveryWidthAndLengthEncoding) {
    const qint64 min = std::numeric_limits<qint64>::min(), max = std::numeric_limits<qint64>::max();
    V::Array many;
    // 300 elements need a two-byte length, and the document has more than 255 objects. The numbers
    // run from 0 to 299000, so they use the one-, two- and four-byte integers.
    for (int i = 0; i < 300; ++i) many.append(V::integer(i * 1000));
    // Among the integers, 256 is the first that needs two bytes, 65536 the first that needs four
    // and 2^32 the first that needs eight. The 70000 data bytes need a four-byte length and push
    // the table past offset 65535, so its entries take four bytes too.
    const V value = dict({
        {QStringLiteral("integers"),
         V::array({V::integer(min), V::integer(max), V::integer(0), V::integer(255), V::integer(256),
                   V::integer(65536), V::integer(qint64(1) << 32)})},
        {QStringLiteral("reals"),
         V::array({V::real(-0.125), V::real(1e300), V::real(std::numeric_limits<double>::infinity())})},
        {QStringLiteral("long text 😀"), V::string(QString(40, QChar(0xD55C)) + QString::fromUtf8("𝄞"))},
        {QStringLiteral("many"), V::array(many)},
        {QStringLiteral("bytes"), V::data(QByteArray(70000, '\x7f'))},
    });
    // Both forms must give back the same value, including infinity and the two extreme integers.
    for (const QByteArray& bytes : {test::binaryPlist(value), test::xmlPlist(value)}) {
        const auto read = propertylist::read(bytes);
        ASSERT_TRUE(read) << read.error().description().toStdString();
        EXPECT_EQ(*read, value);
    }

    // Single-precision reals and 128-bit integers that fit 64 signed bits.
    BinaryPlistBuilder b(1);
    // The bits are sign 0, exponent 127 for 2^0, and a fraction of one half, which makes 1.5. The
    // test writer's `add` writes reals in eight bytes, so this width is built by hand.
    const quint64 f = b.addRaw(QByteArray::fromHex("22") + bigEndian(0x3FC00000, 4));  // 1.5f
    // Sixteen FF bytes are -1 in two's complement. The value fits 64 bits although its encoding is
    // wider, so the reader must judge the value and not the width.
    const quint64 minusOne = b.addRaw(QByteArray::fromHex("14") + QByteArray(16, '\xff'));
    const quint64 five = b.addRaw(QByteArray::fromHex("14") + QByteArray(15, '\0') + QByteArray(1, '\x05'));
    // The marker a3 is an array of three; each reference after it is one byte, matching the
    // builder's width.
    const quint64 top =
        b.addRaw(QByteArray::fromHex("a3") + b.reference(f) + b.reference(minusOne) + b.reference(five));
    EXPECT_EQ(propertylist::read(b.build(top)).value(),
              V::array({V::real(1.5), V::integer(-1), V::integer(5)}));
}

TEST(PropertyListTest, RefusesMalformedBinaryDocuments) {
    struct Case {
        const char* fault;
        QByteArray bytes;
    };
    // Makes a document whose only object is number 0, placed at offset 8 and used as the top. The
    // trailer argument then spoils one field and leaves the rest consistent.
    const auto single = [](const QByteArray& object, const BinaryPlistBuilder::Trailer& trailer = {}) {
        BinaryPlistBuilder b(1);
        return b.build(b.addRaw(object), 0, trailer);
    };
    // Object 0 holds 1, and 1 holds 2 and 0, so the loop closes only at the second step. Checking
    // an array against its direct elements alone would miss it.
    const auto selfContaining = [] {
        BinaryPlistBuilder b(1);
        b.addRaw(QByteArray::fromHex("a1") + b.reference(1));
        b.addRaw(QByteArray::fromHex("a2") + b.reference(2) + b.reference(0));
        b.addRaw(QByteArray::fromHex("09"));
        return b.build(0);
    };
    // Writes two pairs, with both key references before the value references. Both pairs share one
    // valid value, so a refusal comes from the keys.
    const auto dictionaryOf = [](const QByteArray& key1, const QByteArray& key2) {
        BinaryPlistBuilder b(1);
        const quint64 k1 = b.addRaw(key1), k2 = b.addRaw(key2), v = b.addRaw(QByteArray::fromHex("09"));
        return b.build(b.addRaw(QByteArray::fromHex("d2") + b.reference(k1) + b.reference(k2) +
                                b.reference(v) + b.reference(v)));
    };
    // Makes `depth` arrays around a single true: object i holds object i + 1, and the last object
    // is the leaf.
    const auto nested = [](int depth) {
        BinaryPlistBuilder b(2);
        for (int i = 0; i < depth; ++i) b.addRaw(QByteArray::fromHex("a1") + b.reference(i + 1));
        b.addRaw(QByteArray::fromHex("09"));
        return b.build(0);
    };
    // Every reference is in range and points to object 1, and the array really is as long as it
    // says. About five megabytes of file would still expand to five million elements, so range
    // checks alone cannot refuse it.
    const auto manyReferences = [] {
        BinaryPlistBuilder b(1);
        b.addRaw(BinaryPlistBuilder::marker(0xA, 5'000'000) + QByteArray(5'000'000, '\x01'));
        b.addRaw(QByteArray::fromHex("09"));
        return b.build(0);
    };
    const QByteArray valid = single(QByteArray::fromHex("09"));
    // The table has one entry of one byte, so the trailer starts at 10 and ends at 42. Adding 20
    // gives 29, which lies inside it.
    const quint64 validTable = 9;  // one byte of object after the header

    // In the hex, the first digit of a marker is the type. 4f13 is data with an eight-byte length
    // after it, a109 an array whose one reference is to object 9, and a100 an array that refers to
    // itself. The six-byte string object ends at 14, so a table at 10 starts within it. In the
    // 16-byte integer, the low half is all ones and the high half zero: 2^64 - 1, not -1.
    const Case cases[] = {
        {"shorter than a header and a trailer", QByteArray("bplist00") + QByteArray(20, '\0')},
        {"an unknown version", QByteArray(valid).replace(6, 2, "01")},
        {"the last byte cut off", valid.chopped(1)},
        {"offsets of width 0", single(QByteArray::fromHex("09"), {.offsetSize = 0})},
        {"references of width 9", single(QByteArray::fromHex("09"), {.referenceSize = 9})},
        {"no objects", single(QByteArray::fromHex("09"), {.objectCount = 0})},
        {"more objects than the offset table holds",
         single(QByteArray::fromHex("09"), {.objectCount = 1000})},
        {"an offset table inside the header", single(QByteArray::fromHex("09"), {.tableOffset = 4})},
        {"an offset table inside the trailer",
         single(QByteArray::fromHex("09"), {.tableOffset = validTable + 20})},
        {"an offset table before its objects end",
         single(QByteArray::fromHex("5548656c6c6f"), {.tableOffset = 10})},
        {"a top object out of range",
         [] {
             // Built here because `single` passes its own object as the top. With one object, only
             // 0 is a valid top.
             BinaryPlistBuilder b(1);
             b.addRaw(QByteArray::fromHex("09"));
             return b.build(3);
         }()},
        {"a reference out of range", single(QByteArray::fromHex("a109"))},
        {"data longer than the file", single(BinaryPlistBuilder::marker(0x4, 1000) + "abc")},
        {"a length of 2^62", single(QByteArray::fromHex("4f13") + bigEndian(quint64(1) << 62, 8))},
        {"a length beyond 64 signed bits", single(QByteArray::fromHex("4f13") + QByteArray(8, '\xff'))},
        {"a length that is not an integer", single(QByteArray::fromHex("4f2340") + QByteArray(7, '\0'))},
        {"an array of 2^40 references", single(BinaryPlistBuilder::marker(0xA, quint64(1) << 40))},
        {"a dictionary of 2^62 pairs", single(QByteArray::fromHex("df13") + bigEndian(quint64(1) << 62, 8))},
        {"an array that contains itself", single(QByteArray::fromHex("a100"))},
        {"arrays that contain each other", selfContaining()},
        {"a key that is not a string",
         dictionaryOf(QByteArray::fromHex("1005"), QByteArray::fromHex("5162"))},
        {"a repeated key", dictionaryOf(QByteArray::fromHex("5161"), QByteArray::fromHex("5161"))},
        {"a null", single(QByteArray::fromHex("00"))},
        {"a fill byte", single(QByteArray::fromHex("0f"))},
        {"a set", single(QByteArray::fromHex("c0"))},
        {"an archiver UID", single(QByteArray::fromHex("8000"))},
        {"an integer of 32 bytes", single(QByteArray::fromHex("15") + QByteArray(32, '\0'))},
        {"an integer beyond 64 signed bits",
         single(QByteArray::fromHex("14") + QByteArray(8, '\0') + QByteArray(8, '\xff'))},
        {"a truncated integer", single(QByteArray::fromHex("13000000"))},
        {"a real of 2 bytes", single(QByteArray::fromHex("210000"))},
        {"a truncated date", single(QByteArray::fromHex("330000"))},
        {"a non-ASCII byte in an ASCII string", single(QByteArray::fromHex("5261c3"))},
        {"an unpaired high surrogate", single(QByteArray::fromHex("62d8000041"))},
        {"an unpaired low surrogate", single(QByteArray::fromHex("61dc00"))},
        {"nesting deeper than the limit", nested(propertylist::kMaximumDepth + 5)},
        {"five million references to one value", manyReferences()},
    };
    // EXPECT lets the loop go on after a failure, so one run names every fault that was wrongly
    // accepted.
    for (const Case& c : cases) {
        const auto read = propertylist::read(c.bytes);
        EXPECT_FALSE(read) << c.fault;
    }
    EXPECT_TRUE(propertylist::read(valid));
    // The refused document is at the limit plus 5 and this one just below the limit, so the depths
    // between them are not fixed by this test.
    EXPECT_TRUE(propertylist::read(nested(propertylist::kMaximumDepth - 1)));
}

TEST(PropertyListTest, RefusesMalformedXmlDocuments) {
    const auto plist = [](const QByteArray& body) { return "<plist version=\"1.0\">" + body + "</plist>"; };
    // The innermost array is empty, so there are exactly `depth` arrays and no leaf inside them,
    // unlike in the binary test.
    const auto nested = [&](int depth) {
        return plist(QByteArray("<array>").repeated(depth) + QByteArray("</array>").repeated(depth));
    };
    struct Case {
        const char* fault;
        QByteArray bytes;
    };
    // Most bodies differ from a valid one in a single point. The integer 9223372036854775808 is
    // 2^63, one past the largest allowed, and AAH needs one more "=" to be whole base64. The
    // entity example expands to only 50 characters, so it must be refused for declaring entities
    // and not for its size.
    const Case cases[] = {
        {"nothing", ""},
        {"no value", plist("")},
        {"a root other than plist", "<dict/>"},
        {"two values", plist("<true/><false/>")},
        {"two plist elements", plist("<true/>") + plist("<true/>")},
        {"text beside the value", plist("hi<true/>")},
        {"a key without a value", plist("<dict><key>a</key></dict>")},
        {"a value without a key", plist("<dict><string>a</string></dict>")},
        {"a repeated key", plist("<dict><key>a</key><true/><key>a</key><false/></dict>")},
        {"a key as a value", plist("<dict><key>a</key><key>b</key></dict>")},
        {"an unknown element", plist("<null/>")},
        {"an element inside a string", plist("<string>a<b/></string>")},
        {"a fraction as an integer", plist("<integer>1.5</integer>")},
        {"an integer beyond 64 signed bits", plist("<integer>9223372036854775808</integer>")},
        {"an empty integer", plist("<integer/>")},
        {"a hexadecimal integer", plist("<integer>0x10</integer>")},
        {"a comma in a real", plist("<real>1,5</real>")},
        {"a word as a real", plist("<real>many</real>")},
        {"an impossible date", plist("<date>2024-02-30T00:00:00Z</date>")},
        {"a date without its zone", plist("<date>2024-03-01T12:00:00</date>")},
        {"base64 with a missing pad", plist("<data>AAH</data>")},
        {"base64 with a misplaced pad", plist("<data>AA=H</data>")},
        {"text inside true", plist("<true>yes</true>")},
        {"an entity declaration",
         "<!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>" +
             plist("<string>&b;</string>")},
        {"an undeclared entity", plist("<string>&nope;</string>")},
        {"an unclosed element", "<plist><dict>"},
        {"nesting deeper than the limit", nested(propertylist::kMaximumDepth + 5)},
    };
    for (const Case& c : cases) {
        const auto read = propertylist::read(c.bytes);
        EXPECT_FALSE(read) << c.fault;
    }
    EXPECT_TRUE(propertylist::read(nested(propertylist::kMaximumDepth - 1)));
    // The smallest integer has no positive counterpart in 64 bits. A reader that parsed the digits
    // first and then negated them would overflow here, although the value is valid.
    EXPECT_EQ(propertylist::read(plist("<integer>-9223372036854775808</integer>")).value(),
              V::integer(std::numeric_limits<qint64>::min()));
}

// Each level refers to the next twice, so following every reference would visit 2^60
// leaves; a shared object must be decoded once.
TEST(PropertyListTest, DecodesASharedObjectOnce) {
    constexpr int kLevels = 60;
    BinaryPlistBuilder b(1);
    // Object i is an array of two references to i + 1, and object 60 is the true they all lead to.
    // The highest index is 60, so one-byte references are enough.
    for (int i = 0; i < kLevels; ++i)
        b.addRaw(QByteArray::fromHex("a2") + b.reference(i + 1) + b.reference(i + 1));
    b.addRaw(QByteArray::fromHex("09"));
    const auto read = propertylist::read(b.build(0));
    ASSERT_TRUE(read);
    const V* v = &*read;
    // Follows one path of 60 steps through the second elements, the ones a reader meets after it
    // has already decoded the shared object. Visiting every path would never finish.
    for (int i = 0; i < kLevels; ++i) v = &v->as<V::Array>()->at(1);
    EXPECT_EQ(*v, V::boolean(true));
}
