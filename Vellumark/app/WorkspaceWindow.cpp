#include "Vellumark/app/WorkspaceWindow.h"

#include <utility>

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
    m_content->session().templateLibraryController.abandonLibraryWork();
    m_content->handleDisappearance();
    QMainWindow::closeEvent(event);
    Q_EMIT closed();
}

void WorkspaceWindow::endProgram() {
    m_endRequested = true;
    close();
}

void WorkspaceWindow::callOffClose() {
    if (!m_waitingForLibrary || m_endRequested || m_closeCalledOff) return;
    m_closeCalledOff = true;
    m_content->session().status.setStatus(m_statusBeforeClose);
}

bool WorkspaceWindow::waitForLibraryWork() {
    MainSession& session = m_content->session();
    TemplateLibraryController& library = session.templateLibraryController;
    // Nothing left, or only what the status named past the limit: the close goes ahead.
    if (!library.hasLibraryJobs() || library.libraryJobsWereTold()) return false;
    // People close twice when a window does not go at once: every close waits, and says what is
    // still being written.
    const QStringList writing = library.unfinishedLibraryWork();
    if (!m_waitingForLibrary) m_statusBeforeClose = session.status.status();
    m_closeCalledOff = false;
    session.status.setStatus(TemplateLibraryController::kSavingBeforeClosingPrefix +
                             (writing.isEmpty() ? TemplateLibraryController::kSaveJob
                                                : writing.join(QStringLiteral(", "))) +
                             TemplateLibraryController::kSavingBeforeClosingSuffix);
    if (m_waitingForLibrary) return true;
    m_waitingForLibrary = true;
    library.whenLibraryJobsEnd(kLibraryWorkLimitSeconds, [this](const QStringList& unfinished) {
        m_waitingForLibrary = false;
        if (std::exchange(m_closeCalledOff, false)) return;
        TemplateLibraryController& library = m_content->session().templateLibraryController;
        if (!unfinished.isEmpty()) {
            m_content->session().status.setStatus(TemplateLibraryController::kUnfinishedAtClosingPrefix +
                                                  library.notWrittenLibraryWork().join(QStringLiteral(", ")) +
                                                  TemplateLibraryController::kUnfinishedAtClosingSuffix);
        }
        // Past the limit, or with a save that failed (its failure is the status), a person reads
        // what was not written before closing again; a signal ends all the same.
        if ((!unfinished.isEmpty() || !library.unwrittenChanges().isEmpty()) && !m_endRequested) return;
        // On a later turn: the answer may come while the close that asked is still running.
        m_content->session().services().mainQueue->post([this] { close(); }, this);
    });
    return true;
}

}  // namespace vm
