#include "Vellumark/templates/TemplateLibraryCodec.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <array>
#include <cmath>
#include <functional>
#include <cstring>

#include "Vellumark/templates/TemplateLibraryQuickReader.h"
#include "platform/core/Encoding.h"
#include "platform/core/Unicode.h"

namespace vm {

Error jsonReaderError(const json::JsonError& error) {
    return PlatformError(QStringLiteral("vm.json"), static_cast<long long>(error.kind), error.description());
}

Error fileSystemError(const FileError& error) {
    return PlatformError(QStringLiteral("vm.files"), static_cast<long long>(error.kind), error.description());
}

namespace TemplateLibraryCodec {

namespace {

namespace L = TemplateLibraryLimits;

const QString kNameMessage = QStringLiteral("폴더와 템플릿 이름은 1~240자여야 합니다.");
const QString kDoesNotReadBack =
    QStringLiteral("파일에 쓴 글자를 그대로 다시 읽을 수 없는 내용이 있어 저장하지 않았습니다.");

TemplateLibraryError invalid(const QString& message) {
    return TemplateLibraryError::invalid(message);
}

// UTF-8 length without building the bytes; a lone surrogate counts as the three bytes of U+FFFD.
// Every library check measures every preview, so the common case is a loop without branches.
qint64 utf8Length(QStringView text) {
    const char16_t* const units = text.utf16();
    const qsizetype size = text.size();
    qint64 n = 0;
    bool surrogates = false;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = units[i];
        n += 1 + (c >= 0x80) + (c >= 0x800);
        surrogates |= (c & 0xF800) == 0xD800;
    }
    if (!surrogates)
        return n;
    // Each half counted three bytes; a whole pair is four.
    for (qsizetype i = 0; i + 1 < size; ++i) {
        if (QChar::isHighSurrogate(units[i]) && QChar::isLowSurrogate(units[i + 1])) {
            n -= 2;
            ++i;
        }
    }
    return n;
}

// The offset of the first \u escape in JSON text that names half of a surrogate pair without
// the other half, or -1. Such text decodes, but the file form could never hold it, and the
// writer could not give it back. In JSON that parsed, every backslash starts an escape.
qsizetype unpairedSurrogateEscape(const QByteArray& json) {
    const char* data = json.constData();
    const qsizetype n = json.size();
    qsizetype high = -1;  // where an escaped high surrogate waits for its low half
    qsizetype i = 0;
    while (const void* hit = std::memchr(data + i, '\\', size_t(n - i))) {
        const qsizetype at = static_cast<const char*>(hit) - data;
        if (at + 1 >= n)
            break;
        int unit = -1;
        if (data[at + 1] == 'u' && at + 6 <= n) {
            bool ok = false;
            unit = QByteArray::fromRawData(data + at + 2, 4).toInt(&ok, 16);
            if (!ok)
                unit = -1;
        }
        const bool isHigh = unit >= 0xD800 && unit <= 0xDBFF;
        const bool isLow = unit >= 0xDC00 && unit <= 0xDFFF;
        if (high >= 0) {
            if (!isLow || at != high + 6)
                return high;
            high = -1;
        } else if (isLow) {
            return at;
        } else if (isHigh) {
            high = at;
        }
        i = at + (unit >= 0 ? 6 : 2);
        if (i >= n)
            break;
    }
    return high;
}

// The file can hold only dates it can read back: four-digit years.
bool isWritableDate(const QDateTime& date) {
    if (!date.isValid())
        return false;
    const int year = date.toUTC().date().year();
    return year >= 1 && year <= 9999;
}

json::JsonError formError(const QString& path, const QString& message) {
    return json::JsonError{json::JsonError::Kind::Invalid, path, message};
}

json::JsonResult<QUuid> readUuid(const QString& text, const QString& path) {
    if (auto id = parseUuid(text))
        return *id;
    return std::unexpected(formError(path, QStringLiteral("invalid UUID")));
}

json::JsonResult<QDateTime> readDate(const QString& text, const QString& path) {
    if (auto date = parseDate(text))
        return *date;
    return std::unexpected(formError(path, QStringLiteral("invalid date")));
}

json::JsonResult<SavedTemplate> readTemplate(const QJsonValue& value, const QString& path,
                                             const QDateTime& now) {
    auto object = json::toObject(value, path);
    if (!object)
        return std::unexpected(object.error());
    const json::ObjectReader reader(*object, path);

    SavedTemplate t;
    auto name = reader.requiredString(QStringLiteral("name"));
    if (!name)
        return std::unexpected(name.error());
    t.name = *name;

    auto items = reader.requiredArray(QStringLiteral("pasteboardItems"));
    if (!items)
        return std::unexpected(items.error());
    const QString itemsPath = reader.pathOf(QStringLiteral("pasteboardItems"));
    t.pasteboardItems.reserve(items->size());
    for (qsizetype i = 0; i < items->size(); ++i) {
        const QString itemPath = json::indexPath(itemsPath, i);
        auto itemObject = json::toObject(items->at(i), itemPath);
        if (!itemObject)
            return std::unexpected(itemObject.error());
        auto item = StoredPasteboardItem::fromJson(*itemObject, itemPath);
        if (!item)
            return std::unexpected(item.error());
        t.pasteboardItems.append(std::move(*item));
    }

    // Older files may lack these three; a member that is present must have the right form.
    auto id = reader.optionalString(QStringLiteral("id"));
    if (!id)
        return std::unexpected(id.error());
    if (*id) {
        auto parsed = readUuid(**id, reader.pathOf(QStringLiteral("id")));
        if (!parsed)
            return std::unexpected(parsed.error());
        t.id = *parsed;
    } else {
        t.id = QUuid::createUuid();
    }

    auto preview = reader.optionalString(QStringLiteral("preview"));
    if (!preview)
        return std::unexpected(preview.error());
    t.preview = preview->value_or(QStringLiteral("서식 템플릿"));

    auto created = reader.optionalString(QStringLiteral("createdAt"));
    if (!created)
        return std::unexpected(created.error());
    if (*created) {
        auto date = readDate(**created, reader.pathOf(QStringLiteral("createdAt")));
        if (!date)
            return std::unexpected(date.error());
        t.createdAt = *date;
    } else {
        t.createdAt = now;
    }
    return t;
}

json::JsonResult<TemplateFolder> readFolder(const QJsonValue& value, const QString& path,
                                            const QDateTime& now) {
    auto object = json::toObject(value, path);
    if (!object)
        return std::unexpected(object.error());
    const json::ObjectReader reader(*object, path);

    TemplateFolder folder;
    auto id = reader.requiredString(QStringLiteral("id"));
    if (!id)
        return std::unexpected(id.error());
    auto parsed = readUuid(*id, reader.pathOf(QStringLiteral("id")));
    if (!parsed)
        return std::unexpected(parsed.error());
    folder.id = *parsed;

    auto name = reader.requiredString(QStringLiteral("name"));
    if (!name)
        return std::unexpected(name.error());
    folder.name = *name;

    auto templates = reader.requiredArray(QStringLiteral("templates"));
    if (!templates)
        return std::unexpected(templates.error());
    const QString templatesPath = reader.pathOf(QStringLiteral("templates"));
    folder.templates.reserve(templates->size());
    for (qsizetype i = 0; i < templates->size(); ++i) {
        auto t = readTemplate(templates->at(i), json::indexPath(templatesPath, i), now);
        if (!t)
            return std::unexpected(t.error());
        folder.templates.append(std::move(*t));
    }
    return folder;
}

json::JsonResult<QList<TemplateFolder>> readFolders(const QJsonArray& array, const QString& path,
                                                    const QDateTime& now) {
    QList<TemplateFolder> folders;
    folders.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        auto folder = readFolder(array.at(i), json::indexPath(path, i), now);
        if (!folder)
            return std::unexpected(folder.error());
        folders.append(std::move(*folder));
    }
    return folders;
}

// Writes the file form directly: pretty-printed, four spaces per level, members in sorted
// order. Large libraries are mostly base64, which goes straight into the output.
class Writer {
public:
    // `depth` open containers around the first value: a folder's text is written at the depth
    // it has in the file, so it can be placed there as it is.
    explicit Writer(qsizetype expectedSize, int depth = 0) {
        m_out.reserve(expectedSize);
        for (int i = 0; i < depth; ++i) m_first.append(false);
        m_pendingValue = depth > 0;
    }

    QByteArray take() { return std::move(m_out); }

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    // Starts a member; its value follows.
    void key(QStringView name) {
        separate();
        string(name);
        m_out.append(": ", 2);
        m_pendingValue = true;
    }
    void stringValue(QStringView text) {
        separate();
        string(text);
    }
    // Standard base64 with padding, encoded straight into the output.
    void base64Value(const QByteArray& bytes) {
        static constexpr char kAlphabet[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        separate();
        const qsizetype n = bytes.size();
        const qsizetype start = m_out.size();
        m_out.resize(start + 2 + (n + 2) / 3 * 4);
        char* o = m_out.data() + start;
        const auto* in = reinterpret_cast<const uchar*>(bytes.constData());
        *o++ = '"';
        qsizetype i = 0;
        for (; i + 3 <= n; i += 3) {
            const quint32 v = (quint32(in[i]) << 16) | (quint32(in[i + 1]) << 8) | in[i + 2];
            *o++ = kAlphabet[v >> 18];
            *o++ = kAlphabet[(v >> 12) & 63];
            *o++ = kAlphabet[(v >> 6) & 63];
            *o++ = kAlphabet[v & 63];
        }
        if (i < n) {
            const quint32 v = (quint32(in[i]) << 16) | (i + 1 < n ? quint32(in[i + 1]) << 8 : 0);
            *o++ = kAlphabet[v >> 18];
            *o++ = kAlphabet[(v >> 12) & 63];
            *o++ = i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=';
            *o++ = '=';
        }
        *o = '"';
    }
    // A value already written by a writer at this depth.
    void writtenValue(const QByteArray& text) {
        separate();
        m_out.append(text);
    }
    void integerValue(qint64 value) {
        separate();
        m_out.append(QByteArray::number(value));
    }

private:
    void open(char bracket) {
        separate();
        m_out.append(bracket);
        m_first.append(true);
    }
    void close(char bracket) {
        const bool empty = m_first.takeLast();
        if (!empty)
            newline();
        m_out.append(bracket);
    }
    // Places a value: right after its key, or on a new line after a comma in a list.
    void separate() {
        if (m_pendingValue) {
            m_pendingValue = false;
            return;
        }
        if (m_first.isEmpty())
            return;
        if (!m_first.last())
            m_out.append(',');
        m_first.last() = false;
        newline();
    }
    void newline() {
        m_out.append('\n');
        m_out.append(m_first.size() * 4, ' ');
    }
    void string(QStringView text) {
        const QByteArray utf8 = text.toUtf8();
        const auto* bytes = reinterpret_cast<const uchar*>(utf8.constData());
        const qsizetype size = utf8.size();
        m_out.append('"');
        qsizetype plainFrom = 0;
        for (qsizetype i = 0; i < size; ++i) {
            // Most text needs nothing: a run of it is passed over by the table and written whole.
            while (i < size && !kMayEscape[bytes[i]]) ++i;
            if (i == size) break;
            const uchar c = bytes[i];
            // U+FEFF as UTF-8: Qt's reader drops it at the start of a string, so it is escaped.
            if (c == 0xEF) {
                if (i + 2 < size && bytes[i + 1] == 0xBB && bytes[i + 2] == 0xBF) {
                    m_out.append(utf8.constData() + plainFrom, i - plainFrom);
                    m_out.append("\\ufeff", 6);
                    i += 2;
                    plainFrom = i + 1;
                }
                continue;
            }
            m_out.append(utf8.constData() + plainFrom, i - plainFrom);
            plainFrom = i + 1;
            switch (c) {
                case '"':
                    m_out.append("\\\"", 2);
                    break;
                case '\\':
                    m_out.append("\\\\", 2);
                    break;
                case '\n':
                    m_out.append("\\n", 2);
                    break;
                case '\r':
                    m_out.append("\\r", 2);
                    break;
                case '\t':
                    m_out.append("\\t", 2);
                    break;
                case '\b':
                    m_out.append("\\b", 2);
                    break;
                case '\f':
                    m_out.append("\\f", 2);
                    break;
                default:
                    m_out.append(QByteArray("\\u00") + QByteArray::number(c, 16).rightJustified(2, '0'));
            }
        }
        m_out.append(utf8.constData() + plainFrom, size - plainFrom);
        m_out.append('"');
    }

    // The bytes a string's text may not hold as they are: controls, the quote, the backslash, and
    // the first byte of U+FEFF.
    static constexpr auto kMayEscape = [] {
        std::array<bool, 256> may{};
        for (int c = 0; c < 0x20; ++c) may[c] = true;
        may['"'] = may['\\'] = may[0xEF] = true;
        return may;
    }();

    QByteArray m_out;
    QList<bool> m_first;  // per open container: nothing written in it yet
    bool m_pendingValue = false;
};

// The length of `bytes` bytes written as base64.
qint64 base64Length(qint64 bytes) {
    return (bytes + 2) / 3 * 4;
}

struct SizeEstimate {
    qint64 base64Bytes = 0;  // a lower bound of the written size
    qint64 expected = 0;     // room for the whole file, so the output is not copied while it grows
};

SizeEstimate estimateSize(const QList<TemplateFolder>& folders) {
    qint64 base64 = 0;
    qint64 size = 256;
    for (const auto& folder : folders) {
        size += 128 + folder.name.size() * 3;
        for (const auto& t : folder.templates) {
            size += 512 + (t.name.size() + t.preview.size()) * 3;
            for (const auto& item : t.pasteboardItems) {
                size += 128;
                for (auto it = item.dataByType.cbegin(); it != item.dataByType.cend(); ++it) {
                    base64 += base64Length(it.value().size());
                    size += 64 + it.key().size() * 3;
                }
            }
        }
    }
    // Some room past the limit too: a file just over it is refused without regrowing first.
    return {base64, std::min<qint64>(size + base64, TemplateLibraryLimits::kMaxLibraryBytes + 1024 * 1024)};
}

void writeItem(Writer& w, const StoredPasteboardItem& item) {
    // Type identifiers in code-point order, which is the order of their UTF-8 bytes.
    QList<std::pair<QByteArray, QString>> types;
    types.reserve(item.dataByType.size());
    for (auto it = item.dataByType.cbegin(); it != item.dataByType.cend(); ++it)
        types.append({it.key().toUtf8(), it.key()});
    std::sort(types.begin(), types.end());
    w.beginObject();
    w.key(u"dataByType");
    w.beginObject();
    for (const auto& [utf8, type] : types) {
        w.key(type);
        w.base64Value(item.dataByType.value(type));
    }
    w.endObject();
    w.endObject();
}

void writeTemplate(Writer& w, const SavedTemplate& t) {
    w.beginObject();
    w.key(u"createdAt");
    w.stringValue(formatDate(t.createdAt));
    w.key(u"id");
    w.stringValue(uuidString(t.id));
    w.key(u"name");
    w.stringValue(t.name);
    w.key(u"pasteboardItems");
    w.beginArray();
    for (const auto& item : t.pasteboardItems) writeItem(w, item);
    w.endArray();
    w.key(u"preview");
    w.stringValue(t.preview);
    w.endObject();
}

void writeFolder(Writer& w, const TemplateFolder& folder) {
    w.beginObject();
    w.key(u"id");
    w.stringValue(uuidString(folder.id));
    w.key(u"name");
    w.stringValue(folder.name);
    w.key(u"templates");
    w.beginArray();
    for (const auto& t : folder.templates) writeTemplate(w, t);
    w.endArray();
    w.endObject();
}

TemplateLibraryError tooLarge() {
    return invalid(QStringLiteral("라이브러리가 64 MB를 초과합니다. 폴더를 별도로 내보내 보관해 주세요."));
}

// The whole file around its folder list, which `writeFolders` writes into `w`.
template <typename WriteFolders>
QByteArray writeFile(Writer& w, const QDateTime& now, const WriteFolders& writeFolders) {
    w.beginObject();
    w.key(u"exportedAt");
    w.stringValue(formatDate(now));
    w.key(u"folders");
    w.beginArray();
    writeFolders();
    w.endArray();
    w.key(u"formatVersion");
    w.integerValue(1);
    w.endObject();
    QByteArray bytes = w.take();
    bytes.append('\n');
    return bytes;
}

// Inside the root object and its folder list.
constexpr int kFolderDepth = 2;

// One folder's text, as the file holds it at its place in the folder list.
QByteArray folderText(const TemplateFolder& folder) {
    Writer w(estimateSize({folder}).expected, kFolderDepth);
    writeFolder(w, folder);
    return w.take();
}

// Reads one folder's text back as `decode` reads the folders of a file, and requires exactly
// `meant` from it.
Result<void> readBack(const QByteArray& text, const TemplateFolder& meant, qsizetype index, const QDateTime& now);

// The number written with `count` ASCII digits at `text[at]`, or -1.
int digits(const QString& text, qsizetype at, qsizetype count) {
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

}  // namespace

QString formatDate(const QDateTime& date) {
    const QDateTime utc = date.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    return QStringLiteral("%1-%2-%3T%4:%5:%6Z")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'));
}

std::optional<QDateTime> parseDate(const QString& text) {
    // Exactly yyyy-MM-ddTHH:mm:ssZ: no fraction, no offset, no date-only form.
    if (text.size() != 20)
        return std::nullopt;
    const auto at = [&](qsizetype i, char16_t c) { return text[i].unicode() == c; };
    if (!at(4, u'-') || !at(7, u'-') || !at(10, u'T') || !at(13, u':') || !at(16, u':') || !at(19, u'Z')) {
        return std::nullopt;
    }
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    if (year < 1 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

TemplateLibraryResult<void> validateName(const QString& name) {
    // Half a surrogate pair is no character: the file could not keep it.
    if (name.trimmed().isEmpty() || !name.isValidUtf16())
        return std::unexpected(invalid(kNameMessage));
    // A name of at most 240 code units cannot hold more than 240 characters.
    if (name.size() > L::kMaxNameCharacters && unicode::graphemeCount(name) > L::kMaxNameCharacters) {
        return std::unexpected(invalid(kNameMessage));
    }
    return {};
}

namespace {

using FolderFacts = TemplateLibraryEncoder::FolderFacts;

TemplateLibraryResult<void> violation(const QString& message) {
    return std::unexpected(invalid(message));
}

// The library rules, the one place they are written. A walk takes the folders of one library in
// order: in full, where every rule is checked in the order `validate` reports the first fault
// and the folder's figures are gathered on the way, or by figures gathered before, for a folder
// an edit left as it was, where only the rules that span folders are checked again.
class RuleWalk {
public:
    static TemplateLibraryResult<void> folderCount(qsizetype count) {
        if (count < 1 || count > L::kMaxFolders)
            return violation(QStringLiteral("라이브러리는 1~1,000개의 폴더를 포함해야 합니다."));
        return {};
    }

    // Checks the folder and its templates in full; `facts`, when given, receives its figures.
    // `measured`, when given, holds the UTF-8 lengths of its texts, which a reading of the file
    // measured, so they are not counted again.
    TemplateLibraryResult<void> walk(const TemplateFolder& folder, FolderFacts* facts = nullptr,
                                     const TemplateLibraryQuickReader::FolderReading* measured = nullptr) {
        FolderFacts own;
        if (auto r = validateName(folder.name); !r) return r;
        own.contentBytes = measured ? measured->nameBytes : utf8Length(folder.name);
        m_total += own.contentBytes;
        if (!takeFolder(folder))
            return violation(QStringLiteral("폴더의 ID 또는 이름이 중복됩니다. 원본 백업을 확인해 주세요."));
        m_templates += folder.templates.size();
        if (m_templates > L::kMaxTemplates) return violation(QStringLiteral("템플릿은 최대 10,000개까지 지원합니다."));
        own.templateIDs.reserve(folder.templates.size());
        for (qsizetype i = 0; i < folder.templates.size(); ++i) {
            const SavedTemplate& t = folder.templates[i];
            if (auto r = validateName(t.name); !r) return r;
            const qint64 previewBytes = measured ? measured->previewBytes[i] : utf8Length(t.preview);
            const qint64 texts = (measured ? measured->templateNameBytes[i] : utf8Length(t.name)) + previewBytes;
            own.contentBytes += texts;
            m_total += texts;
            if (m_total > L::kMaxLibraryBytes) return violation(QStringLiteral("라이브러리 내용이 64 MB를 초과합니다."));
            if (!takeID(t.id)) return violation(QStringLiteral("템플릿 ID가 중복됩니다. 원본 백업을 확인해 주세요."));
            own.templateIDs.append(t.id);
            if (previewBytes > L::kMaxPreviewBytes || t.pasteboardItems.size() > L::kMaxItems ||
                !isWritableDate(t.createdAt))
                return violation(QStringLiteral("템플릿의 미리보기, 항목 수 또는 날짜가 올바르지 않습니다."));
            for (const StoredPasteboardItem& item : t.pasteboardItems) {
                if (item.dataByType.size() > L::kMaxTypesPerItem)
                    return violation(QStringLiteral("템플릿의 서식 종류가 너무 많습니다."));
                for (auto it = item.dataByType.cbegin(); it != item.dataByType.cend(); ++it) {
                    const qint64 typeBytes = utf8Length(it.key());
                    if (typeBytes < 1 || typeBytes > L::kMaxTypeIdentifierBytes || !it.key().isValidUtf16() ||
                        it.value().size() > L::kMaxTypeDataBytes)
                        return violation(QStringLiteral("템플릿의 서식 데이터가 올바르지 않거나 16 MB를 초과합니다."));
                    own.contentBytes += it.value().size();
                    own.base64Bytes += base64Length(it.value().size());
                    m_total += it.value().size();
                    if (m_total > L::kMaxLibraryBytes)
                        return violation(QStringLiteral("라이브러리 서식 데이터가 64 MB를 초과합니다."));
                }
            }
        }
        own.rulesHold = true;
        if (facts) *facts = std::move(own);
        return {};
    }

    // Takes the folder by its figures; false when a rule may not hold, which only a full walk can
    // tell for certain.
    bool take(const TemplateFolder& folder, const FolderFacts& facts) {
        if (!facts.rulesHold || !takeFolder(folder)) return false;
        m_total += facts.contentBytes;
        m_templates += facts.templateIDs.size();
        for (const QUuid& id : facts.templateIDs) {
            if (!takeID(id)) return false;
        }
        return m_total <= L::kMaxLibraryBytes && m_templates <= L::kMaxTemplates;
    }

private:
    bool takeID(const QUuid& id) {
        const qsizetype before = m_ids.size();
        m_ids.insert(id);
        return m_ids.size() > before;
    }
    // Folder names are one under canonical equivalence.
    bool takeFolder(const TemplateFolder& folder) {
        const qsizetype before = m_names.size();
        m_names.insert(unicode::nfc(folder.name));
        return takeID(folder.id) && m_names.size() > before;
    }

    qint64 m_total = 0;
    qsizetype m_templates = 0;
    QSet<QUuid> m_ids;
    QSet<QString> m_names;
};

using TemplateLibraryQuickReader::FolderReading;

// Every rule over the library's folders in order; with `readings`, the lengths a reading of the
// file measured are taken as they are, and with `facts`, each folder's figures are kept.
TemplateLibraryResult<void> walkRules(const QList<TemplateFolder>& folders,
                                      const QList<FolderReading>* readings = nullptr,
                                      QList<FolderFacts>* facts = nullptr) {
    if (auto r = RuleWalk::folderCount(folders.size()); !r) return r;
    RuleWalk walk;
    if (facts) facts->resize(folders.size());
    for (qsizetype i = 0; i < folders.size(); ++i) {
        if (auto r = walk.walk(folders[i], facts ? &(*facts)[i] : nullptr, readings ? &readings->at(i) : nullptr); !r)
            return r;
    }
    return {};
}

}  // namespace

TemplateLibraryResult<void> validate(const QList<TemplateFolder>& folders) { return walkRules(folders); }

namespace {

// The file as this program writes it, read quickly and checked; nothing when it is in another
// form or not sure, for the general reader to take.
std::optional<TemplateLibraryResult<QList<TemplateFolder>>> decodeQuickly(const QByteArray& bytes,
                                                                          QList<FolderReading>& readings,
                                                                          QList<FolderFacts>& facts) {
    if (bytes.size() > L::kMaxLibraryBytes) return std::nullopt;
    auto quick = TemplateLibraryQuickReader::readFile(bytes, &readings);
    if (!quick) return std::nullopt;
    if (auto r = walkRules(*quick, &readings, &facts); !r) return std::unexpected(r.error());
    return std::move(*quick);
}

// The folder's figures, from a walk of the folder alone: its own rules hold when nothing in it
// breaks a rule, those that span folders are the library's to check.
FolderFacts factsOf(const TemplateFolder& folder) {
    FolderFacts facts;
    (void)RuleWalk().walk(folder, &facts);
    return facts;
}

// Whether `validate` passes, from each folder's figures. False sends the caller to `validate`
// for its first fault.
bool holdsEveryRule(const QList<TemplateFolder>& folders, const std::function<const FolderFacts&(qsizetype)>& factsAt) {
    if (!RuleWalk::folderCount(folders.size())) return false;
    RuleWalk walk;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        if (!walk.take(folders[i], factsAt(i))) return false;
    }
    return true;
}

}  // namespace

TemplateLibraryResult<QByteArray> encode(const QList<TemplateFolder>& folders, const QDateTime& now) {
    if (auto r = validate(folders); !r)
        return std::unexpected(r.error());
    // The base64 text alone can tell that the file would be too large, before anything is written.
    const SizeEstimate estimate = estimateSize(folders);
    if (estimate.base64Bytes > L::kMaxLibraryBytes)
        return std::unexpected(tooLarge());
    Writer w(estimate.expected);
    QByteArray bytes = writeFile(w, now, [&] {
        for (const auto& folder : folders) writeFolder(w, folder);
    });
    if (bytes.size() > L::kMaxLibraryBytes)
        return std::unexpected(tooLarge());
    return bytes;
}

Result<QList<TemplateFolder>> decode(const QByteArray& bytes, const QDateTime& now) {
    // The file as this program writes it is read quickly; anything else, or wrong, the general way.
    QList<FolderReading> readings;
    QList<FolderFacts> facts;
    if (auto quick = decodeQuickly(bytes, readings, facts)) {
        if (!*quick) return std::unexpected(quick->error());
        return std::move(**quick);
    }
    return decodeGenerally(bytes, now);
}

Result<ReadLibrary> decodeWithTexts(const QByteArray& bytes, const QDateTime& now) {
    // The texts are parts of the bytes, which they keep: bytes that are not their own are copied.
    QByteArray source = bytes;
    if (!source.data_ptr().isMutable()) source.detach();
    QList<FolderReading> readings;
    QList<FolderFacts> facts;
    if (auto quick = decodeQuickly(source, readings, facts)) {
        if (!*quick) return std::unexpected(quick->error());
        ReadLibrary library{std::move(**quick), {}};
        library.texts.reserve(library.folders.size());
        for (qsizetype i = 0; i < library.folders.size(); ++i) {
            const QByteArrayView text = readings[i].text;
            library.texts.insert(library.folders[i].id,
                                 TemplateLibraryEncoder::FolderText{library.folders[i],
                                                                    QByteArray::fromRawData(text.data(), text.size()),
                                                                    std::move(facts[i]), source});
        }
        return library;
    }
    auto folders = decodeGenerally(bytes, now);
    if (!folders) return std::unexpected(folders.error());
    return ReadLibrary{std::move(*folders), {}};
}

Result<QList<TemplateFolder>> decodeGenerally(const QByteArray& bytes, const QDateTime& now) {
    if (bytes.size() > L::kMaxLibraryBytes) {
        return std::unexpected(invalid(QStringLiteral("백업은 64 MB 이하여야 합니다.")));
    }
    auto root = json::parse(bytes);
    if (!root)
        return std::unexpected(jsonReaderError(root.error()));
    if (const qsizetype at = unpairedSurrogateEscape(bytes); at >= 0) {
        return std::unexpected(jsonReaderError(
            json::JsonError{json::JsonError::Kind::Syntax, QStringLiteral("root"),
                            QStringLiteral("unpaired UTF-16 surrogate at offset %1").arg(at)}));
    }

    json::JsonResult<QList<TemplateFolder>> folders;
    if (root->isObject()) {
        const json::ObjectReader reader(root->toObject());
        const QJsonValue version = reader.object().value(QStringLiteral("formatVersion"));
        const double number = version.toDouble();
        if (!version.isDouble() || !std::isfinite(number) || std::floor(number) != number ||
            std::fabs(number) > 9007199254740992.0) {
            return std::unexpected(invalid(QStringLiteral("백업 형식 버전이 없거나 올바르지 않습니다.")));
        }
        if (number != 1)
            return std::unexpected(TemplateLibraryError::unsupportedVersion(static_cast<qint64>(number)));

        auto exported = reader.requiredString(QStringLiteral("exportedAt"));
        if (!exported)
            return std::unexpected(jsonReaderError(exported.error()));
        if (auto date = readDate(*exported, reader.pathOf(QStringLiteral("exportedAt"))); !date) {
            return std::unexpected(jsonReaderError(date.error()));
        }
        auto array = reader.requiredArray(QStringLiteral("folders"));
        if (!array)
            return std::unexpected(jsonReaderError(array.error()));
        folders = readFolders(*array, reader.pathOf(QStringLiteral("folders")), now);
    } else {
        // The legacy form: a bare list of folders, with neither version nor date.
        folders = readFolders(root->toArray(), QStringLiteral("root"), now);
    }
    if (!folders)
        return std::unexpected(jsonReaderError(folders.error()));
    if (auto r = validate(*folders); !r)
        return std::unexpected(r.error());
    return std::move(*folders);
}

namespace {

// The folder as the file keeps it: dates to the whole second.
bool readsBackAs(const TemplateFolder& read, const TemplateFolder& meant) {
    if (read.id != meant.id || read.name != meant.name || read.templates.size() != meant.templates.size())
        return false;
    for (qsizetype i = 0; i < meant.templates.size(); ++i) {
        const SavedTemplate& r = read.templates[i];
        const SavedTemplate& m = meant.templates[i];
        if (r.id != m.id || r.name != m.name || r.preview != m.preview || r.pasteboardItems != m.pasteboardItems ||
            r.createdAt.toSecsSinceEpoch() != m.createdAt.toSecsSinceEpoch())
            return false;
    }
    return true;
}

Result<void> readBack(const QByteArray& text, const TemplateFolder& meant, qsizetype index, const QDateTime& now) {
    const QString path = json::indexPath(QStringLiteral("root.folders"), index);
    if (auto quick = TemplateLibraryQuickReader::readFolder(text)) {
        if (readsBackAs(*quick, meant))
            return {};
    }
    auto value = json::parse(text);
    if (!value)
        return std::unexpected(jsonReaderError(value.error()));
    if (const qsizetype at = unpairedSurrogateEscape(text); at >= 0) {
        return std::unexpected(jsonReaderError(json::JsonError{
            json::JsonError::Kind::Syntax, path, QStringLiteral("unpaired UTF-16 surrogate at offset %1").arg(at)}));
    }
    auto folder = readFolder(*value, path, now);
    if (!folder)
        return std::unexpected(jsonReaderError(folder.error()));
    // Text the reader would give back otherwise is never written: the next start would read
    // another library than the window shows, or none at all.
    if (!readsBackAs(*folder, meant)) {
        logTechnicalDetail(QStringLiteral("template library: %1 does not read back as written").arg(path));
        return std::unexpected(invalid(kDoesNotReadBack));
    }
    return {};
}

}  // namespace
}  // namespace TemplateLibraryCodec

Result<ReadBackLibrary> TemplateLibraryEncoder::encode(const QList<TemplateFolder>& folders, const QDateTime& now) {
    namespace C = TemplateLibraryCodec;
    // Kept folders bring their figures; only the folders an edit touched are looked at again.
    QList<const FolderText*> kept(folders.size(), nullptr);
    QList<FolderFacts> fresh(folders.size());
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const auto found = m_texts.constFind(folders[i].id);
        if (found != m_texts.cend() && found->folder == folders[i]) kept[i] = &*found;
        else fresh[i] = C::factsOf(folders[i]);
    }
    const auto factsAt = [&](qsizetype i) -> const FolderFacts& { return kept[i] ? kept[i]->facts : fresh[i]; };
    if (!C::holdsEveryRule(folders, factsAt)) {
        if (auto r = C::validate(folders); !r) return std::unexpected(r.error());
    }
    if (!C::parseDate(C::formatDate(now))) {
        return std::unexpected(jsonReaderError(
            json::JsonError{json::JsonError::Kind::Invalid, QStringLiteral("root.exportedAt"), QStringLiteral("invalid date")}));
    }
    // The base64 text alone can tell that the file would be too large, before anything is written.
    qint64 base64Bytes = 0;
    for (qsizetype i = 0; i < folders.size(); ++i) base64Bytes += factsAt(i).base64Bytes;
    if (base64Bytes > C::L::kMaxLibraryBytes)
        return std::unexpected(C::tooLarge());
    FolderTexts texts;
    texts.reserve(folders.size());
    qint64 textBytes = 0;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const TemplateFolder& folder = folders[i];
        if (kept[i]) {
            texts.insert(folder.id, *kept[i]);
        } else {
            QByteArray text = C::folderText(folder);
            ++m_written;
            if (auto r = C::readBack(text, folder, i, now); !r)
                return std::unexpected(r.error());
            texts.insert(folder.id, FolderText{folder, std::move(text), fresh[i], {}});
        }
        textBytes += texts.constFind(folder.id)->text.size();
        if (textBytes > C::L::kMaxLibraryBytes)  // the folders alone
            return std::unexpected(C::tooLarge());
    }
    // A bound of the whole file: the envelope and each folder's place in the list.
    const qint64 room = textBytes + qint64(folders.size()) * 16 + 256;
    QList<QByteArray> inOrder;
    QList<QByteArray> sources;
    inOrder.reserve(folders.size());
    for (const auto& folder : folders) {
        const FolderText& text = *texts.constFind(folder.id);
        inOrder.append(text.text);
        if (!text.source.isNull() && (sources.isEmpty() || !sources.last().isSharedWith(text.source)))
            sources.append(text.source);
    }
    ReadBackLibrary library(now, std::move(inOrder), std::move(sources), qsizetype(room));
    // Only near the limit is the file put together here, to know its size exactly.
    if (room > C::L::kMaxLibraryBytes && library.bytes().size() > C::L::kMaxLibraryBytes)
        return std::unexpected(C::tooLarge());
    m_texts = std::move(texts);
    return library;
}

QByteArray ReadBackLibrary::bytes() const {
    TemplateLibraryCodec::Writer w(m_size);
    return TemplateLibraryCodec::writeFile(w, m_exportedAt, [&] {
        for (const QByteArray& text : m_folderTexts) w.writtenValue(text);
    });
}

TemplateLibraryEncoder::FolderTexts TemplateLibraryEncoder::writeAhead(const QList<TemplateFolder>& folders) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    FolderTexts texts;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        QByteArray text = TemplateLibraryCodec::folderText(folders[i]);
        if (TemplateLibraryCodec::readBack(text, folders[i], i, now))
            texts.insert(folders[i].id, FolderText{folders[i], std::move(text), TemplateLibraryCodec::factsOf(folders[i]), {}});
    }
    return texts;
}

void TemplateLibraryEncoder::adopt(FolderTexts texts) {
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        if (m_texts.contains(it.key())) continue;
        if (it.value().source.isNull()) ++m_written;
        m_texts.insert(it.key(), std::move(it.value()));
    }
}

}  // namespace vm
