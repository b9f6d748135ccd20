#pragma once

#include <QHash>
#include <QObject>
#include <QUuid>
#include <functional>
#include <memory>

#include "Vellumark/sermon/SermonDataService.h"

namespace vm {

class StatusLine;

// Reads the session's shared sermon data service, or why it could not start, at each use, so
// a service rebuilt after a pack install is the one asked next.
using SermonDataAccess = std::function<const SharedSermonDataService&()>;

// The preparation of the sermon resources for the whole window: at most one load per resource
// at a time, any number of callers waiting for it, the outcome fanned out to all of them, and
// the late outcome of a superseded run dropped. The window's appearance, the workspace, the
// header verse and a pack install all prepare or wait through it. Main thread only.
class SermonResourcePreparation : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(VoidResult)>;

    static inline const QString kServiceUnavailable = QStringLiteral("자료 서비스를 시작하지 못했습니다.");

    SermonResourcePreparation(SermonDataAccess service, StatusLine& status, QObject* parent = nullptr);
    ~SermonResourcePreparation() override;

    // The state of a resource; `idle` when it was never prepared.
    SermonResourcePreparationState sermonResourcePreparationState(const SermonDataResource& resource) const;
    const QHash<SermonDataResource, SermonResourcePreparationState>& sermonResourcePreparationStates() const {
        return m_states;
    }
    // Whether a run of the resource is in flight (its task and request identifier are held).
    bool hasRunningPreparation(const SermonDataResource& resource) const {
        return m_tasks.contains(resource);
    }

    // Makes sure the resource is or becomes ready; `retry` loads again even when it is ready or
    // loading. A ready resource answers `completion` before this returns. Every completion is
    // called once: with the outcome of the run that serves it, or with a cancellation
    // (SermonPreparationCancelledError), which callers must not show as a failure.
    void prepareSermonResource(const SermonDataResource& resource, bool retry, Completion completion = {});
    // Hands a result to every caller waiting for the resource.
    void finishSermonResourcePreparation(const SermonDataResource& resource, const VoidResult& result);
    // The person's cancellation of one resource: back to idle, waiting callers cancelled.
    void cancelSermonResourcePreparation(const SermonDataResource& resource);
    // Ends every run (the window goes away, or the service is about to be replaced): loading
    // resources go back to idle, ready and failed ones keep their state.
    void cancelAllSermonResourcePreparation();
    // Forgets every state, after the service they were about has been replaced.
    void resetSermonResourcePreparationStates();

    static bool isCancellation(const Error& error) { return error.is<SermonPreparationCancelledError>(); }

Q_SIGNALS:
    // The state of this resource changed.
    void stateChanged(const SermonDataResource& resource);

private:
    void setState(const SermonDataResource& resource, const SermonResourcePreparationState& state);
    void runFinished(const SermonDataResource& resource, const QUuid& requestID, const VoidResult& result);

    SermonDataAccess m_service;
    StatusLine& m_status;
    QHash<SermonDataResource, SermonResourcePreparationState> m_states;
    QHash<SermonDataResource, std::shared_ptr<SermonPreparation>> m_tasks;
    QHash<SermonDataResource, QUuid> m_requestIDs;
    QHash<SermonDataResource, QHash<QUuid, Completion>> m_completions;
};

}  // namespace vm
