/*
 * Turns process signals into a callback on the Qt event loop through a non-blocking socket pair.
 * The handler sets an optional atomic flag and writes one byte; a notifier on the other end drains
 * the pair and calls `m_end`. Handler and object share file-level globals, hence one object at a
 * time.
 */
#include "Vellumark/app/TerminationSignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vm {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// The write end for the handler, the read end for the main loop.
int g_pipe[2] = {-1, -1};
std::atomic<std::atomic<bool>*> g_endingAtOnce = nullptr;
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<std::atomic<bool>*>::is_always_lock_free,
              "set from a signal handler");

void onSignal(int) {
    // `write` may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    if (std::atomic<bool>* ending = g_endingAtOnce.load()) ending->store(true);
    const char byte = 1;
    // Async-signal-safe; a full pipe already holds a request, which is enough.
    (void)!::write(g_pipe[0], &byte, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void()> end, std::atomic<bool>* endingAtOnce, QObject* parent)
    : QObject(parent), m_end(std::move(end)) {
    g_endingAtOnce = endingAtOnce;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) return;
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[1], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Signals that come close together merge: three waiting bytes are drained here and give
        // one call of `m_end`.
        while (::read(g_pipe[1], bytes, sizeof bytes) > 0) {
        }
        if (m_end) m_end();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    // The handlers go first, so that a later signal finds neither a closed descriptor nor a flag
    // that is gone.
    for (const int signal : kSignals) ::signal(signal, SIG_DFL);
    g_endingAtOnce = nullptr;
    m_notifier.reset();
    for (int& fd : g_pipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

}  // namespace vm
