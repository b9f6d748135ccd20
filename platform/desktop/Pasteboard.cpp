#include "platform/desktop/Pasteboard.h"

namespace vm {

std::optional<QString> Pasteboard::string() const {
    for (const PasteboardItem& item : items()) {
        for (const auto& [type, bytes] : item.types) {
            if (type == PasteboardType::plainText && bytes) return QString::fromUtf8(*bytes);
        }
    }
    return std::nullopt;
}

bool Pasteboard::setString(const QString& text) {
    clearContents();
    return writeItems({{{PasteboardType::plainText, text.toUtf8()}}});
}

void InMemoryPasteboard::clearContents() {
    m_items.clear();
    ++m_changeCount;
}

bool InMemoryPasteboard::writeItems(const QList<QMap<QString, QByteArray>>& items) {
    ++m_writes;
    if (m_failingWrites > 0) {
        --m_failingWrites;
        return false;
    }
    for (const auto& map : items) {
        PasteboardItem item;
        for (auto it = map.begin(); it != map.end(); ++it) item.types.append({it.key(), it.value()});
        m_items.append(item);
    }
    ++m_changeCount;
    return true;
}

void InMemoryPasteboard::setItemsFromElsewhere(const QList<PasteboardItem>& items) {
    m_items = items;
    ++m_changeCount;
}

void InMemoryPasteboard::setStringFromElsewhere(const QString& text) {
    setItemsFromElsewhere({PasteboardItem{{{PasteboardType::plainText, text.toUtf8()}}}});
}

}  // namespace vm
