#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "platform/desktop/SingleInstance.h"

class QWidget;

namespace vm {

class MainQueue;
class ModalAlerts;

// Exactly one Vellumark per person: the start's first step, before any preference, support
// file or font is touched. A second start brings the running copy's window forward and ends, or,
// when that copy's window has closed and it is ending, waits for it to end and runs in its place;
// test mode, with its own per-session folders, is not limited.
namespace SingleInstanceStart {

// How long a second start waits for the running copy's answer, and for its window when it
// answered that it is still starting. A copy that answers that it is ending is waited for as long
// as it keeps answering so (its last saves may wait on a slow disk); when that takes longer than
// `kEndingNoticeSeconds`, the start says so until the copy has ended.
inline constexpr double kAnswerWaitSeconds = 5.0;
inline constexpr double kWindowWaitSeconds = 30.0;
inline constexpr double kEndingNoticeSeconds = 3.0;
// After the window came forward for a start, the window system's events that were already
// waiting (a click on its close box, say) are handled before the start hears that it came.
inline constexpr double kWindowEventsSeconds = 0.25;

inline const QString kAlreadyRunningMessage = QStringLiteral("Vellumark가 이미 실행 중입니다.");
inline const QString kNoAnswerDetail =
    QStringLiteral("실행 중인 Vellumark가 응답하지 않습니다. 그 창을 닫은 뒤 다시 시작해 주세요.");
inline const QString kStillEndingMessage = QStringLiteral("이전 Vellumark가 아직 저장을 마치는 중입니다.");
inline const QString kStillEndingDetail =
    QStringLiteral("끝나는 대로 이어서 시작합니다. 기다리지 않으려면 ‘시작 취소’를 누르세요.");
inline const QString kCancelStart = QStringLiteral("시작 취소");

// What the start decided: run on, holding `instance` for the life of the process (none in test
// mode or when no lock could be made), or end at once with `exitCode`.
struct Decision {
    std::unique_ptr<SingleInstance> instance;
    std::optional<int> exitCode;

    // Once the window exists: a later start's request brings it forward, the keyboard going to
    // its open sheet when there is one, unless `keep` says the window cannot stay; starts that
    // waited for it are answered once the window system's events that were waiting have been
    // handled, on `queue`'s time, and `keep` (or the window) says again that it stays.
    void bringForwardOnRequest(QWidget& window, MainQueue& queue, std::function<bool()> keep = {}) const;
    // What a signal handler sets the moment the program begins to end; null without an instance.
    std::atomic<bool>* endingFlag() const { return instance ? &instance->endingFlag() : nullptr; }
    // The window has closed and the process is ending: a later start waits for it to end.
    void markEnding() const;
    // See `SingleInstance::keepLockWhile`.
    void keepLockWhile(std::function<bool()> writes) const {
        if (instance) instance->keepLockWhile(std::move(writes));
    }
};

struct Context {
    bool isTesting = false;
    SingleInstance::Locations locations;
    SingleInstance::Options options;
    MainQueue* queue = nullptr;    // the wait for the running copy's answer
    ModalAlerts* alerts = nullptr;  // the alert when it does not answer
    std::function<void(const QString&)> reportError;  // one line on standard error
};

// Decides, then calls `completion` once, never before this call returns.
void decide(const Context& context, std::function<void(Decision)> completion);

// The program's decision over the process's own environment, on the Qt event loop.
Decision forProgram(const QStringList& arguments);

}  // namespace SingleInstanceStart

}  // namespace vm
