// Work that comes back to the main thread while the program ends, in the order main() tears
// things down: the main queue first, then the application, which clears its instance before it
// waits for the thread pool. The answer must never run on the pool thread (where it would use the
// queue already gone); it is dropped. Exit status 0 when it was.
#include <QCoreApplication>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include "platform/core/MainQueue.h"

int main(int argc, char** argv) {
    std::atomic<int> answered{0};
    // An owner that outlives the application: its guard alone would let the answer through.
    QObject survivor;
    {
        QCoreApplication app(argc, argv);
        auto queue = std::make_unique<vm::QtMainQueue>();
        vm::MainQueue& answerQueue = *queue;
        for (const QPointer<QObject>& owner : {QPointer<QObject>(queue->lifetime()), QPointer<QObject>(&survivor)}) {
            (void)QtConcurrent::run([owner, &answerQueue, &answered] {
                // Ends only once the application has begun to go away, as a slow install can.
                while (QCoreApplication::instance()) std::this_thread::yield();
                vm::onMainThread(owner, [&answerQueue, &answered] {
                    ++answered;
                    answerQueue.post([] {});
                });
            });
        }
        queue.reset();
    }
    if (answered) std::fprintf(stderr, "the answer ran after its queue was gone\n");
    return answered ? 1 : 0;
}
