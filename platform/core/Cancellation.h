#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "platform/core/Error.h"

namespace vm {

// A shared cancellation flag for one piece of asynchronous work. Copies share the flag.
// Work checks `isCancelled()` where it must, and may register a handler that stops it at
// once (aborting a network request, for example).
class CancellationToken {
public:
    CancellationToken();

    // Sets the flag and runs every registered handler once, on the calling thread.
    void cancel() const;
    bool isCancelled() const;
    // Runs `handler` when the token is cancelled, or at once when it already is.
    void onCancel(std::function<void()> handler) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// The failure of work that was cancelled. Callers report it as a cancellation, never as an error.
struct CancellationError final : ErrorBase {
    QString description() const override { return QStringLiteral("작업을 취소했습니다."); }
};

}  // namespace vm
