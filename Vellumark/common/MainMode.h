#pragma once

#include <QString>
#include <array>
#include <optional>

namespace vm {

// The four top-level modes of the window, in the order of the header's navigation (which
// gives them the shortcuts 1 to 4 by position). The raw value is the label.
enum class MainMode { templates, editingTools, sermonMaterials, doctrineDiscipline };

namespace mainMode {
inline constexpr std::array<MainMode, 4> allCases{MainMode::templates, MainMode::editingTools,
                                                  MainMode::sermonMaterials, MainMode::doctrineDiscipline};
QString rawValue(MainMode mode);
std::optional<MainMode> fromRawValue(const QString& raw);
}  // namespace mainMode

}  // namespace vm
