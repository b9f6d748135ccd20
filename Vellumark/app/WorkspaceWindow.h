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
    // work; past its limit, or with a save that failed, the program ends all the same (a
    // termination signal).
    void endProgram();
    // A close waits for the library's file work to end.
    bool isWaitingForLibraryWork() const { return m_waitingForLibrary; }
    // A start asked for the window while a close waits for the library's work: the person wants
    // it after all, so the window stays when the work ends. An end the program must make (a
    // termination signal) is not called off.
    void callOffClose();

Q_SIGNALS:
    // The window was closed and its shut-down work has run.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Tab with the focus outside the main view (on the window itself, at the start) enters the
    // main view at its first stop, as Tab inside it goes on.
    bool focusNextPrevChild(bool next) override;

private:
    // Closing waits for the library's file work: true while the window stays for it. A close
    // asked again while it waits waits on; only what the status has named as not written past
    // the limit is given up by a close.
    bool waitForLibraryWork();

    ContentView* m_content;
    QAction* m_templateSearch = nullptr;
    bool m_waitingForLibrary = false;
    // The program must end, whatever the library's work does (a termination signal).
    bool m_endRequested = false;
    bool m_closeCalledOff = false;
    // What the status said before the close began, said again when the close is called off.
    QString m_statusBeforeClose;
};

}  // namespace vm
