#include "Vellumark/calendar/PagesChurchCalendar.h"

#include <QDir>
#include <QPointer>
#include <algorithm>
#include <set>

#include "DividaRazaderoRav/CCLectionary.h"
#include "platform/core/Unicode.h"
#include "suitekit/OrvelBaseResourcePack.h"

namespace vm {

PagesChurchCalendar::PagesChurchCalendar(Folders folders, const Clock& clock, MainQueue& queue, QObject* parent)
    : QObject(parent), m_clock(clock), m_queue(queue) {
    // With both files the pack's pair is checked, and a failure is final: the library's copy is
    // not tried.
    if (const auto pair = packPair(folders.applicationSupportDirectory)) {
        auto pack = CCCalendarEngine::verified(pair->calendar, pair->integrity, CCCalendarEngine::seoulTimeZone());
        if (!pack) {
            fail(pack.error());
            return;
        }
        m_pack = std::move(*pack);
    }
    m_libraryBundle = folders.libraryBundle;
    if (m_libraryBundle) m_shippedYears = CCResourceBundle::years(*m_libraryBundle);
    // Neither a pack's pair nor any shipped year: the installation is incomplete, and the header
    // says which file is missing.
    if (!m_pack && m_shippedYears.isEmpty()) {
        fail(CCCalendarError(CCCalendarError::Kind::resourceMissing));
        return;
    }
    serveTheDaysAt(m_clock.now());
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

// The one rule for which copy serves a year: the pack's pair when it covers that year, else the
// pair the program ships for that year, else nothing, and that year is being prepared.
std::optional<Result<CCCalendarEngine>> PagesChurchCalendar::engineFor(qint64 year) const {
    if (m_pack && m_pack->covers(year)) return *m_pack;
    if (m_shippedYears.contains(year))
        return CCCalendarEngine::bundled(CCCalendarEngine::seoulTimeZone(), m_libraryBundle, year);
    return std::nullopt;
}

bool PagesChurchCalendar::serveTheDaysAt(const QDateTime& now) {
    const QTimeZone& seoul = CCCalendarEngine::seoulTimeZone();
    const qint64 todaysYear = now.toTimeZone(seoul).date().year();
    const qint64 sundaysYear = CCCalendarEngine::comingSunday(now, seoul).year;
    std::vector<CCCalendarEngine> engines;
    for (qint64 year = todaysYear; year <= sundaysYear; ++year) {
        const auto kept = std::find_if(m_engines.begin(), m_engines.end(),
                                       [year](const CCCalendarEngine& engine) { return engine.covers(year); });
        if (kept != m_engines.end()) {
            engines.push_back(*kept);
            continue;
        }
        auto engine = engineFor(year);
        if (!engine) continue;
        if (!*engine) {
            fail(engine->error());
            return false;
        }
        engines.push_back(std::move(**engine));
    }
    m_engines = std::move(engines);

    m_availableObservances = m_engines.empty() ? CCImportantObservance::defaults() : QList<CCObservance>();
    std::set<QString> listed;
    for (const auto& engine : m_engines) {
        for (const auto& observance : engine.availableObservances()) {
            if (listed.insert(unicode::nfc(observance.id)).second) m_availableObservances.append(observance);
        }
    }
    return true;
}

void PagesChurchCalendar::fail(const Error& error) {
    // The failed state, for the rest of the object's life.
    m_loadError = loadErrorMessage(error);
    m_pack.reset();
    m_engines.clear();
    m_availableObservances.clear();
    m_snapshot.reset();
    cancelRefreshTask();
}

QString PagesChurchCalendar::loadErrorMessage(const Error& error) {
    // The rule a broken table breaks is English; the description leaves it in the diagnostics log.
    return kLoadErrorPrefix + error.description();
}

void PagesChurchCalendar::refresh(const CCSettings& settings) {
    if (m_loadError) return;
    const QDateTime now = m_clock.now();
    if (!serveTheDaysAt(now)) {
        // A year the snapshot needs could not be loaded: the views show why.
        Q_EMIT snapshotChanged();
        return;
    }
    m_snapshot = CCCalendarEngine::snapshot(now, settings, m_engines, CCCalendarEngine::seoulTimeZone());
    ++m_refreshGeneration;  // unsigned: wraps to 0 after the largest value
    Q_EMIT snapshotChanged();
    scheduleNextRefresh(now, settings);
}

void PagesChurchCalendar::cancelRefreshTask() {
    m_refreshTask.reset();
}

void PagesChurchCalendar::scheduleNextRefresh(const QDateTime& now, const CCSettings& settings) {
    const QDateTime midnight = CCCalendarEngine::nextRefreshDate(now, CCCalendarEngine::seoulTimeZone());
    // Never sooner than a second: a refresh just before midnight must not run twice for one day.
    const double delay = std::max(1.0, double(now.msecsTo(midnight)) / 1000.0);
    m_refreshTask = std::make_unique<QObject>();
    m_queue.postAfter(
        delay,
        [calendar = QPointer<PagesChurchCalendar>(this), settings] {
            if (calendar) calendar->refresh(settings);
        },
        m_refreshTask.get());
}

}  // namespace vm
