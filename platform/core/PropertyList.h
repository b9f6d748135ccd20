#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <expected>
#include <variant>

#include "platform/core/Error.h"

namespace vm {

// One value of a property list. Containers share their contents on copy, so handing
// values around is cheap.
class PropertyListValue {
public:
    // A moment as seconds since 2001-01-01T00:00:00Z, the form both encodings store.
    struct Date {
        double secondsSinceReferenceDate = 0;
        bool operator==(const Date&) const = default;
        QDateTime toDateTime() const;
        static Date fromDateTime(const QDateTime& time);
    };
    using Array = QList<PropertyListValue>;
    using Dictionary = QMap<QString, PropertyListValue>;

    // In the order of the alternatives below.
    enum class Type { String, Integer, Real, Boolean, Data, Date, Array, Dictionary };

    PropertyListValue() = default;  // the empty string
    static PropertyListValue string(QString value) { return PropertyListValue(std::move(value)); }
    static PropertyListValue integer(qint64 value) { return PropertyListValue(value); }
    static PropertyListValue real(double value) { return PropertyListValue(value); }
    static PropertyListValue boolean(bool value) { return PropertyListValue(value); }
    static PropertyListValue data(QByteArray value) { return PropertyListValue(std::move(value)); }
    static PropertyListValue date(Date value) { return PropertyListValue(value); }
    static PropertyListValue array(Array value) { return PropertyListValue(std::move(value)); }
    static PropertyListValue dictionary(Dictionary value) { return PropertyListValue(std::move(value)); }

    Type type() const { return static_cast<Type>(m_value.index()); }
    static QString typeName(Type type);

    // The value when it has type T (QString, qint64, double, bool, QByteArray, Date, Array,
    // Dictionary), else null. No conversion between types ever happens.
    template <class T>
    const T* as() const {
        return std::get_if<T>(&m_value);
    }

    bool operator==(const PropertyListValue& other) const { return m_value == other.m_value; }

private:
    using Storage = std::variant<QString, qint64, double, bool, QByteArray, Date, Array, Dictionary>;
    template <class T>
    explicit PropertyListValue(T value) : m_value(std::move(value)) {}

    Storage m_value;
};

struct PropertyListError final : ErrorBase {
    QString message;  // what exactly is malformed, in English, for the diagnostics log
    explicit PropertyListError(QString m = {}) : message(std::move(m)) {}
    QString description() const override {
        return describedFailure(QStringLiteral("속성 목록 파일의 형식이 올바르지 않거나 파일이 손상되었습니다."), message);
    }
};

namespace propertylist {

// Nesting deeper than this is refused rather than followed.
inline constexpr int kMaximumDepth = 512;
// The most values one document may decode to, counting every element of every
// container. A reference costs one byte in the binary form but a whole value in memory,
// so without this a small file could ask for many gigabytes.
inline constexpr qint64 kMaximumValueCount = qint64(1) << 22;

// Reads a property list in the binary form ("bplist00") or the XML form. Only the types
// of the public property-list formats are accepted (no null, sets or archiver UIDs);
// dictionary keys must be strings and must not repeat; integers must fit 64 signed bits.
// Malformed input of any kind gives an error.
std::expected<PropertyListValue, PropertyListError> read(QByteArrayView bytes);

}  // namespace propertylist
}  // namespace vm
