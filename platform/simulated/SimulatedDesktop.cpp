/*
 * Plays a desktop in memory: a list of applications, the process id that counts as frontmost, and
 * the routing of Accessibility calls and key strokes to the application whose id they name. An
 * activation request is first accepted or refused, then takes effect at once or through the main
 * queue, setting the frontmost id and running the process's handler. Applications are held as
 * plain pointers and not deleted here, so each has to be removed before it is destroyed.
 */
#include "platform/simulated/SimulatedDesktop.h"

#include "platform/core/MainQueue.h"

namespace vm {

AXError SimulatedApplication::copyAttributeValue(quint64, const QString&, AXAttributeValue&) const {
    return kAXErrorCannotComplete;
}
AXError SimulatedApplication::setAttributeValue(quint64, const QString&, const AXAttributeValue&) {
    return kAXErrorCannotComplete;
}
void SimulatedApplication::receiveCommandKey(quint16) {}

SimulatedDesktop::SimulatedDesktop(MainQueue& queue, qint32 ownProcessIdentifier)
    : m_queue(queue), m_ownPid(ownProcessIdentifier), m_frontmost(ownProcessIdentifier) {}

void SimulatedDesktop::addApplication(SimulatedApplication* application) {
    m_applications.append(application);
}

void SimulatedDesktop::removeApplication(qint32 processIdentifier) {
    m_applications.removeIf(
        [&](SimulatedApplication* a) { return a->processIdentifier() == processIdentifier; });
    // Clearing the id keeps frontmost() from naming a process that has left.
    if (m_frontmost == processIdentifier) m_frontmost.reset();
}

SimulatedApplication* SimulatedDesktop::application(qint32 processIdentifier) const {
    for (auto* a : m_applications) {
        if (a->processIdentifier() == processIdentifier) return a;
    }
    return nullptr;
}

void SimulatedDesktop::setRefusesActivation(qint32 processIdentifier, bool refuses) {
    // Removing first keeps the id in the list at most once, however often a refusal is set.
    m_refusing.removeAll(processIdentifier);
    if (refuses) m_refusing.append(processIdentifier);
}

QList<RunningApplication> SimulatedDesktop::runningApplications() const {
    QList<RunningApplication> out;
    out.append({m_ownPid, QStringLiteral("org.vellumark.Vellumark"), m_frontmost == m_ownPid});
    for (auto* a : m_applications) {
        out.append({a->processIdentifier(), a->bundleIdentifier(), m_frontmost == a->processIdentifier()});
    }
    return out;
}

std::optional<RunningApplication> SimulatedDesktop::frontmostApplication() const {
    if (!m_frontmost) return std::nullopt;
    for (const auto& app : runningApplications()) {
        if (app.processIdentifier == *m_frontmost) return app;
    }
    // Reached when the id given to setFrontmost() belongs to no listed process.
    return std::nullopt;
}

void SimulatedDesktop::setActivationHandler(qint32 processIdentifier, std::function<void()> handler) {
    m_activationHandlers.insert(processIdentifier, std::move(handler));
}

bool SimulatedDesktop::activate(qint32 processIdentifier) {
    if (m_refusing.contains(processIdentifier)) return false;
    if (processIdentifier != m_ownPid && !application(processIdentifier)) return false;
    // The id is set before the handler runs, so the handler already sees the new frontmost
    // process. With a delay of 0.5, activate() returns true while the old id still stands: true
    // means accepted, not done.
    const auto takeEffect = [this, processIdentifier] {
        m_frontmost = processIdentifier;
        if (auto handler = m_activationHandlers.value(processIdentifier)) handler();
    };
    if (m_activationDelay <= 0) {
        takeEffect();
    } else {
        m_queue.postAfter(m_activationDelay, takeEffect);
    }
    return true;
}

void SimulatedDesktop::activateCurrentApplication() {
    activate(m_ownPid);
}

AXError SimulatedDesktop::copyAttributeValue(const AXElement& element, const QString& attribute,
                                             AXAttributeValue& value) const {
    // Cleared first, so that a failed read leaves no earlier value behind.
    value = std::monostate{};
    if (!m_trusted) return kAXErrorAPIDisabled;
    auto* app = application(element.processIdentifier);
    if (!app) return kAXErrorInvalidUIElement;
    return app->copyAttributeValue(element.identity, attribute, value);
}

AXError SimulatedDesktop::setAttributeValue(const AXElement& element, const QString& attribute,
                                            const AXAttributeValue& value) {
    if (!m_trusted) return kAXErrorAPIDisabled;
    auto* app = application(element.processIdentifier);
    if (!app) return kAXErrorInvalidUIElement;
    return app->setAttributeValue(element.identity, attribute, value);
}

bool SimulatedDesktop::postCommandKey(qint32 processIdentifier, quint16 virtualKey) {
    // A failure leaves the count as it was, while a key for a process not in the list is counted.
    if (m_keyEventsFail) return false;
    ++m_postedKeys;
    auto* app = application(processIdentifier);
    if (!app) return true;  // posted into the void, as the platform allows
    app->receiveCommandKey(virtualKey);
    return true;
}

}  // namespace vm
