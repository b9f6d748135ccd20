#include "doctrinecore/DoctrineValues.h"

#include <QVariant>
#include <cmath>

namespace vm::doctrine_detail {

bool fieldEqual(const QString& a, const QString& b) {
    return unicode::canonicallyEqual(a, b);
}

size_t fieldHash(const QString& value, size_t seed) {
    return unicode::canonicalHash(value, seed);
}

json::JsonResult<qint64> toInt64(const QJsonValue& value, const json::Path& path) {
    if (!value.isDouble())
        return json::toInteger(value, path);  // reports the wrong type
    // The JSON reader keeps whole numbers that fit in 64 bits as integers, so large values
    // are exact; what is left as a double is a fraction or out of range.
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::floor(d) != d)
        return json::toInteger(value, path);
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (d >= -kLimit && d < kLimit)
        return static_cast<qint64>(d);
    return std::unexpected(
        json::JsonError{json::JsonError::Kind::OutOfRange, path.text(), QStringLiteral("integer out of range")});
}

json::JsonResult<qint64> requiredInt64(const json::ObjectReader& reader, const QString& key) {
    auto value = reader.required(key);
    if (!value)
        return std::unexpected(value.error());
    return toInt64(*value, reader.memberPath(key));
}

json::JsonResult<QString> readString(const QJsonValue& value, const json::Path& path) {
    return json::toString(value, path);
}

}  // namespace vm::doctrine_detail
