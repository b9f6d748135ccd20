#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <expected>
#include <functional>
#include <optional>

namespace vm::json {

// A strict-reading failure, naming where in the document it happened ("root.items[2].name").
struct JsonError {
    enum class Kind { Syntax, MissingKey, WrongType, NotIntegral, OutOfRange, UnknownValue, Invalid };
    Kind kind = Kind::Invalid;
    QString path;
    QString message;
    // What is wrong, in Korean, naming the key but not where it sits or what type it has; the
    // technical detail goes to the diagnostics log.
    QString description() const;
    // The path and the reader's English message ("root.items[2].name: expected a string, ...").
    QString technicalDetail() const;
};

template <class T>
using JsonResult = std::expected<T, JsonError>;

// Parses a whole document; trailing garbage and syntax errors fail.
JsonResult<QJsonValue> parse(const QByteArray& bytes);
JsonResult<QJsonObject> parseObject(const QByteArray& bytes);
JsonResult<QJsonArray> parseArray(const QByteArray& bytes);

// Converters for single values, each naming `path` in its error.
JsonResult<QString> toString(const QJsonValue& v, const QString& path);
JsonResult<bool> toBool(const QJsonValue& v, const QString& path);
JsonResult<double> toDouble(const QJsonValue& v, const QString& path);
// Integral numbers only: 3.0 reads as 3, 3.5 fails, and so does anything outside [min, max].
JsonResult<qint64> toInteger(const QJsonValue& v, const QString& path, qint64 min = -(1LL << 53),
                             qint64 max = (1LL << 53));
JsonResult<QJsonObject> toObject(const QJsonValue& v, const QString& path);
JsonResult<QJsonArray> toArray(const QJsonValue& v, const QString& path);

// Reads the members of one object. Unknown keys are ignored. `required*` fail when the key is
// missing or null; `optional*` give nothing for a missing or null key but fail on a wrong type.
class ObjectReader {
public:
    explicit ObjectReader(QJsonObject object, QString path = QStringLiteral("root"));

    const QJsonObject& object() const { return m_object; }
    const QString& path() const { return m_path; }
    QString pathOf(const QString& key) const;
    bool has(const QString& key) const;  // present and not null

    JsonResult<QJsonValue> required(const QString& key) const;
    JsonResult<QString> requiredString(const QString& key) const;
    JsonResult<bool> requiredBool(const QString& key) const;
    JsonResult<double> requiredDouble(const QString& key) const;
    JsonResult<qint64> requiredInteger(const QString& key, qint64 min = -(1LL << 53), qint64 max = (1LL << 53)) const;
    JsonResult<QJsonObject> requiredObject(const QString& key) const;
    JsonResult<QJsonArray> requiredArray(const QString& key) const;

    JsonResult<std::optional<QString>> optionalString(const QString& key) const;
    JsonResult<std::optional<bool>> optionalBool(const QString& key) const;
    JsonResult<std::optional<double>> optionalDouble(const QString& key) const;
    JsonResult<std::optional<qint64>> optionalInteger(const QString& key, qint64 min = -(1LL << 53),
                                                      qint64 max = (1LL << 53)) const;
    JsonResult<std::optional<QJsonObject>> optionalObject(const QString& key) const;
    JsonResult<std::optional<QJsonArray>> optionalArray(const QString& key) const;

    // An enumeration written as its raw text: exact match only.
    template <class E>
    JsonResult<E> requiredEnum(const QString& key, const std::function<std::optional<E>(const QString&)>& fromRaw) const {
        auto text = requiredString(key);
        if (!text) return std::unexpected(text.error());
        if (auto e = fromRaw(*text)) return *e;
        return std::unexpected(unknownValue(key, *text));
    }
    template <class E>
    JsonResult<std::optional<E>> optionalEnum(const QString& key,
                                              const std::function<std::optional<E>(const QString&)>& fromRaw) const {
        auto text = optionalString(key);
        if (!text) return std::unexpected(text.error());
        if (!*text) return std::optional<E>{};
        if (auto e = fromRaw(**text)) return std::optional<E>(*e);
        return std::unexpected(unknownValue(key, **text));
    }

    JsonError unknownValue(const QString& key, const QString& value) const;

private:
    QJsonObject m_object;
    QString m_path;
};

QString indexPath(const QString& path, qsizetype index);

// Compact JSON with sorted keys (QJsonObject keeps them sorted) and slashes not escaped.
QByteArray compactSorted(const QJsonValue& value);

}  // namespace vm::json
