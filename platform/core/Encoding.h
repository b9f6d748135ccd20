#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUuid>
#include <optional>

namespace vm {

// SHA-256 of the bytes as 64 lowercase hexadecimal digits.
QString sha256Hex(QByteArrayView bytes);
QByteArray sha256(QByteArrayView bytes);

// Base64 with the standard alphabet and padding. Decoding refuses white space, a
// missing or misplaced "=", characters outside the alphabet and a length that is not
// a multiple of four.
QString base64Encode(const QByteArray& bytes);
std::optional<QByteArray> base64DecodeStrict(QByteArrayView text);
std::optional<QByteArray> base64DecodeStrict(QStringView text);
inline std::optional<QByteArray> base64DecodeStrict(const QString& text) { return base64DecodeStrict(QStringView(text)); }

// UUIDs are written upper-case without braces and read in either case, never with braces.
QString uuidString(const QUuid& uuid);
std::optional<QUuid> parseUuid(const QString& text);
QString newUuidString();

}  // namespace vm
