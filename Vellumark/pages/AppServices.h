#pragma once

#include <QStringList>
#include <memory>

#include "Vellumark/pages/AppEnvironment.h"
#include "Vellumark/pages/DiagnosticsStore.h"
#include "platform/core/MainQueue.h"
#include "platform/core/PreferenceStore.h"
#include "platform/core/SerialJobQueue.h"
#include "platform/desktop/DesktopServices.h"

namespace vm {

class PagesBridge;
class PagesCitationOperations;

// The services every part of the program is handed instead of reaching for process-wide
// singletons. The program builds one in its entry; each test builds its own.
struct AppServices {
    std::unique_ptr<Clock> clock;
    std::unique_ptr<MainQueue> mainQueue;
    std::unique_ptr<AppEnvironment> environment;
    // The store every preference reader and writer uses: the environment's, unless a test
    // handed in its own.
    PreferenceStore* preferences = nullptr;
    std::unique_ptr<PreferenceStore> ownedPreferences;
    std::unique_ptr<DiagnosticsStore> diagnostics;
    // The desktop: Accessibility, running applications, key events, the pasteboard.
    DesktopServices desktop;
    // The one road to Pages, with the program's one operation gate.
    std::unique_ptr<PagesBridge> pagesBridge;
    // The bridge's citation previews and tickets.
    std::unique_ptr<PagesCitationOperations> pagesCitations;
    // Where work on the program's own files that must keep its order runs (the template library's
    // loads and saves): a thread of its own in the program; tests have it run at once.
    SerialJobQueue::Mode fileJobMode = SerialJobQueue::Mode::thread;

    AppServices() = default;
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;
    ~AppServices();

    // The real program's services, over the process's environment and the Qt event loop.
    static std::unique_ptr<AppServices> forProgram(const QStringList& arguments, DesktopServices desktop);
    // Services over the given parts. With `preferences` null the environment's store is used.
    static std::unique_ptr<AppServices> make(std::unique_ptr<Clock> clock, std::unique_ptr<MainQueue> queue,
                                             ProcessContext context, DesktopServices desktop,
                                             std::unique_ptr<PreferenceStore> preferences = nullptr);
};

}  // namespace vm
