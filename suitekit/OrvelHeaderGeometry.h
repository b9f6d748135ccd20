#pragma once

#include <QRectF>
#include <QSizeF>
#include <array>
#include <functional>
#include <optional>

namespace vm {

// The result of one header layout pass. Lengths in points; frames relative to the header's
// top-left corner, y growing downwards.
struct OrvelHeaderGeometry {
    enum class Arrangement { wide, medium, stacked };

    Arrangement arrangement = Arrangement::wide;
    QRectF identityFrame;
    QRectF upcomingSundayFrame;  // zero size when the badge is not shown
    QRectF navigationFrame;
    QRectF readingFrame;
    QSizeF size;

    bool operator==(const OrvelHeaderGeometry&) const = default;
};

// Measures one header slot: given a proposed width (absent for the ideal size) and an
// unspecified height, the size the slot would take.
using OrvelHeaderSlotMeasure = std::function<QSizeF(std::optional<qreal> proposedWidth)>;

// The four slots in their fixed order: identity, upcoming Sunday, navigation, reading.
using OrvelHeaderSlots = std::array<OrvelHeaderSlotMeasure, 4>;

namespace orvelHeader {
inline constexpr qreal kHorizontalGap = 22;
inline constexpr qreal kRowGap = 8;
inline constexpr qreal kReadingGap = 12;
inline constexpr qreal kMinimumReadingWidth = 300;

// Chooses the wide, medium or stacked arrangement for the proposed width (absent: the ideal
// width) and places the four slots. Each slot is measured at most twice; every width,
// however small, gives a geometry.
OrvelHeaderGeometry geometry(std::optional<qreal> proposedWidth, const OrvelHeaderSlots& measures);
}  // namespace orvelHeader

}  // namespace vm
