#include "Vellumark/app/WorkspaceWindow.h"

#include <QCloseEvent>
#include <QMenuBar>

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

void WorkspaceWindow::closeEvent(QCloseEvent* event) {
    m_content->handleDisappearance();
    QMainWindow::closeEvent(event);
    Q_EMIT closed();
}

}  // namespace vm
