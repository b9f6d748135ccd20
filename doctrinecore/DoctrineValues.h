#pragma once

// What every record of the doctrine content model shares: enumerations written as raw texts,
// field-by-field equality and hashing in which text compares by canonical equivalence, and
// the strict JSON reading and writing of fields, lists and optionals.

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>

#include "platform/core/Json.h"
#include "platform/core/Unicode.h"

namespace vm {

// ---- Enumerations with raw texts -------------------------------------------------------

// Specialised by each enumeration: `names` lists the raw texts in declaration order.
template <class E>
struct RawValues;

template <class E>
QString rawValue(E value) {
    const std::string_view name = RawValues<E>::names[static_cast<size_t>(value)];
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// Exact match of the raw text: no case folding, no trimming.
template <class E>
std::optional<E> fromRawValue(const QString& text) {
    const auto& names = RawValues<E>::names;
    for (size_t i = 0; i < names.size(); ++i) {
        if (text == QLatin1StringView(names[i].data(), static_cast<qsizetype>(names[i].size()))) {
            return static_cast<E>(i);
        }
    }
    return std::nullopt;
}

// Every case, in declaration order.
template <class E>
QList<E> allCases() {
    QList<E> out;
    for (size_t i = 0; i < RawValues<E>::names.size(); ++i) out.append(static_cast<E>(i));
    return out;
}

namespace doctrine_detail {

// ---- Equality and hashing over fields ----------------------------------------------------

bool fieldEqual(const QString& a, const QString& b);
size_t fieldHash(const QString& value, size_t seed);
template <class T>
bool fieldEqual(const std::optional<T>& a, const std::optional<T>& b);
template <class T>
size_t fieldHash(const std::optional<T>& value, size_t seed);
template <class T>
bool fieldEqual(const QList<T>& a, const QList<T>& b);
template <class T>
size_t fieldHash(const QList<T>& value, size_t seed);
template <class T>
size_t fieldHash(const std::set<T>& value, size_t seed);

template <class T>
bool fieldEqual(const T& a, const T& b) {
    return a == b;
}
template <class T>
size_t fieldHash(const T& value, size_t seed) {
    if constexpr (std::is_enum_v<T>) {
        // Cases and raw texts correspond one to one, so the case number hashes alike.
        return ::qHash(static_cast<int>(value), seed);
    } else {
        using ::qHash;
        return qHash(value, seed);
    }
}

template <class T>
bool fieldEqual(const std::optional<T>& a, const std::optional<T>& b) {
    if (a.has_value() != b.has_value())
        return false;
    return !a || fieldEqual(*a, *b);
}
template <class T>
size_t fieldHash(const std::optional<T>& value, size_t seed) {
    // The presence mark keeps an absent value apart from a present one that hashes to the seed.
    return value ? fieldHash(*value, ::qHash(1, seed)) : ::qHash(0, seed);
}

template <class T>
bool fieldEqual(const QList<T>& a, const QList<T>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!fieldEqual(a[i], b[i]))
            return false;
    }
    return true;
}
template <class T>
size_t fieldHash(const QList<T>& value, size_t seed) {
    size_t h = ::qHash(value.size(), seed);
    for (const T& element : value) h = fieldHash(element, h);
    return h;
}

template <class T>
size_t fieldHash(const std::set<T>& value, size_t seed) {
    size_t h = ::qHash(value.size(), seed);
    for (const T& element : value) h = fieldHash(element, h);
    return h;
}

// Compares two tuples of fields (as records give them through `fields()`) one by one.
template <class Tuple>
bool fieldsEqual(const Tuple& a, const Tuple& b) {
    return std::apply(
        [&](const auto&... x) {
            return std::apply([&](const auto&... y) { return (fieldEqual(x, y) && ...); }, b);
        },
        a);
}
template <class Tuple>
size_t fieldsHash(const Tuple& fields, size_t seed) {
    size_t h = seed;
    std::apply([&](const auto&... x) { ((h = fieldHash(x, h)), ...); }, fields);
    return h;
}

// ---- Strict JSON -------------------------------------------------------------------------

// A signed 64-bit integer, exactly: a fraction or a value outside the range fails.
json::JsonResult<qint64> toInt64(const QJsonValue& value, const json::Path& path);
json::JsonResult<qint64> requiredInt64(const json::ObjectReader& reader, const QString& key);

// Reads an array element by element with `readElement(value, path)`.
template <class T, class ReadElement>
json::JsonResult<QList<T>> readArray(const QJsonArray& array, const json::Path& path, ReadElement readElement) {
    QList<T> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        auto element = readElement(array.at(i), path.element(i));
        if (!element)
            return std::unexpected(element.error());
        out.append(std::move(*element));
    }
    return out;
}

template <class T, class ReadElement>
json::JsonResult<QList<T>> requiredArrayOf(const json::ObjectReader& reader, const QString& key,
                                           ReadElement readElement) {
    auto array = reader.requiredArray(key);
    if (!array)
        return std::unexpected(array.error());
    return readArray<T>(*array, reader.memberPath(key), readElement);
}

// A required array of records that read themselves with `T::fromJson(value, path)`.
template <class T>
json::JsonResult<QList<T>> requiredRecords(const json::ObjectReader& reader, const QString& key) {
    return requiredArrayOf<T>(reader, key,
                              [](const QJsonValue& v, const json::Path& p) { return T::fromJson(v, p); });
}

// A required record that reads itself; missing or null fails.
template <class T>
json::JsonResult<T> requiredRecord(const json::ObjectReader& reader, const QString& key) {
    auto value = reader.required(key);
    if (!value)
        return std::unexpected(value.error());
    return T::fromJson(*value, reader.memberPath(key));
}

// An optional record: a missing key or null reads as absent.
template <class T>
json::JsonResult<std::optional<T>> optionalRecord(const json::ObjectReader& reader, const QString& key) {
    if (!reader.has(key))
        return std::optional<T>{};
    auto record = T::fromJson(reader.object().value(key), reader.memberPath(key));
    if (!record)
        return std::unexpected(record.error());
    return std::optional<T>(std::move(*record));
}

template <class E>
json::JsonResult<E> requiredEnum(const json::ObjectReader& reader, const QString& key) {
    return reader.requiredEnum<E>(key, &fromRawValue<E>);
}

json::JsonResult<QString> readString(const QJsonValue& value, const json::Path& path);

// Writes each element with `write(element)`.
template <class T, class Write>
QJsonArray writeArray(const QList<T>& list, Write write) {
    QJsonArray out;
    for (const T& element : list) out.append(write(element));
    return out;
}
template <class T>
QJsonArray writeRecords(const QList<T>& list) {
    return writeArray(list, [](const T& element) { return element.toJson(); });
}

// Writes an optional only when present: the key is omitted, never null.
template <class T, class Write>
void writeOptional(QJsonObject& object, const QString& key, const std::optional<T>& value, Write write) {
    if (value)
        object.insert(key, write(*value));
}

// Reads a record from a JSON value that must be an object.
template <class T, class Build>
json::JsonResult<T> readObject(const QJsonValue& value, const json::Path& path, Build build) {
    auto object = json::toObject(value, path);
    if (!object)
        return std::unexpected(object.error());
    return build(json::ObjectReader(*object, path));
}

}  // namespace doctrine_detail

// Unwraps a JsonResult inside a function that returns one, passing the error on.
#define VM_DOCTRINE_TRY(var, expr)                   \
    auto var##Result = (expr);                       \
    if (!var##Result)                                \
        return std::unexpected(var##Result.error()); \
    auto var = std::move(*var##Result)

}  // namespace vm

// Equality and hashing of a record over the tuple its `fields()` gives.
#define VM_DOCTRINE_VALUE_SEMANTICS(Type)                                    \
    bool operator==(const Type& other) const {                               \
        return ::vm::doctrine_detail::fieldsEqual(fields(), other.fields()); \
    }                                                                        \
    friend size_t qHash(const Type& value, size_t seed = 0) {                \
        return ::vm::doctrine_detail::fieldsHash(value.fields(), seed);      \
    }
