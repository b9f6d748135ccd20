#pragma once

#include <QString>

#include "suitekit/OrvelTopReading.h"

namespace vm {

class SermonMaterialsState;

// The in-app reading size of the Bible preview: the system's text size, or a stored size in
// points that the card's buttons move in steps of 2 between 12 and 40. It governs the preview
// only; insertion into Pages has its own style.
namespace BiblePreviewReading {

inline constexpr double kMinimum = 12;
inline constexpr double kMaximum = 40;
inline constexpr double kDefault = 18;
inline constexpr double kStep = 2;
inline const QString kSystemMode = QStringLiteral("system");
inline const QString kPointsMode = QStringLiteral("points");

// The reading settings as stored, made afresh on every read: "system" exactly selects the
// system size; any other mode uses the stored size unclamped.
OrvelReadingSettingsAdapter biblePreviewAdapter(const SermonMaterialsState& state);

// The size the card uses and shows for a stored one: as stored, except a size that is not a
// number (never written by the card), which stands for the default.
double shownSize(double stored);
// The extra space between the lines of the Bible text: 5 for the system size, else 0.38 of the
// size and never less than 5.
double lineSpacing(const OrvelReadingSizeMode& mode);

// One step down or up from a size, kept within 12 … 40.
double decreased(double size);
double increased(double size);
bool canDecrease(double size);
bool canIncrease(double size);
bool canReset(double size);

// "18 pt" and its spoken form "성구 글자 크기 18포인트": the size cut to a whole number.
QString sizeText(double size);
QString sizeAccessibilityLabel(double size);

}  // namespace BiblePreviewReading

}  // namespace vm
