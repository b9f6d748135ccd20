#include "Vellumark/pages/AppServices.h"

#include "Vellumark/pages/PagesBridge.h"
#include "Vellumark/pages/PagesCitationOperations.h"

namespace vm {

AppServices::~AppServices() {
    // Stores flush before the queue and clock they use go away.
    pagesCitations.reset();
    pagesBridge.reset();
    diagnostics.reset();
    ownedPreferences.reset();
    environment.reset();
}

std::unique_ptr<AppServices> AppServices::make(std::unique_ptr<Clock> clock, std::unique_ptr<MainQueue> queue,
                                               ProcessContext context, DesktopServices desktop,
                                               std::unique_ptr<PreferenceStore> preferences) {
    auto s = std::make_unique<AppServices>();
    s->clock = std::move(clock);
    s->mainQueue = std::move(queue);
    s->environment = std::make_unique<AppEnvironment>(std::move(context), s->mainQueue.get());
    if (preferences) {
        s->ownedPreferences = std::move(preferences);
        s->preferences = s->ownedPreferences.get();
    } else {
        s->preferences = &s->environment->defaults();
    }
    s->diagnostics = std::make_unique<DiagnosticsStore>(*s->clock);
    // A settings file that could not be read was moved aside (or is kept from every write).
    if (s->preferences->loadFailed())
        s->diagnostics->record(DiagnosticsStore::Category::storage, DiagnosticsStore::Code::failure);
    s->desktop = std::move(desktop);
    s->pagesBridge = std::make_unique<PagesBridge>(*s->environment, *s->mainQueue, *s->diagnostics,
                                                   s->desktop, s->preferences);
    s->pagesCitations = std::make_unique<PagesCitationOperations>(*s->pagesBridge, *s->mainQueue, s->desktop);
    return s;
}

std::unique_ptr<AppServices> AppServices::forProgram(const QStringList& arguments, DesktopServices desktop) {
    auto services = make(std::make_unique<SystemClock>(), std::make_unique<QtMainQueue>(),
                         ProcessContext::current(arguments), std::move(desktop));
    // A slow disk never holds the window: the preferences are written on a thread of their own.
    services->preferences->setWriterMode(SerialJobQueue::Mode::thread);
    return services;
}

}  // namespace vm
