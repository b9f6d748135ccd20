#pragma once

#include <QClipboard>
#include <QPointer>

#include "platform/desktop/Pasteboard.h"

class QMimeData;

namespace vm {

// The general pasteboard over the system clipboard. Other programs are offered the first
// item's types, each under its MIME type with its bytes exactly; the whole item list travels
// in a private format as well only where those cannot carry it (more than one item, or a type
// with no MIME form). Read from elsewhere, the clipboard is one item of the data types it
// offers: the window system's own selection targets (TARGETS, MULTIPLE, TIMESTAMP, DELETE, ...)
// are not data and are never asked for. The change count grows by one for each write of ours
// and for each change made elsewhere, never for the clipboard's echo of our own write.
class QtPasteboard final : public Pasteboard {
    Q_OBJECT
public:
    static inline const QString kItemsMimeType = QStringLiteral("application/x-vellumark-pasteboard-items");

    explicit QtPasteboard(QClipboard* clipboard, QObject* parent = nullptr);

    qint64 changeCount() const override { return m_changeCount; }
    QList<PasteboardItem> items() const override;
    void clearContents() override;
    bool writeItems(const QList<QMap<QString, QByteArray>>& items) override;

    // Pasteboard type identifiers and MIME types, mapped at this edge only, one to one: a MIME
    // type without an identifier of its own keeps its name, so it comes back as it came.
    static QString mimeTypeFor(const QString& typeIdentifier);
    static QString typeIdentifierFor(const QString& mimeType);
    // Whether a clipboard format names data (a MIME type) rather than a request to the window
    // system's selection.
    static bool isDataFormat(const QString& format);

private:
    bool setOwnData(const QList<QMap<QString, QByteArray>>& items);
    void clipboardChanged();
    bool isOwnData(const QMimeData* data) const;

    QPointer<QClipboard> m_clipboard;
    qint64 m_changeCount = 0;
    // Our data while the clipboard holds it (the clipboard owns and ends it), and its items.
    QPointer<QMimeData> m_ownData;
    QList<QMap<QString, QByteArray>> m_ownItems;
    QString m_lastWriteId;  // in the private format of our last write that carried it
};

}  // namespace vm
