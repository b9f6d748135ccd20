#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace vm {

// SIGTERM, SIGINT and SIGHUP end the program the way closing its window does: each signal
// becomes a call of `end` on the main thread (the handler only writes a byte to a pipe that the
// main loop reads). One at a time in a process; the default handling returns when it goes.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // `endingAtOnce`, when given, is set by the handler itself, the moment the signal comes:
    // other threads know the program is ending before the main loop has turned.
    explicit TerminationSignals(std::function<void()> end, std::atomic<bool>* endingAtOnce = nullptr,
                                QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    std::function<void()> m_end;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace vm
