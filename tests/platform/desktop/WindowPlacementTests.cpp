#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/core/PreferenceStore.h"
#include "platform/desktop/WindowPlacement.h"

using namespace vm;

namespace {

// The stand-in word processor on the left, the program's window on the right, as the program
// asks for them: their sizes of choice and the least sizes they still work at.
const WindowPlacement::Wish kStandIn{{640, 720}, {360, 400}};
const WindowPlacement::Wish kProgram{{1120, 800}, {960, 700}};
const QMargins kFrame{1, 24, 1, 1};

QRect inner(const QRect& outer, const QMargins& frame) {
    return outer.marginsRemoved(frame);
}

}  // namespace

// On every common screen both windows lie wholly inside the available area, at least as large
// as they need to be, side by side wherever their least widths allow it (the least overlap
// otherwise), and at their sizes of choice where those fit.
TEST(WindowPlacement, PutsTwoWindowsSideBySideOnEveryScreenSize) {
    const struct {
        QRect available;
        bool fitsAsWished;  // both at their preferred sizes
        bool sideBySide;    // no overlap
    } screens[] = {
        {{0, 0, 1366, 768}, false, true},
        {{0, 0, 1600, 1000}, false, true},
        {{0, 0, 1920, 1080}, true, true},
        {{0, 32, 1920, 1048}, true, true},  // a panel along the top
        {{0, 0, 2560, 1440}, true, true},
        {{0, 0, 1280, 800}, false, false},
        {{0, 0, 1024, 768}, false, false},
        {{1920, 0, 1366, 740}, false, true},  // a second screen to the right
    };
    for (const auto& screen : screens) {
        const QRect& area = screen.available;
        SCOPED_TRACE(testing::Message()
                     << area.width() << "x" << area.height() << "+" << area.x() << "+" << area.y());
        const QList<QRect> outer = WindowPlacement::sideBySide(area, {kStandIn, kProgram}, kFrame);
        ASSERT_EQ(outer.size(), 2);
        for (const QRect& frame : outer) EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y();
        const QList<WindowPlacement::Wish> wishes{kStandIn, kProgram};
        for (int i = 0; i < 2; ++i) {
            const QSize size = inner(outer[i], kFrame).size();
            EXPECT_GE(size.width(), std::min(wishes[i].minimum.width(), area.width() - 2)) << i;
            EXPECT_GE(size.height(), std::min(wishes[i].minimum.height(), area.height() - 25)) << i;
            EXPECT_LE(size.width(), wishes[i].preferred.width()) << i;
            EXPECT_LE(size.height(), wishes[i].preferred.height()) << i;
            if (screen.fitsAsWished) {
                EXPECT_EQ(size, wishes[i].preferred) << i;
            }
        }
        EXPECT_LT(outer[0].left(), outer[1].left());
        EXPECT_EQ(outer[0].top(), outer[1].top());
        const int overlap = outer[0].right() + 1 - outer[1].left();
        if (screen.sideBySide) {
            EXPECT_LE(overlap, 0);
        } else {
            // Both at their least widths, from one edge to the other.
            EXPECT_EQ(overlap, kStandIn.minimum.width() + kProgram.minimum.width() + 4 - area.width());
            EXPECT_EQ(outer[0].left(), area.left());
            EXPECT_EQ(outer[1].right(), area.right());
        }
    }
    // One window alone sits in the middle.
    const QList<QRect> alone = WindowPlacement::sideBySide({0, 0, 1920, 1080}, {kProgram}, kFrame);
    ASSERT_EQ(alone.size(), 1);
    EXPECT_EQ(alone[0].center().x(), QRect(0, 0, 1920, 1080).center().x());
}

// A geometry Qt saved reads back as the frame it was saved with; anything else reads as none,
// and only a frame that lies at least partly on an available area counts as on a screen.
TEST(WindowPlacement, ReadsTheFrameOfASavedGeometry) {
    QWidget window;
    window.setGeometry(200, 150, 500, 400);
    const auto frame = WindowPlacement::savedFrame(window.saveGeometry());
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(*frame, window.frameGeometry());
    for (const QByteArray& bytes :
         {QByteArray(), QByteArray("not a geometry"), window.saveGeometry().left(12)})
        EXPECT_FALSE(WindowPlacement::savedFrame(bytes).has_value());

    const QList<QRect> screens{{0, 0, 1366, 768}};
    EXPECT_TRUE(WindowPlacement::isOnScreen({1200, 600, 800, 600}, screens));
    EXPECT_FALSE(WindowPlacement::isOnScreen({1920, 0, 800, 600}, screens));  // a screen that is gone
    EXPECT_FALSE(WindowPlacement::isOnScreen({-900, 100, 800, 600}, screens));
}

// A place saved on a bigger screen, or on a screen beside this one, opens wholly on the screen
// it lands on: at its saved size, moved in just far enough, and made smaller only across what
// the screen cannot hold.
TEST(WindowPlacement, KeepsARestoredWindowWhollyOnTheScreenItLandsOn) {
    const QRect small(0, 0, 1600, 1000);
    const QRect panelled(0, 32, 1600, 968);
    const QRect right(1600, 0, 1280, 1024);
    const struct {
        const char* name;
        QRect frame;
        QList<QRect> areas;
        QRect expected;
    } cases[] = {
        {"wholly on the screen", {100, 100, 502, 621}, {small}, {100, 100, 502, 621}},
        {"saved at 1200,500 on 1920 x 1080, now on 1600 x 1000", {1200, 500, 502, 621}, {small}, {1098, 379, 502, 621}},
        {"past the left and top edges", {-40, -10, 502, 621}, {small}, {0, 0, 502, 621}},
        {"under a panel along the top", {300, 10, 502, 621}, {panelled}, {300, 32, 502, 621}},
        {"taller than the screen", {200, 100, 1000, 1100}, {small}, {200, 0, 1000, 1000}},
        {"wider and taller than the screen", {300, 200, 1800, 1100}, {small}, {0, 0, 1600, 1000}},
        {"mostly on the screen to the right", {1500, 100, 800, 600}, {small, right}, {1600, 100, 800, 600}},
        {"mostly on the screen to the left", {1000, 800, 800, 400}, {small, right}, {800, 600, 800, 400}},
        {"on no screen", {4000, 100, 800, 600}, {small}, {4000, 100, 800, 600}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowPlacement::keptOnScreen(c.frame, c.areas), c.expected);
    }
}

// The first start places both windows side by side, again with the real frames once the
// window system has drawn them; a window the person then moves or sizes is kept for the next
// start, one left where it was put is not, and a saved place that is on no screen any more gives
// way to the side-by-side one.
TEST(WindowPlacement, KeepsWhereThePersonPutAWindow) {
    const auto store = PreferenceStore::inMemory();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const auto start = [&](QWidget& left, QWidget& right) {
        auto placement = std::make_unique<WindowPlacement>(
            *store, QList<WindowPlacement::Window>{{&left, QStringLiteral("left"), kStandIn},
                                                   {&right, QStringLiteral("right"), kProgram}});
        placement->place();
        left.show();
        right.show();
        QCoreApplication::processEvents();
        return placement;
    };
    const auto placedSideBySide = [&](const QWidget& left, const QWidget& right, const QMargins& frame) {
        const QList<QRect> expected = WindowPlacement::sideBySide(area, {kStandIn, kProgram}, frame);
        return left.frameGeometry() == expected[0] && right.frameGeometry() == expected[1];
    };
    const auto frameOf = [](const QWidget& window) {
        const QRect outer = window.frameGeometry(), inner = window.geometry();
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                        outer.bottom() - inner.bottom());
    };
    {
        QWidget left, right;
        const auto placement = start(left, right);
        EXPECT_TRUE(placedSideBySide(left, right, frameOf(left)));
        right.setGeometry(300, 200, 1000, 760);
        QCoreApplication::processEvents();
        placement->saveMoved();
        EXPECT_FALSE(store->contains(QStringLiteral("left")));
        EXPECT_TRUE(store->contains(QStringLiteral("right")));
    }
    {
        QWidget left, right;
        const auto placement = start(left, right);
        EXPECT_EQ(left.frameGeometry(),
                  WindowPlacement::sideBySide(area, {kStandIn, kProgram}, frameOf(left))[0]);
        EXPECT_EQ(right.geometry(), QRect(300, 200, 1000, 760));
        placement->saveMoved();
        EXPECT_FALSE(store->contains(QStringLiteral("left")));
    }
    {
        // Saved on a bigger screen, so that this one holds only its top left corner: it opens at
        // its size, wholly on this screen.
        QWidget larger;
        larger.setGeometry(area.right() - 300, area.bottom() - 200, 900, 700);
        larger.show();
        QCoreApplication::processEvents();
        store->setData(QStringLiteral("right"), larger.saveGeometry());
        QWidget left, right;
        const auto placement = start(left, right);
        EXPECT_TRUE(area.contains(right.frameGeometry())) << right.frameGeometry().x() << "," << right.frameGeometry().y();
        EXPECT_EQ(right.size(), QSize(900, 700));
        EXPECT_EQ(right.frameGeometry().bottomRight(), area.bottomRight());
        // Left where it opened, it is not saved again: a bigger screen later gives back the place.
        placement->saveMoved();
        EXPECT_EQ(store->dataValue(QStringLiteral("right")), larger.saveGeometry());
    }
    {
        // The screen it was saved on is gone.
        QWidget elsewhere;
        elsewhere.setGeometry(area.right() + 400, 100, 800, 600);
        store->setData(QStringLiteral("right"), elsewhere.saveGeometry());
        QWidget left, right;
        const auto placement = start(left, right);
        EXPECT_TRUE(placedSideBySide(left, right, frameOf(left)));
    }
}
