#include "Vellumark/templates/TemplateLibraryClosing.h"

#include "Vellumark/common/StatusLine.h"
#include "Vellumark/templates/TemplateLibraryController.h"
#include "platform/core/Error.h"
#include "platform/core/MainQueue.h"

namespace vm {

namespace {

using State = TemplateLibraryWrites::State;
using Changes = QList<TemplateLibraryWrites::Change>;

QString listed(const QStringList& work) { return work.join(QStringLiteral(", ")); }

bool anyFailed(const Changes& changes) {
    return std::any_of(changes.cbegin(), changes.cend(), [](const auto& change) { return change.state == State::failed; });
}

Changes without(Changes changes, State state) {
    changes.removeIf([state](const auto& change) { return change.state == state; });
    return changes;
}

// How much a close leaves of a change: nothing lost but the disk's word, the change itself while
// it is written, and surely the change once its write failed.
int weight(State state) {
    switch (state) {
        case State::inPlace:
            return 0;
        case State::writing:
            return 1;
        case State::failed:
            return 2;
    }
    return 2;
}

}  // namespace

TemplateLibraryClosing::TemplateLibraryClosing(TemplateLibraryController& library, StatusLine& status,
                                               MainQueue& queue, std::function<void()> close, QObject* parent)
    : QObject(parent), m_library(library), m_status(status), m_queue(queue), m_close(std::move(close)) {
    connect(&library, &TemplateLibraryController::libraryJobAnswered, this, &TemplateLibraryClosing::reconsider);
    connect(&library, &TemplateLibraryController::libraryChangesPlaced, this, &TemplateLibraryClosing::reconsider);
    // While the window waits to close, the line that says so stays: people close again when a
    // success line makes the window look done.
    connect(&status, &StateSlice::changed, this, [this] {
        if (m_stage == Stage::waiting && !m_speaking) show(decide(false));
    });
}

TemplateLibraryClosing::Verdict TemplateLibraryClosing::decide(bool asked) const {
    using Kind = Verdict::Kind;
    const bool answering = m_library.hasLibraryWrites();
    Changes left = m_library.writes()->unsettled();
    // Once every write has answered, nothing in the file waits for its last step.
    if (!answering) left = without(left, State::inPlace);
    if (left.isEmpty() && !answering) return {Kind::go, {}, true};
    // A signal's end waits for the writes up to the limit, then goes whatever step they are at:
    // a change in the file stays there, and the log says what the file lacks.
    if (m_ending) return {(!answering || m_limitPassed) ? Kind::go : Kind::wait, {}, !answering};
    // The person has read all that this close leaves.
    if (asked && !left.isEmpty() && wasTold(left)) return {Kind::go, {}, !answering};
    // Saves failed, and nothing is on its way that could still write them.
    if (!answering) return {Kind::tell, left, true};
    if (m_limitPassed && !left.isEmpty()) return {Kind::tell, left, false};
    // Being written, or written with the answer on its way (it may have failed).
    return {Kind::wait, {}, false};
}

bool TemplateLibraryClosing::mayClose() {
    const auto go = [this] {
        m_stage = Stage::closed;
        m_limitPassed = false;
        stopLimit();
        return true;
    };
    if (m_stage == Stage::closing || m_stage == Stage::closed) return go();
    const Verdict verdict = decide(true);
    if (verdict.kind == Verdict::Kind::go) return go();
    // Nothing to wait for: the next close decides.
    if (verdict.settled) {
        tell(verdict.named);
        return false;
    }
    // People close twice when a window does not go at once: every close waits, and says what is
    // still being written, or, past the limit, what it would leave.
    if (m_stage == Stage::open) m_statusBeforeClose = m_status.status();
    m_stage = Stage::waiting;
    if (!m_limit && !m_limitPassed) startLimit();
    show(verdict);
    return false;
}

void TemplateLibraryClosing::endProgram() { m_ending = true; }

bool TemplateLibraryClosing::staysForStart() const { return !m_ending && m_stage != Stage::closed; }

void TemplateLibraryClosing::callOff() {
    if (!staysForStart() || m_stage == Stage::open) return;
    m_stage = Stage::open;
    m_limitPassed = false;
    delete m_pendingClose;
    const Changes left = m_library.writes()->unsettled();
    // A line that named what a close leaves stays while it is true.
    if (!left.isEmpty() && wasTold(left)) return tell(left);
    const QStringList writing = TemplateLibraryWrites::labels(without(left, State::failed));
    say(writing.isEmpty() ? m_statusBeforeClose : kStillWritingPrefix + listed(writing) + kStillWritingSuffix);
}

void TemplateLibraryClosing::reconsider() {
    if (!m_library.hasLibraryWrites()) {
        stopLimit();
        m_limitPassed = false;
    }
    if (m_stage == Stage::open) return keepToldLineTrue();
    if (m_stage != Stage::waiting) return;
    const Verdict verdict = decide(false);
    if (verdict.kind == Verdict::Kind::go) return closeLater();
    if (verdict.settled) {
        // A save failed meanwhile: its edits stay in the window, and the next close, told that
        // it drops them, goes.
        m_stage = Stage::open;
        return tell(verdict.named);
    }
    show(verdict);
}

void TemplateLibraryClosing::show(const Verdict& verdict) {
    switch (verdict.kind) {
        case Verdict::Kind::go:
            return;
        case Verdict::Kind::tell:
            return tell(verdict.named);
        case Verdict::Kind::wait:
            say(waitingLine());
            // A line that named what a close leaves is no longer what it leaves.
            if (const Changes left = m_library.writes()->unsettled();
                !m_told.isEmpty() && (left.isEmpty() || !wasTold(left)))
                forgetTold();
            return;
    }
}

void TemplateLibraryClosing::say(const QString& line) {
    if (m_status.status() == line) return;
    m_speaking = true;
    m_status.setStatus(line);
    m_speaking = false;
}

QString TemplateLibraryClosing::waitingLine() const {
    const QStringList writing = TemplateLibraryWrites::labels(without(m_library.writes()->unsettled(), State::failed));
    // Written, with the answer on its way to the window.
    return kWaitingPrefix + (writing.isEmpty() ? TemplateLibraryController::kSaveJob : listed(writing)) +
           kWaitingSuffix;
}

QString TemplateLibraryClosing::toldLine(const Changes& changes) {
    const Changes unwritten = without(changes, State::inPlace);
    const QStringList unconfirmed = TemplateLibraryWrites::labels(TemplateLibraryWrites::inState(changes, State::inPlace));
    if (unwritten.isEmpty()) return kUnconfirmedPrefix + listed(unconfirmed) + kCloseWithoutWaitingSuffix;
    return (anyFailed(unwritten) ? kUnsavedPrefix : kUnfinishedPrefix) +
           listed(TemplateLibraryWrites::labels(unwritten)) +
           (unconfirmed.isEmpty() ? QString() : kUnconfirmedBeside + listed(unconfirmed)) + kCloseAgainSuffix;
}

void TemplateLibraryClosing::tell(const Changes& changes) {
    const QString before = std::exchange(m_toldLine, toldLine(changes));
    m_told.clear();
    for (const auto& change : changes) m_told.insert(change.number, change.state);
    say(m_toldLine);
    if (before != m_toldLine && !before.isEmpty()) m_status.endFailure(before);
}

void TemplateLibraryClosing::forgetTold() {
    m_told.clear();
    if (const QString before = std::exchange(m_toldLine, {}); !before.isEmpty()) m_status.endFailure(before);
}

bool TemplateLibraryClosing::wasTold(const Changes& changes) const {
    return std::all_of(changes.cbegin(), changes.cend(), [this](const auto& change) {
        const auto told = m_told.constFind(change.number);
        return told != m_told.cend() && weight(change.state) <= weight(*told);
    });
}

void TemplateLibraryClosing::keepToldLineTrue() {
    if (m_told.isEmpty()) return;
    const bool answering = m_library.hasLibraryWrites();
    Changes left = m_library.writes()->unsettled();
    if (!answering) left = without(left, State::inPlace);
    const bool onScreen = m_status.status() == m_toldLine;
    if (!left.isEmpty()) {
        if (onScreen) tell(left);
        return;
    }
    // Everything it named is written: the line goes, for what is still on its way, else for the
    // ready line.
    if (onScreen) say(answering ? kStillWritingPrefix + TemplateLibraryController::kSaveJob + kStillWritingSuffix
                                : StatusLine::kInitial);
    forgetTold();
}

void TemplateLibraryClosing::stopLimit() {
    // Not deleted at once: the limit's own task may be the caller.
    if (m_limit) m_limit->deleteLater();
    m_limit = nullptr;
}

void TemplateLibraryClosing::startLimit() {
    m_limit = new QObject(this);
    m_queue.postAfter(kLimitSeconds, [this] { limitPassed(); }, m_limit);
}

void TemplateLibraryClosing::limitPassed() {
    stopLimit();
    if (!m_library.hasLibraryWrites()) return;
    const Changes left = m_library.writes()->unsettled();
    if (const Changes unwritten = without(left, State::inPlace); !unwritten.isEmpty())
        logTechnicalDetail(QStringLiteral("template library: still not written after %1 s: %2")
                               .arg(kLimitSeconds)
                               .arg(listed(TemplateLibraryWrites::labels(unwritten))));
    if (const Changes inPlace = TemplateLibraryWrites::inState(left, State::inPlace); !inPlace.isEmpty())
        logTechnicalDetail(
            QStringLiteral("template library: in the file, but the folder's sync after it had not ended after %1 s: %2")
                .arg(kLimitSeconds)
                .arg(listed(TemplateLibraryWrites::labels(inPlace))));
    if (m_stage == Stage::waiting) {
        m_limitPassed = true;
        return reconsider();
    }
    // Said whether or not a close still waits: a close called off by a start is told too, so
    // that the close that then ends at once has been warned.
    if (m_stage == Stage::open && !left.isEmpty()) tell(left);
}

void TemplateLibraryClosing::closeLater() {
    m_stage = Stage::closing;
    m_limitPassed = false;
    m_pendingClose = new QObject(this);
    // On a later turn: the answer may come while the close that asked is still running.
    m_queue.post(
        [this] {
            m_pendingClose->deleteLater();
            m_pendingClose = nullptr;
            m_close();
        },
        m_pendingClose);
}

}  // namespace vm
