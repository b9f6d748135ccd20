#include "Vellumark/templates/TemplateLibraryClosing.h"

#include "Vellumark/common/StatusLine.h"
#include "Vellumark/templates/TemplateLibraryController.h"
#include "platform/core/Error.h"
#include "platform/core/MainQueue.h"

namespace vm {

namespace {

QString listed(const QStringList& work) { return work.join(QStringLiteral(", ")); }

}  // namespace

TemplateLibraryClosing::TemplateLibraryClosing(TemplateLibraryController& library, StatusLine& status,
                                               MainQueue& queue, std::function<void()> close, QObject* parent)
    : QObject(parent), m_library(library), m_status(status), m_queue(queue), m_close(std::move(close)) {
    connect(&library, &TemplateLibraryController::libraryJobAnswered, this, &TemplateLibraryClosing::jobAnswered);
    // While the window waits to close, the line that says so stays: people close again when a
    // success line makes the window look done.
    connect(&status, &StateSlice::changed, this, [this] {
        if (m_stage == Stage::waiting && m_status.status() != waitingLine()) m_status.setStatus(waitingLine());
    });
}

bool TemplateLibraryClosing::mayClose() {
    const auto go = [this] {
        m_stage = Stage::closed;
        stopLimit();
        return true;
    };
    if (m_stage == Stage::closing || m_stage == Stage::closed) return go();
    const QStringList notWritten = m_library.notWrittenLibraryWork();
    if (!m_library.hasLibraryWrites()) {
        // Nothing on its way; a signal's end, or a person who has read what closing drops, goes.
        if (m_ending || wasTold(notWritten)) return go();
        tell(kUnsavedPrefix, notWritten);
        return false;
    }
    // Past the limit the status named what is left: the next close gives it up.
    if (!m_ending && wasTold(notWritten)) return go();
    // People close twice when a window does not go at once: every close waits, and says what is
    // still being written.
    if (m_stage == Stage::open) m_statusBeforeClose = m_status.status();
    m_stage = Stage::waiting;
    if (!m_limit) startLimit();
    m_status.setStatus(waitingLine());
    return false;
}

void TemplateLibraryClosing::endProgram() { m_ending = true; }

bool TemplateLibraryClosing::callOff() {
    if (m_ending || m_stage == Stage::closed) return false;
    if (m_stage == Stage::open) return true;
    m_stage = Stage::open;
    delete m_pendingClose;
    m_status.setStatus(m_statusBeforeClose);
    return true;
}

QString TemplateLibraryClosing::waitingLine() const {
    const QStringList writing = m_library.unfinishedLibraryWork();
    // Ended, with the answer on its way to the window.
    return kWaitingPrefix + (writing.isEmpty() ? TemplateLibraryController::kSaveJob : listed(writing)) +
           kWaitingSuffix;
}

void TemplateLibraryClosing::tell(const QString& prefix, const QStringList& work) {
    m_told = work;
    m_status.setStatus(prefix + listed(work) + kCloseAgainSuffix);
}

bool TemplateLibraryClosing::wasTold(const QStringList& work) const {
    for (const QString& item : work)
        if (!m_told.contains(item)) return false;
    return true;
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
    const QStringList notWritten = m_library.notWrittenLibraryWork();
    logTechnicalDetail(QStringLiteral("template library: not written after %1 s: %2")
                           .arg(kLimitSeconds)
                           .arg(listed(m_library.unfinishedLibraryWork())));
    // Said whether or not a close still waits: a close called off by a start is told too, so
    // that the close that then ends at once has been warned.
    const bool waited = m_stage == Stage::waiting;
    m_stage = Stage::open;
    tell(kUnfinishedPrefix, notWritten);
    if (waited && m_ending) closeLater();
}

void TemplateLibraryClosing::jobAnswered() {
    if (m_library.hasLibraryWrites()) {
        if (m_stage == Stage::waiting) m_status.setStatus(waitingLine());
        return;
    }
    stopLimit();
    const QStringList notWritten = m_library.notWrittenLibraryWork();
    if (notWritten.isEmpty()) m_told.clear();
    if (m_stage != Stage::waiting) return;
    m_stage = Stage::open;
    // A save that failed meanwhile: its edits stay in the window, and a person reads that a
    // close would drop them; a signal ends all the same.
    if (!notWritten.isEmpty() && !m_ending) return tell(kUnsavedPrefix, notWritten);
    closeLater();
}

void TemplateLibraryClosing::closeLater() {
    m_stage = Stage::closing;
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
