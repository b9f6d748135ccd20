#include "Vellumark/app/SingleInstanceStart.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "Vellumark/pages/AppEnvironment.h"
#include "platform/core/MainQueue.h"
#include "platform/desktop/ModalAlerts.h"

namespace vm::SingleInstanceStart {

namespace {

// How many windows down from `window` a top-level widget sits (its sheet 1, an alert over the
// sheet 2), or -1 when it is not one of the window's own.
int depthBelow(const QWidget* top, const QWidget& window) {
    int depth = 0;
    for (const QWidget* w = top; w; ++depth) {
        if (w == &window) return depth;
        w = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    }
    return -1;
}

// The window comes forward with its open sheets and alerts still above it (without a window
// manager nothing else keeps them there), and the keyboard goes to the topmost: the one waiting
// for an answer, as the window behind it takes no keys.
void bringForward(QWidget& window) {
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    QList<QWidget*> own;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && depthBelow(top, window) > 0) own << top;
    std::ranges::stable_sort(own, {}, [&window](QWidget* top) { return depthBelow(top, window); });
    for (QWidget* top : own) top->raise();
    (own.isEmpty() ? &window : own.last())->activateWindow();
}

}  // namespace

void Decision::bringForwardOnRequest(QWidget& window, MainQueue& queue, std::function<bool()> keep) const {
    if (!instance) return;
    const auto stays = [&window, keep] { return keep ? keep() : window.isVisible(); };
    instance->markReady(
        [&window, keep] {
            if (keep && !keep()) return false;
            bringForward(window);
            return true;
        },
        // A close that was waiting among the window system's events when the request came goes
        // first: a start then hears that this copy is ending, and runs in its place. A close
        // that waits for saves is called off as the first one was.
        [&window, &queue, stays](std::function<void(bool)> answer) {
            QPointer<QWidget> guard(&window);
            queue.postAfter(kWindowEventsSeconds, [guard, stays, answer] { answer(guard && stays()); }, guard.data());
        });
}

void Decision::markEnding() const {
    if (instance) instance->markEnding();
}

namespace {

// This process holds the lock and runs as the one copy.
Decision runAsTheOneCopy(const Context& context, std::unique_ptr<SingleInstance> instance) {
    if (!instance->isListening())
        context.reportError(QStringLiteral("Vellumark: 다음에 시작할 때 이 창을 앞으로 가져올 수 없습니다 (%1)")
                                .arg(instance->errorString()));
    return {std::move(instance), std::nullopt};
}

}  // namespace

void decide(const Context& context, std::function<void(Decision)> completion) {
    MainQueue& queue = *context.queue;
    const auto decideLater = [&queue, &completion](Decision decision) {
        auto decided = std::make_shared<Decision>(std::move(decision));
        queue.post([completion = std::move(completion), decided] { completion(std::move(*decided)); });
    };
    // A test run keeps to its own session's folders, beside a running copy too.
    if (context.isTesting) return decideLater({});

    auto instance = std::make_unique<SingleInstance>(context.locations, context.options);
    switch (instance->claim()) {
    case SingleInstance::Claim::acquired:
        return decideLater(runAsTheOneCopy(context, std::move(instance)));
    case SingleInstance::Claim::unavailable:
        // Without a lock there is no telling whether another copy runs; the person still gets
        // their program.
        context.reportError(QStringLiteral("Vellumark: 실행 잠금을 만들 수 없어 확인 없이 시작합니다 (%1)")
                                .arg(instance->errorString()));
        return decideLater({});
    case SingleInstance::Claim::heldElsewhere:
        break;
    }

    // Another copy runs: it is asked to come forward, and this process ends without touching
    // any file, unless that copy ends meanwhile and this one holds the lock. The request lives in
    // the instance, so the instance lives until it is answered.
    SingleInstance& requester = *instance;
    auto owner = std::make_shared<std::unique_ptr<SingleInstance>>(std::move(instance));
    // What the asking holds goes at the decision: the request that runs on belongs to the
    // decided instance, and must not hold the decision in turn.
    struct Asking {
        bool decided = false;
        bool alerted = false;
        std::function<void()> again;
        std::function<void(Decision)> completion;
        // Alive while the copy is heard ending and the notice has not been said.
        std::unique_ptr<QObject> endingNotice;
    };
    auto asking = std::make_shared<Asking>(Asking{false, false, nullptr, std::move(completion), nullptr});
    // Whichever comes first decides: the copy's answer, its end, or the person's answer to the
    // alert that it does not answer.
    const auto finish = [context, owner, asking](std::optional<int> exitCode) {
        if (std::exchange(asking->decided, true)) return;
        asking->again = nullptr;
        asking->endingNotice.reset();
        const auto completion = std::exchange(asking->completion, nullptr);
        completion(exitCode ? Decision{std::move(*owner), exitCode} : runAsTheOneCopy(context, std::move(*owner)));
    };
    // A copy that did not answer in time is asked on while the alert is open: a stopped copy that
    // is continued answers after all, and the alert, whose advice is then wrong, goes.
    // A copy that ends on a slow disk is waited for as long as it says it is ending; past a moment,
    // the person hears why nothing shows yet, and may give the start up.
    const auto ending = [context, asking, finish] {
        if (asking->decided || asking->endingNotice) return;
        asking->endingNotice = std::make_unique<QObject>();
        context.queue->postAfter(
            kEndingNoticeSeconds,
            [context, asking, finish] {
                if (asking->decided || std::exchange(asking->alerted, true)) return;
                context.reportError(QStringLiteral("Vellumark: ") + kStillEndingMessage);
                const Alert alert{kStillEndingMessage, kStillEndingDetail, {{kCancelStart, AlertButton::Role::cancel}}};
                context.alerts->show(alert, [finish](int) { finish(1); });
            },
            asking->endingNotice.get());
    };
    asking->again = [context, requester = &requester, asking, finish, ending] {
        const SingleInstance::Waits waits{kAnswerWaitSeconds, kWindowWaitSeconds};
        requester->requestRaise(*context.queue, waits, [context, asking, finish](SingleInstance::RaiseOutcome outcome) {
            using Outcome = SingleInstance::RaiseOutcome;
            if (asking->decided) return;
            if (outcome != Outcome::unanswered) {
                if (asking->alerted) context.alerts->withdrawOpenAlerts();
                return finish(outcome == Outcome::raised ? std::optional(0) : std::nullopt);
            }
            if (!std::exchange(asking->alerted, true)) {
                context.reportError(QStringLiteral("Vellumark: ") + kAlreadyRunningMessage + QLatin1Char(' ') +
                                    kNoAnswerDetail);
                const Alert alert{kAlreadyRunningMessage, kNoAnswerDetail,
                                  {{QStringLiteral("확인"), AlertButton::Role::defaultAction}}};
                context.alerts->show(alert, [finish](int) { finish(1); });
            }
            asking->again();
        }, ending);
    };
    asking->again();
}

Decision forProgram(const QStringList& arguments) {
    const ProcessContext process = ProcessContext::current(arguments);
    QtMainQueue queue;
    QtModalAlerts alerts(queue);
    const Context context{
        AppEnvironment::isTestProcess(process.variable, process.arguments),
        SingleInstance::Locations::forUser(qEnvironmentVariable("XDG_RUNTIME_DIR"), process.configHome, ::getuid()),
        {},
        &queue,
        &alerts,
        [](const QString& line) { std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData()); },
    };
    std::optional<Decision> decision;
    QEventLoop loop;
    decide(context, [&decision, &loop](Decision decided) {
        decision = std::move(decided);
        loop.quit();
    });
    loop.exec();
    return std::move(*decision);
}

}  // namespace vm::SingleInstanceStart
