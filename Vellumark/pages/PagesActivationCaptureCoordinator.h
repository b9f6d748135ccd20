/*
 * Runs a chain of callbacks that ends in one call of `completion`, with either a snapshot or an
 * error. The functions are moved into one shared constant object, which the scheduled closures
 * hold, so they outlive the call that started the chain. Permission and the window are settled
 * before activation; everything after it happens in scheduled checks that compare against that
 * same window. The scheduler has to run each job it is given, because after activation the outcome
 * comes only from there.
 */
#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

#include "platform/core/Error.h"

namespace vm {

// Brings an application to the front and reads its selection once it is ready: notes the
// window that had the focus, asks for activation, then checks up to `maximumAttempts`
// times that the application is frontmost with the same window and a settled editor.
// Knows nothing of Accessibility: every look at the outside world is handed in.
namespace PagesActivationCaptureCoordinator {

template <class Window>
struct Attribute {
    // Empty when no window could be had; `errorCode` then travels into the failure that is
    // reported.
    std::optional<Window> value;
    qint32 errorCode = 0;
};

struct Failure {
    enum class Kind {
        noPreactivationWindow,
        activeWindowChanged,
        activationNotAllowed,
        activationRequest,
        notFrontmost
    };
    Kind kind = Kind::activationNotAllowed;
    qint32 focusedWindowError = 0;  // noPreactivationWindow
    qint32 mainWindowError = 0;     // noPreactivationWindow
    qint32 errorCode = 0;           // activeWindowChanged

    static Failure noPreactivationWindow(qint32 focused, qint32 main) {
        return {Kind::noPreactivationWindow, focused, main, 0};
    }
    static Failure activeWindowChanged(qint32 code) { return {Kind::activeWindowChanged, 0, 0, code}; }
    static Failure of(Kind kind) { return {kind, 0, 0, 0}; }
};

template <class Window, class Snapshot>
struct Functions {
    std::function<bool()> canActivate;
    std::function<Attribute<Window>()> preactivationFocusedWindow;
    std::function<Attribute<Window>()> preactivationMainWindow;
    std::function<bool()> activate;
    // Used for the first check and for each retry, so the pause between attempts is whatever this
    // function makes it.
    std::function<void(std::function<void()>)> scheduleAfterActivation;
    std::function<bool()> isFrontmost;
    std::function<Attribute<Window>()> activeFocusedWindow;
    std::function<bool(const Window&, const Window&)> sameWindow;
    std::function<bool(const Window&)> isEditorReady;
    std::function<Result<Snapshot>(const Window&)> capture;
    std::function<Error(const Failure&)> failure;
    std::function<void(Result<Snapshot>)> completion;
};

namespace detail {
// `attemptsRemaining` includes the current check: a start of 3 gives checks at 3, 2 and 1, and the
// one at 1 does not reschedule. A start of 0 or less still makes one check.
template <class Window, class Snapshot>
void checkReadiness(std::shared_ptr<const Functions<Window, Snapshot>> f, Window w, int attemptsRemaining) {
    const auto again = [f, w, attemptsRemaining] {
        f->scheduleAfterActivation(
            [f, w, attemptsRemaining] { checkReadiness<Window, Snapshot>(f, w, attemptsRemaining - 1); });
    };
    // Lost permission ends the chain at once, while the conditions below are retried as long as
    // attempts remain.
    if (!f->canActivate()) {
        f->completion(std::unexpected(f->failure(Failure::of(Failure::Kind::activationNotAllowed))));
        return;
    }
    if (!f->isFrontmost()) {
        if (attemptsRemaining > 1) return again();
        f->completion(std::unexpected(f->failure(Failure::of(Failure::Kind::notFrontmost))));
        return;
    }
    const Attribute<Window> focused = f->activeFocusedWindow();
    // A focused window that cannot be read is treated like a different one; the last attempt's
    // error code is the one reported.
    if (!focused.value || !f->sameWindow(w, *focused.value)) {
        if (attemptsRemaining > 1) return again();
        f->completion(std::unexpected(f->failure(Failure::activeWindowChanged(focused.errorCode))));
        return;
    }
    // An unsettled editor is no failure of its own: on the last attempt the capture is tried
    // anyway and its result decides.
    if (attemptsRemaining > 1 && !f->isEditorReady(w)) return again();
    f->completion(f->capture(w));
}
}  // namespace detail

// Delivers exactly one outcome through `functions.completion`.
template <class Window, class Snapshot>
void capture(int maximumAttempts, Functions<Window, Snapshot> functions) {
    auto f = std::make_shared<const Functions<Window, Snapshot>>(std::move(functions));
    if (!f->canActivate()) {
        f->completion(std::unexpected(f->failure(Failure::of(Failure::Kind::activationNotAllowed))));
        return;
    }
    std::optional<Window> w;
    const Attribute<Window> focused = f->preactivationFocusedWindow();
    // The main window is asked for only when no focused window is found, and the failure carries
    // both error codes when neither is.
    if (focused.value) {
        w = focused.value;
    } else {
        const Attribute<Window> main = f->preactivationMainWindow();
        if (!main.value) {
            f->completion(std::unexpected(
                f->failure(Failure::noPreactivationWindow(focused.errorCode, main.errorCode))));
            return;
        }
        w = main.value;
    }
    // Asked again because the window lookups ran since the first check.
    if (!f->canActivate()) {
        f->completion(std::unexpected(f->failure(Failure::of(Failure::Kind::activationNotAllowed))));
        return;
    }
    if (!f->activate()) {
        f->completion(std::unexpected(f->failure(Failure::of(Failure::Kind::activationRequest))));
        return;
    }
    f->scheduleAfterActivation([f, window = *w, maximumAttempts] {
        detail::checkReadiness<Window, Snapshot>(f, window, maximumAttempts);
    });
}

}  // namespace PagesActivationCaptureCoordinator
}  // namespace vm
