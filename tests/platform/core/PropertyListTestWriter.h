/*
 * Encodes a PropertyListValue as binary or XML bytes. For the binary form, a builder collects
 * encoded objects in a list, where an object's position is the number other objects refer to it
 * by. Adding a value recurses through its contents and returns its number, which is then passed as
 * the top object when the document is written: header, objects in list order, offset table,
 * trailer. Raw objects and trailer overrides take the same path without checks. The XML form needs
 * no such state and is appended in one recursive pass.
 */
#pragma once

// Writes property lists for tests, in both forms. The program itself only reads them.
// The binary form can be assembled object by object, so tests can also break it.

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstring>
#include <optional>

#include "platform/core/PropertyList.h"

namespace vm::test {

// Fills from the last byte backwards. High bits that do not fit in `width` are dropped without
// notice: 0x1234 at width 1 gives 0x34.
inline QByteArray bigEndian(quint64 value, int width) {
    QByteArray out(width, '\0');
    for (int i = width - 1; i >= 0; --i, value >>= 8) out[i] = static_cast<char>(value & 0xFF);
    return out;
}

class BinaryPlistBuilder {
public:
    // The width is fixed here because references are encoded into the objects as they are added.
    // One byte reaches object 255 and two bytes reach 65535; a larger index would be cut.
    explicit BinaryPlistBuilder(int referenceSize = 2) : m_referenceSize(referenceSize) {}

    // A marker byte: the type in the high four bits and the length in the low four, or
    // all ones there and the length as an integer object after it.
    static QByteArray marker(int type, quint64 length) {
        // A length of 15 already takes the long form, since 15 in the low four bits is the flag
        // for it. For a string (type 5), length 14 gives 5E, and length 28 gives 5F 10 1C.
        if (length < 15)
            return QByteArray(1, static_cast<char>(type << 4 | static_cast<int>(length)));
        QByteArray out(1, static_cast<char>(type << 4 | 0xF));
        // The power of two that gives the width of the length. For example 300 gives 1, so the
        // bytes are 11 01 2C: a two-byte integer holding 300.
        const int log = length <= 0xFF ? 0 : length <= 0xFFFF ? 1 : length <= 0xFFFFFFFFu ? 2 : 3;
        out.append(static_cast<char>(0x10 | log));
        out.append(bigEndian(length, 1 << log));
        return out;
    }

    // An encoded object; `payload` is kept shared, so large data is never copied.
    quint64 addRaw(QByteArray encoded, QByteArray payload = {}) {
        // The returned index is the object's reference number, so objects may be appended but not
        // removed or reordered.
        m_objects.append({std::move(encoded), std::move(payload)});
        return static_cast<quint64>(m_objects.size() - 1);
    }
    QByteArray reference(quint64 index) const { return bigEndian(index, m_referenceSize); }

    // Encodes a value and everything in it. Data objects that share one buffer are written
    // once and referred to from every place, as writers do for equal values.
    quint64 add(const PropertyListValue& value) {
        using T = PropertyListValue::Type;
        switch (value.type()) {
            case T::String: {
                const QString& s = *value.as<QString>();
                bool ascii = true;
                for (const QChar c : s) ascii = ascii && c.unicode() < 0x80;
                if (ascii)
                    return addRaw(marker(0x5, s.size()) + s.toLatin1());
                // Both the length and the loop count UTF-16 units, so an emoji counts as two and
                // is written as its surrogate pair.
                QByteArray out = marker(0x6, s.size());
                for (const QChar c : s) out.append(bigEndian(c.unicode(), 2));
                return addRaw(out);
            }
            case T::Integer: {
                const qint64 v = *value.as<qint64>();
                if (v >= 0 && v <= 0xFF)
                    return addRaw(QByteArray(1, '\x10') + bigEndian(v, 1));
                if (v >= 0 && v <= 0xFFFF)
                    return addRaw(QByteArray(1, '\x11') + bigEndian(v, 2));
                if (v >= 0 && v <= 0xFFFFFFFFLL)
                    return addRaw(QByteArray(1, '\x12') + bigEndian(v, 4));
                // Negative numbers skip the shorter widths, which the format reads as unsigned,
                // and take eight bytes in two's complement. So -42 ends in D6 after seven FF
                // bytes, while 200 fits in one byte.
                return addRaw(QByteArray(1, '\x13') + bigEndian(static_cast<quint64>(v), 8));
            }
            case T::Real:
                return addRaw(QByteArray(1, '\x23') + doubleBytes(*value.as<double>()));
            case T::Boolean:
                return addRaw(QByteArray(1, *value.as<bool>() ? '\x09' : '\x08'));
            case T::Data: {
                const QByteArray& data = *value.as<QByteArray>();
                // Compares buffer addresses, not contents, so equal bytes in separate buffers are
                // written twice. The stored payload keeps its buffer alive, so an address cannot
                // be reused by other data. Empty data is excluded because objects without a
                // payload could have the same address, and the match might then be a string or a
                // number.
                for (qsizetype i = 0; i < m_objects.size(); ++i) {
                    if (!data.isEmpty() && m_objects[i].payload.constData() == data.constData())
                        return i;
                }
                return addRaw(marker(0x4, data.size()), data);
            }
            case T::Date:
                return addRaw(QByteArray(1, '\x33') +
                              doubleBytes(value.as<PropertyListValue::Date>()->secondsSinceReferenceDate));
            case T::Array: {
                // Reserves the container's number before its elements are added, so it comes
                // before newly added contents. The object is found again by index afterwards,
                // because adding elements can move the list's storage.
                const quint64 index = addRaw({});
                QByteArray out = marker(0xA, value.as<PropertyListValue::Array>()->size());
                for (const auto& element : *value.as<PropertyListValue::Array>())
                    out.append(reference(add(element)));
                m_objects[static_cast<qsizetype>(index)].head = out;
                return index;
            }
            case T::Dictionary: {
                const auto& dictionary = *value.as<PropertyListValue::Dictionary>();
                const quint64 index = addRaw({});
                // Gathered apart because the format puts all key references first and then all
                // value references in the same order.
                QByteArray keys, values;
                for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
                    keys.append(reference(add(PropertyListValue::string(it.key()))));
                    values.append(reference(add(it.value())));
                }
                m_objects[static_cast<qsizetype>(index)].head =
                    marker(0xD, dictionary.size()) + keys + values;
                return index;
            }
        }
        return 0;
    }

    // Fields of the trailer a test may set to wrong values.
    struct Trailer {
        // Sets the width of the table entries as well as the trailer byte, so 0 leaves the table
        // empty.
        std::optional<int> offsetSize;
        // Changes only the trailer byte; references already encoded in the objects keep the
        // builder's width.
        std::optional<int> referenceSize;
        std::optional<quint64> objectCount;
        std::optional<quint64> tableOffset;
    };

    // Streams the document to `out`. With a `gap`, the objects are placed as if `gap` zero
    // bytes followed the header, and the header and the gap are not written: the caller
    // writes "bplist00" and a hole of `gap` bytes first.
    template <class Sink>
    void write(Sink&& out, quint64 top, qint64 gap = 0, const Trailer& trailer = {}) const {
        if (gap == 0)
            out(QByteArray("bplist00"));
        QList<quint64> offsets;
        // Offsets count from the start of the file, so the first object is at 8 when there is no
        // gap. With a single one-byte object, the table starts at 9.
        quint64 position = 8 + static_cast<quint64>(gap);
        for (const Object& object : m_objects) {
            offsets.append(position);
            out(object.head);
            // Passed on as its own piece, so the builder does not join large data to its head in a
            // new buffer.
            if (!object.payload.isEmpty())
                out(object.payload);
            position += static_cast<quint64>(object.head.size() + object.payload.size());
        }
        const quint64 tableOffset = position;
        // No object starts beyond the table, so a width that holds the table's offset holds every
        // entry.
        const int offsetSize = trailer.offsetSize.value_or(tableOffset <= 0xFF          ? 1
                                                           : tableOffset <= 0xFFFF      ? 2
                                                           : tableOffset <= 0xFFFFFFFFu ? 4
                                                                                        : 8);
        QByteArray tail;
        for (const quint64 offset : offsets) tail.append(bigEndian(offset, offsetSize));
        // Starts the 32-byte trailer: six zero bytes, two width bytes and three eight-byte
        // numbers.
        tail.append(QByteArray(6, '\0'));
        tail.append(static_cast<char>(offsetSize));
        tail.append(static_cast<char>(trailer.referenceSize.value_or(m_referenceSize)));
        tail.append(bigEndian(trailer.objectCount.value_or(static_cast<quint64>(m_objects.size())), 8));
        tail.append(bigEndian(top, 8));
        tail.append(bigEndian(trailer.tableOffset.value_or(tableOffset), 8));
        out(tail);
    }

    // With a gap, the result begins at the first object and is not a whole document until the
    // caller puts the header and the hole before it.
    QByteArray build(quint64 top, qint64 gap = 0, const Trailer& trailer = {}) const {
        // Header, trailer and up to eight bytes per table entry: room enough for the computed
        // offset width, so appending need not reallocate.
        qsizetype size = 8 + 32 + 8 * m_objects.size();
        for (const Object& object : m_objects) size += object.head.size() + object.payload.size();
        QByteArray result;
        result.reserve(size);
        write([&](const QByteArray& piece) { result.append(piece); }, top, gap, trailer);
        return result;
    }

private:
    static QByteArray doubleBytes(double d) {
        // Copies the bit pattern unchanged, then writes it high byte first: 2.5 becomes 40 04
        // followed by six zero bytes.
        quint64 bits;
        std::memcpy(&bits, &d, 8);
        return bigEndian(bits, 8);
    }

    struct Object {
        // The marker and what follows it, except for bytes of a data object, which `add` puts in
        // the payload.
        QByteArray head;
        QByteArray payload;
    };
    int m_referenceSize;
    QList<Object> m_objects;
};

inline QByteArray binaryPlist(const PropertyListValue& value) {
    // Four-byte references leave room for large values, where the default of two would stop at
    // 65536 objects.
    BinaryPlistBuilder builder(4);
    const quint64 top = builder.add(value);
    return builder.build(top);
}

namespace detail {
inline void appendXml(QByteArray& out, const PropertyListValue& value) {
    using T = PropertyListValue::Type;
    // Without this, a "<" or "&" in a string or key would be read as markup.
    const auto escaped = [](const QString& s) { return s.toHtmlEscaped().toUtf8(); };
    switch (value.type()) {
        case T::String:
            out += "<string>" + escaped(*value.as<QString>()) + "</string>";
            break;
        case T::Integer:
            out += "<integer>" + QByteArray::number(*value.as<qint64>()) + "</integer>";
            break;
        case T::Real:
            // Seventeen significant digits are enough for any finite double to be read back
            // exactly.
            out += "<real>" + QByteArray::number(*value.as<double>(), 'g', 17) + "</real>";
            break;
        case T::Boolean:
            out += *value.as<bool>() ? "<true/>" : "<false/>";
            break;
        case T::Data:
            out += "<data>" + value.as<QByteArray>()->toBase64() + "</data>";
            break;
        case T::Date:
            // This format has whole seconds, so a fraction is lost here, while the binary form
            // keeps it in its double.
            out += "<date>" +
                   value.as<PropertyListValue::Date>()->toDateTime().toString(Qt::ISODate).toLatin1() +
                   "</date>";
            break;
        case T::Array:
            out += "<array>";
            for (const auto& element : *value.as<PropertyListValue::Array>()) appendXml(out, element);
            out += "</array>";
            break;
        case T::Dictionary: {
            const auto& dictionary = *value.as<PropertyListValue::Dictionary>();
            out += "<dict>";
            for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
                out += "<key>" + escaped(it.key()) + "</key>";
                appendXml(out, it.value());
            }
            out += "</dict>";
            break;
        }
    }
}
}  // namespace detail

inline QByteArray xmlPlist(const PropertyListValue& value) {
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    detail::appendXml(out, value);
    return out + "</plist>\n";
}

}  // namespace vm::test
