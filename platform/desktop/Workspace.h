#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace vm {

struct RunningApplication {
    qint32 processIdentifier = 0;
    std::optional<QString> bundleIdentifier;
    bool isActive = false;
    bool operator==(const RunningApplication&) const = default;
};

// The desktop's running applications, which one is frontmost, and activation.
class Workspace {
public:
    virtual ~Workspace() = default;
    virtual QList<RunningApplication> runningApplications() const = 0;
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
    // This program's own process identifier.
    virtual qint32 currentProcessIdentifier() const = 0;
    // Asks an application to come to the front, with no options; true when the request was accepted.
    virtual bool activate(qint32 processIdentifier) = 0;
    // Brings this program to the front, ignoring other applications.
    virtual void activateCurrentApplication() = 0;
};

// Synthetic key strokes posted to one process.
class KeyEvents {
public:
    virtual ~KeyEvents() = default;
    // Posts key-down and key-up of `virtualKey` with the Command flag alone to the process.
    // False when the events could not be made; nothing confirms that the process acted on them.
    virtual bool postCommandKey(qint32 processIdentifier, quint16 virtualKey) = 0;
};

inline constexpr quint16 kVirtualKeyC = 8;
inline constexpr quint16 kVirtualKeyV = 9;

}  // namespace vm
