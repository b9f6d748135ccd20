#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <optional>

namespace vm {

// Pasteboard type identifiers, spelled as the original platform spells them.
namespace PasteboardType {
inline const QString plainText = QStringLiteral("public.utf8-plain-text");
inline const QString rtf = QStringLiteral("public.rtf");
inline const QString html = QStringLiteral("public.html");
inline const QString tiff = QStringLiteral("public.tiff");
inline const QString jpeg = QStringLiteral("public.jpeg");
inline const QString png = QStringLiteral("public.png");
inline const QString fileURL = QStringLiteral("public.file-url");
inline const QString rtfd = QStringLiteral("com.apple.rtfd");
inline const QString flatRTFD = QStringLiteral("com.apple.flat-rtfd");
inline const QString legacyRTFD = QStringLiteral("NSRTFDPboardType");
}  // namespace PasteboardType

// One item as the pasteboard lists it: its types in order, each with its bytes, or with
// none when the type gives no bytes.
struct PasteboardItem {
    QList<QPair<QString, std::optional<QByteArray>>> types;
    bool operator==(const PasteboardItem&) const = default;
};

// The general pasteboard: an ordered list of items and a change count that grows with
// every change of its contents.
class Pasteboard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Pasteboard() override = default;

    virtual qint64 changeCount() const = 0;
    virtual QList<PasteboardItem> items() const = 0;
    // Empties the pasteboard; the change count grows.
    virtual void clearContents() = 0;
    // Adds the items in one write; false when the write failed.
    virtual bool writeItems(const QList<QMap<QString, QByteArray>>& items) = 0;

    // The plain text of the first item that has one, as the platform's string read gives it.
    std::optional<QString> string() const;
    // Empties the pasteboard and puts `text` on it as one plain-text item; false when the
    // write failed.
    bool setString(const QString& text);
};

// A pasteboard in memory, for tests and the simulated desktop. Faults can be injected.
class InMemoryPasteboard final : public Pasteboard {
    Q_OBJECT
public:
    using Pasteboard::Pasteboard;

    qint64 changeCount() const override { return m_changeCount; }
    QList<PasteboardItem> items() const override { return m_items; }
    void clearContents() override;
    bool writeItems(const QList<QMap<QString, QByteArray>>& items) override;

    // Another program's write: replaces the contents in one change.
    void setItemsFromElsewhere(const QList<PasteboardItem>& items);
    void setStringFromElsewhere(const QString& text);
    // The next `count` writes fail (nothing is written, the count does not grow).
    void failNextWrites(int count = 1) { m_failingWrites = count; }
    int writeCount() const { return m_writes; }

private:
    qint64 m_changeCount = 0;
    QList<PasteboardItem> m_items;
    int m_failingWrites = 0;
    int m_writes = 0;
};

}  // namespace vm
