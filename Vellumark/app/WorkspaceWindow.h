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

    // How long closing waits for the template library's file work before it tells what was not
    // written.
    static constexpr double kLibraryWorkLimitSeconds = 15;
    // Ends the program as closing the window does, through the same wait for the library's file
    // work; past its limit the program ends all the same (a termination signal). A close or an end
    // asked again while it waits ends at once.
    void endProgram();

Q_SIGNALS:
    // The window was closed and its shut-down work has run.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Tab with the focus outside the main view (on the window itself, at the start) enters the
    // main view at its first stop, as Tab inside it goes on.
    bool focusNextPrevChild(bool next) override;

private:
    // Closing waits for the library's file work: true while it has not ended.
    bool waitForLibraryWork();

    ContentView* m_content;
    QAction* m_templateSearch = nullptr;
    bool m_waitingForLibrary = false;
    // The library's work has ended or was told: the next close goes ahead.
    bool m_mayClose = false;
    // The program must end, whatever the library's work does (a termination signal).
    bool m_endRequested = false;
};

}  // namespace vm
