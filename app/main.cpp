#include <QApplication>
#include <QClipboard>
#include <QScopeGuard>
#include <QWindow>

#include "Vellumark/app/SingleInstanceStart.h"
#include "Vellumark/app/StartupReport.h"
#include "Vellumark/app/TerminationSignals.h"
#include "Vellumark/app/VellumarkApp.h"
#include "Vellumark/app/WorkspaceWindow.h"
#include "Vellumark/common/NotificationCenter.h"
#include "Vellumark/common/views/ControlStyle.h"
#include "Vellumark/doctrine/PagesDoctrineDisciplineIntegration.h"
#include "Vellumark/doctrine/views/DoctrineExampleWindow.h"
#include "Vellumark/ai/KeychainStore.h"
#include "Vellumark/pages/AppServices.h"
#include "Vellumark/pages/PagesBridge.h"
#include "platform/desktop/DesktopServices.h"
#include "platform/desktop/FilePanels.h"
#include "platform/desktop/HttpTransport.h"
#include "platform/desktop/ModalAlerts.h"
#include "platform/desktop/UrlOpener.h"
#include "platform/desktop/WindowPlacement.h"
#include "platform/desktop/Keychain.h"
#include "platform/desktop/QtPasteboard.h"
#include "platform/desktop/SystemEvents.h"
#include "platform/simulated/SimulatedDesktop.h"
#include "platform/simulated/SimulatedPages.h"
#include "platform/simulated/SimulatedPagesWindow.h"

namespace {

constexpr qint32 kSimulatedPagesPid = 424242;
// Every Pages operation ends within its own time limits; this only guards against a fault.
constexpr int kOperationDrainLimitMs = 30000;
// The rule-book reader's last library saves (a bookmark, the reading position) at closing.
constexpr int kDoctrinePersistenceLimitMs = 2000;

}  // namespace

int main(int argc, char** argv) {
    // The one copy's lock, kept until nothing of this process can write where it guards: past the
    // application object's end (the background work it waits for, a pack install among them, and
    // the clipboard's hand-over) and the end's log.
    vm::SingleInstanceStart::Decision instance;
    // What the template library's file still lacks is said last, once everything else has ended
    // (the preferences' own flush among them, during which a held save may still end), from what
    // the file holds at that moment.
    std::shared_ptr<vm::TemplateLibraryWrites> libraryWrites;
    const auto sayWhatTheFileLacks = qScopeGuard([&libraryWrites] {
        if (libraryWrites) libraryWrites->logOwedAtEnd();
    });
    vm::VellumarkApp::useKoreanLocale();
    QApplication app(argc, argv);
    // Only for timing the start from outside; a person's run sets no such variable.
    const auto startupReport = vm::StartupReport::fromEnvironment(app);
    // The desktop's style and palette, with outlines that show on a dark window too.
    QApplication::setStyle(new vm::ProgramStyle);
    QApplication::setApplicationName(QStringLiteral("Vellumark"));
    QApplication::setOrganizationName(QStringLiteral("Vellumark"));
    // Qt's dialogs and menus in Korean too; without the catalogue they stay English.
    vm::VellumarkApp::installQtTranslations(app);
    const bool withPagesWindow = !QApplication::arguments().contains(QStringLiteral("--no-pages-window"));
    // The reader over its synthetic example, alone in a window of its own.
    if (QApplication::arguments().contains(vm::DoctrineExampleWindow::kArgument))
        return vm::DoctrineExampleWindow::run();
    // One Vellumark per person, decided before any file is read; a second start raises this one.
    instance = vm::SingleInstanceStart::forProgram(QApplication::arguments());
    if (instance.exitCode) return *instance.exitCode;

    // The desktop: the system clipboard, and the word-processor stand-in in its own window.
    const qint32 ownPid = static_cast<qint32>(QCoreApplication::applicationPid());
    auto simulatedQueue = std::make_shared<vm::QtMainQueue>();
    auto pasteboard = std::make_shared<vm::QtPasteboard>(QApplication::clipboard(), *simulatedQueue,
                                                         vm::QtPasteboard::xClipboardForApplication());
    auto desktop = std::make_shared<vm::SimulatedDesktop>(*simulatedQueue, ownPid);
    std::shared_ptr<vm::SimulatedPages> pages;
    if (withPagesWindow) {
        pages = std::make_shared<vm::SimulatedPages>(*simulatedQueue, *pasteboard, kSimulatedPagesPid);
        desktop->addApplication(pages.get());
    }
    vm::DesktopServices desktopServices;
    desktopServices.accessibility = desktop.get();
    desktopServices.workspace = desktop.get();
    desktopServices.keyEvents = desktop.get();
    desktopServices.pasteboard = pasteboard.get();
    auto urlOpener = std::make_shared<vm::DesktopUrlOpener>();
    auto filePanels = std::make_shared<vm::QtFilePanels>(*simulatedQueue);
    auto alerts = std::make_shared<vm::QtModalAlerts>(*simulatedQueue);
    desktopServices.urlOpener = urlOpener.get();
    desktopServices.filePanels = filePanels.get();
    desktopServices.alerts = alerts.get();
    // The accessibility list is the stand-in window's switch; without that window it cannot open.
    auto settingsOpener = std::make_shared<vm::SimulatedSystemSettings>();
    desktopServices.settingsOpener = settingsOpener.get();
    desktopServices.owned = {simulatedQueue, pasteboard, desktop, pages, urlOpener, filePanels, alerts,
                             settingsOpener};

    auto services = vm::AppServices::forProgram(QApplication::arguments(), std::move(desktopServices));
    // The network, with its time-outs on the program's main queue.
    auto http = std::make_shared<vm::QtHttpTransport>(*services->mainQueue);
    services->desktop.http = http.get();
    services->desktop.owned.push_back(http);

    // The desktop keyring, the one secret store of the session (the AI key and the migration of
    // the earlier item); a call that answers after its time-out is recorded when it does.
    auto keychain = std::make_shared<vm::SecretServiceKeychain>(*services->mainQueue);
    services->desktop.keychain = keychain.get();
    services->desktop.owned.push_back(keychain);
    vm::KeychainStore::recordLateOutcomes(*keychain, *services->diagnostics);

    // What the earlier product left behind is carried over before any window reads the stores.
    if (!services->environment->isTesting()) {
        const auto context = vm::ProcessContext::current(QApplication::arguments());
        vm::VellumarkApp::migrateLegacyName(*services, *keychain, {context.configHome, context.dataHome});
    }

    // In test mode a run may ask for a light or dark appearance instead.
    if (const auto appearance = vm::VellumarkApp::testAppearance(
            services->environment->isTesting(),
            qEnvironmentVariableIsSet("VELLUMARK_TEST_APPEARANCE")
                ? std::optional(qEnvironmentVariable("VELLUMARK_TEST_APPEARANCE"))
                : std::nullopt))
        QApplication::setPalette(vm::VellumarkApp::palette(*appearance));

    vm::NotificationCenter notifications;
    vm::LinuxSystemEvents systemEvents;
    vm::WorkspaceWindow window(*services, notifications, systemEvents);
    libraryWrites = window.contentView()->session().templateLibraryController.writes();
    // A save still stuck on the disk when the window has gone may write on: the lock then stays
    // until the process has ended.
    instance.keepLockWhile([idle = window.contentView()->session().templateLibraryController.jobs().idleness()] {
        return !idle();
    });
    // Panels and alerts are modal to the workspace window.
    filePanels->setWindow(&window);
    alerts->setWindow(&window);
    // The program is the frontmost application of the simulated desktop whenever one of its own
    // windows gains the focus: the workspace, or a sheet over it that the desktop activated.
    QObject::connect(&app, &QGuiApplication::focusWindowChanged, &window,
                     [&desktop = *desktop, ownPid](QWindow* focused) {
                         if (focused && !vm::isOtherApplicationWindow(focused)) desktop.setFrontmost(ownPid);
                     });
    desktop->setActivationHandler(ownPid, [&window] {
        window.raise();
        window.activateWindow();
    });

    std::unique_ptr<vm::SimulatedPagesWindow> pagesWindow;
    if (pages) {
        pagesWindow = std::make_unique<vm::SimulatedPagesWindow>(*pages, *desktop);
        settingsOpener->setWindow(pagesWindow.get());
    }
    // Both windows in sight from the first start, the stand-in on the left; a window the person
    // moved or sized opens there again.
    QList<vm::WindowPlacement::Window> placed{
        {&window, QStringLiteral("Vellumark.windowGeometry"), {window.size(), window.minimumSizeHint()}}};
    if (pagesWindow)
        placed.prepend({pagesWindow.get(), QStringLiteral("Vellumark.pagesWindowGeometry"), {pagesWindow->size(), {360, 400}}});
    vm::WindowPlacement placement(*services->preferences, placed);
    placement.place();
    if (pagesWindow) pagesWindow->show();
    window.show();
    // A start while a close waits for the library's saves: the person wants the window after all,
    // unless it has gone or the program is ending.
    instance.bringForwardOnRequest(window, *services->mainQueue, [&window] { return window.keepForStart(); });
    // A logout, a kill or Ctrl-C in a terminal ends the program as closing its window does.
    // The window will not stay for a start from then on: it waits for this copy to end. The
    // handler marks the copy ending itself, before a start's request can reach the window.
    vm::TerminationSignals termination(
        [&window, &instance] {
            instance.markEnding();
            window.endProgram();
        },
        instance.endingFlag());
    // Closing the workspace ends the program, even with the stand-in's window still open.
    QApplication::setQuitOnLastWindowClosed(false);
    // From here on the window never comes back: a start waits for this copy to end, then runs.
    QObject::connect(&window, &vm::WorkspaceWindow::closed, &app, [&instance] { instance.markEnding(); });
    // exit, not quit: Qt's quit asks every window first, and a sheet still open (ended by a signal)
    // would keep the program running without its window.
    QObject::connect(
        &window, &vm::WorkspaceWindow::closed, &app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    const int result = app.exec();
    placement.saveMoved();
    // Closing deactivated the reader; what it saves reaches the preferences before they are flushed.
    if (const auto& doctrine = window.contentView()->session().doctrineDiscipline)
        doctrine->awaitReaderPersistence(kDoctrinePersistenceLimitMs);
    // A Pages operation still running finishes first, so the person's clipboard is restored.
    vm::VellumarkApp::finishRunningPagesOperation(services->pagesBridge->operationGate(),
                                                  kOperationDrainLimitMs);
    return result;
}
