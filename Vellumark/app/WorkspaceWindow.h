#pragma once

#include <QAction>
#include <QMainWindow>

#include "Vellumark/app/ContentView.h"
#include "Vellumark/templates/TemplateLibraryClosing.h"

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

    // Ends the program as closing the window does, through the same wait for the library's
    // writes; past its limit, or with a save that failed, the program ends all the same (a
    // termination signal).
    void endProgram();
    // A start asks for the window: true when it stays, a close under way called off; false when
    // the window has gone or the program is ending, and must not come back.
    bool keepForStart();

Q_SIGNALS:
    // The window was closed and its shut-down work has run.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Tab with the focus outside the main view (on the window itself, at the start) enters the
    // main view at its first stop, as Tab inside it goes on.
    bool focusNextPrevChild(bool next) override;

private:
    ContentView* m_content;
    QAction* m_templateSearch = nullptr;
    TemplateLibraryClosing* m_closing;
};

}  // namespace vm
