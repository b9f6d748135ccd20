#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace vm {

class MainQueue;

// The store of secrets, with the original Keychain's status codes and its generic-password
// calls: update, add, copy matching and delete.
namespace KeychainStatus {
inline constexpr qint32 success = 0;
inline constexpr qint32 itemNotFound = -25300;
inline constexpr qint32 duplicateItem = -25299;
inline constexpr qint32 interactionNotAllowed = -25308;
inline constexpr qint32 notAvailable = -25291;
inline constexpr qint32 authFailed = -25293;
inline constexpr qint32 userCanceled = -128;
inline constexpr qint32 param = -50;
inline constexpr qint32 unimplemented = -4;
inline constexpr qint32 internalComponent = -2070;
}  // namespace KeychainStatus

// A query or attribute dictionary: only the entries these calls use. Absent entries are not in
// the dictionary.
struct KeychainDictionary {
    static inline const QString kGenericPassword = QStringLiteral("genp");

    std::optional<QString> itemClass;     // kSecClass
    std::optional<QString> service;       // kSecAttrService
    std::optional<QString> account;       // kSecAttrAccount
    bool returnData = false;              // kSecReturnData
    bool matchLimitOne = false;           // kSecMatchLimit = kSecMatchLimitOne
    std::optional<QByteArray> valueData;  // kSecValueData

    bool operator==(const KeychainDictionary&) const = default;
};

struct KeychainCopyResult {
    qint32 status = KeychainStatus::itemNotFound;
    std::optional<QByteArray> data;
};

// The calls answer later, on the main queue, never before the call returns and never in a nested
// event loop. A call that has not answered after the time-out answers
// `KeychainStatus::interactionNotAllowed`; its real outcome, when it comes, is announced by
// `lateOutcome`, since the store may have changed after all.
class Keychain : public QObject {
    Q_OBJECT
public:
    enum class Operation { update, add, copyMatching, remove };
    using StatusCompletion = std::function<void(qint32 status)>;
    using CopyCompletion = std::function<void(KeychainCopyResult result)>;

    static constexpr double kDefaultTimeoutSeconds = 10;

    Keychain(MainQueue& queue, double timeoutSeconds);

    // Sets the attributes' value data on the item the query names.
    void update(const KeychainDictionary& query, const KeychainDictionary& attributes, StatusCompletion done);
    void add(const KeychainDictionary& attributes, StatusCompletion done);
    void copyMatching(const KeychainDictionary& query, CopyCompletion done);
    void remove(const KeychainDictionary& query, StatusCompletion done);

    // The queue the answers come on.
    MainQueue& queue() const { return m_queue; }

Q_SIGNALS:
    // A call answered after its time-out had already been reported: what really happened to the
    // item of `service`.
    void lateOutcome(vm::Keychain::Operation operation, const QString& service, qint32 status);

protected:
    // Runs one call and gives its outcome to `done` once, on the main thread, at any time
    // (during the call included).
    virtual void perform(Operation operation, const KeychainDictionary& query,
                         const KeychainDictionary& attributes, CopyCompletion done) = 0;

private:
    void run(Operation operation, const KeychainDictionary& query, const KeychainDictionary& attributes,
             CopyCompletion done);

    MainQueue& m_queue;
    double m_timeoutSeconds;
};

// Generic passwords kept in memory, for tests. A test can see every call, answer any call itself
// through `intercept`, and make every answer come late.
class InMemoryKeychain final : public Keychain {
    Q_OBJECT
public:
    struct Call {
        Operation operation;
        KeychainDictionary dictionary;
    };

    explicit InMemoryKeychain(MainQueue& queue, double timeoutSeconds = kDefaultTimeoutSeconds)
        : Keychain(queue, timeoutSeconds) {}

    // Items by (service, account).
    std::optional<QByteArray> item(const QString& service, const QString& account) const;
    void setItem(const QString& service, const QString& account, const QByteArray& data);
    // Forgets every item, call and fault.
    void reset();

    QList<Call> calls;
    // Given a call before it runs: a status answers it without touching the items.
    std::function<std::optional<qint32>(Operation, const KeychainDictionary&)> intercept;
    // Each call takes effect and answers this many seconds after it was made.
    double answerDelaySeconds = 0;

protected:
    void perform(Operation operation, const KeychainDictionary& query, const KeychainDictionary& attributes,
                 CopyCompletion done) override;

private:
    using Key = std::pair<QString, QString>;
    static std::optional<Key> keyOf(const KeychainDictionary& dictionary);
    KeychainCopyResult answer(Operation operation, const KeychainDictionary& query,
                              const KeychainDictionary& attributes);
    QMap<Key, QByteArray> m_items;
};

// The desktop's secret store (the Secret Service, through QtKeychain). A desktop without a
// secret store answers `KeychainStatus::notAvailable`.
class SecretServiceKeychain final : public Keychain {
    Q_OBJECT
public:
    explicit SecretServiceKeychain(MainQueue& queue, double timeoutSeconds = kDefaultTimeoutSeconds)
        : Keychain(queue, timeoutSeconds) {}

protected:
    void perform(Operation operation, const KeychainDictionary& query, const KeychainDictionary& attributes,
                 CopyCompletion done) override;
};

}  // namespace vm
