#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

#include "platform/core/Files.h"
#include "platform/core/SerialJobQueue.h"

namespace vm {

class MainQueue;

// Typed key-value preferences, like the original's user defaults. Values are bool,
// 64-bit integer, double, string, data, array or dictionary (arrays and dictionaries
// hold the same kinds). The file is JSON with each value tagged by its type, mode
// 0600, replaced atomically. Changes of one main-loop turn are written together;
// a pending write is flushed when the store is destroyed. A file that exists but cannot be
// read is never overwritten: a writable store moves it aside first and starts empty.
// The program writes the file on a thread of its own, so a slow disk never holds the window:
// writes reach the file in the order they were made, and one that has not started yet is
// skipped for the newer values that follow it.
class PreferenceStore : public QObject {
    Q_OBJECT
public:
    enum class Mode { ReadWrite, ReadOnly };

    // A store backed by `filePath`. An empty path gives a store that lives in memory.
    PreferenceStore(QString filePath, MainQueue* queue, Mode mode = Mode::ReadWrite, QObject* parent = nullptr);
    ~PreferenceStore() override;

    static std::unique_ptr<PreferenceStore> inMemory(MainQueue* queue = nullptr);
    // Another domain's file, opened for reading only (writes are refused).
    static std::unique_ptr<PreferenceStore> openReadOnly(const QString& filePath);
    // The file of a named domain below a configuration folder.
    static QString fileForDomain(const QString& configFolder, const QString& domain);

    QString filePath() const { return m_filePath; }
    bool isReadOnly() const { return m_mode == Mode::ReadOnly; }
    // True when the file existed but could not be read as a preference file.
    bool loadFailed() const { return m_loadFailed; }
    // Where a writable store moved the file it could not read; nothing when it read its file.
    // When the move itself failed, every write fails instead.
    std::optional<QString> movedAsidePath() const { return m_movedAsidePath; }

    // Where the file is written: `inPlace` (the default), in the main-loop turn after the change;
    // `thread`, on the store's own thread, with the outcome told on a later turn; `held`, when a
    // test runs the write (`writer().runNext()`). Chosen before the first change.
    void setWriterMode(SerialJobQueue::Mode mode);
    SerialJobQueue& writer() { return *m_writer; }

    bool contains(const QString& key) const { return m_values.contains(key); }
    QStringList keys() const { return m_values.keys(); }

    // Typed reads: a missing key or a value of another type gives nothing.
    std::optional<bool> boolValue(const QString& key) const;
    std::optional<qint64> integerValue(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QByteArray> dataValue(const QString& key) const;
    std::optional<QVariantList> arrayValue(const QString& key) const;
    std::optional<QVariantMap> dictionaryValue(const QString& key) const;
    // Reads with a default; never creates the key.
    bool boolValue(const QString& key, bool fallback) const { return boolValue(key).value_or(fallback); }
    qint64 integerValue(const QString& key, qint64 fallback) const { return integerValue(key).value_or(fallback); }
    double doubleValue(const QString& key, double fallback) const { return doubleValue(key).value_or(fallback); }
    QString stringValue(const QString& key, const QString& fallback) const {
        return stringValue(key).value_or(fallback);
    }
    // The raw stored value (bool, qlonglong, double, QString, QByteArray, QVariantList, QVariantMap).
    QVariant value(const QString& key) const { return m_values.value(key); }

    void setBool(const QString& key, bool value) { set(key, QVariant(value)); }
    void setInteger(const QString& key, qint64 value) { set(key, QVariant(static_cast<qlonglong>(value))); }
    void setDouble(const QString& key, double value) { set(key, QVariant(value)); }
    void setString(const QString& key, const QString& value) { set(key, QVariant(value)); }
    void setData(const QString& key, const QByteArray& value) { set(key, QVariant(value)); }
    void setArray(const QString& key, const QVariantList& value) { set(key, QVariant(value)); }
    void setDictionary(const QString& key, const QVariantMap& value) { set(key, QVariant(value)); }
    // Stores any supported value; returns false for an unsupported type or a read-only store.
    bool set(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // Writes a pending change now and waits for every write asked for before it. False when the
    // file could not be written; the values stay in memory and the next write (a change, a flush,
    // the store's end) tries again. It blocks: for the end of the program and for tests.
    bool flush();
    // Calls `done` on the main thread, while `context` lives, once the values as they are now
    // have reached the file or failed to: with whether they did. Never before this call returns.
    void whenWritten(QObject* context, std::function<void(bool written)> done);
    // The outcome of the last write to disk, and why it failed.
    bool lastWriteSucceeded() const { return !m_lastWriteError; }
    const std::optional<FileError>& lastWriteError() const { return m_lastWriteError; }

    static bool isSupportedValue(const QVariant& value);

Q_SIGNALS:
    void changed(const QString& key);
    // A write failed after the last one had succeeded: once for each spell of failures, which
    // the next successful write ends (`writeRecovered`).
    void writeFailed();
    void writeRecovered();

private:
    void load();
    void moveUnreadableFileAside();
    void scheduleWrite();
    // Hands the values as they are now to the writer.
    void startWrite();
    // Takes the outcome of the write of `generation`, unless a later one was taken already.
    void finishWrite(quint64 generation, const std::expected<void, FileError>& written);
    // Records the outcome of a write and tells when it turns from success to failure or back.
    void recordOutcome(const std::expected<void, FileError>& written);

    QString m_filePath;
    MainQueue* m_queue;
    Mode m_mode;
    QVariantMap m_values;
    // Stored values this version cannot read, written back untouched until set or removed.
    QJsonObject m_undecoded;
    bool m_dirty = false;
    bool m_writeScheduled = false;
    bool m_loadFailed = false;
    std::optional<QString> m_movedAsidePath;
    std::optional<FileError> m_lastWriteError;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    // Writes are numbered as they are asked for; the outcome of each comes back in order.
    struct Writes;
    std::shared_ptr<Writes> m_writes;
    std::unique_ptr<SerialJobQueue> m_writer;
    quint64 m_requested = 0;  // the last write handed to the writer
    quint64 m_finished = 0;   // the last write whose outcome was taken
    struct Waiter {
        quint64 generation;
        QPointer<QObject> context;
        std::function<void(bool)> done;
    };
    QList<Waiter> m_waiters;
};

}  // namespace vm
