/*
 * Binds the key store, the HTTP transport, the main queue and the diagnostics to one base URL and
 * makes from them what a key read or a request needs. Key access and clients are built anew on
 * each call from references held here, so the referenced objects must outlive this one.
 */
#include "Vellumark/ai/AIServiceAccess.h"

namespace vm {

AIServiceAccess::AIServiceAccess(const AppEnvironment& environment, Keychain& keychain, HttpTransport& http,
                                 MainQueue& queue, DiagnosticsStore& diagnostics, QUrl baseURL)
    : m_environment(environment),
      m_keychain(keychain),
      m_http(http),
      m_queue(queue),
      m_diagnostics(diagnostics),
      m_baseURL(std::move(baseURL)) {}

KeychainAccess AIServiceAccess::keychain() const {
    return KeychainAccess::live(m_environment, m_keychain);
}

void AIServiceAccess::loadStoredAPIKey(std::function<void(std::optional<QString>)> completion) const {
    // The completion moves into the callback because the answer comes after this call has
    // returned.
    KeychainStore::load(keychain(), [completion = std::move(completion)](std::optional<QString> key) {
        // An empty key is no key; it is not trimmed.
        if (key && key->isEmpty()) key.reset();
        completion(std::move(key));
    });
}

OpenAIResponsesClient AIServiceAccess::client(const QString& apiKey) const {
    return OpenAIResponsesClient(apiKey,
                                 OpenAIResponsesClient::defaultTransport(m_environment, m_http, m_queue),
                                 m_diagnostics, m_queue, m_baseURL);
}

}  // namespace vm
