#include "platform/desktop/QtPasteboard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QUuid>

namespace vm {

namespace {
struct Mapping {
    const char* type;
    const char* mime;
};
const Mapping kMappings[] = {
    {"public.utf8-plain-text", "text/plain"},
    {"public.html", "text/html"},
    {"public.rtf", "text/rtf"},
    {"public.tiff", "image/tiff"},
    {"public.jpeg", "image/jpeg"},
    {"public.png", "image/png"},
    {"public.file-url", "text/uri-list"},
};
const char* const kRtfAliases[] = {"application/rtf", "text/richtext"};

QByteArray encodeItems(const QString& writeId, const QList<QMap<QString, QByteArray>>& items) {
    QJsonArray list;
    for (const auto& item : items) {
        QJsonObject types;
        for (auto it = item.begin(); it != item.end(); ++it) {
            types[it.key()] = QString::fromLatin1(it.value().toBase64());
        }
        list.append(types);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("id"), writeId}, {QStringLiteral("items"), list}})
        .toJson(QJsonDocument::Compact);
}
}  // namespace

QString QtPasteboard::mimeTypeFor(const QString& typeIdentifier) {
    for (const auto& m : kMappings) {
        if (typeIdentifier == QLatin1String(m.type)) return QLatin1String(m.mime);
    }
    return typeIdentifier;
}

QString QtPasteboard::typeIdentifierFor(const QString& mimeType) {
    for (const auto& m : kMappings) {
        if (mimeType == QLatin1String(m.mime)) return QLatin1String(m.type);
    }
    for (const char* alias : kRtfAliases) {
        if (mimeType == QLatin1String(alias)) return QStringLiteral("public.rtf");
    }
    if (mimeType.startsWith(QLatin1String("text/plain"))) return QStringLiteral("public.utf8-plain-text");
    return mimeType;
}

QtPasteboard::QtPasteboard(QClipboard* clipboard, QObject* parent)
    : Pasteboard(parent), m_clipboard(clipboard) {
    if (m_clipboard) connect(m_clipboard, &QClipboard::dataChanged, this, &QtPasteboard::clipboardChanged);
}

QString QtPasteboard::ownWriteIdOf(const QMimeData* data) const {
    if (!data || !data->hasFormat(kItemsMimeType)) return {};
    const auto doc = QJsonDocument::fromJson(data->data(kItemsMimeType));
    return doc.object().value(QStringLiteral("id")).toString();
}

void QtPasteboard::clipboardChanged() {
    if (!m_clipboard) return;
    // Our own write comes back as a change too; only changes made elsewhere count.
    const QString id = ownWriteIdOf(m_clipboard->mimeData());
    if (!id.isEmpty() && id == m_lastWriteId) return;
    ++m_changeCount;
}

QList<PasteboardItem> QtPasteboard::items() const {
    QList<PasteboardItem> out;
    if (!m_clipboard) return out;
    const QMimeData* data = m_clipboard->mimeData();
    if (!data) return out;
    if (data->hasFormat(kItemsMimeType)) {
        const auto list = QJsonDocument::fromJson(data->data(kItemsMimeType))
                              .object()
                              .value(QStringLiteral("items"))
                              .toArray();
        for (const auto& entry : list) {
            PasteboardItem item;
            const auto types = entry.toObject();
            for (auto it = types.begin(); it != types.end(); ++it) {
                auto bytes = QByteArray::fromBase64Encoding(it.value().toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
                item.types.append({it.key(), bytes ? std::optional<QByteArray>(*bytes) : std::nullopt});
            }
            out.append(item);
        }
        return out;
    }
    const QStringList formats = data->formats();
    if (formats.isEmpty()) return out;
    PasteboardItem item;
    QStringList seen;
    for (const QString& mime : formats) {
        const QString type = typeIdentifierFor(mime);
        if (seen.contains(type)) continue;
        seen.append(type);
        QByteArray bytes = data->data(mime);
        if (type == QLatin1String("public.utf8-plain-text") && data->hasText()) bytes = data->text().toUtf8();
        item.types.append({type, bytes});
    }
    out.append(item);
    return out;
}

void QtPasteboard::setOwnData(const QList<QMap<QString, QByteArray>>& items) {
    auto* data = new QMimeData;
    m_lastWriteId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    data->setData(kItemsMimeType, encodeItems(m_lastWriteId, items));
    if (!items.isEmpty()) {
        const auto& first = items.first();
        for (auto it = first.begin(); it != first.end(); ++it) {
            const QString mime = mimeTypeFor(it.key());
            if (mime == QLatin1String("text/plain"))
                data->setText(QString::fromUtf8(it.value()));
            else
                data->setData(mime, it.value());
        }
    }
    ++m_changeCount;
    m_clipboard->setMimeData(data);
}

void QtPasteboard::clearContents() {
    if (!m_clipboard) return;
    // An empty item list of our own: other programs see an empty clipboard.
    setOwnData({});
}

bool QtPasteboard::writeItems(const QList<QMap<QString, QByteArray>>& items) {
    if (!m_clipboard) return false;
    // Adds to what is there, as the platform's write does; after a clear that is nothing.
    QList<QMap<QString, QByteArray>> all;
    if (!ownWriteIdOf(m_clipboard->mimeData()).isEmpty()) {
        for (const PasteboardItem& item : this->items()) {
            QMap<QString, QByteArray> map;
            for (const auto& [type, bytes] : item.types) {
                if (bytes) map.insert(type, *bytes);
            }
            all.append(map);
        }
    }
    all.append(items);
    setOwnData(all);
    return ownWriteIdOf(m_clipboard->mimeData()) == m_lastWriteId;
}

}  // namespace vm
