#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>

#include "Vellumark/pages/AppServices.h"
#include "platform/desktop/DesktopServices.h"
#include "platform/desktop/QtPasteboard.h"
#include "platform/simulated/SimulatedDesktop.h"
#include "platform/simulated/SimulatedPages.h"
#include "platform/simulated/SimulatedPagesWindow.h"

namespace {

constexpr qint32 kSimulatedPagesPid = 424242;

// Makes the program the frontmost application of the simulated desktop whenever its
// window gains the focus.
class FrontmostTracker : public QObject {
public:
    FrontmostTracker(vm::SimulatedDesktop& desktop, qint32 pid) : m_desktop(desktop), m_pid(pid) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate) m_desktop.setFrontmost(m_pid);
        return QObject::eventFilter(watched, event);
    }

private:
    vm::SimulatedDesktop& m_desktop;
    qint32 m_pid;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellumark"));
    QApplication::setOrganizationName(QStringLiteral("Vellumark"));
    const bool withPagesWindow = !QApplication::arguments().contains(QStringLiteral("--no-pages-window"));

    // The desktop: the system clipboard, and the word-processor stand-in in its own window.
    const qint32 ownPid = static_cast<qint32>(QCoreApplication::applicationPid());
    auto simulatedQueue = std::make_shared<vm::QtMainQueue>();
    auto pasteboard = std::make_shared<vm::QtPasteboard>(QApplication::clipboard());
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
    desktopServices.owned = {simulatedQueue, pasteboard, desktop, pages};

    auto services = vm::AppServices::forProgram(QApplication::arguments(), std::move(desktopServices));

    // Until the main view lands, the window says only what it is.
    QMainWindow window;
    window.setObjectName(QStringLiteral("workspace"));
    window.setWindowTitle(QStringLiteral("Vellumark"));
    auto* label = new QLabel(QStringLiteral("Vellumark"));
    label->setObjectName(QStringLiteral("placeholderTitle"));
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPointSize(28);
    label->setFont(font);
    window.setCentralWidget(label);
    window.resize(1120, 800);
    FrontmostTracker tracker(*desktop, ownPid);
    window.installEventFilter(&tracker);
    desktop->setActivationHandler(ownPid, [&window] {
        window.raise();
        window.activateWindow();
    });

    std::unique_ptr<vm::SimulatedPagesWindow> pagesWindow;
    if (pages) {
        pagesWindow = std::make_unique<vm::SimulatedPagesWindow>(*pages, *desktop);
        pagesWindow->show();
    }
    window.show();
    return app.exec();
}
