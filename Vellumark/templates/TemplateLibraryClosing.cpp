#include "Vellumark/templates/TemplateLibraryClosing.h"

#include "Vellumark/common/StatusLine.h"
#include "Vellumark/templates/TemplateLibraryController.h"
#include "platform/core/Error.h"
#include "platform/core/MainQueue.h"

namespace vm {

namespace {

using State = TemplateLibraryWrites::State;

QString listed(const QStringList& work) { return work.join(QStringLiteral(", ")); }

bool anyFailed(const QList<TemplateLibraryWrites::Change>& changes) {
    return std::any_of(changes.cbegin(), changes.cend(), [](const auto& change) { return change.state == State::failed; });
}

}  // namespace

TemplateLibraryClosing::TemplateLibraryClosing(TemplateLibraryController& library, StatusLine& status,
                                               MainQueue& queue, std::function<void()> close, QObject* parent)
    : QObject(parent), m_library(library), m_status(status), m_queue(queue), m_close(std::move(close)) {
    connect(&library, &TemplateLibraryController::libraryJobAnswered, this, &TemplateLibraryClosing::jobAnswered);
    connect(&library, &TemplateLibraryController::libraryChangesPlaced, this, &TemplateLibraryClosing::changesPlaced);
    // While the window waits to close, the line that says so stays: people close again when a
    // success line makes the window look done.
    connect(&status, &StateSlice::changed, this, [this] {
        if (m_stage == Stage::waiting && !m_speaking) showWaitingLine();
    });
}

bool TemplateLibraryClosing::mayClose() {
    const auto go = [this] {
        m_stage = Stage::closed;
        m_pastLimit = false;
        stopLimit();
        return true;
    };
    if (m_stage == Stage::closing || m_stage == Stage::closed) return go();
    const Changes owed = m_library.writes()->owed();
    const bool writing = m_library.hasLibraryWrites();
    // A signal's end goes once nothing is being written, whatever failed.
    if (m_ending && !writing) return go();
    if (!m_ending) {
        // The person has read all that this close drops.
        if (!owed.isEmpty() && wasTold(owed)) return go();
        if (!writing) {
            if (owed.isEmpty()) return go();
            // Saves failed, and nothing is on its way that could still write them.
            tell(owed);
            return false;
        }
    }
    // People close twice when a window does not go at once: every close waits, and says what is
    // still being written, or, past the limit, what it would drop. A write whose answer is on its
    // way is waited for too: it may have failed.
    if (m_stage == Stage::open) m_statusBeforeClose = m_status.status();
    m_stage = Stage::waiting;
    if (!m_limit) startLimit();
    showWaitingLine();
    return false;
}

void TemplateLibraryClosing::endProgram() { m_ending = true; }

bool TemplateLibraryClosing::callOff() {
    if (m_ending || m_stage == Stage::closed) return false;
    if (m_stage == Stage::open) return true;
    m_stage = Stage::open;
    m_pastLimit = false;
    delete m_pendingClose;
    const Changes owed = m_library.writes()->owed();
    // A line that named what a close drops stays while it is true.
    if (!owed.isEmpty() && wasTold(owed)) return true;
    const QStringList writing = TemplateLibraryWrites::labels(m_library.writes()->writing());
    m_status.setStatus(writing.isEmpty() ? m_statusBeforeClose
                                         : kStillWritingPrefix + listed(writing) + kStillWritingSuffix);
    return true;
}

void TemplateLibraryClosing::showWaitingLine() {
    if (m_pastLimit) {
        const Changes owed = m_library.writes()->owed();
        if (!owed.isEmpty()) return tell(owed);
    }
    say(waitingLine());
}

void TemplateLibraryClosing::say(const QString& line) {
    if (m_status.status() == line) return;
    m_speaking = true;
    m_status.setStatus(line);
    m_speaking = false;
}

QString TemplateLibraryClosing::waitingLine() const {
    const QStringList writing = TemplateLibraryWrites::labels(m_library.writes()->writing());
    // Written, with the answer on its way to the window.
    return kWaitingPrefix + (writing.isEmpty() ? TemplateLibraryController::kSaveJob : listed(writing)) +
           kWaitingSuffix;
}

QString TemplateLibraryClosing::toldLine(const Changes& changes) const {
    return (anyFailed(changes) ? kUnsavedPrefix : kUnfinishedPrefix) + listed(TemplateLibraryWrites::labels(changes)) +
           kCloseAgainSuffix;
}

void TemplateLibraryClosing::tell(const Changes& changes) {
    m_told.clear();
    for (const auto& change : changes) m_told.insert(change.number, change.state);
    m_toldLine = toldLine(changes);
    say(m_toldLine);
}

void TemplateLibraryClosing::changesPlaced() {
    if (m_stage == Stage::waiting) return showWaitingLine();
    // A line that named what closing drops, still on screen after a close called off, says what
    // is left; with nothing left it says that the saves are being finished.
    if (m_told.isEmpty() || m_status.status() != m_toldLine) return;
    const Changes owed = m_library.writes()->owed();
    if (!owed.isEmpty()) return tell(owed);
    m_told.clear();
    say(kStillWritingPrefix + TemplateLibraryController::kSaveJob + kStillWritingSuffix);
}

bool TemplateLibraryClosing::wasTold(const Changes& changes) const {
    return std::all_of(changes.cbegin(), changes.cend(), [this](const auto& change) {
        const auto told = m_told.constFind(change.number);
        return told != m_told.cend() && *told == change.state;
    });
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
    const Changes owed = m_library.writes()->owed();
    // In place, the file's last sync or the answer on its way: the close goes when it comes.
    if (owed.isEmpty()) return;
    logTechnicalDetail(QStringLiteral("template library: still not written after %1 s: %2")
                           .arg(kLimitSeconds)
                           .arg(listed(TemplateLibraryWrites::labels(owed))));
    // Said whether or not a close still waits: a close called off by a start is told too, so
    // that the close that then ends at once has been warned. A close that waits still goes once
    // the writes end.
    if (m_stage == Stage::waiting) m_pastLimit = true;
    tell(owed);
    if (m_stage == Stage::waiting && m_ending) closeLater();
}

void TemplateLibraryClosing::jobAnswered() {
    const Changes owed = m_library.writes()->owed();
    if (owed.isEmpty()) m_told.clear();
    if (m_library.hasLibraryWrites()) {
        if (m_stage == Stage::waiting) showWaitingLine();
        return;
    }
    stopLimit();
    if (m_stage != Stage::waiting) return;
    m_stage = Stage::open;
    m_pastLimit = false;
    // A save that failed meanwhile: its edits stay in the window, and a person reads that a
    // close would drop them; a signal ends all the same.
    if (!owed.isEmpty() && !m_ending) return tell(owed);
    closeLater();
}

void TemplateLibraryClosing::closeLater() {
    m_stage = Stage::closing;
    m_pastLimit = false;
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
