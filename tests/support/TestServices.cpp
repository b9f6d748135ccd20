#include "tests/support/TestServices.h"

#include <QDir>

#include "Vellumark/pages/PagesBridge.h"

namespace vm::test {

TestServices::TestServices(Options options) {
    auto clock = std::make_unique<ManualClock>();
    // Taken before ownership moves into the services below; moving a unique_ptr leaves the object
    // at the same address, so the pointer still refers to it.
    m_clock = clock.get();
    auto queue = std::make_unique<ManualMainQueue>(m_clock);
    m_queue = queue.get();
    QDir(m_dir.path()).mkpath(QStringLiteral("tmp"));
    // Runs once "tmp" exists but before any service does; "config" and "data" are only named
    // below, so a hook that needs them creates them itself.
    if (options.beforeStart)
        options.beforeStart(m_dir.path());
    auto context = ProcessContext::fixed(
        options.environment, {QStringLiteral("vellumark-tests")}, m_dir.filePath(QStringLiteral("tmp")),
        m_dir.filePath(QStringLiteral("config")), m_dir.filePath(QStringLiteral("data")));

    m_pasteboard = std::make_shared<InMemoryPasteboard>(*m_queue);
    m_desktop = std::make_shared<SimulatedDesktop>(*m_queue, kOwnPid);
    m_pages = std::make_shared<SimulatedPages>(*m_queue, *m_pasteboard);
    m_desktop->addApplication(m_pages.get());
    m_urlOpener = std::make_shared<RecordingUrlOpener>();
    m_filePanels = std::make_shared<ScriptedFilePanels>(*m_queue);
    m_alerts = std::make_shared<ScriptedModalAlerts>(*m_queue);
    m_settingsOpener = std::make_shared<RecordingSystemSettingsOpener>();
    m_keychain = std::make_shared<InMemoryKeychain>(*m_queue);
    m_http = std::make_shared<ScriptedHttpTransport>(*m_queue);
    DesktopServices desktop;
    // These are plain pointers: the shared_ptr members own the objects and are declared before
    // m_services, so the services are destroyed first. One simulated desktop fills three roles.
    desktop.accessibility = m_desktop.get();
    desktop.workspace = m_desktop.get();
    desktop.keyEvents = m_desktop.get();
    desktop.pasteboard = m_pasteboard.get();
    desktop.urlOpener = m_urlOpener.get();
    desktop.filePanels = m_filePanels.get();
    desktop.alerts = m_alerts.get();
    desktop.settingsOpener = m_settingsOpener.get();
    desktop.keychain = m_keychain.get();
    desktop.http = m_http.get();

    // Stays null when in-memory preferences are off, and is passed on that way.
    std::unique_ptr<PreferenceStore> prefs;
    if (options.inMemoryPreferences)
        prefs = PreferenceStore::inMemory(m_queue);
    // The local clock and queue are empty after this call; use m_clock and m_queue from here on.
    m_services = AppServices::make(std::move(clock), std::move(queue), std::move(context), std::move(desktop),
                                   std::move(prefs));
    // File work answers before the call that asked for it returns; a test of its order or its
    // thread chooses otherwise.
    m_services->fileJobMode = SerialJobQueue::Mode::inPlace;
    // A test reads no font of the person's own folders; one that sweeps fonts sets its own.
    m_services->pagesBridge->fontRegistration().setFontFolders({});
}

QString fixturePath(const QString& relative) {
    // If the variable is unset, the path resolves against the working directory.
    const QString root = qEnvironmentVariable("VELLUMARK_SOURCE_DIR");
    return QDir(root).filePath(QStringLiteral("tests/fixtures/") + relative);
}

}  // namespace vm::test
