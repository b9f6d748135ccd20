#include "Vellumark/calendar/PagesChurchCalendar.h"

#include <QDir>
#include <QPointer>
#include <algorithm>

#include "suitekit/OrvelBaseResourcePack.h"

namespace vm {

PagesChurchCalendar::PagesChurchCalendar(Folders folders, const Clock& clock, MainQueue& queue, QObject* parent)
    : QObject(parent), m_clock(clock), m_queue(queue) {
    // With both files the pack's pair decides, also when it fails: the library's copy is not tried.
    if (const auto pair = packPair(folders.applicationSupportDirectory)) {
        adopt(CCCalendarEngine::verified(pair->calendar, pair->integrity, CCCalendarEngine::seoulTimeZone()));
        return;
    }
    m_libraryBundle = folders.libraryBundle;
    if (m_libraryBundle) m_shippedYears = CCResourceBundle::years(*m_libraryBundle);
    adopt(CCCalendarEngine::bundled(CCCalendarEngine::seoulTimeZone(), m_libraryBundle,
                                    shippedYearAt(m_clock.now())));
}

PagesChurchCalendar::~PagesChurchCalendar() = default;

std::optional<PagesChurchCalendar::Pair> PagesChurchCalendar::packPair(const QString& applicationSupportDirectory) {
    const QString root = QDir(applicationSupportDirectory).filePath(QStringLiteral("BasePack"));
    const auto active = OrvelBaseResourcePack::activeDirectory(root);
    if (!active) return std::nullopt;
    const auto calendar =
        OrvelBaseResourcePack::resourceURL(QStringLiteral("calendar-2026"), OrvelBaseResourceApp::pages, *active);
    // The pointer is read again, as a pack installed in between would have moved it.
    const auto again = OrvelBaseResourcePack::activeDirectory(root);
    const auto integrity =
        again ? OrvelBaseResourcePack::resourceURL(QStringLiteral("integrity"), OrvelBaseResourceApp::pages, *again)
              : std::nullopt;
    if (!calendar || !integrity) return std::nullopt;
    return Pair{*calendar, *integrity};
}

qint64 PagesChurchCalendar::shippedYearAt(const QDateTime& now) const {
    const qint64 year = CCCalendarEngine::comingSunday(now, CCCalendarEngine::seoulTimeZone()).year;
    // Without any year shipped, loading that year names the missing files.
    if (m_shippedYears.isEmpty()) return year;
    // Past the last year shipped, its last days still bring their notices before the header
    // says the next year is being prepared.
    qint64 chosen = m_shippedYears.first();
    for (const qint64 shipped : m_shippedYears) {
        if (shipped <= year) chosen = shipped;
    }
    return chosen;
}

void PagesChurchCalendar::followTheComingSunday() {
    if (!m_engine || !m_libraryBundle) return;
    const qint64 year = CCCalendarEngine::comingSunday(m_clock.now(), CCCalendarEngine::seoulTimeZone()).year;
    if (m_engine->covers(year) || !m_shippedYears.contains(year)) return;
    adopt(CCCalendarEngine::bundled(CCCalendarEngine::seoulTimeZone(), m_libraryBundle, year));
}

void PagesChurchCalendar::adopt(Result<CCCalendarEngine> engine) {
    if (engine) {
        m_availableObservances = engine->availableObservances();
        m_engine = std::move(*engine);
        return;
    }
    // The failed state, for the rest of the object's life.
    m_loadError = loadErrorMessage(engine.error());
    m_engine.reset();
    m_availableObservances.clear();
    m_snapshot.reset();
    m_libraryBundle.reset();
    cancelRefreshTask();
}

QString PagesChurchCalendar::loadErrorMessage(const Error& error) {
    // The rule a broken table breaks is English; the description leaves it in the diagnostics log.
    return kLoadErrorPrefix + error.description();
}

void PagesChurchCalendar::refresh(const CCSettings& settings) {
    if (!m_engine) return;
    followTheComingSunday();
    if (!m_engine) {
        // The year of the coming Sunday could not be loaded: the views show why.
        Q_EMIT snapshotChanged();
        return;
    }
    m_snapshot = m_engine->snapshot(m_clock.now(), settings);
    ++m_refreshGeneration;  // unsigned: wraps to 0 after the largest value
    Q_EMIT snapshotChanged();
    scheduleNextRefresh(*m_engine, settings);
}

void PagesChurchCalendar::cancelRefreshTask() {
    m_refreshTask.reset();
}

void PagesChurchCalendar::scheduleNextRefresh(const CCCalendarEngine& engine, const CCSettings& settings) {
    const QDateTime now = m_clock.now();
    const double untilMidnight = double(now.msecsTo(engine.nextRefreshDate(now))) / 1000.0;
    // Never sooner than a second: a refresh just before midnight must not run twice for one day.
    const double delay = std::max(1.0, untilMidnight);
    m_refreshTask = std::make_unique<QObject>();
    m_queue.postAfter(
        delay,
        [calendar = QPointer<PagesChurchCalendar>(this), settings] {
            if (calendar) calendar->refresh(settings);
        },
        m_refreshTask.get());
}

}  // namespace vm
