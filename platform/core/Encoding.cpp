/*
 * Turns digests, binary data and UUIDs into text, and base64 and UUID text back. Both strict
 * base64 decoders share one template, instantiated for bytes and for UTF-16 units, which looks
 * characters up in a table built at compile time. Malformed text gives nullopt, never a partial
 * result.
 */
#include "platform/core/Encoding.h"

#include <QCryptographicHash>
#include <array>
#include <type_traits>

namespace vm {

QByteArray sha256(QByteArrayView bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

QString sha256Hex(QByteArrayView bytes) { return QString::fromLatin1(sha256(bytes).toHex()); }

QString base64Encode(const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); }

namespace {
// The value of each base64 character, or -1; "=" is handled apart.
constexpr std::array<signed char, 256> kBase64Values = [] {
    std::array<signed char, 256> values{};
    values.fill(-1);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    return values;
}();

// One pass straight into the output: library files carry megabytes of base64.
template <class Char>
std::optional<QByteArray> decodeBase64Strict(const Char* text, qsizetype size) {
    if (size % 4 != 0) return std::nullopt;
    qsizetype padding = 0;
    if (size > 0 && text[size - 1] == Char('=')) ++padding;
    // In "TW=E" this counts one "=" although the last character is not one; the tail below then
    // looks that "=" up, gets -1 and refuses the text.
    if (size > 1 && text[size - 2] == Char('=')) ++padding;
    const auto value = [](Char c) -> int {
        // Made unsigned first: a negative char would pass the range test and index before the
        // table.
        const auto code = static_cast<std::make_unsigned_t<Char>>(c);
        return code < 256 ? kBase64Values[code] : -1;  // wide characters are refused, not cut to a byte
    };
    QByteArray out(size / 4 * 3 - padding, Qt::Uninitialized);
    char* o = out.data();
    const qsizetype fullGroups = size / 4 - (padding > 0 ? 1 : 0);
    for (qsizetype g = 0; g < fullGroups; ++g) {
        const Char* p = text + g * 4;
        const int a = value(p[0]), b = value(p[1]), c = value(p[2]), d = value(p[3]);
        // A value of -1 has its sign bit set, so one bad character makes the whole OR negative.
        if ((a | b | c | d) < 0) return std::nullopt;  // white space, "=" before the end, other characters
        const quint32 n = (quint32(a) << 18) | (quint32(b) << 12) | (quint32(c) << 6) | quint32(d);
        *o++ = char(n >> 16);
        *o++ = char(n >> 8);
        *o++ = char(n);
    }
    if (padding > 0) {
        const Char* p = text + fullGroups * 4;
        // With two "=" the third character is padding and counts as 0. With one, "TWE=" gives 19,
        // 22 and 4, so n is 0x4D6100 and the two bytes written are "Ma".
        const int a = value(p[0]), b = value(p[1]), c = padding == 1 ? value(p[2]) : 0;
        if ((a | b | c) < 0) return std::nullopt;
        const quint32 n = (quint32(a) << 18) | (quint32(b) << 12) | (quint32(c) << 6);
        *o++ = char(n >> 16);
        if (padding == 1) *o++ = char(n >> 8);
    }
    return out;
}
}  // namespace

std::optional<QByteArray> base64DecodeStrict(QByteArrayView text) { return decodeBase64Strict(text.data(), text.size()); }

std::optional<QByteArray> base64DecodeStrict(QStringView text) {
    return decodeBase64Strict(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
}

QString uuidString(const QUuid& uuid) { return uuid.toString(QUuid::WithoutBraces).toUpper(); }

std::optional<QUuid> parseUuid(const QString& text) {
    if (text.size() != 36) return std::nullopt;
    for (qsizetype i = 0; i < 36; ++i) {
        const QChar c = text[i];
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        // Hyphens belong at exactly these indexes. Elsewhere isDigit alone would also accept
        // digits of other scripts, hence the ASCII bound.
        if (hyphenPlace) {
            if (c != QLatin1Char('-')) return std::nullopt;
        } else if (!(c.isDigit() && c.unicode() < 128) && !(c >= QLatin1Char('a') && c <= QLatin1Char('f')) &&
                   !(c >= QLatin1Char('A') && c <= QLatin1Char('F'))) {
            return std::nullopt;
        }
    }
    const QUuid uuid = QUuid::fromString(text);
    // fromString reports failure as a null UUID, which is also what the all-zero text means, so
    // only that text may give one.
    if (uuid.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000")) return std::nullopt;
    return uuid;
}

QString newUuidString() { return uuidString(QUuid::createUuid()); }

}  // namespace vm
