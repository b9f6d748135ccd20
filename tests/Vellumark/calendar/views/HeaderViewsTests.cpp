/*
 * Checks the header's widgets by building them over a small calendar folder on disk and reading
 * back their text, size, colours and visibility. The fixture writes a year file with a matching
 * integrity file, and the time comes from a clock and a queue that the test moves by hand. A badge
 * test builds a calendar from such a folder, puts a badge over it and calls refresh with the
 * settings held in the shared header state; with a readable year the badge stays hidden until that
 * call. The colour, identity and navigation tests need no calendar and build their widgets
 * directly.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "Vellumark/calendar/PagesChurchCalendar.h"
#include "Vellumark/calendar/PagesChurchCalendarSettingsStore.h"
#include "Vellumark/calendar/views/HeaderIdentityView.h"
#include "Vellumark/calendar/views/HeaderNavigation.h"
#include "Vellumark/calendar/views/UpcomingSundayBadge.h"
#include "Vellumark/common/views/VLComponents.h"
#include "Vellumark/common/views/ViewParts.h"
#include "tests/DividaRazaderoRav/fixtures/CalendarFixtureBuilder.h"
#include "tests/Vellumark/calendar/views/ViewPictures.h"

using namespace Qt::StringLiterals;

namespace vm {
namespace {

using test::keepPicture;

// The file is closed, and so flushed, when it goes out of scope, which lets a calendar read it as
// soon as this returns. A failed open ends only this helper, not the test that called it.
void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A calendar over the fixture year (green Sundays "연중 N주일") at a given Seoul time.
class HeaderViews : public testing::Test {
protected:
    HeaderViews() {
        writeYear(m_dir.path(), [](CCDayRecord& palm) {
            palm.color = CCLiturgicalColor::red;
            palm.commemorations = {CCObservance(u"passion-sunday"_s, u"고난주일"_s)};
        });
        // The tests read these settings back from the header and pass them to refresh, so the
        // badge and the calendar work from the same values.
        header.setChurchCalendarSettings(PagesChurchCalendarSettingsStore::defaults());
    }

    // The fixture year with its integrity file in `folder`; Palm Sunday is "종려주일", then
    // changed by `change`.
    static void writeYear(const QString& folder, const std::function<void(CCDayRecord&)>& change) {
        // The day is changed before encoding, because the integrity file below is made from the
        // encoded bytes: both files must come from this one array. The season is set before
        // `change` runs, so a caller may replace it, as the long season test does, or leave it and
        // add commemorations.
        const QByteArray calendar = test::CalendarFixtureBuilder()
                                        .mutated([&](CCCalendarData& t) {
                                            auto& palm = test::CalendarFixtureBuilder::day(t, {2026, 3, 29});
                                            palm.baseSeason = u"종려주일"_s;
                                            change(palm);
                                        })
                                        .encode();
        write(QDir(folder).filePath(u"calendar-2026.json"_s), calendar);
        write(QDir(folder).filePath(u"integrity.json"_s), test::CalendarFixtureBuilder::integrityFor(calendar));
    }

    // `bundle` is the folder the year is read from. With nullopt there is no such folder, and the
    // calendar has a load error from the start, before any refresh.
    std::unique_ptr<PagesChurchCalendar> calendarWith(std::optional<QString> bundle) {
        return std::make_unique<PagesChurchCalendar>(
            PagesChurchCalendar::Folders{m_dir.filePath(u"support"_s), std::move(bundle)}, clock, queue);
    }

    // The badge in a host, as the header holds it.
    UpcomingSundayBadge* badgeIn(QWidget& host, PagesChurchCalendar* calendar) {
        // The layout makes the badge a child of the host, so the host deletes it. Tests declare
        // the calendar before the host, which means the badge is gone before the calendar it
        // points to.
        auto* column = new QVBoxLayout(&host);
        auto* badge = new UpcomingSundayBadge(header, calendar);
        column->addWidget(badge);
        host.show();
        return badge;
    }

    QTemporaryDir m_dir;
    // 25 March 2026 is a Wednesday, so the next Sunday is the 29th, the day writeYear changes. The
    // queue below takes the clock's address, so the clock has to be declared first.
    ManualClock clock{QDateTime(QDate(2026, 3, 25), QTime(9, 0), CCCalendarEngine::seoulTimeZone())};
    ManualMainQueue queue{&clock};
    CalendarHeaderState header{nullptr};
};

TEST_F(HeaderViews, TheBadgeFollowsTheCalendarAndTheSettings) {
    const auto calendar = calendarWith(m_dir.path());
    QWidget host;
    UpcomingSundayBadge* badge = badgeIn(host, calendar.get());
    EXPECT_EQ(badge->objectName(), u"vellumark.header.upcomingSunday"_s);
    // Enabled, but nothing computed yet: no badge.
    EXPECT_FALSE(badge->isVisible());

    calendar->refresh(header.churchCalendarSettings());
    // The assertions below check the parts that make up the line: the season and the commemoration
    // joined by " · ", and the colour name of the red day in the capsule.
    ASSERT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->titleLabel()->text(), u"다가오는 주일"_s);
    EXPECT_EQ(badge->dateLabel()->text(), u"2026.03.29"_s);
    EXPECT_EQ(badge->seasonLabel()->text(), u"종려주일 · 고난주일"_s);
    EXPECT_TRUE(badge->capsule()->isVisible());
    EXPECT_EQ(badge->capsule()->text(), u"적색"_s);
    // Everything it says, as one element.
    EXPECT_EQ(badge->accessibleName(), u"다가오는 주일 2026.03.29 종려주일 · 고난주일 적색"_s);
    EXPECT_EQ(badge->height(), 44);
    EXPECT_GE(badge->width(), 250);
    EXPECT_LE(badge->width(), 380);
    keepPicture(host, u"badge-weekday"_s);

    // Sunday morning: the midnight refresh says it is today.
    queue.advance(4 * 24 * 3600.0);
    EXPECT_EQ(badge->titleLabel()->text(), u"오늘 주일"_s);
    EXPECT_EQ(badge->dateLabel()->text(), u"2026.03.29"_s);

    // The settings are copied, changed and set again; the badge must hide on that alone, without
    // another refresh.
    CCSettings off = header.churchCalendarSettings();
    off.isEnabled = false;
    header.setChurchCalendarSettings(off);
    EXPECT_FALSE(badge->isVisible());
}

TEST_F(HeaderViews, WithOnlyALoadErrorTheBadgeSaysTheSundayIsBeingPrepared) {
    const auto calendar = calendarWith(std::nullopt);
    // Fatal on purpose: the error is dereferenced further down to compare it with the label and
    // its tooltip.
    ASSERT_TRUE(calendar->loadError());
    QWidget host;
    // The width is fixed so that the error text has to wrap; in a wider host it could fit on one
    // line and the two-line check would fail.
    host.resize(380, 120);
    UpcomingSundayBadge* badge = badgeIn(host, calendar.get());
    ASSERT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->titleLabel()->text(), u"다가오는 주일"_s);
    EXPECT_EQ(badge->dateLabel()->text(), u"주일 정보를 준비하고 있습니다"_s);
    EXPECT_EQ(badge->seasonLabel()->text(), *calendar->loadError());
    EXPECT_FALSE(badge->capsule()->isVisible());
    // The long error takes a second line before it is cut at the tail; its tooltip holds all of it.
    const QStringList lines = badge->seasonLabel()->shownLines();
    EXPECT_EQ(lines.size(), 2);
    EXPECT_GT(badge->height(), 44);
    EXPECT_EQ(badge->seasonLabel()->toolTip(), *calendar->loadError());
    keepPicture(host, u"badge-load-error"_s);
}

TEST_F(HeaderViews, TheBadgeLeavesTheHeadersSundayPlaceEmptyWhenHidden) {
    const auto calendar = calendarWith(m_dir.path());
    auto* badge = new UpcomingSundayBadge(header, calendar.get());
    VLAppHeaderLayout layout(new HeaderIdentityView, badge, new QWidget, new QWidget);
    layout.resize(1100, 120);
    layout.show();
    EXPECT_TRUE(layout.headerLayout()->geometry(1100).upcomingSundayFrame.isEmpty());
    calendar->refresh(header.churchCalendarSettings());
    // Showing the badge only asks for a new layout, which would normally wait for the event loop.
    // Activating it here makes the geometry current before it is read.
    layout.headerLayout()->activate();
    const QRectF frame = layout.headerLayout()->geometry(1100).upcomingSundayFrame;
    EXPECT_EQ(frame.size(), QSizeF(310, 44));
    keepPicture(layout, u"header"_s);
}

// The season line stays on one line in a 44-point badge where it fits; a longer line wraps to
// a second line and the badge, and the header's row with it, grows to hold both lines; only
// what goes past the second line is cut, and the tooltip keeps all of it.
TEST_F(HeaderViews, ALongSeasonLineWrapsToASecondLineBeforeItIsCut) {
    // Long enough to need two lines at the header width used below but not a third. The last row
    // repeats it three times to run past the second line.
    const QString twoLines = u"해당 연도 교회력 준비 중 · 날짜별 절기명 없음 · 성서일과 자료 확인 필요"_s;
    struct Row {
        const char* name;
        QString season;
        qsizetype lines;
        bool cut;
    };
    const Row rows[] = {
        {"short", u"종려주일"_s, 1, false},
        {"two lines", twoLines, 2, false},
        {"past two lines", twoLines + u" · "_s + twoLines + u" · "_s + twoLines, 2, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder;
        // This replaces "종려주일" and adds no commemoration, so the label must hold exactly the row's
        // text with nothing joined to it.
        writeYear(folder.path(), [&](CCDayRecord& palm) { palm.baseSeason = row.season; });
        const auto churchCalendar = calendarWith(folder.path());
        churchCalendar->refresh(header.churchCalendarSettings());

        auto* badge = new UpcomingSundayBadge(header, churchCalendar.get());
        VLAppHeaderLayout layout(new HeaderIdentityView, badge, new QWidget, new QWidget);
        layout.resize(1100, 200);
        layout.show();
        layout.headerLayout()->activate();
        ASSERT_EQ(badge->seasonLabel()->text(), row.season);

        // text() is the whole season line, while shownLines() is what is drawn after wrapping and
        // cutting; only the second may end in an ellipsis.
        const QStringList lines = badge->seasonLabel()->shownLines();
        EXPECT_EQ(lines.size(), row.lines);
        EXPECT_EQ(lines.last().endsWith(u"…"_s), row.cut);
        if (!row.cut) {
            // A line breaks at a space and drops it, so joining the drawn lines with one space
            // must give the text back. That cannot hold for a cut line, hence the condition.
            EXPECT_EQ(lines.join(u' '), row.season);
        }
        EXPECT_EQ(badge->seasonLabel()->toolTip(), row.season);
        const QRectF frame = layout.headerLayout()->geometry(1100).upcomingSundayFrame;
        if (row.lines == 1) {
            EXPECT_EQ(frame.height(), 44);
        } else {
            EXPECT_GT(frame.height(), 44);
        }
        EXPECT_EQ(badge->height(), frame.height());
        // Both lines are really there: the label is as tall as they are.
        EXPECT_GE(badge->seasonLabel()->height(),
                  row.lines * QFontMetrics(badge->seasonLabel()->font()).lineSpacing());
        keepPicture(layout, u"badge-season-"_s + QString::fromLatin1(row.name).replace(u' ', u'-'));
    }
}

TEST(LiturgicalColorCapsule, FillTextAndBorderOfEachColour) {
    QWidget host;
    const QPalette palette = host.palette();
    const QColor primary = palette.color(QPalette::WindowText);
    // Multiplies the colour's own alpha instead of replacing it: an opaque black at 0.8 gets alpha
    // 0.8, and a colour that is already half clear would get 0.4.
    const auto at = [](QColor color, qreal opacity) {
        color.setAlphaF(color.alphaF() * opacity);
        return color;
    };
    using C = CCLiturgicalColor;
    struct Case {
        C color;
        QString name;
        QColor fill;
        QColor text;
        bool border;
    };
    const Case cases[] = {
        {C::white, u"흰색"_s, Qt::white, Qt::black, true},
        {C::green, u"녹색"_s, at(viewParts::green(palette), 0.75), primary, false},
        {C::purple, u"보라색"_s, at(QColor(0xAF52DE), 0.75), primary, false},
        {C::red, u"적색"_s, at(standardColors::red(palette), 0.75), primary, false},
        {C::black, u"검정색"_s, at(Qt::black, 0.8), Qt::white, false},
        {C::notProvided, u"색 정보 없음"_s, viewParts::secondary(palette, 0.12), primary, false},
    };
    auto* row = new QHBoxLayout(&host);
    for (const auto& c : cases) {
        const ChurchCalendarBadgeFill look = churchCalendarBadgeBackground(c.color, palette);
        EXPECT_EQ(look.fill, c.fill) << c.name.toStdString();
        EXPECT_EQ(look.text, c.text) << c.name.toStdString();
        // Only white is outlined: a thin line of the secondary colour at 45 %.
        EXPECT_EQ(look.border, c.border ? std::optional(viewParts::secondary(palette, 0.45)) : std::nullopt)
            << c.name.toStdString();

        auto* capsule = new LiturgicalColorCapsule;
        capsule->setColor(c.color);
        EXPECT_EQ(capsule->text(), c.name);
        row->addWidget(capsule);
    }
    host.show();
    // Each capsule paints its own fill: the white one is white inside, the black one dark.
    for (auto* capsule : host.findChildren<LiturgicalColorCapsule*>()) {
        const QImage picture = capsule->grab().toImage();
        // Sampled five pixels from the right edge at half height, to meet the fill rather than the
        // border or the name. In a picture 60 wide and 20 high that is pixel (55, 10).
        const QColor inside = picture.pixelColor(picture.width() - 5, picture.height() / 2);
        if (capsule->color() == C::white) {
            // The limits leave room for blending: black at 0.8 over a white background comes to
            // about 51, well under 80, while the opaque white stays at 255.
            EXPECT_GT(inside.lightness(), 240);
        } else if (capsule->color() == C::black) {
            EXPECT_LT(inside.lightness(), 80);
        }
    }
    keepPicture(host, u"capsules"_s);
}

TEST(HeaderIdentity, SymbolNameAndTagline) {
    HeaderIdentityView identity;
    identity.show();
    EXPECT_NE(identity.findChild<QWidget*>(u"symbol:doc.text.fill"_s), nullptr);
    EXPECT_EQ(identity.findChild<QLabel*>(u"headerIdentityTitle"_s)->text(), u"Vellumark"_s);
    EXPECT_EQ(identity.findChild<QLabel*>(u"headerIdentityTagline"_s)->text(), u"교회와 사역을 위한 문서 도구"_s);
    // It keeps its ideal width.
    EXPECT_EQ(identity.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    keepPicture(identity, u"identity"_s);
}

TEST(HeaderNavigation, AHiddenLabelAnIdentifierAndAtLeast340Points) {
    ShellState shell(nullptr);
    MainModeNavigation navigation(shell);
    navigation.show();
    EXPECT_EQ(navigation.objectName(), u"workspace-navigation"_s);
    EXPECT_EQ(navigation.accessibleName(), u"기능"_s);
    EXPECT_GE(navigation.width(), 340);
    // Takes the larger of the hint and the minimum, so the 340 may come from either; this is the
    // width a layout would ask for, apart from the width it has now.
    EXPECT_GE(navigation.sizeHint().expandedTo(navigation.minimumSize()).width(), 340);
    keepPicture(navigation, u"navigation"_s);
}

}  // namespace
}  // namespace vm
