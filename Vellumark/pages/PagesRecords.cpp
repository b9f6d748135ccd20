/*
 * Gives the transport's records their JSON form, hashing, equality and text access. Pasteboard
 * bytes travel as base64 and are decoded strictly on the way back. Titles, URLs and document text
 * compare by canonical equivalence, so composed and decomposed spellings of a letter count as
 * equal, while process and range must match exactly.
 */
#include "Vellumark/pages/PagesRecords.h"

#include <QHash>

#include "platform/core/Encoding.h"

namespace vm {

QJsonObject StoredPasteboardItem::toJson() const {
    QJsonObject types;
    for (auto it = dataByType.begin(); it != dataByType.end(); ++it)
        types[it.key()] = base64Encode(it.value());
    return QJsonObject{{QStringLiteral("dataByType"), types}};
}

json::JsonResult<StoredPasteboardItem> StoredPasteboardItem::fromJson(const QJsonObject& object,
                                                                      const QString& path) {
    json::ObjectReader reader(object, path);
    // "data" is the older spelling; it is read only when "dataByType" is absent or null.
    const QString key =
        reader.has(QStringLiteral("dataByType")) ? QStringLiteral("dataByType") : QStringLiteral("data");
    auto types = reader.requiredObject(key);
    if (!types) return std::unexpected(types.error());
    StoredPasteboardItem item;
    // The first value that is not a string or not strict base64 ends the read with its path; no
    // partly filled item is returned.
    for (auto it = types->begin(); it != types->end(); ++it) {
        const QString itemPath = reader.pathOf(key) + QLatin1Char('.') + it.key();
        auto text = json::toString(it.value(), itemPath);
        if (!text) return std::unexpected(text.error());
        auto bytes = base64DecodeStrict(*text);
        if (!bytes) {
            return std::unexpected(json::JsonError{json::JsonError::Kind::Invalid, itemPath,
                                                   QStringLiteral("invalid base64 data")});
        }
        item.dataByType.insert(it.key(), *bytes);
    }
    return item;
}

// Each step depends on the one before, so order matters; QMap iterates in key order, which gives
// equal items equal hashes however they were filled.
size_t qHash(const StoredPasteboardItem& item, size_t seed) {
    size_t h = seed;
    for (auto it = item.dataByType.begin(); it != item.dataByType.end(); ++it) {
        h = ::qHash(it.key(), h) ^ (::qHash(it.value(), seed) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }
    return h;
}

bool PagesDocumentIdentity::operator==(const PagesDocumentIdentity& other) const {
    if (processIdentifier != other.processIdentifier) return false;
    if (!unicode::canonicallyEqual(windowTitle, other.windowTitle)) return false;
    // A missing URL equals only another missing URL, never an empty one.
    if (documentURL.has_value() != other.documentURL.has_value()) return false;
    return !documentURL || unicode::canonicallyEqual(*documentURL, *other.documentURL);
}

bool PagesSelectionState::operator==(const PagesSelectionState& other) const {
    return document == other.document && range == other.range &&
           unicode::canonicallyEqual(documentText, other.documentText);
}

// An empty selection at the very end is valid: in a text of 5 units, {5, 0} gives an empty string
// and {5, 1} gives nothing.
std::optional<QString> PagesSelectionState::selectedText() const {
    const qint64 n = documentText.size();
    if (range.location < 0 || range.length < 0 || range.location > n || range.location + range.length > n) {
        return std::nullopt;
    }
    return documentText.mid(range.location, range.length);
}

}  // namespace vm
