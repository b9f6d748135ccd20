#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <functional>

#include "platform/core/Json.h"
#include "platform/core/Unicode.h"

namespace vm {

// A string identifier of one kind of record. Each kind is its own type, so an edition's
// identifier can never stand where a unit's is expected. The raw text is kept exactly as
// given; equality is canonical equivalence (precomposed and decomposed Hangul are one
// identifier) and the hash is that of the NFC form.
template <class Tag>
class StableDoctrineIdentifier {
public:
    StableDoctrineIdentifier() = default;
    explicit StableDoctrineIdentifier(QString rawValue)
        : m_rawValue(std::move(rawValue)), m_key(unicode::nfc(m_rawValue)) {}

    const QString& rawValue() const { return m_rawValue; }

    bool operator==(const StableDoctrineIdentifier& other) const { return m_key == other.m_key; }

    friend size_t qHash(const StableDoctrineIdentifier& id, size_t seed = 0) {
        return ::qHash(id.m_key, seed);
    }

    // A bare JSON string.
    QJsonValue toJson() const { return m_rawValue; }
    // Any JSON string, unchanged; every other value (null included) fails.
    static json::JsonResult<StableDoctrineIdentifier> fromJson(const QJsonValue& value, const json::Path& path) {
        auto text = json::toString(value, path);
        if (!text)
            return std::unexpected(text.error());
        return StableDoctrineIdentifier(std::move(*text));
    }

private:
    QString m_rawValue;
    QString m_key;  // NFC form of m_rawValue: what equality and hashing use
};

using EditionID = StableDoctrineIdentifier<struct EditionIDTag>;
using RegulationID = StableDoctrineIdentifier<struct RegulationIDTag>;
using ContentUnitID = StableDoctrineIdentifier<struct ContentUnitIDTag>;
using ContentBlockID = StableDoctrineIdentifier<struct ContentBlockIDTag>;
using CrosswalkID = StableDoctrineIdentifier<struct CrosswalkIDTag>;
using BookmarkID = StableDoctrineIdentifier<struct BookmarkIDTag>;

// A map keyed by an identifier, written as one flat array that alternates keys and values
// in the map's iteration order: [key, value, key, value, ...]. `writeValue(value)` gives
// the JSON of one value.
template <class Map, class WriteValue>
QJsonArray identifierMapToJson(const Map& map, WriteValue writeValue) {
    QJsonArray out;
    for (const auto& [key, value] : map) {
        out.append(key.toJson());
        out.append(writeValue(value));
    }
    return out;
}

// Reads the alternating array back; `readValue(value, path)` reads one value. An array of
// odd length or a key that is not a string fails; a repeated key keeps its last value.
template <class Map, class ReadValue>
json::JsonResult<Map> identifierMapFromJson(const QJsonValue& json, const json::Path& path,
                                            ReadValue readValue) {
    using Key = typename Map::key_type;
    auto array = json::toArray(json, path);
    if (!array)
        return std::unexpected(array.error());
    if (array->size() % 2 != 0) {
        return std::unexpected(json::JsonError{json::JsonError::Kind::Invalid, path.text(),
                                               QStringLiteral("expected a value after the last key")});
    }
    Map map;
    for (qsizetype i = 0; i < array->size(); i += 2) {
        auto key = Key::fromJson(array->at(i), path.element(i));
        if (!key)
            return std::unexpected(key.error());
        auto value = readValue(array->at(i + 1), path.element(i + 1));
        if (!value)
            return std::unexpected(value.error());
        map.insert_or_assign(std::move(*key), std::move(*value));
    }
    return map;
}

}  // namespace vm

template <class Tag>
struct std::hash<vm::StableDoctrineIdentifier<Tag>> {
    size_t operator()(const vm::StableDoctrineIdentifier<Tag>& id) const { return qHash(id); }
};
