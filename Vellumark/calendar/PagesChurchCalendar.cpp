#include "Vellumark/calendar/PagesChurchCalendar.h"

#include <QDir>
#include <QPointer>
#include <algorithm>

#include "suitekit/OrvelBaseResourcePack.h"

namespace vm {

PagesChurchCalendar::PagesChurchCalendar(Folders folders, const Clock& clock, MainQueue& queue, QObject* parent)
    : QObject(parent), m_clock(clock), m_queue(queue) {
    auto engine = load(folders);
    if (!engine) {
        m_loadError = loadErrorMessage(engine.error());
        return;
    }
    m_availableObservances = engine->availableObservances();
    m_engine = std::move(*engine);
}

PagesChurchCalendar::~PagesChurchCalendar() = default;

Result<CCCalendarEngine> PagesChurchCalendar::load(const Folders& folders) {
    const QString root = QDir(folders.applicationSupportDirectory).filePath(QStringLiteral("BasePack"));
    if (const auto active = OrvelBaseResourcePack::activeDirectory(root)) {
        const auto calendar =
            OrvelBaseResourcePack::resourceURL(QStringLiteral("calendar-2026"), OrvelBaseResourceApp::pages, *active);
        // The pointer is read again, as a pack installed in between would have moved it.
        const auto again = OrvelBaseResourcePack::activeDirectory(root);
        const auto integrity =
            again ? OrvelBaseResourcePack::resourceURL(QStringLiteral("integrity"), OrvelBaseResourceApp::pages, *again)
                  : std::nullopt;
        // With both files the pack's pair decides, also when it fails: the library's copy is not tried.
        if (calendar && integrity)
            return CCCalendarEngine::verified(*calendar, *integrity, CCCalendarEngine::seoulTimeZone());
    }
    return CCCalendarEngine::bundled(CCCalendarEngine::seoulTimeZone(), folders.libraryBundle);
}

QString PagesChurchCalendar::loadErrorMessage(const Error& error) {
    // The rule a broken table breaks is English; the description leaves it in the diagnostics log.
    return kLoadErrorPrefix + error.description();
}

void PagesChurchCalendar::refresh(const CCSettings& settings) {
    if (!m_engine) return;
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
