/*
 * Parses JSON and checks its shape, reporting a failure as a kind, a path such as "root.items[2]"
 * and a message. Whole texts go through `parse`, then through the converters or an `ObjectReader`,
 * which add the place to an error and pass it up unchanged. `RootArrayElements` instead takes a
 * large root object in consecutive pieces through `feed`, hands on the objects inside chosen
 * arrays one by one as raw bytes, and needs `finish` at the end to tell whether the root was
 * closed. Both ways parse through `document`, so they treat byte order marks alike.
 */
#include "platform/core/Json.h"

#include <QJsonDocument>
#include <cmath>
#include <cstring>

#include "platform/core/Error.h"

namespace vm::json {

// Builds the message from the kind and the last key of the path: "root.items[3]" gives the key
// "items". A path that ends at "root" or "root[2]" has no key a reader would know, so the wording
// falls back to one that names none.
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

// The article is part of the name, so that it drops straight into "expected a string, found a
// number".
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

QJsonDocument document(const QByteArray& bytes, QJsonParseError* error) {
    static constexpr char kMark[] = "\xEF\xBB\xBF";
    const qsizetype start = bytes.startsWith(kMark) ? 3 : 0;
    qsizetype at = bytes.indexOf(kMark, start);
    if (at < 0) return QJsonDocument::fromJson(bytes, error);
    // Handed over escaped, as this program writes it. Outside a string it is no JSON either way;
    // one that an odd run of backslashes escapes stays as it is, as wrong as it was.
    QByteArray kept;
    // A rewritten mark adds three bytes, so the 16 spare ones cover five marks before the buffer
    // must grow.
    kept.reserve(bytes.size() + 16);
    qsizetype from = 0;
    for (; at >= 0; at = bytes.indexOf(kMark, at + 3)) {
        // An odd run means that the last backslash escapes the mark itself. Writing the escape
        // there would turn one backslash and a mark into two backslashes and the plain letters
        // "ufeff", which is a valid string with other contents. With two backslashes the pair
        // stands for itself and the mark can be rewritten. A skipped mark leaves `from` alone, so
        // the next append copies it along.
        qsizetype backslashes = 0;
        while (at - backslashes - 1 >= 0 && bytes[at - backslashes - 1] == '\\') ++backslashes;
        if (backslashes % 2 != 0) continue;
        kept.append(bytes.constData() + from, at - from);
        kept.append("\\ufeff", 6);
        from = at + 3;
    }
    kept.append(bytes.constData() + from, bytes.size() - from);
    return QJsonDocument::fromJson(kept, error);
}

JsonResult<QJsonValue> parse(const QByteArray& bytes) {
    QJsonParseError err{};
    // QJsonDocument only takes arrays and objects at the top, which is all we read.
    const auto doc = document(bytes, &err);
    // The error is tested before the document, since a failed parse leaves a null document that is
    // neither object nor array and would otherwise be reported as empty, without its offset.
    if (err.error != QJsonParseError::NoError) {
        return std::unexpected(error(JsonError::Kind::Syntax, QStringLiteral("root"),
                                     QStringLiteral("%1 at offset %2").arg(err.errorString()).arg(err.offset)));
    }
    if (doc.isObject()) return QJsonValue(doc.object());
    if (doc.isArray()) return QJsonValue(doc.array());
    return std::unexpected(error(JsonError::Kind::Syntax, QStringLiteral("root"), QStringLiteral("empty document")));
}

// A text that parses but holds an array at the top fails here with WrongType at "root", not with
// Syntax.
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

// The four characters JSON allows between tokens. The C library's isspace would also let vertical
// tabs and form feeds through.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Far inside a whole parse's limit on nesting, so that a value nests as deep on its own.
constexpr int kMaximumDepth = 512;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

}  // namespace

RootArrayElements::RootArrayElements(QSet<QString> arrays, Element element)
    : m_arrays(std::move(arrays)), m_element(std::move(element)) {}

// Runs the state machine over one piece. A piece may end anywhere, even inside a name, an escape
// or the byte order mark, because all progress is kept in members and none in locals. Refusal is
// final: the buffers are let go, and later calls return false without reading.
bool RootArrayElements::feed(QByteArrayView piece) {
    const char* at = piece.data();
    const char* const end = at + piece.size();
    while (at != end && m_state != State::refused) {
        if (m_state == State::inElement || m_state == State::inOther) {
            at = scanValue(at, end);
            continue;
        }
        if (m_state == State::inName) {
            const char* const stop = scanString(at, end);
            // Gathers the name as it is spelled, over several pieces if need be. `m_inString` is
            // still set when the piece ended before the closing quote, and the state then stays
            // `inName` for the next call.
            m_name.append(at, stop - at);
            at = stop;
            if (!m_inString) {
                m_name.chop(1);  // the closing quote
                // Escapes are not decoded here, so an array's name spelled with an escape does not
                // match `m_arrays` and is read as another member; `otherMemberHolds` catches it by
                // its decoded key.
                m_member = QString::fromUtf8(m_name);
                m_array = m_arrays.contains(m_member);
                // An array named a second time is refused, because elements of the first one may
                // already have been handed on. Names of other members are not remembered, so those
                // may repeat.
                if (m_array && m_names.contains(m_member)) {
                    m_state = State::refused;
                } else {
                    if (m_array) m_names.insert(m_member);
                    m_state = State::colon;
                }
            }
            continue;
        }
        const char c = *at++;
        // Only the first byte of the input can open a byte order mark. Any other first byte falls
        // through and is handled as a token of the root.
        if (m_state == State::start) {
            m_state = State::root;
            if (c == kByteOrderMark[0]) {
                m_byteOrderMark = 1;
                m_state = State::byteOrderMark;
                continue;
            }
        } else if (m_state == State::byteOrderMark) {
            if (c != kByteOrderMark[m_byteOrderMark]) m_state = State::refused;
            else if (++m_byteOrderMark == 3) m_state = State::root;
            continue;
        }
        if (isSpace(c)) continue;
        if (m_state == State::value && !m_array) {
            // Another member's value: read on from its first byte as a whole, whatever it is.
            m_pending.resize(0);
            // Wraps the value as {"name": so that, with a closing brace added later, it parses as
            // an object of one member. This also lets a bare number or string be checked, and
            // checks the spelling of the name with it.
            m_pending.append("{\"").append(m_name).append("\":");
            m_depth = 0;
            m_state = State::inOther;
            // Steps back so that `scanValue` sees the first byte too; it may open a string or a
            // bracket, or be a comma where the value is missing.
            --at;
            continue;
        }
        m_state = next(c);
        if (m_state == State::inElement) {
            // The opening brace is already consumed, so it is counted and stored here; the scan
            // then ends when the depth returns to 0.
            m_depth = 1;
            m_pending.resize(0);  // keeps its room for the next element
            m_pending.append('{');
        } else if (m_state == State::inName) {
            m_name.resize(0);
            // The opening quote is consumed and not stored, so `scanString` starts inside the
            // string.
            m_inString = true;
        }
    }
    if (m_state == State::refused) release();
    return m_state != State::refused;
}

// True only once the root's closing brace was read, with nothing but white space after it. Empty
// input, a cut-off text and a refused one all answer false.
bool RootArrayElements::finish() {
    return m_state == State::end;
}

// Assigns new arrays rather than resizing to 0, which would keep the memory.
void RootArrayElements::release() {
    m_pending = QByteArray();
    m_name = QByteArray();
}

// The state after the token `c` outside names and values.
RootArrayElements::State RootArrayElements::next(char c) {
    // `firstElement` accepts "]" and `element` does not, so "[]" passes while a comma before the
    // closing bracket is refused. `name` likewise refuses a comma before the closing brace, and
    // `firstName` refuses an empty root object. `value` gets here only for one of the arrays,
    // which is why it must open with "[" and hold objects alone.
    switch (m_state) {
        case State::root: return c == '{' ? State::firstName : State::refused;
        case State::firstName:
        case State::name: return c == '"' ? State::inName : State::refused;
        case State::colon: return c == ':' ? State::value : State::refused;
        case State::value: return c == '[' ? State::firstElement : State::refused;
        case State::firstElement:
            if (c == ']') return State::afterMember;
            return c == '{' ? State::inElement : State::refused;
        case State::element: return c == '{' ? State::inElement : State::refused;
        case State::afterElement:
            if (c == ',') return State::element;
            return c == ']' ? State::afterMember : State::refused;
        case State::afterMember:
            if (c == ',') return State::name;
            return c == '}' ? State::end : State::refused;
        default: return State::refused;
    }
}

// Reads on inside a string from `at`, escapes passed over, up to and with its closing quote;
// answers where the reading stopped.
const char* RootArrayElements::scanString(const char* at, const char* end) {
    while (at != end) {
        // The byte after a backslash is skipped whatever it is, so an escaped quote does not end
        // the string. The flag is a member because the backslash may be the last byte of a piece.
        if (m_escaped) {
            m_escaped = false;
            ++at;
            continue;
        }
        const auto* quote = static_cast<const char*>(std::memchr(at, '"', size_t(end - at)));
        const char* stop = quote ? quote : end;
        // Looks for a backslash only before the nearest quote, since one after it lies outside
        // this string or depends on that quote being escaped. In a\"b" the first quote is found,
        // then the backslash before it; the scan passes both and ends at the second quote.
        const auto* escape = static_cast<const char*>(std::memchr(at, '\\', size_t(stop - at)));
        if (escape) {
            m_escaped = true;
            at = escape + 1;
        } else if (quote) {
            m_inString = false;
            return quote + 1;
        } else {
            at = end;
        }
    }
    return at;
}

// Scans a value on from `at`, strings passed over whole: an element up to its last brace, and
// hands it on; another member's value up to the comma or brace after it, which is left for the
// scan of the root. Answers where the scan stopped.
const char* RootArrayElements::scanValue(const char* at, const char* end) {
    const bool element = m_state == State::inElement;
    const char* const start = at;
    while (at != end) {
        if (m_inString) {
            at = scanString(at, end);
            continue;
        }
        const char c = *at;
        // At depth 0 a comma or closing brace belongs to the root, so it ends the value without
        // being consumed; `feed` reads it next in state `afterMember`. Inside an element the depth
        // is at least 1, so this does not apply there.
        if (!element && m_depth == 0 && (c == ',' || c == '}')) {
            m_pending.append(start, at - start);
            m_state = otherMemberHolds() ? State::afterMember : State::refused;
            return at;
        }
        ++at;
        if (c == '"') {
            // Brackets within strings must not count, so from here `scanString` takes over until
            // the closing quote.
            m_inString = true;
        } else if (c == '{' || c == '[') {
            // Braces and square brackets share one count and are not matched by sort. For another
            // member, the parse in `otherMemberHolds` turns down a mismatched pair.
            if (++m_depth > kMaximumDepth) {
                m_state = State::refused;
                return end;
            }
        } else if (c == '}' || c == ']') {
            if (m_depth == 0) {  // closes what the value never opened
                m_state = State::refused;
                return end;
            }
            if (--m_depth == 0 && element) {
                m_pending.append(start, at - start);
                // The callback gets the array's name and the bytes of one whole object, braces
                // included, not yet parsed. Returning false from it refuses the rest of the input.
                m_state = m_element(m_member, m_pending) ? State::afterElement : State::refused;
                return at;
            }
        }
    }
    // The piece ended within the value: what was read is kept, and the next call goes on with the
    // same depth and string state.
    m_pending.append(start, at - start);
    return at;
}

// Whether the member read into `m_pending` is one a whole parse takes, under a name that is
// none of the arrays'.
bool RootArrayElements::otherMemberHolds() {
    // Completes the object that `feed` opened. A missing value gives {"a":} here and fails as a
    // syntax error.
    m_pending.append('}');
    QJsonParseError error{};
    const QJsonDocument member = document(m_pending, &error);
    m_pending.clear();  // lets go of a large value
    if (error.error != QJsonParseError::NoError || !member.isObject()) return false;
    const QJsonObject object = member.object();
    // Compares the key as the parser decoded it, so an array's name written with escapes cannot
    // pass as another member and leave its elements unseen.
    return object.size() == 1 && !m_arrays.contains(object.constBegin().key());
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
    // Numbers arrive as doubles, so 3.0 counts as an integer and 3.5 does not. Infinity equals its
    // own floor and needs the separate test.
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

// For example, "root.items" and 2 give "root.items[2]".
QString indexPath(const QString& path, qsizetype index) { return QStringLiteral("%1[%2]").arg(path).arg(index); }

// Puts the text together by walking up through the parents, so the string is built only when an
// error needs it. An index of 0 or more marks an array element; otherwise the step is a member
// name after a dot.
QString Path::text() const {
    if (!m_parent) return m_text;
    if (m_index >= 0) return indexPath(m_parent->text(), m_index);
    return m_parent->text() + QLatin1Char('.') + m_text;
}

ObjectReader::ObjectReader(QJsonObject object, Path path) : m_object(std::move(object)), m_path(std::move(path)) {}

// The one lookup behind `has` and the required and optional readers. A key holding null counts as
// absent, so a required one fails with MissingKey rather than WrongType, and an optional one comes
// back empty.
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

// Defines a reader that fails with MissingKey when the value is absent and otherwise answers what
// the converter does, under the member's own path.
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
    // Written out because the macro's readers take only a key, and this one passes the bounds on
    // to `toInteger`.
    auto v = required(key);
    if (!v) return std::unexpected(v.error());
    return toInteger(*v, memberPath(key), min, max);
}

// Only absence or null gives an empty optional. A value of the wrong type is still an error, so a
// damaged entry is not mistaken for one left out.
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

// Makes the error without checking anything: the caller has already found that it does not know
// `value`.
JsonError ObjectReader::unknownValue(const QString& key, const QString& value) const {
    return error(JsonError::Kind::UnknownValue, pathOf(key), QStringLiteral("unknown value \"%1\"").arg(value));
}

QByteArray compactSorted(const QJsonValue& value) {
    QByteArray out;
    if (value.isObject()) out = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray()) out = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else {
        // QJsonDocument writes only objects and arrays at the top, so a plain value is wrapped in
        // an array and the brackets are cut off again: true becomes [true], and the four bytes
        // from offset 1 are kept.
        QJsonArray wrap{value};
        out = QJsonDocument(wrap).toJson(QJsonDocument::Compact);
        out = out.mid(1, out.size() - 2);
    }
    return out;  // Qt never escapes '/', and QJsonObject keeps keys sorted
}

}  // namespace vm::json
