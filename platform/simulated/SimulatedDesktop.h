#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "platform/desktop/Accessibility.h"
#include "platform/desktop/Workspace.h"

namespace vm {

class MainQueue;

// One application of the simulated desktop: its identity, its Accessibility tree and
// what it does with key strokes.
class SimulatedApplication {
public:
    virtual ~SimulatedApplication() = default;
    virtual qint32 processIdentifier() const = 0;
    virtual std::optional<QString> bundleIdentifier() const = 0;
    virtual AXError copyAttributeValue(quint64 identity, const QString& attribute,
                                       AXAttributeValue& value) const;
    virtual AXError setAttributeValue(quint64 identity, const QString& attribute,
                                      const AXAttributeValue& value);
    virtual void receiveCommandKey(quint16 virtualKey);
};

// An application with nothing but a name, standing in for any other program.
class SimulatedOtherApplication final : public SimulatedApplication {
public:
    SimulatedOtherApplication(qint32 pid, std::optional<QString> bundle)
        : m_pid(pid), m_bundle(std::move(bundle)) {}
    qint32 processIdentifier() const override { return m_pid; }
    std::optional<QString> bundleIdentifier() const override { return m_bundle; }

private:
    qint32 m_pid;
    std::optional<QString> m_bundle;
};

// A desktop of simulated applications: the running list, the frontmost one (a value of
// the desktop, changed by activation or by the test), Accessibility reads routed to the
// application that owns the element, and key strokes delivered to a process.
class SimulatedDesktop final : public Workspace, public Accessibility, public KeyEvents {
public:
    SimulatedDesktop(MainQueue& queue, qint32 ownProcessIdentifier);

    void addApplication(SimulatedApplication* application);
    void removeApplication(qint32 processIdentifier);
    SimulatedApplication* application(qint32 processIdentifier) const;

    void setFrontmost(std::optional<qint32> processIdentifier) { m_frontmost = processIdentifier; }
    std::optional<qint32> frontmost() const { return m_frontmost; }
    void setTrusted(bool trusted) { m_trusted = trusted; }
    // Activation requests for this process are refused.
    void setRefusesActivation(qint32 processIdentifier, bool refuses);
    // An accepted activation takes effect this many seconds later (0: at once).
    void setActivationDelay(double seconds) { m_activationDelay = seconds; }
    // Called when an activation of the process takes effect (the stand-in's window raises itself).
    void setActivationHandler(qint32 processIdentifier, std::function<void()> handler);
    // Key events cannot be made.
    void setKeyEventsFail(bool fail) { m_keyEventsFail = fail; }
    int postedKeyCount() const { return m_postedKeys; }

    // Workspace
    QList<RunningApplication> runningApplications() const override;
    std::optional<RunningApplication> frontmostApplication() const override;
    qint32 currentProcessIdentifier() const override { return m_ownPid; }
    bool activate(qint32 processIdentifier) override;
    void activateCurrentApplication() override;

    // Accessibility
    bool isProcessTrusted() const override { return m_trusted; }
    AXElement applicationElement(qint32 processIdentifier) const override { return {processIdentifier, 0}; }
    AXError copyAttributeValue(const AXElement& element, const QString& attribute,
                               AXAttributeValue& value) const override;
    AXError setAttributeValue(const AXElement& element, const QString& attribute,
                              const AXAttributeValue& value) override;

    // KeyEvents
    bool postCommandKey(qint32 processIdentifier, quint16 virtualKey) override;

private:
    MainQueue& m_queue;
    qint32 m_ownPid;
    QList<SimulatedApplication*> m_applications;
    QList<qint32> m_refusing;
    QHash<qint32, std::function<void()>> m_activationHandlers;
    std::optional<qint32> m_frontmost;
    bool m_trusted = true;
    bool m_keyEventsFail = false;
    double m_activationDelay = 0.0;
    int m_postedKeys = 0;
};

}  // namespace vm
