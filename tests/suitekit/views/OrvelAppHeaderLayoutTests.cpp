#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>

#include "ViewProbe.h"
#include "suitekit/views/OrvelAppHeaderLayout.h"
#include "suitekit/views/OrvelTopReadingViews.h"

using namespace vm;
using namespace vm::test;
using Arrangement = OrvelHeaderGeometry::Arrangement;

namespace {

// A slot with a fixed ideal size that may stretch in width when its policy lets it.
class Slot : public QLabel {
public:
    Slot(const QString& text, QSize ideal, QSizePolicy::Policy horizontal = QSizePolicy::Preferred)
        : QLabel(text), m_ideal(ideal) {
        setSizePolicy(horizontal, QSizePolicy::Fixed);
        setFrameShape(QFrame::Box);
    }
    QSize sizeHint() const override { return m_ideal; }
    QSize minimumSizeHint() const override { return {40, m_ideal.height()}; }

private:
    QSize m_ideal;
};

// A wrapping badge: offered less than its ideal width, it takes that width and grows taller.
class WrappingBadge : public Slot {
public:
    WrappingBadge(const QString& text, QSize ideal) : Slot(text, ideal) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        return width >= sizeHint().width() ? sizeHint().height() : 40;
    }
};

struct Slots {
    Slot* identity = new Slot(QStringLiteral("Vellumark"), {120, 32}, QSizePolicy::Fixed);
    WrappingBadge* sunday = new WrappingBadge(QStringLiteral("다가오는 주일"), {150, 20});
    Slot* navigation = new Slot(QStringLiteral("템플릿 · 수정 도구"), {260, 28});
    OrvelTopReadingCompactView* reading = new OrvelTopReadingCompactView(
        OrvelTopReadingSnapshot::unavailable(QStringLiteral("말씀 자료가 없습니다.")), OrvelAction{});
};

QRect frameOf(const QWidget* w) {
    return w->geometry();
}

}  // namespace

TEST(OrvelAppHeaderLayout, ArrangesItsSlotWidgetsByWidth) {
    // Top line 120 + 22 + 150 = 292 > navigation 260: wide from 614, medium from 260 + 322 = 582.
    const struct {
        int width;
        Arrangement arrangement;
    } cases[] = {{1000, Arrangement::wide},  {614, Arrangement::wide},    {613, Arrangement::medium},
                 {582, Arrangement::medium}, {581, Arrangement::stacked}, {300, Arrangement::stacked}};
    Slots s;
    OrvelAppHeaderLayout header(s.identity, s.sunday, s.navigation, s.reading);
    header.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        header.resize(c.width, header.heightForWidth(c.width));
        header.headerLayout()->activate();
        const auto g = header.headerLayout()->geometry(c.width);
        EXPECT_EQ(g.arrangement, c.arrangement);
        EXPECT_EQ(frameOf(s.identity), g.identityFrame.toRect());
        EXPECT_EQ(frameOf(s.sunday), g.upcomingSundayFrame.toRect());
        EXPECT_EQ(frameOf(s.navigation), g.navigationFrame.toRect());
        EXPECT_EQ(frameOf(s.reading), g.readingFrame.toRect());
        EXPECT_EQ(header.heightForWidth(c.width), qRound(g.size.height()));
        // The identity keeps its ideal size; the navigation fills its column at its ideal height.
        EXPECT_EQ(s.identity->size(), QSize(120, 32));
        EXPECT_EQ(s.navigation->height(), 28);
        snapshot(&header, QStringLiteral("header-%1").arg(c.width));
    }
    // In medium the badge is measured again at the column width of 260: it fits, keeping 150.
    header.resize(600, header.heightForWidth(600));
    header.headerLayout()->activate();
    EXPECT_EQ(s.sunday->geometry(), QRect(0, 40, 150, 20));
    // Stacked at a width below the badge's own: it takes that width and its wrapped height.
    header.resize(140, header.heightForWidth(140));
    header.headerLayout()->activate();
    EXPECT_EQ(s.sunday->geometry(), QRect(0, 40, 140, 40));
}

TEST(OrvelAppHeaderLayout, AbsentOrHiddenBadgeLeavesNoGap) {
    Slots s;
    delete s.sunday;
    OrvelAppHeaderLayout header(s.identity, s.navigation, s.reading);
    ASSERT_EQ(header.headerLayout()->count(), 4);
    EXPECT_TRUE(header.headerLayout()->itemAt(1)->isEmpty());
    header.resize(700, header.heightForWidth(700));
    header.show();
    header.headerLayout()->activate();
    EXPECT_EQ(s.navigation->geometry(), QRect(0, 40, 260, 28));
    // Without a badge the wide and medium thresholds meet at 260 + 322.
    EXPECT_EQ(header.headerLayout()->geometry(582).arrangement, Arrangement::wide);
    EXPECT_EQ(header.headerLayout()->geometry(581).arrangement, Arrangement::stacked);

    Slots hidden;
    hidden.sunday->hide();
    OrvelAppHeaderLayout withHidden(hidden.identity, hidden.sunday, hidden.navigation, hidden.reading);
    EXPECT_EQ(withHidden.headerLayout()->geometry(700), header.headerLayout()->geometry(700));
}

TEST(OrvelAppHeaderLayout, IdealSizeIsWideAndAWindowCanShrinkToTheStackedForm) {
    Slots s;
    auto* header = new OrvelAppHeaderLayout(s.identity, s.sunday, s.navigation, s.reading);
    EXPECT_EQ(header->sizeHint().width(), 292 + 22 + 300);
    EXPECT_EQ(header->headerLayout()->geometry(std::nullopt).readingFrame.width(), 300);

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header);
    layout->addStretch();
    window.show();
    const QSize minimum = window.minimumSizeHint();
    // As narrow as the identity's ideal width (the other slots can be narrower).
    EXPECT_EQ(header->minimumSizeHint().width(), 120);
    EXPECT_LE(minimum.width(), 120);
    window.resize(std::max(minimum.width(), 120), 600);
    layout->activate();
    EXPECT_EQ(header->headerLayout()->geometry(header->width()).arrangement, Arrangement::stacked);
    EXPECT_EQ(header->height(), header->heightForWidth(header->width()));
    EXPECT_GT(s.reading->y(), s.navigation->geometry().bottom());
}
