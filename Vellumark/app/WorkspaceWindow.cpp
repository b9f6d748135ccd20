#include "Vellumark/app/WorkspaceWindow.h"

#include <QCloseEvent>
#include <QMenuBar>

#include "Vellumark/common/views/ViewParts.h"
#include "Vellumark/pages/AppServices.h"

namespace vm {

WorkspaceWindow::WorkspaceWindow(AppServices& services, NotificationCenter& notifications,
                                 SystemEvents& systemEvents, QWidget* parent)
    : WorkspaceWindow(new ContentView(services, notifications, systemEvents), notifications, parent) {}

WorkspaceWindow::WorkspaceWindow(ContentView* content, NotificationCenter& notifications, QWidget* parent)
    : QMainWindow(parent), m_content(content) {
    setObjectName(kIdentifier);
    setWindowTitle(kTitle);
    setCentralWidget(m_content);
    resize(kDefaultWidth, kDefaultHeight);

    // The command group that follows the text-editing commands.
    QMenu* edit = menuBar()->addMenu(QStringLiteral("편집"));
    m_templateSearch = edit->addAction(QStringLiteral("템플릿 검색"));
    m_templateSearch->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // Only while this window is the active one: the stand-in editor's window has its own keys.
    m_templateSearch->setShortcutContext(Qt::WindowShortcut);
    connect(m_templateSearch, &QAction::triggered, &notifications,
            [&notifications] { notifications.post(NotificationCenter::kFocusTemplateSearch); });
}

bool WorkspaceWindow::focusNextPrevChild(bool next) {
    return viewParts::focusNextTabStop(m_content, next) || QMainWindow::focusNextPrevChild(next);
}

void WorkspaceWindow::closeEvent(QCloseEvent* event) {
    if (waitForLibraryWork()) {
        event->ignore();
        return;
    }
    m_content->handleDisappearance();
    QMainWindow::closeEvent(event);
    Q_EMIT closed();
}

void WorkspaceWindow::endProgram() {
    m_endRequested = true;
    close();
}

bool WorkspaceWindow::waitForLibraryWork() {
    MainSession& session = m_content->session();
    TemplateLibraryController& library = session.templateLibraryController;
    if (m_mayClose || !library.hasLibraryJobs() || m_waitingForLibrary) {
        // Asked again while it waits: the person or the system insists, and what is left was told.
        library.abandonLibraryJobs();
        return false;
    }
    // An edit the window shows is never dropped unsaid: the window stays until the file work has
    // ended, or says what it could not write.
    m_waitingForLibrary = true;
    session.status.setStatus(TemplateLibraryController::kSavingBeforeClosing);
    library.whenLibraryJobsEnd(kLibraryWorkLimitSeconds, [this](const QStringList& unfinished) {
        m_waitingForLibrary = false;
        if (!unfinished.isEmpty()) {
            m_content->session().status.setStatus(TemplateLibraryController::kUnfinishedAtClosingPrefix +
                                                  unfinished.join(QStringLiteral(", ")));
            // Asked by a person, the window stays so the message is read; a signal ends all the same.
            if (!m_endRequested) return;
        }
        m_mayClose = true;
        // On a later turn: the answer may come while the close that asked is still running.
        m_content->session().services().mainQueue->post([this] { close(); }, this);
    });
    return true;
}

}  // namespace vm
