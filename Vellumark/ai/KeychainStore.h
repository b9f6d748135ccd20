#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "platform/core/Error.h"
#include "platform/desktop/Keychain.h"

namespace vm {

class AppEnvironment;
class DiagnosticsStore;
class MainQueue;

// The four Keychain calls the key store makes, injectable. Each answers later, on `queue`.
struct KeychainAccess {
    using StatusCompletion = Keychain::StatusCompletion;
    using CopyCompletion = Keychain::CopyCompletion;

    std::function<void(const KeychainDictionary& query, const KeychainDictionary& attributes, StatusCompletion)>
        update;
    std::function<void(const KeychainDictionary& attributes, StatusCompletion)> add;
    std::function<void(const KeychainDictionary& query, CopyCompletion)> copyMatching;
    std::function<void(const KeychainDictionary& query, StatusCompletion)> deleteItems;
    // Where an answer that needs no call is posted.
    MainQueue* queue = nullptr;

    // Calls `keychain`; in test mode touches nothing and refuses (reads find nothing).
    static KeychainAccess live(const AppEnvironment& environment, Keychain& keychain);
};

// The user's API key: one generic-password item, never written anywhere else. Every operation
// answers through its completion, later on the main queue; failures carry the store's status
// code in their message.
namespace KeychainStore {

inline const QString kService = QStringLiteral("Vellumark.OpenAI");
inline const QString kAccount = QStringLiteral("api-key");

// The older product's item, named from the pieces of that name.
QString legacyService();

// The current key, else the legacy one; every failure reads as no key.
void load(const KeychainAccess& access, std::function<void(std::optional<QString>)> completion);
// Stores a key the caller has trimmed and found non-empty, then removes the legacy item.
void save(const QString& key, const KeychainAccess& access, std::function<void(VoidResult)> completion);
// Deletes the current and the legacy item.
void deleteKey(const KeychainAccess& access, std::function<void(VoidResult)> completion);
// Hands the key over from the item of `legacy` to the current item. True when a legacy item
// was handled; false when there was nothing to hand over, a desktop without any keyring
// service included.
void migrateLegacyService(const QString& legacy, const KeychainAccess& access,
                          std::function<void(Result<bool>)> completion);

// A call on the key's items that answered after its time-out is recorded in the session log
// with what really happened, so the failure the person was shown is not contradicted in silence.
// (Whoever shows whether a key is stored reads it again on `Keychain::lateOutcome` too.)
void recordLateOutcomes(Keychain& keychain, DiagnosticsStore& diagnostics);

}  // namespace KeychainStore

}  // namespace vm
