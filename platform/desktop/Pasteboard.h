#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace vm {

class MainQueue;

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

    // The items with nothing in between to wait for: the platform's own read, fit for contents of
    // the program's own or just written by it. Where reading another program's contents would
    // mean waiting for it, there are none.
    using ItemsRead = std::function<void(std::optional<QList<PasteboardItem>>)>;
    // The program waits this long at most for the owner of the contents to answer once more,
    static constexpr double kOwnerAnswerSeconds = 3.0;
    // and this long for a whole read, however often the owner answers.
    static constexpr double kReadSeconds = 30.0;

    virtual qint64 changeCount() const = 0;
    virtual QList<PasteboardItem> items() const = 0;
    // The items, read without holding the calling thread, for contents another program owns:
    // `done` runs on the main thread, never before this returns, with the items, or with nothing
    // when they could not be read: the owner of the contents has not answered for
    // kOwnerAnswerSeconds, or the read has taken kReadSeconds, or more than the platform's limit
    // of bytes.
    virtual void readItems(ItemsRead done) = 0;
    // Empties the pasteboard; the change count grows.
    virtual void clearContents() = 0;
    // Adds the items in one write; false when the write failed.
    virtual bool writeItems(const QList<QMap<QString, QByteArray>>& items) = 0;
    // Puts the items in place of the contents in one write; false, with the contents left as they
    // were, when the write failed. Nothing of the contents is read first, so no program that owns
    // them is waited for.
    virtual bool replaceItems(const QList<QMap<QString, QByteArray>>& items) = 0;

    // The plain text of the first item that has one, as the platform's string read gives it.
    std::optional<QString> string() const;
    // Empties the pasteboard and puts `text` on it as one plain-text item; false when the
    // write failed.
    bool setString(const QString& text);

protected:
    // Where the owner of the contents stands in a read: how often it has answered, and whether it
    // owes an answer now (not while the program works on the last one).
    struct OwnerProgress {
        quint64 answers = 0;
        bool owes = true;
    };
    // Calls `giveUp` once the owner has owed an answer for kOwnerAnswerSeconds without giving one,
    // or kReadSeconds have passed, unless `settled` is set first; checks on `queue`, while
    // `context` lives.
    static void watchAnswers(MainQueue& queue, std::function<OwnerProgress()> progress,
                             std::shared_ptr<bool> settled, std::function<void()> giveUp, QObject* context);
};

// A pasteboard in memory, for tests and the simulated desktop. Faults can be injected.
class InMemoryPasteboard final : public Pasteboard {
    Q_OBJECT
public:
    explicit InMemoryPasteboard(MainQueue& queue, QObject* parent = nullptr);

    qint64 changeCount() const override { return m_changeCount; }
    QList<PasteboardItem> items() const override { return m_items; }
    void readItems(ItemsRead done) override;
    void clearContents() override;
    bool writeItems(const QList<QMap<QString, QByteArray>>& items) override;
    bool replaceItems(const QList<QMap<QString, QByteArray>>& items) override;

    // Another program's write: replaces the contents in one change.
    void setItemsFromElsewhere(const QList<PasteboardItem>& items);
    void setStringFromElsewhere(const QString& text);
    // The next `count` writes fail (nothing is written, the count does not grow).
    void failNextWrites(int count = 1) { m_failingWrites = count; }
    int writeCount() const { return m_writes; }
    // The program that put the contents there answers a read after `seconds` of the main queue,
    // or never; as long as it owns them (a write of the program's own ends it).
    void setOwnerAnswerDelay(double seconds) { m_answerDelay = seconds; }
    void setOwnerNeverAnswers() { m_answerDelay = std::numeric_limits<double>::infinity(); }

private:
    MainQueue& m_queue;
    std::optional<double> m_answerDelay;
    bool m_fromElsewhere = false;
    qint64 m_changeCount = 0;
    QList<PasteboardItem> m_items;
    int m_failingWrites = 0;
    int m_writes = 0;
};

}  // namespace vm
