/*
 * Turns keychain reads and writes into asynchronous calls that a time-out can end early. The four
 * public operations funnel into `run`, which hands the work to a backend's `perform` and sets a
 * timer beside it, the two sharing one small record that decides which of them answers the caller.
 * Backend results return through the main queue, even when `perform` answered on the spot. One
 * backend keeps items in a hash and can be told to delay or replace its answers; the other asks
 * the desktop's secret store through QtKeychain, or reports it as not available when built without
 * that library.
 */
#include "platform/desktop/Keychain.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/core/MainQueue.h"

#ifdef VELLUMARK_HAS_QTKEYCHAIN
#include <QDBusConnection>
#include <QDBusMessage>
#include <qt6keychain/keychain.h>
#endif

namespace vm {

Keychain::Keychain(MainQueue& queue, double timeoutSeconds) : m_queue(queue), m_timeoutSeconds(timeoutSeconds) {}

void Keychain::update(const KeychainDictionary& query, const KeychainDictionary& attributes,
                      StatusCompletion done) {
    run(Operation::update, query, attributes, [done = std::move(done)](KeychainCopyResult r) { done(r.status); });
}

void Keychain::add(const KeychainDictionary& attributes, StatusCompletion done) {
    // The attributes go in twice: a backend reads the item's service and account from the query
    // and its data from the attributes, and for an add both are in the one dictionary.
    run(Operation::add, attributes, attributes,
        [done = std::move(done)](KeychainCopyResult r) { done(r.status); });
}

void Keychain::copyMatching(const KeychainDictionary& query, CopyCompletion done) {
    run(Operation::copyMatching, query, {}, std::move(done));
}

void Keychain::remove(const KeychainDictionary& query, StatusCompletion done) {
    run(Operation::remove, query, {}, [done = std::move(done)](KeychainCopyResult r) { done(r.status); });
}

void Keychain::run(Operation operation, const KeychainDictionary& query, const KeychainDictionary& attributes,
                   CopyCompletion done) {
    // Whichever comes first, the answer or the time-out, is the caller's; an answer after the
    // time-out is announced instead.
    struct Call {
        // Holds the callback while the call is unanswered and is emptied by whoever answers, so an
        // empty one means the call is settled.
        CopyCompletion done;
        // Set by the timer alone. It tells an answer that came too late from a second answer to a
        // call already settled, which is dropped.
        bool timedOut = false;
    };
    auto call = std::make_shared<Call>(Call{std::move(done)});
    m_queue.postAfter(
        m_timeoutSeconds,
        [call] {
            if (!call->done) return;
            call->timedOut = true;
            // The shared slot is emptied before the callback runs, so nothing that happens inside
            // the callback can find the call still open and answer it again.
            auto done = std::exchange(call->done, nullptr);
            done(KeychainCopyResult{KeychainStatus::interactionNotAllowed, std::nullopt});
        },
        this);
    // Copied out because the query is only a reference, and a late answer may need the service
    // long after this function has returned.
    const QString service = query.service.value_or(QString());
    perform(operation, query, attributes, [this, call, operation, service](KeychainCopyResult result) {
        m_queue.post(
            [this, call, operation, service, result = std::move(result)] {
                if (call->done) {
                    auto done = std::exchange(call->done, nullptr);
                    done(result);
                } else if (call->timedOut) {
                    // Cleared so that one timed-out call is announced at most once.
                    call->timedOut = false;
                    // For example, an add that outlasts the time-out first gives its caller
                    // `interactionNotAllowed`; if the store then finishes it, `success` is
                    // announced here, so a listener can learn that the item was written after all.
                    Q_EMIT lateOutcome(operation, service, result.status);
                }
            },
            this);
    });
}

// In memory -------------------------------------------------------------------------------

std::optional<InMemoryKeychain::Key> InMemoryKeychain::keyOf(const KeychainDictionary& dictionary) {
    // Only presence is checked, so an empty service or account still makes a key. A dictionary
    // without a key is answered with `param`.
    if (dictionary.itemClass != KeychainDictionary::kGenericPassword || !dictionary.service ||
        !dictionary.account)
        return std::nullopt;
    return Key{*dictionary.service, *dictionary.account};
}

void InMemoryKeychain::perform(Operation operation, const KeychainDictionary& query,
                               const KeychainDictionary& attributes, CopyCompletion done) {
    // Recorded before anything is checked, so intercepted and malformed calls are in the list too.
    calls.append({operation, query});
    std::optional<qint32> intercepted;
    if (intercept) intercepted = intercept(operation, query);
    // The closure owns copies, since it may run after the caller's dictionaries are gone. The
    // interception is settled at the time of the call, but the items are looked up when the answer
    // is made: with a delay of 2 seconds, an item set after 1 second is found.
    auto respond = [this, operation, query, attributes, intercepted, done = std::move(done)] {
        // An intercepted status bypasses the items altogether: an add intercepted with `success`
        // stores nothing.
        done(intercepted ? KeychainCopyResult{*intercepted, std::nullopt} : answer(operation, query, attributes));
    };
    if (answerDelaySeconds > 0)
        queue().postAfter(answerDelaySeconds, std::move(respond), this);
    else
        respond();
}

KeychainCopyResult InMemoryKeychain::answer(Operation operation, const KeychainDictionary& query,
                                            const KeychainDictionary& attributes) {
    const auto key = keyOf(query);
    if (!key) return {KeychainStatus::param, std::nullopt};
    switch (operation) {
        case Operation::update: {
            if (!attributes.valueData) return {KeychainStatus::param, std::nullopt};
            auto found = m_items.find(*key);
            if (found == m_items.end()) return {KeychainStatus::itemNotFound, std::nullopt};
            *found = *attributes.valueData;
            return {KeychainStatus::success, std::nullopt};
        }
        case Operation::add:
            if (!attributes.valueData) return {KeychainStatus::param, std::nullopt};
            if (m_items.contains(*key)) return {KeychainStatus::duplicateItem, std::nullopt};
            m_items.insert(*key, *attributes.valueData);
            return {KeychainStatus::success, std::nullopt};
        case Operation::copyMatching: {
            auto found = m_items.constFind(*key);
            if (found == m_items.constEnd()) return {KeychainStatus::itemNotFound, std::nullopt};
            // Without `returnData` a found item gives `success` and no data, which is enough to
            // ask whether it exists.
            return {KeychainStatus::success, query.returnData ? std::optional<QByteArray>(*found) : std::nullopt};
        }
        case Operation::remove:
            return {m_items.remove(*key) > 0 ? KeychainStatus::success : KeychainStatus::itemNotFound,
                    std::nullopt};
    }
    return {KeychainStatus::param, std::nullopt};
}

std::optional<QByteArray> InMemoryKeychain::item(const QString& service, const QString& account) const {
    auto found = m_items.constFind(Key{service, account});
    if (found == m_items.constEnd())
        return std::nullopt;
    return *found;
}

// Adds or replaces directly, with no entry in `calls` and no interception.
void InMemoryKeychain::setItem(const QString& service, const QString& account, const QByteArray& data) {
    m_items.insert(Key{service, account}, data);
}

// A delayed answer already waiting is not withdrawn. It runs against the emptied items, so a
// waiting add still puts its item in.
void InMemoryKeychain::reset() {
    m_items.clear();
    calls.clear();
    intercept = nullptr;
    answerDelaySeconds = 0;
}

// Secret Service ----------------------------------------------------------------------------

#ifdef VELLUMARK_HAS_QTKEYCHAIN

namespace {

qint32 statusOf(QKeychain::Error error) {
    switch (error) {
        case QKeychain::NoError:
            return KeychainStatus::success;
        case QKeychain::EntryNotFound:
            return KeychainStatus::itemNotFound;
        case QKeychain::AccessDeniedByUser:
            return KeychainStatus::userCanceled;
        case QKeychain::AccessDenied:
            return KeychainStatus::authFailed;
        case QKeychain::NoBackendAvailable:
            return KeychainStatus::notAvailable;
        case QKeychain::NotImplemented:
            return KeychainStatus::unimplemented;
        case QKeychain::CouldNotDeleteEntry:
        case QKeychain::OtherError:
            break;
    }
    return KeychainStatus::internalComponent;
}

// Must hold before a job is made, because the job helpers dereference the service and account
// unchecked.
bool namesItem(const KeychainDictionary& d) {
    return d.itemClass == KeychainDictionary::kGenericPassword && d.service && d.account;
}

// Whether the session has a secret store, running or started on demand. QtKeychain reports a
// desktop without one as an unknown error, which would read as a keyring that failed.
bool sessionHasSecretStore() {
    static const QStringList stores{QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd6"),
                                    QStringLiteral("org.kde.kwalletd5"), QStringLiteral("org.kde.kwalletd")};
    // The limit is for one bus call, and each blocks the calling thread. With four names to ask
    // about and one list to fetch, the worst case is 5 × 2000 ms, or 10 seconds.
    constexpr int kBusTimeoutMs = 2000;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    auto ask = [&bus](const QString& method, const QVariantList& arguments) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                           QStringLiteral("org.freedesktop.DBus"), method);
        message.setArguments(arguments);
        const QDBusMessage reply = bus.call(message, QDBus::Block, kBusTimeoutMs);
        // A bus error or time-out gives an invalid variant, which reads below as false or as an
        // empty list, so a silent bus counts as having no store.
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0) : QVariant();
    };
    for (const QString& store : stores) {
        if (ask(QStringLiteral("NameHasOwner"), {store}).toBool())
            return true;
    }
    // A store that is not running yet still counts if the bus can start it, since the first
    // request would do so.
    const QStringList activatable = ask(QStringLiteral("ListActivatableNames"), {}).toStringList();
    return std::any_of(stores.cbegin(), stores.cend(),
                       [&activatable](const QString& store) { return activatable.contains(store); });
}

// Starts one job; its outcome goes to `done` when it finishes, unless `owner` is gone by then.
void startJob(QKeychain::Job* job, const KeychainDictionary& item, QObject* owner,
              std::function<void(qint32 status, const QByteArray& data)> done) {
    // The job deletes itself once finished, so no one else may keep or delete the pointer.
    job->setAutoDelete(true);
    // Without a secret store the job must fail rather than keep the secret in plain settings.
    job->setInsecureFallback(false);
    job->setKey(*item.account);
    QObject::connect(job, &QKeychain::Job::finished, owner, [done = std::move(done)](QKeychain::Job* finished) {
        QByteArray data;
        // Only a read carries data; writes and deletions hand on an empty array.
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
            data = read->binaryData();
        done(statusOf(finished->error()), data);
    });
    job->start();
}

void readItem(const KeychainDictionary& query, QObject* owner, Keychain::CopyCompletion done) {
    startJob(new QKeychain::ReadPasswordJob(*query.service), query, owner,
             [returnData = query.returnData, done = std::move(done)](qint32 status, const QByteArray& data) {
                 // The data is optional so that a stored but empty secret stays distinct from no
                 // data at all.
                 const bool withData = status == KeychainStatus::success && returnData;
                 done({status, withData ? std::optional<QByteArray>(data) : std::nullopt});
             });
}

void writeItem(const KeychainDictionary& item, const QByteArray& data, QObject* owner,
               Keychain::CopyCompletion done) {
    auto* job = new QKeychain::WritePasswordJob(*item.service);
    job->setBinaryData(data);
    startJob(job, item, owner,
             [done = std::move(done)](qint32 status, const QByteArray&) { done({status, std::nullopt}); });
}

}  // namespace

// The Secret Service has only "store", which adds or replaces; update and add look first so
// that each keeps its own answer for a missing or an existing item.
void SecretServiceKeychain::perform(Operation operation, const KeychainDictionary& query,
                                    const KeychainDictionary& attributes, CopyCompletion done) {
    const bool needsData = operation == Operation::update || operation == Operation::add;
    // Checked first because the code below dereferences the service, the account and, for an
    // update or add, the data.
    if (!namesItem(query) || (needsData && !attributes.valueData)) {
        done({KeychainStatus::param, std::nullopt});
        return;
    }
    if (!sessionHasSecretStore()) {
        done({KeychainStatus::notAvailable, std::nullopt});
        return;
    }
    switch (operation) {
        case Operation::copyMatching:
            readItem(query, this, std::move(done));
            return;
        case Operation::remove:
            startJob(new QKeychain::DeletePasswordJob(*query.service), query, this,
                     [done = std::move(done)](qint32 status, const QByteArray&) { done({status, std::nullopt}); });
            return;
        case Operation::update:
        case Operation::add:
            break;
    }
    KeychainDictionary lookup = query;
    // The lookup only has to show whether the item exists, so its secret is not passed on.
    lookup.returnData = false;
    // The data is copied into the closure because the lookup finishes after this function's
    // arguments may be gone.
    readItem(lookup, this, [this, operation, query, data = *attributes.valueData, done](KeychainCopyResult found) {
        const qint32 wanted = operation == Operation::update ? KeychainStatus::success : KeychainStatus::itemNotFound;
        if (found.status != wanted) {
            const bool exists = found.status == KeychainStatus::success;
            // An add that finds the item becomes `duplicateItem`. An update that misses it keeps
            // `itemNotFound`, and any other failure, such as `authFailed`, passes through
            // unchanged for both. Nothing is written in these cases.
            done({exists ? KeychainStatus::duplicateItem : found.status, std::nullopt});
            return;
        }
        writeItem(query, data, this, done);
    });
}

#else

void SecretServiceKeychain::perform(Operation, const KeychainDictionary&, const KeychainDictionary&,
                                    CopyCompletion done) {
    done({KeychainStatus::notAvailable, std::nullopt});
}

#endif

}  // namespace vm
