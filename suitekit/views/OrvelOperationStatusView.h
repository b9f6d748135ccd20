#pragma once

#include <functional>

#include "suitekit/OrvelOperationStatus.h"
#include "suitekit/views/OrvelViewParts.h"

namespace vm {

// Shows one long operation's status: a spinner while it runs, its headline and detail, and a
// cancel button while a cancellable operation runs. The owner replaces the status; the view
// never changes it, and its button only asks for cancellation.
class OrvelOperationStatusView : public orvel::ContentHost {
    Q_OBJECT
public:
    OrvelOperationStatusView(OrvelOperationStatus status, std::function<void()> requestCancel = {},
                             QWidget* parent = nullptr);

    const OrvelOperationStatus& status() const { return m_status; }
    void setStatus(OrvelOperationStatus status);

private:
    void rebuild();

    OrvelOperationStatus m_status;
    std::function<void()> m_requestCancel;
};

}  // namespace vm
