#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "Vellumark/app/ContentView.h"
#include "Vellumark/calendar/PagesChurchCalendarSettingsStore.h"
#include "Vellumark/calendar/views/HeaderIdentityView.h"
#include "Vellumark/calendar/views/UpcomingSundayBadge.h"
#include "Vellumark/common/views/VLComponents.h"
#include "platform/desktop/SystemEvents.h"
#include "tests/support/TestServices.h"

using namespace Qt::StringLiterals;

namespace vm {
namespace {

// A session whose base pack holds the shipped calendar pair, on Wednesday 2026-12-16 in Seoul.
class ChurchCalendarSession : public testing::Test {
protected:
    ChurchCalendarSession() {
        const QString pack = QDir(t.services().environment->applicationSupportDirectory())
                                 .filePath(u"BasePack/0A1B2C3D-4E5F-4061-8728-393A4B5C6D7E"_s);
        QDir().mkpath(pack);
        const QDir shipped(qEnvironmentVariable("VELLUMARK_SOURCE_DIR") + u"/DividaRazaderoRav/Resources"_s);
        for (const QString& name : {u"calendar-2026.json"_s, u"integrity.json"_s})
            QFile::copy(shipped.filePath(name), QDir(pack).filePath(name));
        QFile pointer(QDir(pack).filePath(u"../active"_s));
        EXPECT_TRUE(pointer.open(QIODevice::WriteOnly));
        pointer.write("0A1B2C3D-4E5F-4061-8728-393A4B5C6D7E");
        pointer.close();
        t.clock().set(QDateTime(QDate(2026, 12, 16), QTime(9, 0), CCCalendarEngine::seoulTimeZone()));
    }

    std::unique_ptr<MainSession> makeSession() {
        auto session = std::make_unique<MainSession>(t.services(), notifications, events);
        session->load();
        return session;
    }

    test::TestServices t;
    NotificationCenter notifications;
    ManualSystemEvents events;
};

TEST_F(ChurchCalendarSession, LoadsOnceRefreshesOnAppearanceAndOnSettingsAndStopsWithTheWindow) {
    auto session = makeSession();
    PagesChurchCalendar* calendar = session->churchCalendar();
    ASSERT_NE(calendar, nullptr);
    EXPECT_FALSE(calendar->loadError()) << calendar->loadError().value_or(QString()).toStdString();
    EXPECT_EQ(session->calendarHeader.churchCalendarSettings(), PagesChurchCalendarSettingsStore::defaults());
    // Loading wrote nothing, not even the default settings.
    EXPECT_FALSE(t.preferences().contains(PagesChurchCalendarSettingsStore::kKey));
    EXPECT_FALSE(calendar->snapshot());

    session->handleAppearance();
    ASSERT_TRUE(calendar->snapshot());
    EXPECT_EQ(calendar->snapshot()->sunday, (CCLocalDate{2026, 12, 20}));
    EXPECT_EQ(calendar->snapshot()->baseSeason, u"대림절 제4주일"_s);
    EXPECT_EQ(calendar->refreshGeneration(), 1u);

    // A change of settings is stored and applied at once.
    CCSettings lectionary = session->calendarHeader.churchCalendarSettings();
    lectionary.verseMode = CCVerseMode::lectionary;
    session->calendarHeader.setChurchCalendarSettings(lectionary);
    EXPECT_EQ(PagesChurchCalendarSettingsStore::load(t.preferences()), lectionary);
    EXPECT_EQ(calendar->refreshGeneration(), 2u);
    EXPECT_EQ(calendar->snapshot()->reading.selectedAlternativeNotation, u"누가복음 1:26-38"_s);

    // Wake, a clock change and a Bible pack install recompute the snapshot with the same year.
    events.sendDidWake();
    notifications.post(NotificationCenter::kBiblePackInstalled);
    EXPECT_EQ(calendar->refreshGeneration(), 4u);
    EXPECT_EQ(session->churchCalendar(), calendar);

    // Midnight brings Thursday; once the window has gone, no refresh follows.
    t.queue().advance(15 * 3600.0);
    EXPECT_EQ(calendar->snapshot()->today, (CCLocalDate{2026, 12, 17}));
    session->handleDisappearance();
    t.queue().advance(3 * 24 * 3600.0);
    EXPECT_EQ(calendar->refreshGeneration(), 5u);
    EXPECT_FALSE(calendar->hasRefreshTask());
}

TEST_F(ChurchCalendarSession, TheHeaderShowsTheIdentityAndTheStoredSettingsDecideTheBadge) {
    {
        ContentView view(makeSession());
        view.show();
        EXPECT_NE(view.header()->findChild<HeaderIdentityView*>(), nullptr);
        auto* badge = view.header()->findChild<UpcomingSundayBadge*>();
        ASSERT_NE(badge, nullptr);
        EXPECT_TRUE(badge->isVisible());
        EXPECT_EQ(badge->dateLabel()->text(), u"2026.12.20"_s);
        EXPECT_EQ(badge->capsule()->text(), u"보라색"_s);
    }
    CCSettings off = PagesChurchCalendarSettingsStore::defaults();
    off.isEnabled = false;
    PagesChurchCalendarSettingsStore::save(off, t.preferences());
    ContentView view(makeSession());
    view.show();
    EXPECT_FALSE(view.session().calendarHeader.churchCalendarSettings().isEnabled);
    EXPECT_FALSE(view.header()->findChild<UpcomingSundayBadge*>()->isVisible());
}

}  // namespace
}  // namespace vm
