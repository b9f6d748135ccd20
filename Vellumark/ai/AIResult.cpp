/*
 * Compares two results field by field, taking the snapshot by its window, element and state; a
 * different id alone makes otherwise equal results unequal.
 */
#include "Vellumark/ai/AIResult.h"

namespace vm {

bool AIResult::operator==(const AIResult& other) const {
    const auto& a = selectionSnapshot;
    const auto& b = other.selectionSnapshot;
    return id == other.id && original == other.original && revised == other.revised && tool == other.tool &&
           originalItems == other.originalItems && suggestions == other.suggestions &&
           proposalMode == other.proposalMode && a.window == b.window && a.element == b.element &&
           a.state == b.state;
}

}  // namespace vm
