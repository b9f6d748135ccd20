/*
 * Lays out four header slots, given as measuring callbacks, in one of three arrangements chosen by
 * the available width. Natural sizes are measured first because they set the width thresholds; the
 * reading slot comes last, since its height depends on the width the choice leaves it.
 */
#include "suitekit/OrvelHeaderGeometry.h"

#include <algorithm>

namespace vm::orvelHeader {

OrvelHeaderGeometry geometry(std::optional<qreal> proposedWidth, const OrvelHeaderSlots& measures) {
    using Arrangement = OrvelHeaderGeometry::Arrangement;
    // Names bind by position, so they must follow the member order of OrvelHeaderSlots.
    const auto& [measureIdentity, measureSunday, measureNavigation, measureReading] = measures;

    const QSizeF identity = measureIdentity(std::nullopt);
    QSizeF sunday = measureSunday(std::nullopt);
    const QSizeF navigation = measureNavigation(std::nullopt);
    const qreal w0 = identity.width(), h0 = identity.height();
    const qreal w2 = navigation.width(), h2 = navigation.height();

    const qreal topLine = sunday.width() > 0 ? w0 + kHorizontalGap + sunday.width() : w0;
    const qreal wideColumn = std::max(topLine, w2);
    const qreal narrowColumn = std::max(w0, w2);
    // With no proposed width, the smallest width that still gives the wide arrangement is used.
    // For instance, with columns of 320 and 250, a gap of 20 and a reading minimum of 300, wide
    // starts at 640 and medium at 570.
    const qreal a = proposedWidth.value_or(wideColumn + kHorizontalGap + kMinimumReadingWidth);

    OrvelHeaderGeometry g;
    qreal readingWidth = a;
    if (a >= wideColumn + kHorizontalGap + kMinimumReadingWidth) {
        g.arrangement = Arrangement::wide;
        readingWidth = std::max<qreal>(0, a - wideColumn - kHorizontalGap);
    } else if (a >= narrowColumn + kHorizontalGap + kMinimumReadingWidth) {
        g.arrangement = Arrangement::medium;
        // The badge now sits below the identity, so it is measured again within the column width.
        sunday = measureSunday(narrowColumn);
        readingWidth = std::max<qreal>(0, a - narrowColumn - kHorizontalGap);
    } else {
        g.arrangement = Arrangement::stacked;
        sunday = measureSunday(a);
    }
    const qreal h3 = measureReading(readingWidth).height();

    // A badge that measures empty in either direction is absent: no frame and no gap.
    const bool shown = sunday.width() > 0 && sunday.height() > 0;
    const qreal w1 = shown ? sunday.width() : 0, h1 = shown ? sunday.height() : 0;

    g.identityFrame = QRectF(0, 0, w0, h0);
    if (g.arrangement == Arrangement::wide) {
        const qreal y = std::max(h0, h1) + kRowGap;
        // An absent badge gives up its gap too, so the column can shrink to the identity or
        // navigation width.
        const qreal left = std::max(shown ? w0 + kHorizontalGap + w1 : w0, w2);
        g.upcomingSundayFrame = QRectF(w0 + kHorizontalGap, 0, w1, h1);
        g.navigationFrame = QRectF(0, y, left, h2);
        g.readingFrame = QRectF(left + kHorizontalGap, 0, std::max<qreal>(0, a - left - kHorizontalGap), h3);
        g.size = QSizeF(a, std::max(y + h2, h3));
        return g;
    }

    g.upcomingSundayFrame = shown ? QRectF(0, h0 + kRowGap, w1, h1) : QRectF(0, h0, 0, 0);
    // With h0 = 40, h1 = 20 and a row gap of 8, navigation starts at 76, or at 48 without a badge.
    const qreal y = h0 + kRowGap + (shown ? h1 + kRowGap : 0);
    if (g.arrangement == Arrangement::medium) {
        const qreal left = narrowColumn;
        g.navigationFrame = QRectF(0, y, left, h2);
        g.readingFrame = QRectF(left + kHorizontalGap, 0, std::max<qreal>(0, a - left - kHorizontalGap), h3);
        g.size = QSizeF(a, std::max(y + h2, h3));
    } else {
        g.navigationFrame = QRectF(0, y, a, h2);
        g.readingFrame = QRectF(0, y + h2 + kReadingGap, a, h3);
        // Stacked heights add up, whereas side-by-side columns take the taller one.
        g.size = QSizeF(a, y + h2 + kReadingGap + h3);
    }
    return g;
}

}  // namespace vm::orvelHeader
