/*
 * Works out the reading size, line spacing, step limits and labels of the Bible preview. These are
 * plain calculations: the adapter reads the state, and no function here stores a size.
 */
#include "Vellumark/sermon/BiblePreviewReading.h"

#include <algorithm>
#include <cmath>

#include "Vellumark/sermon/SermonMaterialsState.h"

namespace vm::BiblePreviewReading {

namespace {

// Cuts toward zero instead of rounding, so 18.9 shows as 18. The clamp comes before the cast
// because converting a double too large for the integer type is undefined.
QString wholeNumber(double size) {
    // Within the range an integer holds; the card never stores anything near its ends.
    return QString::number(static_cast<long long>(std::clamp(std::trunc(size), -1e15, 1e15)));
}

}  // namespace

OrvelReadingSettingsAdapter biblePreviewAdapter(const SermonMaterialsState& state) {
    const OrvelReadingSizeMode mode = state.biblePreviewReadingModeRawValue() == kSystemMode
                                          ? OrvelReadingSizeMode::system()
                                          : OrvelReadingSizeMode::points(state.storedBiblePreviewFontSize());
    return OrvelReadingSettingsAdapter{mode, kMinimum, kMaximum};
}

double shownSize(double stored) {
    return std::isfinite(stored) ? stored : kDefault;
}

double lineSpacing(const OrvelReadingSizeMode& mode) {
    const std::optional<double> points = mode.pointSize();
    if (!points) return 5;
    // At 18 points this gives 6.84; at 12 the product is 4.56, so the floor of 5 applies.
    return std::max(5.0, 0.38 * shownSize(*points));
}

double decreased(double size) {
    // Clamping after the step also brings in stored sizes outside the range: 13 goes to 12, and 50
    // goes to 40.
    return std::clamp(size - kStep, kMinimum, kMaximum);
}

double increased(double size) {
    return std::clamp(size + kStep, kMinimum, kMaximum);
}

bool canDecrease(double size) {
    return size > kMinimum;
}

bool canIncrease(double size) {
    return size < kMaximum;
}

bool canReset(double size) {
    return size != kDefault;
}

QString sizeText(double size) {
    return wholeNumber(size) + QStringLiteral(" pt");
}

QString sizeAccessibilityLabel(double size) {
    return QStringLiteral("성구 글자 크기 ") + wholeNumber(size) + QStringLiteral("포인트");
}

}  // namespace vm::BiblePreviewReading
