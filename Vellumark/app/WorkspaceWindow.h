#pragma once

#include <QAction>
#include <QMainWindow>

#include "Vellumark/app/ContentView.h"

namespace vm {

// The program's one window, "workspace": the main view, and the menu command that focuses the
// template search. Closing it runs the main view's shut-down work.
class WorkspaceWindow : public QMainWindow {
    Q_OBJECT
public:
    static inline const QString kIdentifier = QStringLiteral("workspace");
    static inline const QString kTitle = QStringLiteral("Vellumark");
    static constexpr int kDefaultWidth = 1120;
    static constexpr int kDefaultHeight = 800;

    WorkspaceWindow(AppServices& services, NotificationCenter& notifications, SystemEvents& systemEvents,
                    QWidget* parent = nullptr);
    // For tests: a content view made by the caller.
    WorkspaceWindow(ContentView* content, NotificationCenter& notifications, QWidget* parent = nullptr);

    ContentView* contentView() const { return m_content; }
    QAction* templateSearchAction() const { return m_templateSearch; }

Q_SIGNALS:
    // The window was closed and its shut-down work has run.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ContentView* m_content;
    QAction* m_templateSearch = nullptr;
};

}  // namespace vm
