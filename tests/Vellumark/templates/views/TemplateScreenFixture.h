#pragma once

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>

#include <memory>

#include "Vellumark/common/PresentationCoordinator.h"
#include "Vellumark/common/StatusLine.h"
#include "Vellumark/templates/TemplateLibraryCodec.h"
#include "Vellumark/templates/TemplateLibraryController.h"
#include "Vellumark/templates/TemplateLibraryState.h"
#include "Vellumark/templates/views/TemplateCardView.h"
#include "Vellumark/templates/views/TemplateLibraryView.h"
#include "Vellumark/templates/views/TemplatePresentations.h"
#include "platform/core/Files.h"
#include "tests/Vellumark/templates/TemplateControllerScene.h"

namespace vm::test {

// The templates screen over the window's template state and controller, a library file in a
// temporary folder, services in virtual time, and the dialogs bound through a coordinator.
struct TemplateScreen {
    TestServices t;
    TemplateLibraryState state;
    StatusLine status;
    TemplateLibraryController controller{t.services(), state, status};
    PresentationCoordinator coordinator;
    QWidget window;
    TemplateLibraryView* view = nullptr;
    TemplatePresentations* dialogs = nullptr;

    // `jobs`: held, the library is still being read until `controller.jobs().runAll()`.
    explicit TemplateScreen(const QList<TemplateFolder>& folders = twoFolders(),
                            SerialJobQueue::Mode jobs = SerialJobQueue::Mode::inPlace) {
        state.libraryStore = std::make_unique<TemplateLibraryStore>(libraryPath(), TemplateLibraryFileAccess::live());
        controller.setJobMode(jobs);
        writeLibrary(folders);
        controller.loadLibrary();
        view = new TemplateLibraryView(state, controller, &window);
        dialogs = new TemplatePresentations(coordinator, state, controller, &window);
        window.resize(1000, 700);
        view->resize(window.size());
    }

    QString libraryPath() const { return TemplateLibraryStore::libraryPath(t.root()); }
    void writeLibrary(const QList<TemplateFolder>& folders) {
        if (!Files::writeAtomically(libraryPath(), TemplateLibraryCodec::encode(folders, fixedDate()).value()))
            ADD_FAILURE() << "library not written";
    }
    void writeBackup() {
        if (!Files::writeAtomically(state.libraryStore->backupURL(),
                                    TemplateLibraryCodec::encode(twoFolders(), fixedDate()).value()))
            ADD_FAILURE() << "backup not written";
    }
    // Lets widgets that went away with a change be deleted.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    void setFavorites(const QList<int>& favorites, const QList<int>& recents = {}) {
        TemplateProductivity productivity;
        for (int f : favorites) productivity.favoriteIDs.insert(uuidFor(f));
        for (int r : recents) productivity.recentIDs.append(uuidFor(r));
        state.setTemplateProductivity(productivity);
    }
    QStringList cardNames() const {
        QStringList names;
        for (TemplateCard* card : view->cards())
            names.append(card->findChild<QLabel*>(QStringLiteral("templateName"))->text());
        return names;
    }
};

// A menu's action by object name.
inline QAction* menuItem(QMenu* menu, const QString& name) {
    return menu->findChild<QAction*>(name);
}

// The submenu of the item named, as it is once opened: some are filled only then.
inline QMenu* openedSubmenu(QMenu* menu, const QString& itemName) {
    QMenu* submenu = menuItem(menu, itemName)->menu();
    Q_EMIT submenu->aboutToShow();
    return submenu;
}

}  // namespace vm::test
