#include "Vellumark/doctrine/views/DoctrineExampleWindow.h"

#include <QApplication>

#include "DoctrineDisciplineUI/views/DoctrineDisciplineSyntheticExample.h"
#include "platform/core/MainQueue.h"
#include "platform/desktop/UrlOpener.h"

namespace vm::DoctrineExampleWindow {

// Builds the example reader and blocks in the event loop. The queue, clock and opener are declared
// before the window that points at them, because locals are destroyed in reverse order and the
// window must go first.
int run() {
    QtMainQueue queue;
    SystemClock clock;
    DesktopUrlOpener urlOpener;
    DoctrineDisciplineSyntheticExample example(DoctrineDisciplineView::Environment{
        {&queue, &clock, std::make_shared<ThreadPoolDoctrineWork>()}, &urlOpener, {}});
    example.setWindowTitle(kTitle);
    example.resize(1120, 800);
    example.show();
    return QApplication::exec();
}

}  // namespace vm::DoctrineExampleWindow
