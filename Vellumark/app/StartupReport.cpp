#include "Vellumark/app/StartupReport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <utility>

#include <unistd.h>

#include "Vellumark/app/WorkspaceWindow.h"
#include "Vellumark/common/views/LazyColumn.h"

namespace vm {

std::unique_ptr<StartupReport> StartupReport::fromEnvironment(QCoreApplication& application) {
    bool ok = false;
    const int descriptor = qEnvironmentVariableIntValue(kVariable, &ok);
    if (!ok || descriptor < 0) return nullptr;
    return std::unique_ptr<StartupReport>(new StartupReport(application, descriptor));
}

StartupReport::StartupReport(QCoreApplication& application, int descriptor)
    : m_application(application), m_descriptor(descriptor) {
    // The program it starts (a browser, say) has nothing to write there.
    qunsetenv(kVariable);
    m_application.installEventFilter(this);
}

StartupReport::~StartupReport() {
    if (m_descriptor >= 0) ::close(m_descriptor);
}

void StartupReport::write(const QByteArray& line) {
    if (m_descriptor < 0) return;
    // A reader that went away is no reason to stop the program.
    (void)!::write(m_descriptor, line.constData(), size_t(line.size()));
}

bool StartupReport::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    // Each line is written on the turn after the paint, once the window's whole frame is painted
    // and handed to the display.
    if (!m_framed && widget->window()->objectName() == WorkspaceWindow::kIdentifier) {
        m_framed = true;
        QMetaObject::invokeMethod(this, [this] { write("frame\n"); }, Qt::QueuedConnection);
    }
    // A card is a row in the list's viewport.
    QWidget* viewport = widget->parentWidget();
    auto* list = viewport ? qobject_cast<LazyColumn*>(viewport->parentWidget()) : nullptr;
    if (!list || list->viewport() != viewport || list->objectName() != QLatin1String("templateCardList") ||
        list->count() == 0)
        return false;
    m_application.removeEventFilter(this);
    QMetaObject::invokeMethod(
        this,
        [this, line = "list " + QByteArray::number(list->count()) + '\n'] {
            write(line);
            ::close(std::exchange(m_descriptor, -1));
        },
        Qt::QueuedConnection);
    return false;
}

}  // namespace vm
