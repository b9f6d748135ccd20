#include "platform/core/BackgroundThreads.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <mutex>

namespace vm {

QThreadPool* backgroundThreads() {
    static std::once_flag made;
    static QThreadPool* pool = nullptr;
    std::call_once(made, [] {
        pool = new QThreadPool;
        pool->setObjectName(QStringLiteral("vellumark-background"));
        pool->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        // What the program started runs to its end before the application object goes, as the
        // global pool's work does.
        qAddPostRoutine([] { pool->waitForDone(); });
    });
    return pool;
}

}  // namespace vm
