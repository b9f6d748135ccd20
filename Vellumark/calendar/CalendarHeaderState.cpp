/*
 * Turns a requested verse text size into one fit to store.
 */
#include "Vellumark/calendar/CalendarHeaderState.h"

#include <algorithm>
#include <cmath>

namespace vm {

double CalendarHeaderState::storedTopReadingFontSize(double size) {
    // NaN would pass through the clamp unchanged, since every comparison with it is false.
    if (!std::isfinite(size)) return kDefaultTopReadingFontSize;
    return std::clamp(std::round(size), kMinimumTopReadingFontSize, kMaximumTopReadingFontSize);
}

}  // namespace vm
