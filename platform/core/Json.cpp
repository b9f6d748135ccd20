#include "platform/core/Json.h"

#include <QJsonDocument>
#include <cmath>

#include "platform/core/Error.h"

namespace vm::json {

QString JsonError::description() const {
    // The key the failure is about: the path's last member without its indices.
    QString key = path.mid(path.lastIndexOf(QLatin1Char('.')) + 1);
    key.truncate(key.indexOf(QLatin1Char('[')) < 0 ? key.size() : key.indexOf(QLatin1Char('[')));
    const bool named = !key.isEmpty() && key != QStringLiteral("root");
    const QString subject = named ? QStringLiteral("‘%1’ 항목").arg(key) : QStringLiteral("자료");
    QString text;
    switch (kind) {
        case Kind::Syntax: text = QStringLiteral("내용이 올바른 JSON 형식이 아닙니다."); break;
        case Kind::MissingKey:
            text = named ? QStringLiteral("필요한 %1이 없습니다.").arg(subject) : QStringLiteral("필요한 항목이 없습니다.");
            break;
        case Kind::WrongType: text = QStringLiteral("%1의 값 형식이 맞지 않습니다.").arg(subject); break;
        case Kind::NotIntegral: text = QStringLiteral("%1의 값은 정수여야 합니다.").arg(subject); break;
        case Kind::OutOfRange: text = QStringLiteral("%1의 값이 허용 범위를 벗어났습니다.").arg(subject); break;
        case Kind::UnknownValue: text = QStringLiteral("%1에 알 수 없는 값이 있습니다.").arg(subject); break;
        case Kind::Invalid: text = QStringLiteral("%1의 값이 올바르지 않습니다.").arg(subject); break;
    }
    return describedFailure(text, technicalDetail());
}

QString JsonError::technicalDetail() const {
    return path.isEmpty() ? message : QStringLiteral("%1: %2").arg(path, message);
}

namespace {
JsonError error(JsonError::Kind kind, const QString& path, const QString& message) { return {kind, path, message}; }

QString typeName(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::Null: return QStringLiteral("null");
        case QJsonValue::Bool: return QStringLiteral("a Boolean");
        case QJsonValue::Double: return QStringLiteral("a number");
        case QJsonValue::String: return QStringLiteral("a string");
        case QJsonValue::Array: return QStringLiteral("an array");
        case QJsonValue::Object: return QStringLiteral("an object");
        case QJsonValue::Undefined: return QStringLiteral("nothing");
    }
    return QStringLiteral("unknown");
}

JsonError wrongType(const QString& path, const char* expected, const QJsonValue& v) {
    return error(JsonError::Kind::WrongType, path,
                 QStringLiteral("expected %1, found %2").arg(QLatin1String(expected), typeName(v)));
}
}  // namespace

JsonResult<QJsonValue> parse(const QByteArray& bytes) {
    QJsonParseError err{};
    // QJsonDocument only takes arrays and objects at the top, which is all we read.
    const auto doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError) {
        return std::unexpected(error(JsonError::Kind::Syntax, QStringLiteral("root"),
                                     QStringLiteral("%1 at offset %2").arg(err.errorString()).arg(err.offset)));
    }
    if (doc.isObject()) return QJsonValue(doc.object());
    if (doc.isArray()) return QJsonValue(doc.array());
    return std::unexpected(error(JsonError::Kind::Syntax, QStringLiteral("root"), QStringLiteral("empty document")));
}

JsonResult<QJsonObject> parseObject(const QByteArray& bytes) {
    auto v = parse(bytes);
    if (!v) return std::unexpected(v.error());
    return toObject(*v, QStringLiteral("root"));
}

JsonResult<QJsonArray> parseArray(const QByteArray& bytes) {
    auto v = parse(bytes);
    if (!v) return std::unexpected(v.error());
    return toArray(*v, QStringLiteral("root"));
}

JsonResult<QString> toString(const QJsonValue& v, const QString& path) {
    if (!v.isString()) return std::unexpected(wrongType(path, "a string", v));
    return v.toString();
}
JsonResult<bool> toBool(const QJsonValue& v, const QString& path) {
    if (!v.isBool()) return std::unexpected(wrongType(path, "a Boolean", v));
    return v.toBool();
}
JsonResult<double> toDouble(const QJsonValue& v, const QString& path) {
    if (!v.isDouble()) return std::unexpected(wrongType(path, "a number", v));
    return v.toDouble();
}
JsonResult<qint64> toInteger(const QJsonValue& v, const QString& path, qint64 min, qint64 max) {
    if (!v.isDouble()) return std::unexpected(wrongType(path, "an integer", v));
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::floor(d) != d) {
        return std::unexpected(error(JsonError::Kind::NotIntegral, path, QStringLiteral("expected an integer")));
    }
    if (d < static_cast<double>(min) || d > static_cast<double>(max)) {
        return std::unexpected(error(JsonError::Kind::OutOfRange, path, QStringLiteral("integer out of range")));
    }
    return static_cast<qint64>(d);
}
JsonResult<QJsonObject> toObject(const QJsonValue& v, const QString& path) {
    if (!v.isObject()) return std::unexpected(wrongType(path, "an object", v));
    return v.toObject();
}
JsonResult<QJsonArray> toArray(const QJsonValue& v, const QString& path) {
    if (!v.isArray()) return std::unexpected(wrongType(path, "an array", v));
    return v.toArray();
}

QString indexPath(const QString& path, qsizetype index) { return QStringLiteral("%1[%2]").arg(path).arg(index); }

ObjectReader::ObjectReader(QJsonObject object, QString path) : m_object(std::move(object)), m_path(std::move(path)) {}

QString ObjectReader::pathOf(const QString& key) const { return m_path + QLatin1Char('.') + key; }

bool ObjectReader::has(const QString& key) const {
    auto it = m_object.constFind(key);
    return it != m_object.constEnd() && !it->isNull();
}

JsonResult<QJsonValue> ObjectReader::required(const QString& key) const {
    auto it = m_object.constFind(key);
    if (it == m_object.constEnd() || it->isNull()) {
        return std::unexpected(error(JsonError::Kind::MissingKey, pathOf(key), QStringLiteral("missing key")));
    }
    return *it;
}

#define VM_REQUIRED(Name, Type, Conv)                                   \
    JsonResult<Type> ObjectReader::Name(const QString& key) const {     \
        auto v = required(key);                                         \
        if (!v) return std::unexpected(v.error());                      \
        return Conv(*v, pathOf(key));                                   \
    }
VM_REQUIRED(requiredString, QString, toString)
VM_REQUIRED(requiredBool, bool, toBool)
VM_REQUIRED(requiredDouble, double, toDouble)
VM_REQUIRED(requiredObject, QJsonObject, toObject)
VM_REQUIRED(requiredArray, QJsonArray, toArray)
#undef VM_REQUIRED

JsonResult<qint64> ObjectReader::requiredInteger(const QString& key, qint64 min, qint64 max) const {
    auto v = required(key);
    if (!v) return std::unexpected(v.error());
    return toInteger(*v, pathOf(key), min, max);
}

#define VM_OPTIONAL(Name, Type, Conv)                                              \
    JsonResult<std::optional<Type>> ObjectReader::Name(const QString& key) const { \
        if (!has(key)) return std::optional<Type>{};                               \
        auto r = Conv(m_object.value(key), pathOf(key));                           \
        if (!r) return std::unexpected(r.error());                                 \
        return std::optional<Type>(std::move(*r));                                 \
    }
VM_OPTIONAL(optionalString, QString, toString)
VM_OPTIONAL(optionalBool, bool, toBool)
VM_OPTIONAL(optionalDouble, double, toDouble)
VM_OPTIONAL(optionalObject, QJsonObject, toObject)
VM_OPTIONAL(optionalArray, QJsonArray, toArray)
#undef VM_OPTIONAL

JsonResult<std::optional<qint64>> ObjectReader::optionalInteger(const QString& key, qint64 min, qint64 max) const {
    if (!has(key)) return std::optional<qint64>{};
    auto r = toInteger(m_object.value(key), pathOf(key), min, max);
    if (!r) return std::unexpected(r.error());
    return std::optional<qint64>(*r);
}

JsonError ObjectReader::unknownValue(const QString& key, const QString& value) const {
    return error(JsonError::Kind::UnknownValue, pathOf(key), QStringLiteral("unknown value \"%1\"").arg(value));
}

QByteArray compactSorted(const QJsonValue& value) {
    QByteArray out;
    if (value.isObject()) out = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray()) out = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else {
        QJsonArray wrap{value};
        out = QJsonDocument(wrap).toJson(QJsonDocument::Compact);
        out = out.mid(1, out.size() - 2);
    }
    return out;  // Qt never escapes '/', and QJsonObject keeps keys sorted
}

}  // namespace vm::json
