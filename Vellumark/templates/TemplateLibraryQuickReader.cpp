#include "Vellumark/templates/TemplateLibraryQuickReader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstring>
#include <vector>

#include "Vellumark/templates/TemplateLibraryCodec.h"
#include "platform/core/Encoding.h"
#include "platform/core/Json.h"

namespace vm::TemplateLibraryQuickReader {

namespace {

// A code point the general reader might take otherwise than as itself: the noncharacters.
bool isDoubtful(char32_t c) {
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class Reader {
public:
    explicit Reader(QByteArrayView bytes) : m_at(bytes.data()), m_end(bytes.data() + bytes.size()) {}

    void skipSpace() {
        while (m_at < m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t')) ++m_at;
    }
    bool take(char c) {
        skipSpace();
        if (m_at == m_end || *m_at != c) return false;
        ++m_at;
        return true;
    }
    bool atEnd() {
        skipSpace();
        return m_at == m_end;
    }

    // An object whose members are each one of `names`, each at most once, in any order; every
    // one of them must be there. `member(i)` reads the value of `names[i]`.
    template <std::size_t N, class Member>
    bool object(const char* const (&names)[N], const Member& member) {
        if (!take('{')) return false;
        unsigned seen = 0;
        do {
            const int i = key(names);
            if (i < 0 || (seen & (1u << i)) || !take(':') || !member(i)) return false;
            seen |= 1u << i;
        } while (take(','));
        return take('}') && seen == (1u << N) - 1;
    }

    // An array, possibly empty; `element()` reads each value.
    template <class Element>
    bool array(const Element& element) {
        if (!take('[')) return false;
        if (take(']')) return true;
        do {
            if (!element()) return false;
        } while (take(','));
        return take(']');
    }

    // A string's value, written into `out`; `utf8`, when given, receives its length in UTF-8.
    bool string(QString& out, qint64* utf8 = nullptr) {
        if (!take('"')) return false;
        // UTF-16 never needs more units than UTF-8 has bytes, so the end of the string bounds it.
        const char* close = m_at;
        for (;;) {
            close = static_cast<const char*>(std::memchr(close, '"', std::size_t(m_end - close)));
            if (!close) return false;
            qsizetype backslashes = 0;
            while (close - backslashes > m_at && close[-1 - backslashes] == '\\') ++backslashes;
            if (backslashes % 2 == 0) break;
            ++close;
        }
        // Decoded into scratch room first, so that the string takes only the room it needs.
        if (m_scratch.size() < std::size_t(close - m_at)) m_scratch.resize(std::size_t(close - m_at));
        char16_t* o = m_scratch.data();
        char16_t* const start = o;
        // Raw UTF-8 is its own length; each escape is longer than the character it stands for.
        qint64 shorter = 0;
        const auto* in = reinterpret_cast<const unsigned char*>(m_at);
        const auto* const stop = reinterpret_cast<const unsigned char*>(close);
        while (in < stop) {
            const unsigned char c = *in;
            if (c >= 0x20 && c < 0x80 && c != '\\') {
                *o++ = c;
                ++in;
            } else if (c == '\\') {
                if (stop - in < 2) return false;
                int escape = 2;  // the bytes of the escape; the character it gives is one byte in UTF-8
                int written = 1;
                switch (in[1]) {
                    case '"': *o++ = u'"'; break;
                    case '\\': *o++ = u'\\'; break;
                    case '/': *o++ = u'/'; break;
                    case 'b': *o++ = u'\b'; break;
                    case 'f': *o++ = u'\f'; break;
                    case 'n': *o++ = u'\n'; break;
                    case 'r': *o++ = u'\r'; break;
                    case 't': *o++ = u'\t'; break;
                    case 'u': {
                        if (stop - in < 6) return false;
                        char32_t unit = 0;
                        for (int k = 2; k < 6; ++k) {
                            const int d = hexDigit(char(in[k]));
                            if (d < 0) return false;
                            unit = unit << 4 | char32_t(d);
                        }
                        // Surrogate halves are the general reader's to pair up, or to refuse.
                        if ((unit >= 0xD800 && unit <= 0xDFFF) || isDoubtful(unit)) return false;
                        *o++ = char16_t(unit);
                        escape = 6;
                        written = 1 + (unit >= 0x80) + (unit >= 0x800);
                        break;
                    }
                    default: return false;
                }
                shorter += escape - written;
                in += escape;
            } else if (c < 0x20) {
                return false;
            } else if (c >= 0xE1 && c <= 0xEE && stop - in >= 3 && (in[1] & 0xC0) == 0x80 &&
                       (in[2] & 0xC0) == 0x80 && (c != 0xED || in[1] < 0xA0)) {
                // Three bytes led by E1 to EE, the surrogates' ED A0 to BF apart, cannot be overlong
                // or doubtful: most of a Korean text, taken without the checks below.
                *o++ = char16_t((c & 0x0F) << 12 | (in[1] & 0x3F) << 6 | (in[2] & 0x3F));
                in += 3;
            } else {
                // Well-formed UTF-8 only: no overlong forms, surrogates or values past U+10FFFF.
                int length;
                char32_t point;
                if ((c & 0xE0) == 0xC0) length = 2, point = c & 0x1F;
                else if ((c & 0xF0) == 0xE0) length = 3, point = c & 0x0F;
                else if ((c & 0xF8) == 0xF0) length = 4, point = c & 0x07;
                else return false;
                if (stop - in < length) return false;
                for (int k = 1; k < length; ++k) {
                    if ((in[k] & 0xC0) != 0x80) return false;
                    point = point << 6 | (in[k] & 0x3F);
                }
                static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
                if (point < kLeast[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF) ||
                    isDoubtful(point))
                    return false;
                if (point >= 0x10000) {
                    *o++ = char16_t(0xD800 + ((point - 0x10000) >> 10));
                    *o++ = char16_t(0xDC00 + ((point - 0x10000) & 0x3FF));
                } else {
                    *o++ = char16_t(point);
                }
                in += length;
            }
        }
        out = QString(reinterpret_cast<const QChar*>(start), o - start);
        if (utf8) *utf8 = (close - m_at) - shorter;
        m_at = close + 1;
        return true;
    }

    // A number written as exactly "1".
    bool one() {
        if (!take('1')) return false;
        skipSpace();
        return m_at != m_end && (*m_at == ',' || *m_at == '}' || *m_at == ']');
    }

    // Where the next value starts.
    const char* at() {
        skipSpace();
        return m_at;
    }
    // Where the reading stands: right after the value just read, before any space.
    const char* position() const { return m_at; }

    // The bytes of the object that starts here, for the general reader; no deeper than the file
    // form needs, so that a nesting the whole file could not hold is not read in parts.
    std::optional<QByteArrayView> objectText() {
        skipSpace();
        if (m_at == m_end || *m_at != '{') return std::nullopt;
        const char* const from = m_at;
        int depth = 0;
        while (m_at < m_end) {
            const char c = *m_at++;
            if (c == '"') {
                while (m_at < m_end && *m_at != '"') m_at += *m_at == '\\' ? 2 : 1;
                if (m_at >= m_end) return std::nullopt;
                ++m_at;
            } else if (c == '{' || c == '[') {
                if (++depth > 8) return std::nullopt;
            } else if (c == '}' || c == ']') {
                if (--depth == 0) return QByteArrayView(from, m_at - from);
            }
        }
        return std::nullopt;
    }

private:
    // The index of the member name that starts here, written without escapes, or -1.
    template <std::size_t N>
    int key(const char* const (&names)[N]) {
        if (!take('"')) return -1;
        const char* const from = m_at;
        while (m_at < m_end && *m_at != '"' && *m_at != '\\') ++m_at;
        if (m_at == m_end || *m_at != '"') return -1;
        const QByteArrayView name(from, m_at - from);
        ++m_at;
        for (std::size_t i = 0; i < N; ++i)
            if (name == names[i]) return int(i);
        return -1;
    }

    const char* m_at;
    const char* m_end;
    std::vector<char16_t> m_scratch;
};

// A list of records, each read by `read` and appended to `out`.
template <class T, class Read>
bool readList(Reader& r, QList<T>& out, const Read& read) {
    return r.array([&] {
        T value;
        if (!read(r, value)) return false;
        out.append(std::move(value));
        return true;
    });
}

bool readUuid(Reader& r, QUuid& id) {
    QString text;
    if (!r.string(text)) return false;
    const auto read = parseUuid(text);
    if (read) id = *read;
    return read.has_value();
}

bool readDate(Reader& r, QDateTime& date) {
    QString text;
    if (!r.string(text)) return false;
    const auto read = TemplateLibraryCodec::parseDate(text);
    if (read) date = *read;
    return read.has_value();
}

bool readItem(Reader& r, StoredPasteboardItem& item) {
    // Items are mostly base64, which the general reader takes quickly; it also knows their older forms.
    const auto text = r.objectText();
    // Nothing the program writes there is escaped; an escape (a surrogate half, say) is the
    // general reader's, like every surrogate escape of the file.
    if (!text || text->contains('\\')) return false;
    QJsonParseError error{};
    const QJsonDocument document =
        json::document(QByteArray::fromRawData(text->data(), text->size()), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return false;
    auto read = StoredPasteboardItem::fromJson(document.object());
    if (!read) return false;
    item = std::move(*read);
    return true;
}

bool readTemplate(Reader& r, SavedTemplate& t, FolderReading* reading) {
    static constexpr const char* kNames[] = {"createdAt", "id", "name", "pasteboardItems", "preview"};
    qint64 nameBytes = 0, previewBytes = 0;
    const bool read = r.object(kNames, [&](int member) {
        switch (member) {
            case 0: return readDate(r, t.createdAt);
            case 1: return readUuid(r, t.id);
            case 2: return r.string(t.name, &nameBytes);
            case 3: return readList(r, t.pasteboardItems, readItem);
            default: return r.string(t.preview, &previewBytes);
        }
    });
    if (read && reading) {
        reading->templateNameBytes.append(nameBytes);
        reading->previewBytes.append(previewBytes);
    }
    return read;
}

bool readFolderObject(Reader& r, TemplateFolder& folder, FolderReading* reading = nullptr) {
    static constexpr const char* kNames[] = {"id", "name", "templates"};
    const char* const from = r.at();
    const bool read = r.object(kNames, [&](int member) {
        switch (member) {
            case 0: return readUuid(r, folder.id);
            case 1: return r.string(folder.name, reading ? &reading->nameBytes : nullptr);
            default:
                return readList(r, folder.templates,
                                [reading](Reader& r, SavedTemplate& t) { return readTemplate(r, t, reading); });
        }
    });
    // The folder's own bytes: the space after it is the list's, which the writer writes again.
    if (read && reading) reading->text = QByteArrayView(from, r.position() - from);
    return read;
}

}  // namespace

std::optional<QList<TemplateFolder>> readFile(QByteArrayView bytes, QList<FolderReading>* readings) {
    static constexpr const char* kNames[] = {"exportedAt", "folders", "formatVersion"};
    Reader r(bytes);
    QDateTime exportedAt;
    QList<TemplateFolder> folders;
    const auto readFolder = [readings](Reader& r, TemplateFolder& folder) {
        if (!readings) return readFolderObject(r, folder);
        FolderReading reading;
        if (!readFolderObject(r, folder, &reading)) return false;
        readings->append(std::move(reading));
        return true;
    };
    const bool read = r.object(kNames, [&](int member) {
        switch (member) {
            case 0: return readDate(r, exportedAt);
            case 1: return readList(r, folders, readFolder);
            default: return r.one();
        }
    });
    if (!read || !r.atEnd()) return std::nullopt;
    return folders;
}

std::optional<TemplateFolder> readFolder(QByteArrayView bytes) {
    Reader r(bytes);
    TemplateFolder folder;
    if (!readFolderObject(r, folder) || !r.atEnd()) return std::nullopt;
    return folder;
}

}  // namespace vm::TemplateLibraryQuickReader
