/*
 * Maps each window mode to its label and back, with the switch as the single source of both
 * directions.
 */
#include "Vellumark/common/MainMode.h"

namespace vm::mainMode {

QString rawValue(MainMode mode) {
    switch (mode) {
        case MainMode::templates:
            return QStringLiteral("템플릿");
        case MainMode::editingTools:
            return QStringLiteral("수정 도구");
        case MainMode::sermonMaterials:
            return QStringLiteral("예배 준비 도우미");
        case MainMode::doctrineDiscipline:
            return QStringLiteral("교리와 장정");
    }
    return {};
}

std::optional<MainMode> fromRawValue(const QString& raw) {
    // Compares whole labels exactly, so a reworded label no longer matches text saved under the
    // old wording.
    for (MainMode mode : allCases)
        if (rawValue(mode) == raw) return mode;
    return std::nullopt;
}

}  // namespace vm::mainMode
