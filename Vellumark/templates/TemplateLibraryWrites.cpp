#include "Vellumark/templates/TemplateLibraryWrites.h"

#include "platform/core/Error.h"

namespace vm {

quint64 TemplateLibraryWrites::add(const QStringList& labels) {
    std::lock_guard lock(m_mutex);
    const quint64 number = m_next++;
    m_owed.append(Change{number, labels, State::writing});
    return number;
}

void TemplateLibraryWrites::placed(quint64 upTo) {
    std::lock_guard lock(m_mutex);
    m_owed.removeIf([upTo](const Change& change) { return change.number <= upTo; });
}

void TemplateLibraryWrites::failed(quint64 upTo) {
    std::lock_guard lock(m_mutex);
    for (Change& change : m_owed)
        if (change.number <= upTo) change.state = State::failed;
}

void TemplateLibraryWrites::drop(quint64 number) {
    std::lock_guard lock(m_mutex);
    m_owed.removeIf([number](const Change& change) { return change.number == number; });
}

void TemplateLibraryWrites::forgetFailed() {
    std::lock_guard lock(m_mutex);
    m_owed.removeIf([](const Change& change) { return change.state == State::failed; });
}

QList<TemplateLibraryWrites::Change> TemplateLibraryWrites::owed() const {
    std::lock_guard lock(m_mutex);
    return m_owed;
}

QList<TemplateLibraryWrites::Change> TemplateLibraryWrites::writing() const {
    QList<Change> changes = owed();
    changes.removeIf([](const Change& change) { return change.state != State::writing; });
    return changes;
}

QStringList TemplateLibraryWrites::labels(const QList<Change>& changes) {
    QStringList labels;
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
