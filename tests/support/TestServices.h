#pragma once

#include <QTemporaryDir>

#include <memory>
#include "tests/support/QtPrinters.h"

#include "Vellumark/pages/AppServices.h"
#include "platform/desktop/FilePanels.h"
#include "platform/desktop/HttpTransport.h"
#include "platform/desktop/Keychain.h"
#include "platform/desktop/ModalAlerts.h"
#include "platform/desktop/Pasteboard.h"
#include "platform/desktop/SystemSettingsOpener.h"
#include "platform/desktop/UrlOpener.h"
#include "platform/simulated/SimulatedDesktop.h"
#include "platform/simulated/SimulatedPages.h"

namespace vm::test {

// Services for one test: a private temporary folder standing in for the person's
// folders, a manual clock and a main queue in virtual time, a simulated desktop with an
// in-memory pasteboard and one running word processor, test mode off. Addresses are only
// recorded, and file panels and alerts answer as the test scripts them. The keychain is in
// memory, and HTTP is refused unless the test scripts answers or hands in a transport of its
// own (`useHttp`, for a server on 127.0.0.1).
class TestServices {
public:
    static constexpr qint32 kOwnPid = 100;

    struct Options {
        bool inMemoryPreferences = true;
        QHash<QString, QString> environment;  // process variables, e.g. to turn test mode on
        // Runs in the test's folder before the services start, to leave what a start finds.
        std::function<void(const QString& root)> beforeStart;
    };
    TestServices() : TestServices(Options{}) {}
    explicit TestServices(bool inMemoryPreferences) : TestServices(Options{inMemoryPreferences, {}}) {}
    explicit TestServices(Options options);

    AppServices& services() { return *m_services; }
    ManualMainQueue& queue() { return *m_queue; }
    ManualClock& clock() { return *m_clock; }
    PreferenceStore& preferences() { return *m_services->preferences; }
    DiagnosticsStore& diagnostics() { return *m_services->diagnostics; }
    SimulatedDesktop& desktop() { return *m_desktop; }
    InMemoryPasteboard& pasteboard() { return *m_pasteboard; }
    SimulatedPages& pages() { return *m_pages; }
    RecordingUrlOpener& urlOpener() { return *m_urlOpener; }
    ScriptedFilePanels& filePanels() { return *m_filePanels; }
    ScriptedModalAlerts& alerts() { return *m_alerts; }
    RecordingSystemSettingsOpener& settingsOpener() { return *m_settingsOpener; }
    InMemoryKeychain& keychain() { return *m_keychain; }
    ScriptedHttpTransport& http() { return *m_http; }
    // Requests go through `transport` instead, for whatever is made after this call; it must
    // outlive the services' users.
    void useHttp(HttpTransport& transport) { m_services->desktop.http = &transport; }
    QString root() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    ManualClock* m_clock = nullptr;
    ManualMainQueue* m_queue = nullptr;
    std::shared_ptr<InMemoryPasteboard> m_pasteboard;
    std::shared_ptr<SimulatedDesktop> m_desktop;
    std::shared_ptr<SimulatedPages> m_pages;
    std::shared_ptr<RecordingUrlOpener> m_urlOpener;
    std::shared_ptr<ScriptedFilePanels> m_filePanels;
    std::shared_ptr<ScriptedModalAlerts> m_alerts;
    std::shared_ptr<RecordingSystemSettingsOpener> m_settingsOpener;
    std::shared_ptr<InMemoryKeychain> m_keychain;
    std::shared_ptr<ScriptedHttpTransport> m_http;
    std::unique_ptr<AppServices> m_services;
};

// The folder of the test fixtures in the source tree.
QString fixturePath(const QString& relative);

}  // namespace vm::test
