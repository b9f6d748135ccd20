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

// How long a second start waits for the running copy's answer, for its window when it answered
// that it is still starting, and for its end when it answered that it is ending. The last covers
// the ending copy's own limits for what it finishes (the library's saves 15 s when a signal ends
// it, then a Pages operation 30 s and the reader's saves 2 s), with room to spare.
inline constexpr double kAnswerWaitSeconds = 5.0;
inline constexpr double kWindowWaitSeconds = 30.0;
inline constexpr double kEndingWaitSeconds = 60.0;

inline const QString kAlreadyRunningMessage = QStringLiteral("Vellumark가 이미 실행 중입니다.");
inline const QString kNoAnswerDetail =
    QStringLiteral("실행 중인 Vellumark가 응답하지 않습니다. 그 창을 닫은 뒤 다시 시작해 주세요.");

// What the start decided: run on, holding `instance` for the life of the process (none in test
// mode or when no lock could be made), or end at once with `exitCode`.
struct Decision {
    std::unique_ptr<SingleInstance> instance;
    std::optional<int> exitCode;

    // Once the window exists: a later start's request brings it forward, the keyboard going to
    // its open sheet when there is one, unless `keep` says the window cannot stay; starts that
    // waited for it are answered.
    void bringForwardOnRequest(QWidget& window, std::function<bool()> keep = {}) const;
    // What a signal handler sets the moment the program begins to end; null without an instance.
    std::atomic<bool>* endingFlag() const { return instance ? &instance->endingFlag() : nullptr; }
    // The window has closed and the process is ending: a later start waits for it to end.
    void markEnding() const;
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
