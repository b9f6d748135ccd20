/*
 * Feeds orvelHeader::geometry with fake slots and checks the frames it returns for the wide,
 * medium and stacked arrangements. Header hands over four measuring callbacks that record the
 * offered width before answering, so a test can check the frames and also how often, and at what
 * width, a slot was measured. The records build up over calls, so the tests use a new Header for
 * each layout.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "suitekit/OrvelHeaderGeometry.h"

using namespace vm;
using Arrangement = OrvelHeaderGeometry::Arrangement;

namespace {

// A slot with an ideal size that, offered a narrower width, wraps: it takes that width and
// grows in height as a line of text would. Records every width it was offered.
struct FakeSlot {
    QSizeF ideal;
    QList<std::optional<qreal>> offered;

    QSizeF measure(std::optional<qreal> width) {
        offered.append(width);
        // An ideal size with no area is returned unchanged, so a badge of 120×0 or 0×20 stays
        // absent at whatever width it is offered.
        if (!width || *width >= ideal.width() || ideal.isEmpty())
            return ideal;
        // The floor of 1 keeps the division defined at width 0. A 120×20 badge offered 50 becomes
        // 50×60, as 120 / 50 rounds up to 3 lines; offered 0 it becomes 1×2400.
        const qreal w = std::max<qreal>(*width, 1);
        return QSizeF(w, ideal.height() * std::ceil(ideal.width() / w));
    }
};

// A reading banner whose height depends on the width it is offered.
struct FakeReading {
    QList<std::optional<qreal>> offered;
    QSizeF measure(std::optional<qreal> width) {
        offered.append(width);
        // No expected frame is 9999 wide, so a layout that copied the measured width instead of
        // assigning its own would fail. An unspecified width would give height 60, so the 90 in
        // the first row shows that a real width was offered even there.
        return QSizeF(9999, width && *width < 400 ? 90 : 60);
    }
};

struct Header {
    FakeSlot identity, sunday, navigation;
    FakeReading reading;

    OrvelHeaderGeometry layout(std::optional<qreal> width) {
        return orvelHeader::geometry(width, {[this](auto w) { return identity.measure(w); },
                                             [this](auto w) { return sunday.measure(w); },
                                             [this](auto w) { return navigation.measure(w); },
                                             [this](auto w) { return reading.measure(w); }});
    }
};

}  // namespace

TEST(OrvelHeaderGeometry, ArrangementAndFramesByWidth) {
    // identity 100×30, badge 120×20, navigation 200×24: top line 242, so wide from 564 and
    // medium from max(100, 200) + 322 = 522.
    struct Case {
        const char* name;
        QSizeF sunday;
        std::optional<qreal> width;
        Arrangement arrangement;
        // Sums behind the rows: side by side, parts are 22 apart (100 + 22 = 122, 242 + 22 = 264);
        // lines below each other are 8 apart (30 + 8 = 38, 38 + 20 + 8 = 66); a stacked banner
        // starts 12 under the navigation (90 + 12 = 102).
        QRectF sundayFrame, navigationFrame, readingFrame;
        QSizeF size;
        // The banner is measured at the width left beside max(T, W2); only a badge that is
        // measured but not shown makes that differ from its frame.
        std::optional<qreal> readingMeasuredAt = std::nullopt;
    } cases[] = {
        {"unspecified width is the ideal wide header",
         {120, 20},
         std::nullopt,
         Arrangement::wide,
         {122, 0, 120, 20},
         {0, 38, 242, 24},
         {264, 0, 300, 90},
         {564, 90}},
        {"exact wide threshold gives a 300-point banner",
         {120, 20},
         564,
         Arrangement::wide,
         {122, 0, 120, 20},
         {0, 38, 242, 24},
         {264, 0, 300, 90},
         {564, 90}},
        {"wider header widens only the banner",
         {120, 20},
         900,
         Arrangement::wide,
         {122, 0, 120, 20},
         {0, 38, 242, 24},
         {264, 0, 636, 60},
         {900, 62}},
        {"one point less is medium",
         {120, 20},
         563,
         Arrangement::medium,
         {0, 38, 120, 20},
         {0, 66, 200, 24},
         {222, 0, 341, 90},
         {563, 90}},
        {"exact medium threshold",
         {120, 20},
         522,
         Arrangement::medium,
         {0, 38, 120, 20},
         {0, 66, 200, 24},
         {222, 0, 300, 90},
         {522, 90}},
        {"below medium is stacked at full width",
         {120, 20},
         521,
         Arrangement::stacked,
         {0, 38, 120, 20},
         {0, 66, 521, 24},
         {0, 102, 521, 60},
         {521, 162}},
        {"stacked badge wraps to a narrow width",
         {120, 20},
         50,
         Arrangement::stacked,
         {0, 38, 50, 60},
         {0, 106, 50, 24},
         {0, 142, 50, 90},
         {50, 232}},
        {"zero width still lays out",
         {120, 20},
         0,
         Arrangement::stacked,
         {0, 38, 1, 2400},
         {0, 2446, 0, 24},
         {0, 2482, 0, 90},
         {0, 2572}},
        {"absent badge: wide and medium thresholds meet",
         {0, 0},
         522,
         Arrangement::wide,
         {122, 0, 0, 0},
         {0, 38, 200, 24},
         {222, 0, 300, 90},
         {522, 90}},
        {"absent badge below the threshold is stacked",
         {0, 0},
         521,
         Arrangement::stacked,
         {0, 30, 0, 0},
         {0, 38, 521, 24},
         {0, 74, 521, 60},
         {521, 134}},
        {"zero-height badge is absent: no frame, no gap",
         {120, 0},
         564,
         Arrangement::wide,
         {122, 0, 0, 0},
         {0, 38, 200, 24},
         {222, 0, 342, 90},
         {564, 90},
         300},
        {"zero-width badge is absent",
         {0, 20},
         300,
         Arrangement::stacked,
         {0, 30, 0, 0},
         {0, 38, 300, 24},
         {0, 74, 300, 90},
         {300, 164}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Header h{{{100, 30}}, {c.sunday}, {{200, 24}}, {}};
        const auto g = h.layout(c.width);
        EXPECT_EQ(g.arrangement, c.arrangement);
        EXPECT_EQ(g.identityFrame, QRectF(0, 0, 100, 30));
        EXPECT_EQ(g.upcomingSundayFrame, c.sundayFrame);
        EXPECT_EQ(g.navigationFrame, c.navigationFrame);
        EXPECT_EQ(g.readingFrame, c.readingFrame);
        EXPECT_EQ(g.size, c.size);
        // Comparing the whole list also proves that the banner was measured exactly once. In the
        // zero-height row the badge's 120 still counts in T, so the banner is measured at 564 -
        // 264 = 300, while its frame gets 564 - 222 = 342.
        EXPECT_EQ(h.reading.offered,
                  QList<std::optional<qreal>>{c.readingMeasuredAt.value_or(c.readingFrame.width())});
        EXPECT_EQ(h.identity.offered.size(), 1);
        // A single measurement has to serve whatever arrangement is chosen: at width 50 the
        // navigation frame is narrowed to 50 but keeps height 24, where measuring it at 50 would
        // have given 96.
        EXPECT_EQ(h.navigation.offered.size(), 1);
    }
}

TEST(OrvelHeaderGeometry, MediumRemeasuresTheBadgeAtTheColumnWidth) {
    // Badge wider than the column: it wraps to the column's width and pushes the navigation down.
    Header h{{{100, 30}}, {{160, 20}}, {{140, 24}}, {}};
    const auto g = h.layout(500);  // wide needs 604, medium 462
    EXPECT_EQ(g.arrangement, Arrangement::medium);
    // The unspecified offer yields the ideal width that the thresholds need; the second is the
    // column, max(100, 140) = 140. Two lines of 20 make the badge 40 high, so the navigation
    // starts at 38 + 40 + 8 = 86.
    EXPECT_EQ(h.sunday.offered, (QList<std::optional<qreal>>{std::nullopt, 140.0}));
    EXPECT_EQ(g.upcomingSundayFrame, QRectF(0, 38, 140, 40));
    EXPECT_EQ(g.navigationFrame, QRectF(0, 86, 140, 24));
    EXPECT_EQ(g.readingFrame.top(), 0);
    EXPECT_EQ(g.readingFrame.left(), 162);
}

TEST(OrvelHeaderGeometry, IdentityKeepsItsIdealSizeAndTheBannerNeverDropsBelow300SideBySide) {
    // Here wide starts at 372 + 322 = 694 and medium at 310 + 322 = 632, so the steps 630/637 and
    // 693/700 straddle both thresholds. Widths below 260 are narrower than the identity, which
    // must still keep its size.
    for (qreal width = 0; width <= 1200; width += 7) {
        Header h{{{260, 40}}, {{90, 18}}, {{310, 28}}, {}};
        const auto g = h.layout(width);
        EXPECT_EQ(g.identityFrame.size(), QSizeF(260, 40));
        EXPECT_EQ(g.size.width(), width);
        if (g.arrangement == Arrangement::stacked) {
            EXPECT_EQ(g.readingFrame.width(), width);
            EXPECT_EQ(g.size.height(), g.readingFrame.bottom());
        } else {
            EXPECT_GE(g.readingFrame.width(), 300) << width;
            EXPECT_EQ(g.readingFrame.right(), width);
        }
        // One ideal measurement, plus at most one more at the width the badge finally gets.
        EXPECT_LE(h.sunday.offered.size(), 2);
    }
}
