#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "platform/core/Error.h"
#include "platform/desktop/Keychain.h"

namespace vm {

class AppEnvironment;

// The four Keychain calls the key store makes, injectable.
struct KeychainAccess {
    std::function<qint32(const KeychainDictionary& query, const KeychainDictionary& attributes)> update;
    std::function<qint32(const KeychainDictionary& attributes)> add;
    std::function<KeychainCopyResult(const KeychainDictionary& query)> copyMatching;
    std::function<qint32(const KeychainDictionary& query)> deleteItems;

    // Calls `keychain`; in test mode touches nothing and refuses (reads find nothing).
    static KeychainAccess live(const AppEnvironment& environment, Keychain& keychain);
};

// The user's API key: one generic-password item, never written anywhere else. Synchronous;
// failures carry the store's status code in their message.
namespace KeychainStore {

inline const QString kService = QStringLiteral("Vellumark.OpenAI");
inline const QString kAccount = QStringLiteral("api-key");

// The older product's item, named from the pieces of that name.
QString legacyService();

// The current key, else the legacy one; every failure reads as no key.
std::optional<QString> load(const KeychainAccess& access);
// Stores a key the caller has trimmed and found non-empty, then removes the legacy item.
VoidResult save(const QString& key, const KeychainAccess& access);
// Deletes the current and the legacy item.
VoidResult deleteKey(const KeychainAccess& access);
// Hands the key over from the item of `legacy` to the current item. True when a legacy item
// was handled.
Result<bool> migrateLegacyService(const QString& legacy, const KeychainAccess& access);

}  // namespace KeychainStore

}  // namespace vm
