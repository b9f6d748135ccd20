/*
 * Keeps preferences in memory as typed values and mirrors them to a JSON file in which each value
 * is wrapped in an object naming its type. The constructor loads the file; later changes alter the
 * maps, mark the store dirty and schedule one write for a later turn. That write takes a number, a
 * generation, and hands a copy of the maps to the writer. Its outcome comes back to finishWrite,
 * by a hop to the main thread or through flush(), whichever is first, and there it answers waiters
 * and may raise signals. The generations let late or overtaken outcomes be ignored.
 */
#include "platform/core/PreferenceStore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <mutex>

#include "platform/core/Files.h"
#include "platform/core/Json.h"
#include "platform/core/MainQueue.h"

namespace vm {

namespace {

constexpr qint64 kMaxPreferenceFileBytes = 64LL * 1024 * 1024;

// The single member's key is the type tag: the integer 5 becomes {"integer":"5"}, and list and map
// elements are wrapped the same way. A type without a case gives an empty object, which
// decodeValue refuses, so set() lets only supported types in.
QJsonValue encodeValue(const QVariant& v) {
    QJsonObject o;
    switch (v.typeId()) {
        case QMetaType::Bool:
            o[QStringLiteral("bool")] = v.toBool();
            break;
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::UInt:
            // Kept as text so 64-bit values survive JSON's doubles.
            o[QStringLiteral("integer")] = QString::number(v.toLongLong());
            break;
        case QMetaType::Double:
            o[QStringLiteral("double")] = v.toDouble();
            break;
        case QMetaType::QString:
            o[QStringLiteral("string")] = v.toString();
            break;
        case QMetaType::QByteArray:
            o[QStringLiteral("data")] = QString::fromLatin1(v.toByteArray().toBase64());
            break;
        case QMetaType::QVariantList: {
            QJsonArray a;
            for (const auto& e : v.toList()) a.append(encodeValue(e));
            o[QStringLiteral("array")] = a;
            break;
        }
        case QMetaType::QVariantMap: {
            QJsonObject d;
            const auto m = v.toMap();
            for (auto it = m.begin(); it != m.end(); ++it) d[it.key()] = encodeValue(it.value());
            o[QStringLiteral("dictionary")] = d;
            break;
        }
        default:
            break;
    }
    return o;
}

// The inverse of encodeValue: exactly one member, with a known tag and the JSON type that tag
// calls for, so {"integer":5} is refused because the number is not text. One bad element fails the
// whole array or dictionary; load() then keeps the complete original instead of a value with parts
// missing.
std::optional<QVariant> decodeValue(const QJsonValue& j) {
    if (!j.isObject()) return std::nullopt;
    const QJsonObject o = j.toObject();
    if (o.size() != 1) return std::nullopt;
    const QString tag = o.begin().key();
    const QJsonValue v = o.begin().value();
    if (tag == QLatin1String("bool") && v.isBool()) return QVariant(v.toBool());
    if (tag == QLatin1String("integer") && v.isString()) {
        bool ok = false;
        // Text that is not wholly a number, such as "12x", or one beyond 64 bits clears `ok`.
        const qlonglong n = v.toString().toLongLong(&ok);
        if (!ok) return std::nullopt;
        return QVariant(n);
    }
    if (tag == QLatin1String("double") && v.isDouble()) return QVariant(v.toDouble());
    if (tag == QLatin1String("string") && v.isString()) return QVariant(v.toString());
    if (tag == QLatin1String("data") && v.isString()) {
        // Without the abort option Qt skips invalid characters and would return altered bytes as
        // if they had been stored.
        auto r = QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!r) return std::nullopt;
        return QVariant(*r);
    }
    if (tag == QLatin1String("array") && v.isArray()) {
        QVariantList list;
        for (const auto& e : v.toArray()) {
            auto d = decodeValue(e);
            if (!d) return std::nullopt;
            list.append(*d);
        }
        return QVariant(list);
    }
    if (tag == QLatin1String("dictionary") && v.isObject()) {
        QVariantMap map;
        const auto d = v.toObject();
        for (auto it = d.begin(); it != d.end(); ++it) {
            auto e = decodeValue(it.value());
            if (!e) return std::nullopt;
            map.insert(it.key(), *e);
        }
        return QVariant(map);
    }
    return std::nullopt;
}

// Starts from the members that could not be decoded and lays the known values over them, so both
// kinds reach the file.
QByteArray encodedFile(QJsonObject root, const QVariantMap& values) {
    for (auto it = values.begin(); it != values.end(); ++it) root[it.key()] = encodeValue(it.value());
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// The folder has to exist before the file can be written into it; if making it fails, the write is
// not tried and that error is returned.
std::expected<void, FileError> writeFile(const QString& path, const QByteArray& bytes) {
    auto written = Files::createPrivateDirectory(QFileInfo(path).absolutePath());
    if (written) written = Files::writeAtomically(path, bytes, Files::kPrivateFileMode);
    return written;
}

}  // namespace

// What the writer shares with the store; the writer's jobs may run on its own thread.
struct PreferenceStore::Writes {
    // The newest write asked for: an older one that has not started gives way to it.
    std::atomic<quint64> newest{0};
    // Guards `ended` and `outcome` together, so flush() can't pair one write's number with
    // another's result. `newest` is atomic and needs no lock.
    std::mutex mutex;
    // The last write that ended, and how.
    quint64 ended = 0;
    std::expected<void, FileError> outcome;
};

PreferenceStore::PreferenceStore(QString filePath, MainQueue* queue, Mode mode, QObject* parent)
    : QObject(parent),
      m_filePath(std::move(filePath)),
      m_queue(queue),
      m_mode(mode),
      m_writes(std::make_shared<Writes>()),
      m_writer(std::make_unique<SerialJobQueue>(SerialJobQueue::Mode::inPlace)) {
    // Loading happens here, at once, so values can be read as soon as the store is made. Only a
    // ReadWrite store then moves an unreadable file; a read-only one leaves it where it is.
    load();
    if (m_loadFailed && m_mode == Mode::ReadWrite)
        moveUnreadableFileAside();
}

PreferenceStore::~PreferenceStore() {
    *m_alive = false;
    // The last values reach the file before the program ends, after every write on its way.
    flush();
}

// onMainThread drops its step when no hop object exists, and the result of a write would then wait
// for the next flush(). MainQueue's constructor makes that object too, so this call matters for a
// store used without a queue.
void PreferenceStore::setWriterMode(SerialJobQueue::Mode mode) {
    // The writer's outcomes come back to the main thread.
    if (mode == SerialJobQueue::Mode::thread) prepareMainThreadHops();
    m_writer = std::make_unique<SerialJobQueue>(mode);
}

// The empty path is what keeps the store off the disk: load() and scheduleWrite() return at once,
// and flush() has nothing to do.
std::unique_ptr<PreferenceStore> PreferenceStore::inMemory(MainQueue* queue) {
    return std::make_unique<PreferenceStore>(QString(), queue);
}

// No queue is needed, since set() and remove() return before scheduling anything, and
// whenWritten() falls back to a timer.
std::unique_ptr<PreferenceStore> PreferenceStore::openReadOnly(const QString& filePath) {
    return std::make_unique<PreferenceStore>(filePath, nullptr, Mode::ReadOnly);
}

QString PreferenceStore::fileForDomain(const QString& configFolder, const QString& domain) {
    return QDir(configFolder).filePath(domain + QStringLiteral(".json"));
}

// Each top-level key ends up in either m_values or m_undecoded, never both, and set() and remove()
// keep it so. A syntax error or a root that is no object leaves both empty and sets m_loadFailed.
void PreferenceStore::load() {
    if (m_filePath.isEmpty()) return;
    auto bytes = Files::readRegularFile(m_filePath, kMaxPreferenceFileBytes);
    if (!bytes) {
        // A missing file is an empty store; an unreadable one is reported through loadFailed().
        m_loadFailed = bytes.error().kind != FileError::Kind::NotFound;
        return;
    }
    QJsonParseError err{};
    const auto doc = json::document(*bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        m_loadFailed = true;
        return;
    }
    const auto root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        // A value we cannot read (written by a newer version, say) reads as absent but is kept
        // as it was, so a write of the other preferences never loses it.
        if (auto v = decodeValue(it.value()))
            m_values.insert(it.key(), *v);
        else
            m_undecoded.insert(it.key(), it.value());
    }
}

// A taken name leads to the next number; any other error ends the search. While m_movedAsidePath
// stays unset, startWrite() refuses to write, so the unreadable file is not replaced.
void PreferenceStore::moveUnreadableFileAside() {
    // "Vellumark.json" goes to "Vellumark.unreadable.json", or "Vellumark.unreadable-2.json"
    // and on when an earlier one is still there.
    constexpr int kMaxAttempts = 1000;
    const QFileInfo info(m_filePath);
    const QDir folder = info.dir();
    for (int n = 1; n <= kMaxAttempts; ++n) {
        const QString suffix = n == 1 ? QString() : QStringLiteral("-%1").arg(n);
        // completeBaseName drops only the last suffix: "my.app.json" goes to
        // "my.app.unreadable.json".
        const QString aside =
            folder.filePath(info.completeBaseName() + QStringLiteral(".unreadable") + suffix + QStringLiteral(".json"));
        const auto moved = Files::renameWithoutReplacing(m_filePath, aside);
        if (moved) {
            m_movedAsidePath = aside;
            return;
        }
        if (moved.error().kind != FileError::Kind::AlreadyExists)
            return;
    }
}

// Must accept the same types encodeValue has cases for: one accepted only here would be saved as
// an empty object and read as absent after the next load. Containers are checked to every depth,
// and an empty one passes.
bool PreferenceStore::isSupportedValue(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Double:
        case QMetaType::QString:
        case QMetaType::QByteArray:
            return true;
        case QMetaType::QVariantList: {
            const auto list = value.toList();
            return std::all_of(list.begin(), list.end(), [](const QVariant& e) { return isSupportedValue(e); });
        }
        case QMetaType::QVariantMap: {
            const auto map = value.toMap();
            return std::all_of(map.begin(), map.end(), [](const QVariant& e) { return isSupportedValue(e); });
        }
        default:
            return false;
    }
}

namespace {
// Int and UInt become LongLong, at every depth, because decodeValue produces that type and
// integerValue() accepts no other. A value just set therefore reads the same as one loaded from
// the file.
QVariant normalised(const QVariant& v) {
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::UInt) return QVariant(v.toLongLong());
    if (v.typeId() == QMetaType::QVariantList) {
        QVariantList out;
        for (const auto& e : v.toList()) out.append(normalised(e));
        return out;
    }
    if (v.typeId() == QMetaType::QVariantMap) {
        QVariantMap out;
        const auto m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it) out.insert(it.key(), normalised(it.value()));
        return out;
    }
    return v;
}
}  // namespace

// False means refused. Setting the value already held returns true, but causes no write and no
// signal.
bool PreferenceStore::set(const QString& key, const QVariant& value) {
    if (m_mode == Mode::ReadOnly || !isSupportedValue(value)) return false;
    const QVariant v = normalised(value);
    auto it = m_values.find(key);
    // The types are compared as well because QVariant can find an integer and a double equal:
    // replacing 1 with 1.0 is a change and must be stored.
    if (it != m_values.end() && it->typeId() == v.typeId() && *it == v) return true;
    m_values.insert(key, v);
    m_undecoded.remove(key);
    // Scheduled before the signal, so a slot that calls whenWritten() waits for the write that
    // carries this change.
    scheduleWrite();
    Q_EMIT changed(key);
    return true;
}

void PreferenceStore::remove(const QString& key) {
    if (m_mode == Mode::ReadOnly) return;
    // A value that could not be decoded counts as stored too: it reads as absent, but removing it
    // has to take it out of the file.
    const bool stored = m_values.remove(key) > 0 || m_undecoded.contains(key);
    m_undecoded.remove(key);
    if (!stored) return;
    scheduleWrite();
    Q_EMIT changed(key);
}

namespace {
// The stored value when it has exactly the requested type; anything else reads as absent.
template <class T>
std::optional<T> typed(const QVariantMap& values, const QString& key, QMetaType::Type type) {
    auto it = values.find(key);
    if (it == values.end() || it->typeId() != type) return std::nullopt;
    return it->value<T>();
}
}  // namespace

std::optional<bool> PreferenceStore::boolValue(const QString& key) const {
    return typed<bool>(m_values, key, QMetaType::Bool);
}
// LongLong is the one integer type the map holds, after normalised() and decodeValue; a double is
// not converted.
std::optional<qint64> PreferenceStore::integerValue(const QString& key) const {
    return typed<qlonglong>(m_values, key, QMetaType::LongLong);
}
std::optional<double> PreferenceStore::doubleValue(const QString& key) const {
    return typed<double>(m_values, key, QMetaType::Double);
}
std::optional<QString> PreferenceStore::stringValue(const QString& key) const {
    return typed<QString>(m_values, key, QMetaType::QString);
}
std::optional<QByteArray> PreferenceStore::dataValue(const QString& key) const {
    return typed<QByteArray>(m_values, key, QMetaType::QByteArray);
}
std::optional<QVariantList> PreferenceStore::arrayValue(const QString& key) const {
    return typed<QVariantList>(m_values, key, QMetaType::QVariantList);
}
std::optional<QVariantMap> PreferenceStore::dictionaryValue(const QString& key) const {
    return typed<QVariantMap>(m_values, key, QMetaType::QVariantMap);
}

// Changes made before the task runs share one write: ten calls to set() in one turn set m_dirty
// ten times but post a single task.
void PreferenceStore::scheduleWrite() {
    if (m_filePath.isEmpty()) return;
    m_dirty = true;
    if (m_writeScheduled) return;
    m_writeScheduled = true;
    // The task is posted to the queue without a context, so this shared flag is what stops it from
    // touching a store already destroyed.
    auto alive = m_alive;
    auto task = [this, alive] {
        if (!*alive) return;
        // Cleared before the write starts, so a change made by a listener during it can schedule
        // another. m_dirty is tested again because flush() may have written everything meanwhile.
        m_writeScheduled = false;
        if (m_dirty) startWrite();
    };
    if (m_queue) {
        m_queue->post(task);
    } else {
        QTimer::singleShot(0, this, task);
    }
}

void PreferenceStore::startWrite() {
    // Cleared before the write, not after: finishWrite can run inside this call, and sets it again
    // on failure.
    m_dirty = false;
    const quint64 generation = ++m_requested;
    if (m_loadFailed && !m_movedAsidePath) {
        // The file we could not read is still in place; replacing it would lose it.
        finishWrite(generation, std::unexpected(FileError{FileError::Kind::IOError, m_filePath,
                                                          QStringLiteral("unreadable file kept in place")}));
        return;
    }
    // Jobs still waiting compare themselves with this: once 4 is asked for, job 3 returns without
    // writing or recording an outcome, and the end of 4 also answers those waiting for 3.
    m_writes->newest = generation;
    // The job uses `this` only in the step given to onMainThread, which is dropped once the store
    // is gone. The path, maps and Writes it works on are its own captures.
    const QPointer<QObject> owner(this);
    // The values are copied as they are now (their data is shared, not duplicated); encoding and
    // writing happen on the writer.
    m_writer->enqueue(QStringLiteral("preferences"), [this, owner, writes = m_writes, path = m_filePath,
                                                      values = m_values, undecoded = m_undecoded, generation] {
        // Newer values follow: this write would only be replaced.
        if (generation < writes->newest.load()) return;
        const auto written = writeFile(path, encodedFile(undecoded, values));
        {
            // Recorded before the hop is posted, so flush() can pick up the result without a turn
            // of the main loop.
            std::lock_guard lock(writes->mutex);
            writes->ended = generation;
            writes->outcome = written;
        }
        onMainThread(owner, [this, generation, written] { finishWrite(generation, written); });
    });
}

// Blocks until the writes asked for have ended, then reports whether the last one succeeded. A
// scheduled task that runs later finds m_dirty cleared and does nothing, unless the write failed
// or something changed since.
bool PreferenceStore::flush() {
    if (m_filePath.isEmpty() || m_mode == Mode::ReadOnly) {
        m_dirty = false;
        return true;
    }
    if (m_dirty) startWrite();
    // Every write asked for ends first; held ones run now.
    if (!m_writer->waitUntilIdle(-1)) m_writer->runAll();
    std::optional<std::pair<quint64, std::expected<void, FileError>>> ended;
    {
        std::lock_guard lock(m_writes->mutex);
        // Takes only an outcome that no hop has delivered yet; when its hop arrives later,
        // finishWrite ignores it as already finished.
        if (m_writes->ended > m_finished) ended.emplace(m_writes->ended, m_writes->outcome);
    }
    // Called with the lock released, because waiters and slots may call back into the store: a
    // flush() from one of them would lock the same mutex again.
    if (ended) finishWrite(ended->first, ended->second);
    return lastWriteSucceeded();
}

// Calls `done` once a write holding all changes made so far has ended, and never from inside this
// call. `context` has to be given: the guard made from a null one keeps `done` from running.
void PreferenceStore::whenWritten(QObject* context, std::function<void(bool written)> done) {
    const QPointer<QObject> guard(context);
    const auto answerLater = [&](bool written) {
        auto task = [guard, done = std::move(done), written] {
            if (guard) done(written);
        };
        if (m_queue)
            m_queue->post(std::move(task), context);
        else
            QTimer::singleShot(0, context ? context : this, std::move(task));
    };
    if (m_filePath.isEmpty()) return answerLater(true);
    if (m_mode == Mode::ReadOnly) return answerLater(false);
    // Changes a failed write left pending are tried again now rather than at the next change.
    if (m_dirty && !m_writeScheduled) scheduleWrite();
    // Pending changes go out with the next number: with m_requested at 4 and m_dirty set, the wait
    // is for 5. With nothing pending it is for 4, which may already have finished.
    const quint64 generation = m_dirty ? m_requested + 1 : m_requested;
    if (generation <= m_finished) return answerLater(lastWriteSucceeded());
    m_waiters.append({generation, guard, std::move(done)});
}

void PreferenceStore::finishWrite(quint64 generation, const std::expected<void, FileError>& written) {
    // Outcomes come in order; flush may have taken a later one already.
    if (generation <= m_finished) return;
    m_finished = generation;
    // A failed write leaves the change pending, so the next attempt writes it too.
    if (!written && generation == m_requested) m_dirty = true;
    recordOutcome(written);
    // During destruction the outcome is recorded but the remaining waiters are not called.
    if (!*m_alive) return;
    // Due waiters leave the list before they are called, since `done` may call whenWritten() and
    // append to m_waiters.
    QList<Waiter> due;
    m_waiters.removeIf([&](const Waiter& waiter) {
        if (waiter.generation > generation) return false;
        due.append(waiter);
        return true;
    });
    for (const Waiter& waiter : due)
        if (waiter.context) waiter.done(written.has_value());
}

void PreferenceStore::recordOutcome(const std::expected<void, FileError>& written) {
    // Read before the error is replaced, so that only a change of state is signalled: two failures
    // and then a success give one writeFailed and one writeRecovered.
    const bool wasOK = lastWriteSucceeded();
    m_lastWriteError = written ? std::nullopt : std::optional<FileError>(written.error());
    // Nobody is told from the destructor: the listeners may be going too.
    if (*m_alive && wasOK != lastWriteSucceeded()) {
        if (lastWriteSucceeded())
            Q_EMIT writeRecovered();
        else
            Q_EMIT writeFailed();
    }
}

}  // namespace vm
