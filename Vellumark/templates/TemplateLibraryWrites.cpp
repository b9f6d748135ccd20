/*
 * Tracks library changes from the moment they are added until their write settles, so that what is
 * still unwritten can be named. Each change gets a rising number, and the write reports progress
 * by the highest number it covers. A change goes from writing to in place and is then removed, or
 * to failed, where it stays until a later write places it or it is discarded. Queries work on a
 * copy taken under the mutex.
 */
#include "Vellumark/templates/TemplateLibraryWrites.h"

#include "platform/core/Error.h"

namespace vm {

quint64 TemplateLibraryWrites::add(const QStringList& labels) {
    std::lock_guard lock(m_mutex);
    const quint64 number = m_next++;
    m_changes.append(Change{number, labels, State::writing});
    return number;
}

void TemplateLibraryWrites::placed(quint64 upTo) {
    std::lock_guard lock(m_mutex);
    // Failed changes up to the number are placed too: with 1 failed and 2 writing, placed(2) puts
    // both in place.
    for (Change& change : m_changes)
        if (change.number <= upTo) change.state = State::inPlace;
}

void TemplateLibraryWrites::ended(quint64 upTo) {
    std::lock_guard lock(m_mutex);
    // Needs `placed` first: a change still writing or failed stays listed.
    m_changes.removeIf([upTo](const Change& change) { return change.number <= upTo && change.state == State::inPlace; });
}

void TemplateLibraryWrites::failed(quint64 upTo) {
    std::lock_guard lock(m_mutex);
    // A change already in place keeps that state, so a failure reported after `placed` doesn't
    // make it owed again.
    for (Change& change : m_changes)
        if (change.number <= upTo && change.state == State::writing) change.state = State::failed;
}

void TemplateLibraryWrites::drop(quint64 number) {
    std::lock_guard lock(m_mutex);
    m_changes.removeIf([number](const Change& change) { return change.number == number; });
}

void TemplateLibraryWrites::forgetFailed() {
    std::lock_guard lock(m_mutex);
    m_changes.removeIf([](const Change& change) { return change.state == State::failed; });
}

QList<TemplateLibraryWrites::Change> TemplateLibraryWrites::unsettled() const {
    std::lock_guard lock(m_mutex);
    return m_changes;
}

QList<TemplateLibraryWrites::Change> TemplateLibraryWrites::owed() const {
    // Failed changes count as owed, unlike in `writing`.
    QList<Change> changes = unsettled();
    changes.removeIf([](const Change& change) { return change.state == State::inPlace; });
    return changes;
}

QList<TemplateLibraryWrites::Change> TemplateLibraryWrites::writing() const {
    return inState(unsettled(), State::writing);
}

QList<TemplateLibraryWrites::Change> TemplateLibraryWrites::inState(const QList<Change>& changes, State state) {
    QList<Change> found;
    for (const Change& change : changes)
        if (change.state == state) found.append(change);
    return found;
}

QStringList TemplateLibraryWrites::labels(const QList<Change>& changes) {
    QStringList labels;
    // Keeps first-seen order without repeats: [A, B] and [B, C] give A, B, C.
    for (const Change& change : changes)
        for (const QString& label : change.labels)
            if (!labels.contains(label)) labels.append(label);
    return labels;
}

void TemplateLibraryWrites::logOwedAtEnd() const {
    const QList<Change> changes = owed();
    if (changes.isEmpty()) return;
    logTechnicalDetail(QStringLiteral("template library: the program ended before these were written: %1")
                           .arg(labels(changes).join(QStringLiteral(", "))));
}

}  // namespace vm
