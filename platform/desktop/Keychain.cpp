#include "platform/desktop/Keychain.h"

#include <QEventLoop>
#include <QTimer>

#ifdef VELLUMARK_HAS_QTKEYCHAIN
#include <qt6keychain/keychain.h>
#endif

namespace vm {

// In memory -------------------------------------------------------------------------------

std::optional<InMemoryKeychain::Key> InMemoryKeychain::keyOf(const KeychainDictionary& dictionary) {
    if (dictionary.itemClass != KeychainDictionary::kGenericPassword || !dictionary.service ||
        !dictionary.account)
        return std::nullopt;
    return Key{*dictionary.service, *dictionary.account};
}

std::optional<qint32> InMemoryKeychain::intercepted(Operation operation,
                                                    const KeychainDictionary& dictionary) {
    calls.append({operation, dictionary});
    if (intercept)
        return intercept(operation, dictionary);
    return std::nullopt;
}

qint32 InMemoryKeychain::update(const KeychainDictionary& query, const KeychainDictionary& attributes) {
    if (auto status = intercepted(Operation::update, query))
        return *status;
    const auto key = keyOf(query);
    if (!key || !attributes.valueData)
        return KeychainStatus::param;
    auto found = m_items.find(*key);
    if (found == m_items.end())
        return KeychainStatus::itemNotFound;
    *found = *attributes.valueData;
    return KeychainStatus::success;
}

qint32 InMemoryKeychain::add(const KeychainDictionary& attributes) {
    if (auto status = intercepted(Operation::add, attributes))
        return *status;
    const auto key = keyOf(attributes);
    if (!key || !attributes.valueData)
        return KeychainStatus::param;
    if (m_items.contains(*key))
        return KeychainStatus::duplicateItem;
    m_items.insert(*key, *attributes.valueData);
    return KeychainStatus::success;
}

KeychainCopyResult InMemoryKeychain::copyMatching(const KeychainDictionary& query) {
    if (auto status = intercepted(Operation::copyMatching, query))
        return {*status, std::nullopt};
    const auto key = keyOf(query);
    if (!key)
        return {KeychainStatus::param, std::nullopt};
    auto found = m_items.constFind(*key);
    if (found == m_items.constEnd())
        return {KeychainStatus::itemNotFound, std::nullopt};
    return {KeychainStatus::success, query.returnData ? std::optional<QByteArray>(*found) : std::nullopt};
}

qint32 InMemoryKeychain::remove(const KeychainDictionary& query) {
    if (auto status = intercepted(Operation::remove, query))
        return *status;
    const auto key = keyOf(query);
    if (!key)
        return KeychainStatus::param;
    return m_items.remove(*key) > 0 ? KeychainStatus::success : KeychainStatus::itemNotFound;
}

std::optional<QByteArray> InMemoryKeychain::item(const QString& service, const QString& account) const {
    auto found = m_items.constFind(Key{service, account});
    if (found == m_items.constEnd())
        return std::nullopt;
    return *found;
}

void InMemoryKeychain::setItem(const QString& service, const QString& account, const QByteArray& data) {
    m_items.insert(Key{service, account}, data);
}

// Secret Service ----------------------------------------------------------------------------

SecretServiceKeychain::SecretServiceKeychain(int timeoutMilliseconds)
    : m_timeoutMilliseconds(timeoutMilliseconds) {}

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

struct JobOutcome {
    qint32 status = KeychainStatus::interactionNotAllowed;
    QByteArray data;
};

// Runs one job to its end, or until the time-out; a job still running then finishes (and
// deletes itself) later with nobody waiting for it.
JobOutcome runJob(QKeychain::Job* job, const KeychainDictionary& item, int timeoutMilliseconds) {
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(*item.account);
    JobOutcome outcome;
    bool finished = false;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
        finished = true;
        outcome.status = statusOf(done->error());
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done))
            outcome.data = read->binaryData();
        loop.quit();
    });
    QTimer::singleShot(timeoutMilliseconds, &loop, &QEventLoop::quit);
    job->start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return outcome;
}

bool namesItem(const KeychainDictionary& d) {
    return d.itemClass == KeychainDictionary::kGenericPassword && d.service && d.account;
}

}  // namespace

KeychainCopyResult SecretServiceKeychain::copyMatching(const KeychainDictionary& query) {
    if (!namesItem(query))
        return {KeychainStatus::param, std::nullopt};
    const JobOutcome outcome =
        runJob(new QKeychain::ReadPasswordJob(*query.service), query, m_timeoutMilliseconds);
    if (outcome.status != KeychainStatus::success)
        return {outcome.status, std::nullopt};
    return {outcome.status, query.returnData ? std::optional<QByteArray>(outcome.data) : std::nullopt};
}

namespace {
qint32 writeItem(const KeychainDictionary& item, const QByteArray& data, int timeoutMilliseconds) {
    auto* job = new QKeychain::WritePasswordJob(*item.service);
    job->setBinaryData(data);
    return runJob(job, item, timeoutMilliseconds).status;
}
}  // namespace

// The Secret Service has only "store", which adds or replaces; update and add look first so
// that each keeps its own answer for a missing or an existing item.
qint32 SecretServiceKeychain::update(const KeychainDictionary& query, const KeychainDictionary& attributes) {
    if (!namesItem(query) || !attributes.valueData)
        return KeychainStatus::param;
    const qint32 existing = copyMatching(query).status;
    if (existing != KeychainStatus::success)
        return existing;
    return writeItem(query, *attributes.valueData, m_timeoutMilliseconds);
}

qint32 SecretServiceKeychain::add(const KeychainDictionary& attributes) {
    if (!namesItem(attributes) || !attributes.valueData)
        return KeychainStatus::param;
    const qint32 existing = copyMatching(attributes).status;
    if (existing == KeychainStatus::success)
        return KeychainStatus::duplicateItem;
    if (existing != KeychainStatus::itemNotFound)
        return existing;
    return writeItem(attributes, *attributes.valueData, m_timeoutMilliseconds);
}

qint32 SecretServiceKeychain::remove(const KeychainDictionary& query) {
    if (!namesItem(query))
        return KeychainStatus::param;
    return runJob(new QKeychain::DeletePasswordJob(*query.service), query, m_timeoutMilliseconds).status;
}

#else

qint32 SecretServiceKeychain::update(const KeychainDictionary&, const KeychainDictionary&) {
    return KeychainStatus::notAvailable;
}
qint32 SecretServiceKeychain::add(const KeychainDictionary&) {
    return KeychainStatus::notAvailable;
}
KeychainCopyResult SecretServiceKeychain::copyMatching(const KeychainDictionary&) {
    return {KeychainStatus::notAvailable, std::nullopt};
}
qint32 SecretServiceKeychain::remove(const KeychainDictionary&) {
    return KeychainStatus::notAvailable;
}

#endif

}  // namespace vm
