/*
 * Maps destinations to their titles and back, and looks up an application's shortcut for a
 * destination.
 */
#include "suitekit/OrvelPrimaryNavigation.h"

#include "suitekit/OrvelText.h"

namespace vm {

namespace {
// Indexed by enumerator value, so the order must follow the enumeration: index 1 is editingTools.
constexpr std::array<QStringView, 3> kDestinationNames{u"템플릿", u"수정 도구", u"설교 작성 도우미"};
}  // namespace

std::optional<OrvelPrimaryDestination> orvelPrimaryDestination::fromRawValue(const QString& raw) {
    return orvel::enumFromRawValue<OrvelPrimaryDestination>(kDestinationNames, raw);
}

QString rawValue(OrvelPrimaryDestination destination) {
    return kDestinationNames[static_cast<std::size_t>(destination)].toString();
}

// An absent conflict description differs from an empty one.
bool OrvelShortcutAvailability::operator==(const OrvelShortcutAvailability& other) const {
    return destination == other.destination && key == other.key && isEnabled == other.isEnabled &&
           orvel::sameText(conflictDescription, other.conflictDescription);
}

std::optional<OrvelShortcutAvailability> OrvelPrimaryNavigationContract::shortcut(
    OrvelPrimaryDestination destination) const {
    // With duplicate entries the earliest wins, even if it is disabled and a later one is enabled.
    for (const auto& entry : shortcuts) {
        if (entry.destination == destination)
            return entry;
    }
    return std::nullopt;
}

}  // namespace vm
