#include "platform/core/Json.h"

#include <QJsonDocument>
#include <cmath>
#include <cstring>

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

JsonError wrongType(const Path& path, const char* expected, const QJsonValue& v) {
    return error(JsonError::Kind::WrongType, path.text(),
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

namespace {

// Walks a document byte by byte, as far as the scan of rootArrayElements reads it.
class Scanner {
public:
    explicit Scanner(QByteArrayView bytes) : m_at(bytes.data()), m_end(bytes.data() + bytes.size()) {}

    bool atEnd() const { return m_at == m_end; }
    // Skips the white space the JSON grammar allows between tokens.
    void skipSpace() {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r')) ++m_at;
    }
    // Takes `token` after white space.
    bool take(char token) {
        skipSpace();
        if (m_at == m_end || *m_at != token) return false;
        ++m_at;
        return true;
    }
    bool next(char token) {
        skipSpace();
        return m_at != m_end && *m_at == token;
    }
    // A member name of ASCII letters in quotes.
    std::optional<QString> name() {
        if (!take('"')) return std::nullopt;
        const char* start = m_at;
        while (m_at != m_end && ((*m_at >= 'a' && *m_at <= 'z') || (*m_at >= 'A' && *m_at <= 'Z'))) ++m_at;
        if (m_at == start || m_at == m_end || *m_at != '"') return std::nullopt;
        return QString::fromLatin1(start, m_at++ - start);
    }
    // The bytes of an object, from its brace to the brace that closes it, strings skipped whole.
    // Far inside the document's limit on nesting, so that the element nests as deep on its own.
    std::optional<QByteArrayView> object() {
        constexpr int kMaximumDepth = 512;
        if (!next('{')) return std::nullopt;
        const char* start = m_at;
        int depth = 0;
        while (m_at != m_end) {
            const char c = *m_at++;
            if (c == '"') {
                if (!skipString()) return std::nullopt;
            } else if (c == '{' || c == '[') {
                if (++depth > kMaximumDepth) return std::nullopt;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return QByteArrayView(start, m_at - start);
            }
        }
        return std::nullopt;
    }

private:
    // Past the quote that ends the string begun just before: the first quote after an even
    // run of backslashes.
    bool skipString() {
        for (;;) {
            const auto* quote = static_cast<const char*>(std::memchr(m_at, '"', size_t(m_end - m_at)));
            if (!quote) return false;
            const char* escape = quote;
            while (escape != m_at && escape[-1] == '\\') --escape;
            m_at = quote + 1;
            if ((quote - escape) % 2 == 0) return true;
        }
    }

    const char* m_at;
    const char* m_end;
};

}  // namespace

std::optional<QHash<QString, QList<QByteArrayView>>> rootArrayElements(QByteArrayView document) {
    Scanner scan(document);
    QHash<QString, QList<QByteArrayView>> members;
    if (!scan.take('{') || scan.next('}')) return std::nullopt;
    do {
        const auto name = scan.name();
        if (!name || members.contains(*name) || !scan.take(':') || !scan.take('[')) return std::nullopt;
        QList<QByteArrayView>& elements = members[*name];
        if (!scan.take(']')) {
            do {
                const auto element = scan.object();
                if (!element) return std::nullopt;
                elements.append(*element);
            } while (scan.take(','));
            if (!scan.take(']')) return std::nullopt;
        }
    } while (scan.take(','));
    if (!scan.take('}')) return std::nullopt;
    scan.skipSpace();
    if (!scan.atEnd()) return std::nullopt;
    return members;
}

JsonResult<QString> toString(const QJsonValue& v, const Path& path) {
    if (!v.isString()) return std::unexpected(wrongType(path, "a string", v));
    return v.toString();
}
JsonResult<bool> toBool(const QJsonValue& v, const Path& path) {
    if (!v.isBool()) return std::unexpected(wrongType(path, "a Boolean", v));
    return v.toBool();
}
JsonResult<double> toDouble(const QJsonValue& v, const Path& path) {
    if (!v.isDouble()) return std::unexpected(wrongType(path, "a number", v));
    return v.toDouble();
}
JsonResult<qint64> toInteger(const QJsonValue& v, const Path& path, qint64 min, qint64 max) {
    if (!v.isDouble()) return std::unexpected(wrongType(path, "an integer", v));
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::floor(d) != d) {
        return std::unexpected(error(JsonError::Kind::NotIntegral, path.text(), QStringLiteral("expected an integer")));
    }
    if (d < static_cast<double>(min) || d > static_cast<double>(max)) {
        return std::unexpected(error(JsonError::Kind::OutOfRange, path.text(), QStringLiteral("integer out of range")));
    }
    return static_cast<qint64>(d);
}
JsonResult<QJsonObject> toObject(const QJsonValue& v, const Path& path) {
    if (!v.isObject()) return std::unexpected(wrongType(path, "an object", v));
    return v.toObject();
}
JsonResult<QJsonArray> toArray(const QJsonValue& v, const Path& path) {
    if (!v.isArray()) return std::unexpected(wrongType(path, "an array", v));
    return v.toArray();
}

QString indexPath(const QString& path, qsizetype index) { return QStringLiteral("%1[%2]").arg(path).arg(index); }

QString Path::text() const {
    if (!m_parent) return m_text;
    if (m_index >= 0) return indexPath(m_parent->text(), m_index);
    return m_parent->text() + QLatin1Char('.') + m_text;
}

ObjectReader::ObjectReader(QJsonObject object, Path path) : m_object(std::move(object)), m_path(std::move(path)) {}

std::optional<QJsonValue> ObjectReader::present(const QString& key) const {
    auto it = m_object.constFind(key);
    if (it == m_object.constEnd() || it->isNull()) return std::nullopt;
    return *it;
}

bool ObjectReader::has(const QString& key) const { return present(key).has_value(); }

JsonResult<QJsonValue> ObjectReader::required(const QString& key) const {
    auto value = present(key);
    if (!value) return std::unexpected(error(JsonError::Kind::MissingKey, pathOf(key), QStringLiteral("missing key")));
    return *value;
}

#define VM_REQUIRED(Name, Type, Conv)                                   \
    JsonResult<Type> ObjectReader::Name(const QString& key) const {     \
        auto v = required(key);                                         \
        if (!v) return std::unexpected(v.error());                      \
        return Conv(*v, memberPath(key));                               \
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
    return toInteger(*v, memberPath(key), min, max);
}

#define VM_OPTIONAL(Name, Type, Conv)                                              \
    JsonResult<std::optional<Type>> ObjectReader::Name(const QString& key) const { \
        const auto value = present(key);                                           \
        if (!value) return std::optional<Type>{};                                  \
        auto r = Conv(*value, memberPath(key));                                    \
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
    const auto value = present(key);
    if (!value) return std::optional<qint64>{};
    auto r = toInteger(*value, memberPath(key), min, max);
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
