#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

namespace vm {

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

class Keychain {
public:
    virtual ~Keychain() = default;
    // Sets the attributes' value data on the item the query names.
    virtual qint32 update(const KeychainDictionary& query, const KeychainDictionary& attributes) = 0;
    virtual qint32 add(const KeychainDictionary& attributes) = 0;
    virtual KeychainCopyResult copyMatching(const KeychainDictionary& query) = 0;
    virtual qint32 remove(const KeychainDictionary& query) = 0;
};

// Generic passwords kept in memory, for tests. A test can see every call and answer any call
// itself through `intercept`.
class InMemoryKeychain final : public Keychain {
public:
    enum class Operation { update, add, copyMatching, remove };
    struct Call {
        Operation operation;
        KeychainDictionary dictionary;
    };

    qint32 update(const KeychainDictionary& query, const KeychainDictionary& attributes) override;
    qint32 add(const KeychainDictionary& attributes) override;
    KeychainCopyResult copyMatching(const KeychainDictionary& query) override;
    qint32 remove(const KeychainDictionary& query) override;

    // Items by (service, account).
    std::optional<QByteArray> item(const QString& service, const QString& account) const;
    void setItem(const QString& service, const QString& account, const QByteArray& data);

    QList<Call> calls;
    // Given a call before it runs: a status answers it without touching the items.
    std::function<std::optional<qint32>(Operation, const KeychainDictionary&)> intercept;

private:
    using Key = std::pair<QString, QString>;
    static std::optional<Key> keyOf(const KeychainDictionary& dictionary);
    std::optional<qint32> intercepted(Operation operation, const KeychainDictionary& dictionary);
    QMap<Key, QByteArray> m_items;
};

// The desktop's secret store (the Secret Service, through QtKeychain). Each call runs to
// completion, waiting at most `timeoutMilliseconds`; a call that takes longer answers
// `KeychainStatus::interactionNotAllowed`, and a desktop without a secret store
// `KeychainStatus::notAvailable`.
class SecretServiceKeychain final : public Keychain {
public:
    explicit SecretServiceKeychain(int timeoutMilliseconds = 10000);

    qint32 update(const KeychainDictionary& query, const KeychainDictionary& attributes) override;
    qint32 add(const KeychainDictionary& attributes) override;
    KeychainCopyResult copyMatching(const KeychainDictionary& query) override;
    qint32 remove(const KeychainDictionary& query) override;

private:
    int m_timeoutMilliseconds;
};

}  // namespace vm
