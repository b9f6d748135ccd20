#pragma once

#include <QObject>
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
    explicit TerminationSignals(std::function<void()> end, QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    std::function<void()> m_end;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace vm
