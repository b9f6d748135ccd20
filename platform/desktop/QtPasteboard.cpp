#include "platform/desktop/QtPasteboard.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QRegularExpression>
#include <QUuid>

#include "platform/core/MainQueue.h"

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

QJsonObject privateRecord(const QMimeData* data) {
    if (!data || !data->hasFormat(QtPasteboard::kItemsMimeType)) return {};
    return QJsonDocument::fromJson(data->data(QtPasteboard::kItemsMimeType)).object();
}

// Whether the first item's types, offered under their MIME types, read back as that item.
bool offersWhole(const QList<QMap<QString, QByteArray>>& items) {
    if (items.size() != 1 || items.first().isEmpty()) return items.isEmpty();
    for (const QString& type : items.first().keys()) {
        const QString mime = QtPasteboard::mimeTypeFor(type);
        if (!QtPasteboard::isDataFormat(mime) || QtPasteboard::typeIdentifierFor(mime) != type) return false;
    }
    return true;
}

QList<PasteboardItem> listed(const QList<QMap<QString, QByteArray>>& items) {
    QList<PasteboardItem> out;
    for (const auto& map : items) {
        PasteboardItem item;
        for (auto it = map.begin(); it != map.end(); ++it) item.types.append({it.key(), it.value()});
        out.append(item);
    }
    return out;
}

// An owner's targets as the one item they make; none when it offers no data.
QList<PasteboardItem> itemsOfTargets(const XClipboard::Targets& targets) {
    PasteboardItem item;
    for (const auto& target : targets)
        item.types.append({QtPasteboard::typeIdentifierFor(QString::fromLatin1(target.name)), target.bytes});
    if (item.types.isEmpty()) return {};
    return {item};
}

// The items as a write is given them: the types that gave bytes.
QList<QMap<QString, QByteArray>> written(const QList<PasteboardItem>& items) {
    QList<QMap<QString, QByteArray>> out;
    for (const PasteboardItem& item : items) {
        QMap<QString, QByteArray> map;
        for (const auto& [type, bytes] : item.types) {
            if (bytes) map.insert(type, *bytes);
        }
        out.append(map);
    }
    return out;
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
    return mimeType;
}

bool QtPasteboard::isDataFormat(const QString& format) {
    // type "/" subtype, each a token, and parameters after ";". The window system's selection
    // targets (TARGETS, MULTIPLE, TIMESTAMP, SAVE_TARGETS, DELETE, INSERT_SELECTION, ...) are
    // bare names: asking for some of them makes the owner act (DELETE deletes the selection).
    static const QRegularExpression mimeType(
        QStringLiteral(R"(^[A-Za-z0-9!#$&^_.+-]+/[A-Za-z0-9!#$&^_.+-]+(\s*;.*)?$)"));
    return mimeType.match(format).hasMatch();
}

QtPasteboard::QtPasteboard(QClipboard* clipboard, MainQueue& queue, XConnect openX, QObject* parent)
    : Pasteboard(parent),
      m_clipboard(clipboard),
      m_queue(queue),
      m_connect(std::move(openX)),
      m_x(m_connect ? m_connect() : nullptr) {
    if (m_clipboard) connect(m_clipboard, &QClipboard::dataChanged, this, &QtPasteboard::clipboardChanged);
}

QtPasteboard::~QtPasteboard() {
    // Qt hands whatever it holds to the desktop's clipboard manager as it ends, and waits for it up
    // to its own time; the selected text of the windows (the primary selection), which no manager
    // keeps, would make it ask and wait for nothing. The clipboard itself stays as it is: Qt's own
    // copy is handed over by Qt, one given back by the connection of our own.
    if (m_clipboard && m_clipboard->supportsSelection() && m_clipboard->ownsSelection())
        m_clipboard->clear(QClipboard::Selection);
}

QtPasteboard::XConnect QtPasteboard::xClipboardForApplication() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return {};
    return [] { return XClipboard::open(); };
}

// While the clipboard holds our data it gives back that very object; a copy made elsewhere of
// a write that carried the private format (a clipboard manager's) is ours too, where another
// program's contents are read through Qt at all.
bool QtPasteboard::isOwnData(const QMimeData* data) const {
    if (!data) return false;
    if (m_ownData && data == m_ownData) return true;
    if (m_lastWriteId.isEmpty() || !readsOthersThroughQt()) return false;
    return privateRecord(data).value(QStringLiteral("id")).toString() == m_lastWriteId;
}

bool QtPasteboard::holdsOwnContents() const {
    if (!m_clipboard) return false;
    if (m_ownData && m_clipboard->mimeData() == m_ownData) return true;
    return m_x && m_x->owns();
}

void QtPasteboard::clipboardChanged() {
    if (!m_clipboard) return;
    // Our own write comes back as a change too, through Qt or our own connection; only changes
    // made elsewhere count.
    if (holdsOwnContents() || isOwnData(m_clipboard->mimeData())) return;
    ++m_changeCount;
    // What was read of another program, to give back, is no one's clipboard any more.
    m_read.clear();
}

void QtPasteboard::readItems(ItemsRead done) {
    // A connection the X server has closed reads nothing more, and one that could not be opened
    // reads nothing: the read goes on a new one.
    if (m_connect && (!m_x || m_x->broken())) {
        if (auto again = m_connect()) {
            m_x = std::move(again);
            m_read.clear();
        }
    }
    // Another program's clipboard that we give back is read as it came.
    if (m_x && m_x->owns()) {
        m_queue.post([this, done = std::move(done)] { done(itemsOfTargets(m_read)); }, this);
        return;
    }
    // Our own contents, or no connection of our own: as the clipboard gives them.
    if (!m_x || (m_ownData && m_clipboard && m_clipboard->mimeData() == m_ownData)) {
        m_read.clear();
        m_queue.post([this, done = std::move(done)] { done(items()); }, this);
        return;
    }
    auto settled = std::make_shared<bool>(false);
    const auto read = m_x->read(
        [this, guard = QPointer<QObject>(this), settled, done](std::optional<XClipboard::Targets> targets) {
            onMainThread(guard, [this, settled, done, targets = std::move(targets)] {
                if (*settled) return;
                *settled = true;
                m_read = targets.value_or(XClipboard::Targets{});
                done(targets ? std::optional(itemsOfTargets(*targets)) : std::nullopt);
            });
        });
    watchAnswers(
        m_queue, [read] { return OwnerProgress{read->answers(), read->waitsForOwner()}; }, settled,
        [this, read, done] {
            m_x->cancel(read);
            m_read.clear();
            done(std::nullopt);
        },
        this);
}

QList<PasteboardItem> QtPasteboard::items() const {
    if (!m_clipboard) return {};
    const QMimeData* data = m_clipboard->mimeData();
    if (!data) return {};
    if (m_ownData && data == m_ownData) return listed(m_ownItems);
    if (!readsOthersThroughQt()) {
        // What was given back as it was given back; another program's contents not at all, as
        // they would be asked of their owner on this thread, which would wait for it.
        return m_x->owns() ? itemsOfTargets(m_read) : QList<PasteboardItem>{};
    }
    return itemsOf(*data);
}

QList<PasteboardItem> QtPasteboard::itemsOf(const QMimeData& data) {
    QList<PasteboardItem> out;
    if (data.hasFormat(kItemsMimeType)) {
        const auto list = privateRecord(&data).value(QStringLiteral("items")).toArray();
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
    PasteboardItem item;
    for (const QString& format : data.formats()) {
        if (isDataFormat(format)) item.types.append({typeIdentifierFor(format), data.data(format)});
    }
    if (!item.types.isEmpty()) out.append(item);
    return out;
}

bool QtPasteboard::setOwnData(const QList<QMap<QString, QByteArray>>& items) {
    auto* data = new QMimeData;
    m_lastWriteId.clear();
    if (!offersWhole(items)) {
        m_lastWriteId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        data->setData(kItemsMimeType, encodeItems(m_lastWriteId, items));
    }
    if (!items.isEmpty()) {
        const auto& first = items.first();
        for (auto it = first.begin(); it != first.end(); ++it) {
            const QString mime = mimeTypeFor(it.key());
            if (isDataFormat(mime)) data->setData(mime, it.value());
        }
    }
    ++m_changeCount;
    m_ownData = data;
    m_ownItems = items;
    m_clipboard->setMimeData(data);
    return m_clipboard->mimeData() == data;
}

void QtPasteboard::clearContents() {
    if (!m_clipboard) return;
    // Nothing of ours either: other programs see an empty clipboard.
    setOwnData({});
}

bool QtPasteboard::writeItems(const QList<QMap<QString, QByteArray>>& items) {
    if (!m_clipboard) return false;
    // Adds to what is there, as the platform's write does; after a clear that is nothing.
    QList<QMap<QString, QByteArray>> all;
    const QMimeData* current = m_clipboard->mimeData();
    if (isOwnData(current) || (readsOthersThroughQt() && current && current->hasFormat(kItemsMimeType)))
        all = written(this->items());
    all.append(items);
    // Another program's clipboard given back is offered exactly as its owner offered it.
    if (m_x && !m_read.isEmpty() && all == written(itemsOfTargets(m_read))) {
        ++m_changeCount;
        m_ownData.clear();
        m_ownItems = all;
        m_lastWriteId.clear();
        return m_x->own(m_read);
    }
    return setOwnData(all);
}

bool QtPasteboard::replaceItems(const QList<QMap<QString, QByteArray>>& items) {
    // Where the window system does not give us the clipboard, its owner keeps it as it was.
    return m_clipboard && setOwnData(items);
}

}  // namespace vm
