#pragma once

#include <QClipboard>
#include <QPointer>

#include "platform/desktop/Pasteboard.h"

class QMimeData;

namespace vm {

// The general pasteboard over the system clipboard. The whole item list travels in a
// private format; the other formats offered are exactly those the first item carries.
// The change count grows by one for each write of ours and for each change made
// elsewhere, never for the clipboard's echo of our own write.
class QtPasteboard final : public Pasteboard {
    Q_OBJECT
public:
    static inline const QString kItemsMimeType = QStringLiteral("application/x-vellumark-pasteboard-items");

    explicit QtPasteboard(QClipboard* clipboard, QObject* parent = nullptr);

    qint64 changeCount() const override { return m_changeCount; }
    QList<PasteboardItem> items() const override;
    void clearContents() override;
    bool writeItems(const QList<QMap<QString, QByteArray>>& items) override;

    // Pasteboard type identifiers and MIME types, mapped at this edge only.
    static QString mimeTypeFor(const QString& typeIdentifier);
    static QString typeIdentifierFor(const QString& mimeType);

private:
    void setOwnData(const QList<QMap<QString, QByteArray>>& items);
    void clipboardChanged();
    QString ownWriteIdOf(const QMimeData* data) const;

    QPointer<QClipboard> m_clipboard;
    qint64 m_changeCount = 0;
    QString m_lastWriteId;
};

}  // namespace vm
