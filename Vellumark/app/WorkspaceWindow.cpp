/*
 * Hosts the content view and puts every close through `m_closing`, which can refuse it. A close by
 * the person, by `endProgram` or by the callback given to `m_closing` arrives at the same
 * `closeEvent`. Only an accepted close abandons library work, tells the content it is disappearing
 * and emits `closed`.
 */
#include "Vellumark/app/WorkspaceWindow.h"

#include <QCloseEvent>
#include <QMenuBar>

#include "Vellumark/common/views/ViewParts.h"
#include "Vellumark/pages/AppServices.h"
#include "platform/desktop/ModalWindows.h"

namespace vm {

WorkspaceWindow::WorkspaceWindow(AppServices& services, NotificationCenter& notifications,
                                 SystemEvents& systemEvents, QWidget* parent)
    : WorkspaceWindow(new ContentView(services, notifications, systemEvents), notifications, parent) {}

// The content is made before this constructor runs because `m_closing` needs its session while the
// members are being initialised; `setCentralWidget` then takes ownership of it.
WorkspaceWindow::WorkspaceWindow(ContentView* content, NotificationCenter& notifications, QWidget* parent)
    : QMainWindow(parent), m_content(content),
      m_closing(new TemplateLibraryClosing(content->session().templateLibraryController, content->session().status,
                                           *content->session().services().mainQueue, [this] { close(); }, this)) {
    setObjectName(kIdentifier);
    setWindowTitle(kTitle);
    setCentralWidget(m_content);
    resize(kDefaultWidth, kDefaultHeight);
    // Activated while a sheet is open over it, the window hands the keyboard to the sheet.
    modalWindows::passActivationToModal(this);

    // The command group that follows the text-editing commands.
    QMenu* edit = menuBar()->addMenu(QStringLiteral("편집"));
    m_templateSearch = edit->addAction(QStringLiteral("템플릿 검색"));
    m_templateSearch->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // Only while this window is the active one: the stand-in editor's window has its own keys.
    m_templateSearch->setShortcutContext(Qt::WindowShortcut);
    // With `notifications` as the context object, the connection ends when either side is
    // destroyed.
    connect(m_templateSearch, &QAction::triggered, &notifications,
            [&notifications] { notifications.post(NotificationCenter::kFocusTemplateSearch); });
}

bool WorkspaceWindow::focusNextPrevChild(bool next) {
    // The content's own tab order is tried first; Qt's order serves only when that finds no stop.
    return viewParts::focusNextTabStop(m_content, next) || QMainWindow::focusNextPrevChild(next);
}

void WorkspaceWindow::closeEvent(QCloseEvent* event) {
    if (!m_closing->mayClose()) {
        // An ignored event keeps the window open, and none of the teardown below has begun.
        event->ignore();
        return;
    }
    m_content->session().templateLibraryController.abandonLibraryWork();
    m_content->handleDisappearance();
    QMainWindow::closeEvent(event);
    Q_EMIT closed();
}

void WorkspaceWindow::endProgram() {
    // `m_closing` is told first, so that it already knows the program is ending when `close` leads
    // to `mayClose`.
    m_closing->endProgram();
    close();
}

bool WorkspaceWindow::keepForStart() {
    // A refusal leaves the pending close untouched; it is called off only when the window stays.
    if (!m_closing->staysForStart()) return false;
    m_closing->callOff();
    return true;
}

}  // namespace vm
