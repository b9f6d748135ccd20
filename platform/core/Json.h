#pragma once

#include <QByteArrayView>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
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

// Where a value sits in a document, as a failure names it. A member's or an element's path
// only refers to the path it was made from, and is spelled out when a failure asks for its
// text: reading a large document builds no text for the values that read well. A path must
// not outlive the path it was made from, so none is made from a temporary one.
class Path {
public:
    // A path given whole, such as "root". Every place that takes a path also takes its text.
    Path(QString text = QStringLiteral("root")) : m_text(std::move(text)) {}  // NOLINT(google-explicit-constructor)

    Path member(const QString& key) const& { return Path(this, key, -1); }
    Path element(qsizetype index) const& { return Path(this, {}, index); }
    Path member(const QString& key) && = delete;
    Path element(qsizetype index) && = delete;
    // "root.items[2].name".
    QString text() const;

private:
    Path(const Path* parent, QString key, qsizetype index)
        : m_parent(parent), m_index(index), m_text(std::move(key)) {}

    const Path* m_parent = nullptr;
    qsizetype m_index = -1;  // an element's index
    QString m_text;          // a member's key, or the whole text of a path without a parent
};

// Qt's whole parse, with U+FEFF inside a string read as the character it is: Qt's reader drops
// it where a string or a name begins, taking it for a byte-order mark. Only a mark at the very
// start of the document is no data. Every reader of a document goes through here.
QJsonDocument document(const QByteArray& bytes, QJsonParseError* error = nullptr);

// Parses a whole document; trailing garbage and syntax errors fail.
JsonResult<QJsonValue> parse(const QByteArray& bytes);
JsonResult<QJsonObject> parseObject(const QByteArray& bytes);
JsonResult<QJsonArray> parseArray(const QByteArray& bytes);

// Reads a document whose root object holds arrays of objects one element at a time, as its
// bytes come piece by piece, without building the document: a large document can then be
// parsed an element at a time instead of whole, and never held whole. The members named
// `arrays` are read element by element: the scan checks the syntax between the elements and
// finds where each element ends, and leaves the elements themselves to the parser. Every other
// member is passed over, its name and value checked by the parser as a whole parse would
// check them. A byte-order mark may open the document, as a whole parse allows.
// It refuses, and reads no further, a document it cannot read that way: a root that is no
// object or has no member, a member of `arrays` that is no array of objects or comes twice, a
// name that spells one of `arrays` only through escapes, anything after the root. Such a
// document is for a whole parse to read or to reject.
class RootArrayElements {
public:
    // Takes the next element of the member `name`, as the bytes from its opening brace to its
    // closing one, valid during the call; false refuses the document.
    using Element = std::function<bool(const QString& name, QByteArrayView element)>;

    // `arrays` are plain ASCII names.
    RootArrayElements(QSet<QString> arrays, Element element);
    // Reads the next piece; false once the document is refused.
    bool feed(QByteArrayView piece);
    // After the last piece: whether the document ended, whole and of that shape.
    bool finish();
    // The members of `arrays` read so far.
    const QSet<QString>& names() const { return m_names; }
    // Lets go of what the scan holds, as a refusal does.
    void release();

private:
    enum class State { start, byteOrderMark, root, firstName, name, inName, colon, value, firstElement,
                       element, inElement, afterElement, inOther, afterMember, end, refused };
    State next(char c);
    const char* scanString(const char* at, const char* end);
    const char* scanValue(const char* at, const char* end);
    bool otherMemberHolds();

    QSet<QString> m_arrays;
    Element m_element;
    State m_state = State::start;
    QByteArray m_name;     // a member's name as written, without its quotes
    QString m_member;      // that name as text
    bool m_array = false;  // whether that member is one of `m_arrays`
    QSet<QString> m_names;
    QByteArray m_pending;  // the part of an element, or of another member, read so far
    int m_depth = 0;
    int m_byteOrderMark = 0;  // how many of its bytes came
    bool m_inString = false;
    bool m_escaped = false;
};

// Converters for single values, each naming `path` in its error.
JsonResult<QString> toString(const QJsonValue& v, const Path& path);
JsonResult<bool> toBool(const QJsonValue& v, const Path& path);
JsonResult<double> toDouble(const QJsonValue& v, const Path& path);
// Integral numbers only: 3.0 reads as 3, 3.5 fails, and so does anything outside [min, max].
JsonResult<qint64> toInteger(const QJsonValue& v, const Path& path, qint64 min = -(1LL << 53),
                             qint64 max = (1LL << 53));
JsonResult<QJsonObject> toObject(const QJsonValue& v, const Path& path);
JsonResult<QJsonArray> toArray(const QJsonValue& v, const Path& path);

// Reads the members of one object. Unknown keys are ignored. `required*` fail when the key is
// missing or null; `optional*` give nothing for a missing or null key but fail on a wrong type.
class ObjectReader {
public:
    explicit ObjectReader(QJsonObject object, Path path = Path());

    const QJsonObject& object() const { return m_object; }
    QString path() const { return m_path.text(); }
    QString pathOf(const QString& key) const { return m_path.member(key).text(); }
    // The path of a member, for reading its value further; valid while this reader lives.
    Path memberPath(const QString& key) const { return m_path.member(key); }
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
    // The member's value when it is present and not null.
    std::optional<QJsonValue> present(const QString& key) const;

    QJsonObject m_object;
    Path m_path;
};

QString indexPath(const QString& path, qsizetype index);

// Compact JSON with sorted keys (QJsonObject keeps them sorted) and slashes not escaped.
QByteArray compactSorted(const QJsonValue& value);

}  // namespace vm::json
