#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "Vellumark/ai/KeychainStore.h"
#include "Vellumark/ai/OpenAIResponsesClient.h"

namespace vm {

class AppEnvironment;
class DiagnosticsStore;
class HttpTransport;
class Keychain;
class MainQueue;

// What the AI controllers reach outside the program through: the key in the desktop's secret
// store and the Responses API. The API host is fixed when this is made, so nothing the person
// types or stores can send the key elsewhere. In test mode both refuse, as their stores say.
class AIServiceAccess {
public:
    AIServiceAccess(const AppEnvironment& environment, Keychain& keychain, HttpTransport& http,
                    MainQueue& queue, DiagnosticsStore& diagnostics,
                    QUrl baseURL = QUrl(OpenAIResponsesClient::kDefaultBaseURL));

    KeychainAccess keychain() const;
    // The secret store itself, for its announcements of late answers.
    Keychain& keychainService() const { return m_keychain; }
    // The stored key, or nothing when none is stored or it is the empty string; answers later
    // on the main queue.
    void loadStoredAPIKey(std::function<void(std::optional<QString>)> completion) const;
    // A client for one request, with the given key.
    OpenAIResponsesClient client(const QString& apiKey) const;

private:
    const AppEnvironment& m_environment;
    Keychain& m_keychain;
    HttpTransport& m_http;
    MainQueue& m_queue;
    DiagnosticsStore& m_diagnostics;
    QUrl m_baseURL;
};

}  // namespace vm
