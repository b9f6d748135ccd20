#pragma once

#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace vm {

// The primary destinations of a suite application's window, in declaration order. The raw
// value is also the Korean title and the identity.
enum class OrvelPrimaryDestination { templates, editingTools, sermonAssistant };

namespace orvelPrimaryDestination {
inline constexpr std::array<OrvelPrimaryDestination, 3> allCases{OrvelPrimaryDestination::templates,
                                                                 OrvelPrimaryDestination::editingTools,
                                                                 OrvelPrimaryDestination::sermonAssistant};
std::optional<OrvelPrimaryDestination> fromRawValue(const QString& raw);
}  // namespace orvelPrimaryDestination

QString rawValue(OrvelPrimaryDestination destination);
inline QString id(OrvelPrimaryDestination destination) {
    return rawValue(destination);
}
// The position in declaration order, counted from 1.
inline int digit(OrvelPrimaryDestination destination) {
    return static_cast<int>(destination) + 1;
}

// Which shortcut leads to a destination, and whether it is usable.
struct OrvelShortcutAvailability {
    OrvelPrimaryDestination destination = OrvelPrimaryDestination::templates;
    qint64 key = 0;
    bool isEnabled = false;
    std::optional<QString> conflictDescription;

    bool operator==(const OrvelShortcutAvailability& other) const;
};

// One application's shortcuts to its primary destinations, in the application's order.
struct OrvelPrimaryNavigationContract {
    QString appName;
    QList<OrvelShortcutAvailability> shortcuts;

    // The first entry for the destination, enabled or not.
    std::optional<OrvelShortcutAvailability> shortcut(OrvelPrimaryDestination destination) const;
};

}  // namespace vm
