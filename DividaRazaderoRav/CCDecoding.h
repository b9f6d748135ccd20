#pragma once

// Helpers of the calendar records' strict JSON reading; used by the library's sources only.

#include <QJsonArray>
#include <QStringList>

#include "platform/core/Json.h"

// Declares `name` as the result of `expr` and returns its error when it failed.
#define VM_CC_TRY(name, expr) \
    auto name = (expr);       \
    if (!name)                \
    return std::unexpected(std::move(name).error())

// Declares the object reader `name` over `value`, which must be a JSON object.
#define VM_CC_READER(name, value, path)                   \
    VM_CC_TRY(name##Object, json::toObject(value, path)); \
    const json::ObjectReader name(*name##Object, path)

namespace vm::cc::decoding {

inline json::JsonResult<QStringList> strings(const QJsonArray& array, const QString& path) {
    QStringList out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        VM_CC_TRY(text, json::toString(array.at(i), json::indexPath(path, i)));
        out.append(*text);
    }
    return out;
}

// A required member decoded by T::fromJson.
template <class T>
json::JsonResult<T> member(const json::ObjectReader& reader, const QString& key) {
    VM_CC_TRY(value, reader.required(key));
    return T::fromJson(*value, reader.pathOf(key));
}

// A required array whose every element is decoded by T::fromJson.
template <class T>
json::JsonResult<QList<T>> listOf(const json::ObjectReader& reader, const QString& key) {
    VM_CC_TRY(array, reader.requiredArray(key));
    const QString path = reader.pathOf(key);
    QList<T> out;
    out.reserve(array->size());
    for (qsizetype i = 0; i < array->size(); ++i) {
        VM_CC_TRY(element, T::fromJson(array->at(i), json::indexPath(path, i)));
        out.append(std::move(*element));
    }
    return out;
}

template <class T>
QJsonArray jsonArray(const QList<T>& items) {
    QJsonArray array;
    for (const auto& item : items) array.append(item.toJson());
    return array;
}

}  // namespace vm::cc::decoding
