/*
 * Turns the bytes of a property list, in binary or XML form, into one tree of PropertyListValue,
 * and converts the format's dates to and from QDateTime. read() looks at the leading bytes and
 * runs one of two readers, each made for a single call. Both readers build the tree by recursion,
 * pass the nesting depth down to stop at a fixed limit, and charge values to a ValueBudget as they
 * meet them. The first error travels up through std::expected and ends the read, so a caller gets
 * a whole tree or a message and no partial result.
 */
#include "platform/core/PropertyList.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/core/Encoding.h"

namespace vm {

namespace {
// Added to a Date to reach Unix time and subtracted on the way back, so both conversions below
// must use this same value.
constexpr qint64 kReferenceDateUnixSeconds = 978307200;  // 2001-01-01T00:00:00Z

using ReadResult = std::expected<PropertyListValue, PropertyListError>;

// Returns std::unexpected rather than a ReadResult, so the same helper serves functions whose
// success type differs: a value, a length or a text.
std::unexpected<PropertyListError> failure(const QString& message) {
    return std::unexpected(PropertyListError(QStringLiteral("property list: ") + message));
}

}  // namespace

QDateTime PropertyListValue::Date::toDateTime() const {
    const double ms = (secondsSinceReferenceDate + kReferenceDateUnixSeconds) * 1000.0;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(ms)), QTimeZone::utc());
}

// The inverse of toDateTime(): 978307200500 ms gives 978307200.5 seconds and then 0.5. Times
// before 2001 come out negative.
PropertyListValue::Date PropertyListValue::Date::fromDateTime(const QDateTime& time) {
    return Date{static_cast<double>(time.toMSecsSinceEpoch()) / 1000.0 - kReferenceDateUnixSeconds};
}

QString PropertyListValue::typeName(Type type) {
    switch (type) {
        case Type::String:
            return QStringLiteral("string");
        case Type::Integer:
            return QStringLiteral("integer");
        case Type::Real:
            return QStringLiteral("real");
        case Type::Boolean:
            return QStringLiteral("Boolean");
        case Type::Data:
            return QStringLiteral("data");
        case Type::Date:
            return QStringLiteral("date");
        case Type::Array:
            return QStringLiteral("array");
        case Type::Dictionary:
            return QStringLiteral("dictionary");
    }
    // Reached only by a value that is none of the enumerators above.
    return QStringLiteral("unknown");
}

namespace {

// Charges values against the document's budget before anything is allocated for them.
class ValueBudget {
public:
    // Compares with what is left instead of adding first, so a huge count from a file cannot
    // overflow the sum. A refused charge leaves m_used unchanged, which keeps it between 0 and the
    // maximum and the subtraction from going negative.
    bool charge(quint64 count) {
        if (count > static_cast<quint64>(propertylist::kMaximumValueCount - m_used))
            return false;
        m_used += static_cast<qint64>(count);
        return true;
    }

private:
    qint64 m_used = 0;
};

// The binary form: "bplist00", objects, a table of object offsets, and a 32-byte trailer
// giving the widths of offsets and object references, the object count, the top object
// and where the offset table starts. Every number read from the file is checked against
// the bytes that are really there before it is used as a size or a position.
class BinaryReader {
public:
    // Keeps a pointer into the caller's bytes and no copy, so they must stay alive and unchanged
    // until run() returns.
    explicit BinaryReader(QByteArrayView bytes)
        : m_bytes(reinterpret_cast<const uchar*>(bytes.data())), m_size(static_cast<quint64>(bytes.size())) {}

    ReadResult run() {
        constexpr quint64 kTrailerSize = 32;
        // The smallest size let through is 41 bytes: 8 of header, one of object data and 32 of
        // trailer. The size test comes first so that neither the comparison nor the trailer reads
        // below can leave the buffer.
        if (m_size < 8 + 1 + kTrailerSize || std::memcmp(m_bytes, "bplist00", 8) != 0) {
            return failure(QStringLiteral("not a binary property list"));
        }
        const quint64 trailer = m_size - kTrailerSize;
        m_offsetSize = m_bytes[trailer + 6];
        m_referenceSize = m_bytes[trailer + 7];
        m_objectCount = unsignedAt(trailer + 8, 8);
        const quint64 top = unsignedAt(trailer + 16, 8);
        m_tableOffset = unsignedAt(trailer + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_referenceSize < 1 || m_referenceSize > 8) {
            return failure(QStringLiteral("bad trailer widths"));
        }
        // The table cannot start before byte 9, since the 8-byte header and at least one object
        // byte precede it, nor after the start of the trailer. The second bound also keeps the
        // subtraction in the next check from wrapping.
        if (m_tableOffset < 9 || m_tableOffset > trailer)
            return failure(QStringLiteral("bad offset table position"));
        // Divides the room for the table by the entry width instead of multiplying the count,
        // which could overflow. With 10 bytes of room and 2-byte offsets, at most 5 objects pass.
        // After this check, the table entry of an index below m_objectCount can be read without
        // another test.
        if (m_objectCount == 0 || m_objectCount > (trailer - m_tableOffset) / m_offsetSize) {
            return failure(QStringLiteral("bad object count"));
        }
        if (top >= m_objectCount)
            return failure(QStringLiteral("top object out of range"));
        // The top value is charged here because no container does it; arrays and dictionaries
        // charge for their children.
        if (!m_budget.charge(1))
            return failure(QStringLiteral("too many values"));
        return object(top, 0);
    }

private:
    // Reads a big-endian number of up to 8 bytes: 0x01 0x02 gives 258. It does no bounds check, so
    // the caller must have proved that the bytes exist, with fits() or the trailer checks.
    quint64 unsignedAt(quint64 pos, unsigned width) const {
        quint64 v = 0;
        for (unsigned i = 0; i < width; ++i) v = (v << 8) | m_bytes[pos + i];
        return v;
    }
    // Whether `count` items of `width` bytes fit between `pos` and the offset table.
    bool fits(quint64 pos, quint64 count, quint64 width = 1) const {
        // Tests the position first so the subtraction cannot wrap, and divides so that a large
        // count cannot overflow a product. With 7 bytes left and a width of 2, a count of 3 fits
        // and 4 does not.
        return pos <= m_tableOffset && count <= (m_tableOffset - pos) / width;
    }

    // Decodes the object with this index through the offset table. It and decode() call each
    // other, one level deeper for each container, so the checks here apply to every reference
    // followed, including the top one.
    ReadResult object(quint64 index, int depth) {
        if (index >= m_objectCount)
            return failure(QStringLiteral("object reference out of range"));
        if (auto it = m_decoded.constFind(index); it != m_decoded.constEnd())
            return *it;
        // m_open holds the objects on the path from the top to this one. An array with index 3
        // that lists reference 3 arrives here while 3 is still open and fails instead of
        // recursing. A finished object has left the set, so two siblings may refer to it.
        if (m_open.contains(index))
            return failure(QStringLiteral("an object contains itself"));
        if (depth > propertylist::kMaximumDepth)
            return failure(QStringLiteral("nesting too deep"));
        const quint64 offset = unsignedAt(m_tableOffset + index * m_offsetSize, m_offsetSize);
        // Objects lie between the 8-byte header and the offset table. This makes the marker byte
        // at the offset readable in decode() without a further check.
        if (offset < 8 || offset >= m_tableOffset)
            return failure(QStringLiteral("object offset out of range"));
        m_open.insert(index);
        ReadResult value = decode(offset, depth);
        m_open.remove(index);
        // Shared objects are decoded once; later references share the same value.
        if (value)
            m_decoded.insert(index, *value);
        return value;
    }

    // Reads the length that follows a marker: in its low four bits, or, when those are all
    // set, as an integer object right after it.
    std::expected<quint64, PropertyListError> length(quint64& pos, unsigned info) const {
        // A short length sits in the marker itself, and pos stays where it is. For the bytes 0x5F
        // 0x10 0x14 the low bits are 0xF, the next marker announces a 1-byte integer, the length
        // is 20 and pos moves on by 2 to the first character.
        if (info != 0xF)
            return info;
        if (!fits(pos, 1))
            return failure(QStringLiteral("truncated length"));
        const uchar marker = m_bytes[pos];
        if ((marker >> 4) != 0x1 || (marker & 0xF) > 3)
            return failure(QStringLiteral("bad length"));
        const unsigned width = 1u << (marker & 0xF);
        if (!fits(pos + 1, width))
            return failure(QStringLiteral("truncated length"));
        const quint64 v = unsignedAt(pos + 1, width);
        // Lengths are later cast to the signed qsizetype, so one with the top bit set is refused
        // here.
        if (v > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            return failure(QStringLiteral("bad length"));
        // On success pos points at the contents. The error returns above leave it unchanged.
        pos += 1 + width;
        return v;
    }

    // Copies the bits into a float or double with memcpy, which avoids an aliasing or misaligned
    // read. unsignedAt() has already put the bytes in the host's order. The width must be 4 or 8,
    // and the bytes must already be known to exist.
    double realAt(quint64 pos, unsigned width) const {
        const quint64 bits = unsignedAt(pos, width);
        if (width == 4) {
            const quint32 b32 = static_cast<quint32>(bits);
            float f;
            std::memcpy(&f, &b32, 4);
            return f;
        }
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }

    // The high four bits of the marker choose the kind, and the low four give a size or, in group
    // 0, the value itself. A break leaves the switch for the common "unsupported object type"
    // failure at the end.
    ReadResult decode(quint64 offset, int depth) {
        const uchar marker = m_bytes[offset];
        const unsigned info = marker & 0xF;
        quint64 pos = offset + 1;
        switch (marker >> 4) {
            case 0x0:
                if (marker == 0x08)
                    return PropertyListValue::boolean(false);
                if (marker == 0x09)
                    return PropertyListValue::boolean(true);
                break;
            case 0x1: {
                if (info > 4)
                    break;
                // The low bits are a power of two: 0 to 4 mean 1, 2, 4, 8 or 16 bytes.
                const unsigned width = 1u << info;
                if (!fits(pos, width))
                    return failure(QStringLiteral("truncated integer"));
                // Integers of 1, 2 and 4 bytes are unsigned and those of 8 bytes are two's
                // complement: a single 0xFF is 255, while eight of them are -1.
                if (width <= 4)
                    return PropertyListValue::integer(static_cast<qint64>(unsignedAt(pos, width)));
                if (width == 8)
                    return PropertyListValue::integer(static_cast<qint64>(unsignedAt(pos, 8)));
                // 128 bits: accepted only when the value fits 64 signed bits.
                const qint64 high = static_cast<qint64>(unsignedAt(pos, 8));
                const qint64 low = static_cast<qint64>(unsignedAt(pos + 8, 8));
                // The high half must merely repeat the sign of the low half. High 0 with the top
                // bit of low set would be 2^63 or more, which a qint64 would turn negative, so it
                // is refused.
                if ((high == 0 && low >= 0) || (high == -1 && low < 0))
                    return PropertyListValue::integer(low);
                return failure(QStringLiteral("integer out of range"));
            }
            case 0x2: {
                if (info != 2 && info != 3)
                    break;
                const unsigned width = 1u << info;
                if (!fits(pos, width))
                    return failure(QStringLiteral("truncated real"));
                return PropertyListValue::real(realAt(pos, width));
            }
            case 0x3:
                if (marker != 0x33)
                    break;
                if (!fits(pos, 8))
                    return failure(QStringLiteral("truncated date"));
                return PropertyListValue::date({realAt(pos, 8)});
            case 0x4: {
                auto n = length(pos, info);
                if (!n)
                    return std::unexpected(n.error());
                if (!fits(pos, *n))
                    return failure(QStringLiteral("truncated data"));
                // This constructor copies the bytes, so the value does not depend on the input
                // buffer.
                return PropertyListValue::data(
                    QByteArray(reinterpret_cast<const char*>(m_bytes + pos), static_cast<qsizetype>(*n)));
            }
            case 0x5: {
                auto n = length(pos, info);
                if (!n)
                    return std::unexpected(n.error());
                if (!fits(pos, *n))
                    return failure(QStringLiteral("truncated string"));
                for (quint64 i = 0; i < *n; ++i) {
                    // Latin-1 decoding would accept bytes from 0x80 up and turn them into accented
                    // letters or control characters, so they are refused first.
                    if (m_bytes[pos + i] >= 0x80)
                        return failure(QStringLiteral("non-ASCII byte in an ASCII string"));
                }
                return PropertyListValue::string(QString::fromLatin1(QByteArrayView(
                    reinterpret_cast<const char*>(m_bytes + pos), static_cast<qsizetype>(*n))));
            }
            case 0x6:
                return utf16String(pos, info);
            case 0xA: {
                auto n = length(pos, info);
                if (!n)
                    return std::unexpected(n.error());
                if (!fits(pos, *n, m_referenceSize))
                    return failure(QStringLiteral("truncated array"));
                // Charged before reserve(), so the count a file claims is held to the budget
                // before memory is set aside. The charge is per reference: an array naming one
                // object twice pays for two.
                if (!m_budget.charge(*n))
                    return failure(QStringLiteral("too many values"));
                PropertyListValue::Array array;
                array.reserve(static_cast<qsizetype>(*n));
                for (quint64 i = 0; i < *n; ++i) {
                    // The fits() call above covered the whole run of references, so these reads
                    // need no check. object() checks the index that is read.
                    auto element = object(unsignedAt(pos + i * m_referenceSize, m_referenceSize), depth + 1);
                    if (!element)
                        return element;
                    array.append(std::move(*element));
                }
                return PropertyListValue::array(std::move(array));
            }
            case 0xD:
                return dictionary(pos, info, depth);
            default:
                break;
        }
        return failure(QStringLiteral("unsupported object type 0x%1").arg(marker, 2, 16, QLatin1Char('0')));
    }

    ReadResult utf16String(quint64 pos, unsigned info) {
        auto n = length(pos, info);
        if (!n)
            return std::unexpected(n.error());
        // The length counts 16-bit units, not bytes, so each needs two bytes. A character outside
        // the basic plane takes two units.
        if (!fits(pos, *n, 2))
            return failure(QStringLiteral("truncated string"));
        QString text(static_cast<qsizetype>(*n), Qt::Uninitialized);
        for (quint64 i = 0; i < *n; ++i)
            text[static_cast<qsizetype>(i)] = QChar(char16_t(unsignedAt(pos + 2 * i, 2)));
        // Unpaired surrogates are not text.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            // Steps over the low half of a valid pair. Any surrogate that reaches the next test is
            // therefore a high one with no low one after it, or a low one on its own.
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                ++i;
            } else if (c.isSurrogate()) {
                return failure(QStringLiteral("unpaired surrogate in a string"));
            }
        }
        return PropertyListValue::string(std::move(text));
    }

    ReadResult dictionary(quint64 pos, unsigned info, int depth) {
        auto n = length(pos, info);
        if (!n)
            return std::unexpected(n.error());
        // Each entry has a key and a value reference, so the count is doubled. The first test
        // keeps that product from wrapping to a small number that would seem to fit.
        if (*n > std::numeric_limits<quint64>::max() / 2 || !fits(pos, *n * 2, m_referenceSize)) {
            return failure(QStringLiteral("truncated dictionary"));
        }
        if (!m_budget.charge(*n * 2))
            return failure(QStringLiteral("too many values"));
        PropertyListValue::Dictionary dictionary;
        // All key references come first, then all value references in the same order. With 3
        // entries and 2-byte references the values start 6 bytes after pos, and value i belongs to
        // key i.
        const quint64 values = pos + *n * m_referenceSize;
        for (quint64 i = 0; i < *n; ++i) {
            auto key = object(unsignedAt(pos + i * m_referenceSize, m_referenceSize), depth + 1);
            if (!key)
                return key;
            const QString* name = key->as<QString>();
            if (!name)
                return failure(QStringLiteral("a dictionary key is not a string"));
            // A repeated key is an error, because keeping either value would silently drop the
            // other.
            if (dictionary.contains(*name))
                return failure(QStringLiteral("repeated dictionary key \"%1\"").arg(*name));
            auto value = object(unsignedAt(values + i * m_referenceSize, m_referenceSize), depth + 1);
            if (!value)
                return value;
            dictionary.insert(*name, std::move(*value));
        }
        return PropertyListValue::dictionary(std::move(dictionary));
    }

    const uchar* m_bytes;
    quint64 m_size;
    unsigned m_offsetSize = 0;
    unsigned m_referenceSize = 0;
    // Set by run() and checked there before any object is read; object() and fits() rely on this
    // count and on the table offset.
    quint64 m_objectCount = 0;
    quint64 m_tableOffset = 0;
    QHash<quint64, PropertyListValue> m_decoded;
    QSet<quint64> m_open;
    ValueBudget m_budget;
};

// The XML form: one value inside <plist>, with the element names of the public format.
class XmlReader {
public:
    // The bytes outlive the reader, so they are not copied.
    explicit XmlReader(QByteArrayView bytes)
        : m_reader(QByteArray::fromRawData(bytes.data(), bytes.size())) {}

    // Goes on to the end of the document after the plist element, so a second element or stray
    // text behind it is still refused. plistBody() consumes the closing tag, so an end tag is not
    // expected in this loop.
    ReadResult run() {
        std::optional<PropertyListValue> result;
        for (;;) {
            const auto token = m_reader.readNext();
            switch (token) {
                case QXmlStreamReader::StartDocument:
                case QXmlStreamReader::Comment:
                case QXmlStreamReader::ProcessingInstruction:
                    continue;
                case QXmlStreamReader::DTD:
                    // Declared entities could expand into far more text than the file holds.
                    if (!m_reader.entityDeclarations().isEmpty()) {
                        return failure(QStringLiteral("entity declarations are not accepted"));
                    }
                    continue;
                case QXmlStreamReader::Characters:
                    if (m_reader.isWhitespace())
                        continue;
                    return failure(QStringLiteral("text outside the plist element"));
                case QXmlStreamReader::StartElement: {
                    if (result || m_reader.name() != QLatin1String("plist")) {
                        return failure(QStringLiteral("the document is not one plist element"));
                    }
                    auto body = plistBody();
                    if (!body)
                        return body;
                    result = std::move(*body);
                    continue;
                }
                case QXmlStreamReader::EndDocument:
                    if (!result)
                        return failure(QStringLiteral("no plist element"));
                    return std::move(*result);
                case QXmlStreamReader::Invalid:
                    // The parser reports malformed or cut-off XML as this token; its own message
                    // is passed on.
                    return failure(m_reader.errorString());
                default:
                    return failure(QStringLiteral("unexpected XML content"));
            }
        }
    }

private:
    // The next token that matters: skips comments, processing instructions and white space.
    QXmlStreamReader::TokenType nextSignificant() {
        // Meant for the gaps between elements, where white space is only layout. An Invalid token
        // is returned like any other; the callers find it is not the one they want and call
        // unexpected().
        for (;;) {
            const auto token = m_reader.readNext();
            if (token == QXmlStreamReader::Comment || token == QXmlStreamReader::ProcessingInstruction)
                continue;
            if (token == QXmlStreamReader::Characters && m_reader.isWhitespace())
                continue;
            return token;
        }
    }

    std::unexpected<PropertyListError> unexpected() {
        // The parser's message wins when the XML itself is broken. Otherwise the XML is well
        // formed but the element or text does not belong here, and the line number helps to find
        // it.
        if (m_reader.hasError())
            return failure(m_reader.errorString());
        return failure(QStringLiteral("unexpected content at line %1").arg(m_reader.lineNumber()));
    }

    ReadResult plistBody() {
        // Exactly one value is accepted: an empty plist element fails here, and a second value
        // fails at the end tag test below.
        if (nextSignificant() != QXmlStreamReader::StartElement)
            return unexpected();
        if (!m_budget.charge(1))
            return failure(QStringLiteral("too many values"));
        auto value = element(1);
        if (!value)
            return value;
        if (nextSignificant() != QXmlStreamReader::EndElement)
            return unexpected();
        return value;
    }

    std::expected<QString, PropertyListError> text() {
        // Reads through the matching end tag. A child element inside the text counts as an error,
        // which the next test picks up. White space is kept, so callers trim where it has no
        // meaning.
        QString s = m_reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (m_reader.hasError())
            return unexpected();
        return s;
    }

    // The value whose start tag was just read; returns after its end tag.
    ReadResult element(int depth) {
        if (depth > propertylist::kMaximumDepth)
            return failure(QStringLiteral("nesting too deep"));
        // A copy, because name() is a view into the reader that does not outlive the next token,
        // and the name is still compared after text() has moved on.
        const QString name = m_reader.name().toString();
        if (name == QLatin1String("dict"))
            return dictionary(depth);
        if (name == QLatin1String("array")) {
            PropertyListValue::Array array;
            for (;;) {
                const auto token = nextSignificant();
                // This is the array's own end tag, since element() has consumed the end tag of
                // each child.
                if (token == QXmlStreamReader::EndElement)
                    return PropertyListValue::array(std::move(array));
                if (token != QXmlStreamReader::StartElement)
                    return unexpected();
                if (!m_budget.charge(1))
                    return failure(QStringLiteral("too many values"));
                auto value = element(depth + 1);
                if (!value)
                    return value;
                array.append(std::move(*value));
            }
        }
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            auto content = text();
            if (!content)
                return std::unexpected(content.error());
            // The text is not trimmed, so even a single space between the tags is refused.
            if (!content->isEmpty())
                return failure(QStringLiteral("<%1> holds text").arg(name));
            return PropertyListValue::boolean(name == QLatin1String("true"));
        }
        static const QSet<QString> scalars{QStringLiteral("string"), QStringLiteral("integer"),
                                           QStringLiteral("real"), QStringLiteral("date"),
                                           QStringLiteral("data")};
        // Checked before the text is read, so an unknown element is reported by its name and not
        // by what it contains.
        if (!scalars.contains(name))
            return failure(QStringLiteral("unknown element <%1>").arg(name));
        auto content = text();
        if (!content)
            return std::unexpected(content.error());
        // A string keeps its white space, which is part of the value. The number and date forms
        // are trimmed, and data() skips white space itself.
        if (name == QLatin1String("string"))
            return PropertyListValue::string(std::move(*content));
        if (name == QLatin1String("integer"))
            return integer(content->trimmed());
        if (name == QLatin1String("real"))
            return real(content->trimmed());
        if (name == QLatin1String("date"))
            return date(content->trimmed());
        return data(*content);
    }

    ReadResult dictionary(int depth) {
        PropertyListValue::Dictionary dictionary;
        for (;;) {
            auto token = nextSignificant();
            if (token == QXmlStreamReader::EndElement)
                return PropertyListValue::dictionary(std::move(dictionary));
            // Keys and values must alternate. Two values in a row fail here, and a key followed
            // directly by the end of the dictionary fails at the start tag test below.
            if (token != QXmlStreamReader::StartElement || m_reader.name() != QLatin1String("key")) {
                return unexpected();
            }
            auto key = text();
            if (!key)
                return std::unexpected(key.error());
            if (dictionary.contains(*key))
                return failure(QStringLiteral("repeated dictionary key \"%1\"").arg(*key));
            if (nextSignificant() != QXmlStreamReader::StartElement)
                return unexpected();
            // Two for each entry, the key and its value, the same price the binary reader charges.
            if (!m_budget.charge(2))
                return failure(QStringLiteral("too many values"));
            auto value = element(depth + 1);
            if (!value)
                return value;
            dictionary.insert(*key, std::move(*value));
        }
    }

    static ReadResult integer(const QString& s) {
        static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
        bool ok = false;
        const qint64 v = s.toLongLong(&ok, 10);
        // The pattern settles the spelling and ok settles the range: 9223372036854775808 matches
        // the pattern but is one too large for a qint64. The message quotes at most 40 characters,
        // so a long text cannot swell it.
        if (!pattern.match(s).hasMatch() || !ok)
            return failure(QStringLiteral("bad integer \"%1\"").arg(s.left(40)));
        return PropertyListValue::integer(v);
    }

    static ReadResult real(const QString& s) {
        static const QRegularExpression number(
            QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
        static const QRegularExpression special(QStringLiteral("^(nan|[+-]?inf(inity)?)$"),
                                                QRegularExpression::CaseInsensitiveOption);
        // Names for special values are handled before the number pattern, which takes digits only.
        // Infinity may carry a sign, but nan may not: "-inf" is accepted and "-nan" is an error.
        if (special.match(s).hasMatch()) {
            if (s.compare(QLatin1String("nan"), Qt::CaseInsensitive) == 0) {
                return PropertyListValue::real(std::numeric_limits<double>::quiet_NaN());
            }
            const double inf = std::numeric_limits<double>::infinity();
            return PropertyListValue::real(s.startsWith(QLatin1Char('-')) ? -inf : inf);
        }
        bool ok = false;
        const double v = s.toDouble(&ok);
        // The pattern allows "1.", ".5" and "1e3" but not a lone point. A number too large for a
        // double, such as 1e400, matches it and is refused through ok.
        if (!number.match(s).hasMatch() || !ok)
            return failure(QStringLiteral("bad real \"%1\"").arg(s.left(40)));
        return PropertyListValue::real(v);
    }

    static ReadResult date(const QString& s) {
        static const QRegularExpression pattern(
            QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})Z$"));
        const auto m = pattern.match(s);
        if (m.hasMatch()) {
            const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
            const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
            // The pattern checks only the digits, so 2023-02-30 or 24:00:00 gets this far and is
            // refused here. A valid 2001-01-02T00:00:00Z becomes 86400 seconds.
            if (day.isValid() && time.isValid()) {
                return PropertyListValue::date(
                    PropertyListValue::Date::fromDateTime(QDateTime(day, time, QTimeZone::utc())));
            }
        }
        return failure(QStringLiteral("bad date \"%1\"").arg(s.left(40)));
    }

    // Base64, which writers wrap over several indented lines.
    static ReadResult data(const QString& s) {
        QByteArray compact;
        compact.reserve(s.size());
        for (const QChar c : s) {
            if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
                c == QLatin1Char('\r')) {
                continue;
            }
            // Must come before the cast to char, which would drop the high bits: U+0141 would turn
            // into 0x41, the letter A, and pass as base64.
            if (c.unicode() > 0x7F)
                return failure(QStringLiteral("bad base64 data"));
            compact.append(static_cast<char>(c.unicode()));
        }
        auto decoded = base64DecodeStrict(QByteArrayView(compact));
        if (!decoded)
            return failure(QStringLiteral("bad base64 data"));
        return PropertyListValue::data(std::move(*decoded));
    }

    QXmlStreamReader m_reader;
    ValueBudget m_budget;
};

}  // namespace

namespace propertylist {

std::expected<PropertyListValue, PropertyListError> read(QByteArrayView bytes) {
    // Only the first six characters decide. A file with another version after "bplist" goes to the
    // binary reader and fails its header check, instead of being reported as broken XML.
    if (bytes.startsWith(QByteArrayView("bplist")))
        return BinaryReader(bytes).run();
    return XmlReader(bytes).run();
}

}  // namespace propertylist
}  // namespace vm
