#pragma once

#include <QClipboard>
#include <QPointer>
#include <functional>
#include <memory>

#include "platform/desktop/Pasteboard.h"
#include "platform/desktop/XClipboard.h"

class QMimeData;

namespace vm {

// The general pasteboard over the system clipboard. Other programs are offered the first
// item's types, each under its MIME type with its bytes exactly; the whole item list travels
// in a private format as well only where those cannot carry it (more than one item, or a type
// with no MIME form). Read from elsewhere, the clipboard is one item of the data types it
// offers: the window system's own selection targets (TARGETS, MULTIPLE, TIMESTAMP, DELETE, ...)
// are not data and are never asked for. The change count grows by one for each write of ours
// and for each change made elsewhere, never for the clipboard's echo of our own write.
//
// On an X display the pasteboard also has an X connection of its own (`x`): another program's
// clipboard is read there, off the window's thread, exactly as its owner offers it (its targets in
// its order, each with its bytes), and given back from there, offering exactly those targets
// again; Qt would read and offer conversions of its own beside them.
class QtPasteboard final : public Pasteboard {
    Q_OBJECT
public:
    static inline const QString kItemsMimeType = QStringLiteral("application/x-vellumark-pasteboard-items");

    // Opens the pasteboard's own X connection; nothing where there is none to open.
    using XConnect = std::function<std::unique_ptr<XClipboard>()>;

    // `openX` is asked again for a read while there is no connection, or the last has broken.
    QtPasteboard(QClipboard* clipboard, MainQueue& queue, XConnect openX = {}, QObject* parent = nullptr);
    ~QtPasteboard() override;
    // Opens the X connection for the application's display, when it runs on one.
    static XConnect xClipboardForApplication();

    qint64 changeCount() const override { return m_changeCount; }
    QList<PasteboardItem> items() const override;
    void readItems(ItemsRead done) override;
    void clearContents() override;
    bool writeItems(const QList<QMap<QString, QByteArray>>& items) override;
    bool replaceItems(const QList<QMap<QString, QByteArray>>& items) override;

    // Pasteboard type identifiers and MIME types, mapped at this edge only, one to one: a MIME
    // type without an identifier of its own keeps its name, so it comes back as it came.
    static QString mimeTypeFor(const QString& typeIdentifier);
    static QString typeIdentifierFor(const QString& mimeType);
    // The items that data of Qt's (a drop's, a clipboard's) holds: its data formats as one item, or
    // the whole list where it carries the pasteboard's private format.
    static QList<PasteboardItem> itemsOf(const QMimeData& data);
    // Whether a clipboard format names data (a MIME type) rather than a request to the window
    // system's selection.
    static bool isDataFormat(const QString& format);

private:
    bool setOwnData(const QList<QMap<QString, QByteArray>>& items);
    void clipboardChanged();
    bool isOwnData(const QMimeData* data) const;
    // Whether the clipboard holds what this pasteboard put there, through Qt or its own connection.
    bool holdsOwnContents() const;
    // Whether another program's contents are read through Qt, on the window's thread: only where
    // there is no connection of our own.
    bool readsOthersThroughQt() const { return !m_x; }

    QPointer<QClipboard> m_clipboard;
    MainQueue& m_queue;
    XConnect m_connect;
    std::unique_ptr<XClipboard> m_x;
    // What the last read on the own connection found, to be offered exactly so when given back.
    XClipboard::Targets m_read;
    qint64 m_changeCount = 0;
    // Our data while the clipboard holds it (the clipboard owns and ends it), and its items.
    QPointer<QMimeData> m_ownData;
    QList<QMap<QString, QByteArray>> m_ownItems;
    QString m_lastWriteId;  // in the private format of our last write that carried it
};

}  // namespace vm
