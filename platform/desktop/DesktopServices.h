#pragma once

#include <memory>
#include <vector>

namespace vm {

class Accessibility;
class Workspace;
class KeyEvents;
class Pasteboard;
class UrlOpener;
class FilePanels;
class ModalAlerts;
class SystemSettingsOpener;
class Keychain;
class HttpTransport;

// The desktop the program talks to: the real one (the system clipboard beside the
// simulated word processor) or one a test builds. The pointers stay valid while the
// services live; `owned` keeps whatever made them alive.
struct DesktopServices {
    Accessibility* accessibility = nullptr;
    Workspace* workspace = nullptr;
    KeyEvents* keyEvents = nullptr;
    Pasteboard* pasteboard = nullptr;
    UrlOpener* urlOpener = nullptr;
    FilePanels* filePanels = nullptr;
    ModalAlerts* alerts = nullptr;
    // The system settings pane where the Accessibility permission is granted.
    SystemSettingsOpener* settingsOpener = nullptr;
    // The secret store of the API key, and the one road to the network.
    Keychain* keychain = nullptr;
    HttpTransport* http = nullptr;

    std::vector<std::shared_ptr<void>> owned;
};

}  // namespace vm
