#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "Vellumark/common/views/ViewParts.h"
#include "Vellumark/sermon/views/SermonViewParts.h"

namespace vm {
namespace {

using sermonViews::HorizontalStrip;
constexpr int kFade = HorizontalStrip::kFadeWidth;

// A row of solid black tiles, each 100 wide and 40 high, 10 apart, that take the focus by Tab,
// in a strip of its own window. With the ring's room the strip is 48 high.
class HorizontalStripTest : public ::testing::Test {
protected:
    QWidget window;
    HorizontalStrip* strip = nullptr;
    QList<QWidget*> tiles;

    void build(int count, int width) {
        window.setPalette(QPalette(Qt::white));
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        strip = new HorizontalStrip(row(count));
        layout->addWidget(strip);
        window.resize(width, 48);
        window.show();
        settle();
    }
    QWidget* row(int count) {
        auto* content = new QWidget;
        auto* line = new QHBoxLayout(content);
        line->setSpacing(10);
        tiles.clear();
        for (int i = 0; i < count; ++i) {
            auto* tile = new QWidget;
            tile->setObjectName(QStringLiteral("tile%1").arg(i));
            tile->setFixedSize(100, 40);
            tile->setFocusPolicy(Qt::TabFocus);
            tile->setAutoFillBackground(true);
            tile->setPalette(QPalette(Qt::black));
            line->addWidget(tile);
            tiles << tile;
        }
        line->addStretch(1);
        return content;
    }
    static void settle() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    int scrolled() const { return strip->horizontalScrollBar()->value(); }
    int widest() const { return strip->horizontalScrollBar()->maximum(); }
    // Where a tile stands in what the row shows, in the strip's coordinates.
    QRect shownAt(const QWidget* tile) const { return {tile->mapTo(strip, QPoint(0, 0)), tile->size()}; }
    // Whether a tile shows clear of the fades: of those the row has at its ends.
    bool clear(const QWidget* tile) const {
        const QRect at = shownAt(tile);
        return (at.left() >= kFade || scrolled() == 0) && (at.right() < strip->width() - kFade || scrolled() == widest());
    }
    // The tile under a point of the row.
    QWidget* tileAt(QPoint point) const {
        return strip->widget()->childAt(strip->widget()->mapFrom(strip, point));
    }
    // How strongly a black tile shows against the white window near the row's top, at a
    // distance from the left edge (negative: from the right), above where the arrows sit: 255
    // whole, less where it fades into the window.
    int opacityAt(int x) {
        const QImage picture = window.grab().toImage();
        return 255 - qGray(picture.pixel(x < 0 ? picture.width() + x : x, 8));
    }
    // Turns the wheel over the row; whether the row took it.
    bool wheel(QPoint angle) {
        const QPointF at(strip->viewport()->width() / 2.0, 20);
        QWheelEvent event(at, strip->viewport()->mapToGlobal(at), {}, angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(strip->viewport(), &event);
        return event.isAccepted();
    }
};

TEST_F(HorizontalStripTest, ACutEdgeFadesAndShowsAnArrowWhileTheRowGoesOnThere) {
    build(10, 400);
    QAbstractButton* left = strip->arrow(Qt::LeftEdge);
    QAbstractButton* right = strip->arrow(Qt::RightEdge);
    ASSERT_GT(widest(), 0);
    const struct {
        const char* where;
        int value;
        bool leftCut, rightCut;
    } cases[] = {{"start", 0, false, true}, {"middle", 300, true, true}, {"end", 1 << 20, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        strip->horizontalScrollBar()->setValue(c.value);
        settle();
        EXPECT_EQ(left->isVisible(), c.leftCut);
        EXPECT_EQ(right->isVisible(), c.rightCut);
        // A cut edge fades the tile there into what lies behind; an uncut one draws it whole.
        EXPECT_EQ(opacityAt(8) < 128, c.leftCut) << opacityAt(8);
        EXPECT_EQ(opacityAt(-8) < 128, c.rightCut) << opacityAt(-8);
        EXPECT_EQ(opacityAt(200), 255);
        // The arrows lie on the row, at its edges, centred on it.
        EXPECT_TRUE(strip->rect().contains(left->geometry()));
        EXPECT_LT(left->geometry().left(), kFade);
        EXPECT_GT(right->geometry().right(), strip->width() - kFade);
        EXPECT_EQ(right->geometry().center().y(), strip->rect().center().y());
    }
    // Once everything fits, there is nothing to show.
    window.resize(2000, 48);
    settle();
    EXPECT_EQ(widest(), 0);
    EXPECT_FALSE(left->isVisible());
    EXPECT_FALSE(right->isVisible());
    EXPECT_EQ(opacityAt(8), 255);
}

TEST_F(HorizontalStripTest, ARowThatFitsShowsNoArrowAndNewContentIsMeasuredAgain) {
    build(3, 400);
    EXPECT_FALSE(strip->arrow(Qt::LeftEdge)->isVisible());
    EXPECT_FALSE(strip->arrow(Qt::RightEdge)->isVisible());
    EXPECT_EQ(opacityAt(8), 255);
    strip->replaceContent(row(12));
    settle();
    EXPECT_TRUE(strip->arrow(Qt::RightEdge)->isVisible());
    EXPECT_LT(opacityAt(-8), 128);
    strip->replaceContent(row(2));
    settle();
    EXPECT_FALSE(strip->arrow(Qt::RightEdge)->isVisible());
    EXPECT_EQ(opacityAt(-208), 255);
}

TEST_F(HorizontalStripTest, AClickOnAnArrowTurnsAPageAndLeavesTheFocusWhereItWas) {
    build(20, 400);
    const int page = strip->viewport()->width() - 2 * kFade;
    tiles[0]->setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(strip->arrow(Qt::RightEdge), Qt::LeftButton);
    EXPECT_EQ(scrolled(), page);
    // The tile that stood faded at the right edge now stands clear of the left one.
    QWidget* faded = tileAt({strip->width() - kFade / 2, 20});
    ASSERT_NE(faded, nullptr);
    QTest::mouseClick(strip->arrow(Qt::RightEdge), Qt::LeftButton);
    EXPECT_EQ(scrolled(), 2 * page);
    EXPECT_GE(shownAt(faded).left(), 0);
    EXPECT_GE(shownAt(faded).right(), kFade + 50);
    QTest::mouseClick(strip->arrow(Qt::LeftEdge), Qt::LeftButton);
    EXPECT_EQ(scrolled(), page);
    // At the end a page goes no further than the row.
    for (int i = 0; i < 10; ++i)
        if (strip->arrow(Qt::RightEdge)->isVisible()) QTest::mouseClick(strip->arrow(Qt::RightEdge), Qt::LeftButton);
    EXPECT_EQ(scrolled(), widest());
    EXPECT_FALSE(strip->arrow(Qt::RightEdge)->isVisible());
    // The arrows are for the pointer: Tab never stops on them.
    const QList<QWidget*> stops = viewParts::tabStops(&window);
    EXPECT_FALSE(stops.contains(strip->arrow(Qt::LeftEdge)));
    EXPECT_EQ(stops.size(), tiles.size());
}

TEST_F(HorizontalStripTest, TheWheelScrollsTheRowSidewaysEitherWayAndPassesOnAtItsEnds) {
    build(20, 400);
    // A vertical wheel turned down (negative) moves the row on; up moves it back.
    EXPECT_TRUE(wheel({0, -120}));
    EXPECT_EQ(scrolled(), 60);
    EXPECT_TRUE(wheel({0, -240}));
    EXPECT_EQ(scrolled(), 180);
    EXPECT_TRUE(wheel({0, 120}));
    EXPECT_EQ(scrolled(), 120);
    // A sideways wheel as well.
    EXPECT_TRUE(wheel({-120, 10}));
    EXPECT_EQ(scrolled(), 180);
    // At an end, the turn that would go past it is left to the page around the row.
    strip->horizontalScrollBar()->setValue(0);
    EXPECT_FALSE(wheel({0, 120}));
    strip->horizontalScrollBar()->setValue(widest());
    EXPECT_FALSE(wheel({0, -120}));
    EXPECT_TRUE(wheel({0, 120}));
}

TEST_F(HorizontalStripTest, ARowThatFitsLeavesTheWheelToThePage) {
    build(2, 400);
    EXPECT_FALSE(wheel({0, -120}));
    EXPECT_FALSE(wheel({0, 120}));
    EXPECT_EQ(scrolled(), 0);
}

// However a tile gets the focus, it comes into view clear of the fades; a tile already in view
// stays where it is.
TEST_F(HorizontalStripTest, ATileThatTakesTheFocusIsScrolledIntoView) {
    build(20, 400);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const struct {
        int tile;
        Qt::FocusReason reason;
    } cases[] = {{12, Qt::OtherFocusReason}, {0, Qt::MouseFocusReason}, {19, Qt::TabFocusReason}, {5, Qt::BacktabFocusReason}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tile);
        tiles[c.tile]->setFocus(c.reason);
        ASSERT_TRUE(tiles[c.tile]->hasFocus());
        EXPECT_TRUE(clear(tiles[c.tile])) << shownAt(tiles[c.tile]).left() << " " << scrolled();
    }
    const int before = scrolled();
    tiles[6]->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(scrolled(), before);
    // Tab walks the row and each tile it reaches shows.
    tiles[0]->setFocus(Qt::TabFocusReason);
    for (int i = 1; i < tiles.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), tiles[i]);
        EXPECT_TRUE(clear(tiles[i])) << i;
    }
}

// A row narrower than a tile with its fades (a row not yet given its width) shows the focused
// tile from its start, rather than turning it out of sight.
TEST_F(HorizontalStripTest, ARowNarrowerThanATileShowsTheFocusedTileFromItsStart) {
    build(20, 120);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (int tile : {0, 7, 19}) {
        SCOPED_TRACE(tile);
        tiles[tile]->setFocus(Qt::TabFocusReason);
        EXPECT_GE(shownAt(tiles[tile]).left(), 0);
        EXPECT_LT(shownAt(tiles[tile]).left(), strip->width());
    }
}

// New content takes the focus before it is laid out (a row rebuilt when a choice changes): the
// tile still comes into view where it will stand.
TEST_F(HorizontalStripTest, ATileOfNewContentFocusedAtOnceIsScrolledIntoView) {
    build(4, 400);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    tiles[0]->setFocus(Qt::TabFocusReason);
    strip->replaceContent(row(20));
    tiles[16]->setFocus(Qt::OtherFocusReason);
    settle();
    EXPECT_GT(scrolled(), 0);
    EXPECT_TRUE(clear(tiles[16])) << shownAt(tiles[16]).left();
    EXPECT_TRUE(strip->arrow(Qt::LeftEdge)->isVisible());
}

}  // namespace
}  // namespace vm
