#pragma once

#include <QObject>
#include <memory>
#include <optional>

#include "DividaRazaderoRav/CCCalendarEngine.h"
#include "platform/core/MainQueue.h"

namespace vm {

// The window's one church calendar. Loads a year when it is made: the active base pack's
// calendar pair when the pack holds both files, whatever its year; otherwise the calendar
// library's own copy of the year that holds the coming Sunday in Seoul (or the nearest year it
// ships). Then it recomputes the snapshot whenever asked and, by itself, at every midnight in
// Seoul; a refresh whose coming Sunday has moved into another year the library ships loads
// that year's copy first. A pair that fails its checks is final. Main thread only.
class PagesChurchCalendar final : public QObject {
    Q_OBJECT
public:
    static inline const QString kLoadErrorPrefix = QStringLiteral("교회력 자료를 준비하지 못했습니다: ");

    // Where the calendar files are looked for.
    struct Folders {
        QString applicationSupportDirectory;  // the installed base pack is its "BasePack"
        std::optional<QString> libraryBundle;  // the library's own copy; none when not installed
    };

    PagesChurchCalendar(Folders folders, const Clock& clock, MainQueue& queue, QObject* parent = nullptr);
    ~PagesChurchCalendar() override;

    // The latest snapshot; none until the first refresh with a loaded calendar.
    const std::optional<CCSnapshot>& snapshot() const { return m_snapshot; }
    // Raised (wrapping) by every refresh that made a snapshot, so late results of an older one
    // can be told apart.
    quint64 refreshGeneration() const { return m_refreshGeneration; }
    // Why the calendar could not be loaded; stays none after a successful load.
    const std::optional<QString>& loadError() const { return m_loadError; }
    // The observances a person can mark as important; empty when loading failed.
    const QList<CCObservance>& availableObservances() const { return m_availableObservances; }
    const std::optional<CCCalendarEngine>& engine() const { return m_engine; }

    // Recomputes the snapshot for now and schedules the next midnight's refresh with the same
    // settings. Does nothing without a loaded calendar. Should loading the year of the coming
    // Sunday fail, the calendar ends in the failed state and publishes that instead.
    void refresh(const CCSettings& settings);

    // The pending midnight refresh. Cancelling drops it; the next refresh starts a new one.
    bool hasRefreshTask() const { return m_refreshTask != nullptr; }
    void cancelRefreshTask();

    // "교회력 자료를 준비하지 못했습니다: " and the error's description.
    static QString loadErrorMessage(const Error& error);

Q_SIGNALS:
    // A new snapshot and generation were published, or loading a new year failed and the
    // snapshot is gone.
    void snapshotChanged();

private:
    // The active base pack's pair, when it holds both files.
    struct Pair {
        QString calendar;
        QString integrity;
    };
    static std::optional<Pair> packPair(const QString& applicationSupportDirectory);
    // The shipped year to load for the coming Sunday at `now`: its own year when shipped,
    // otherwise the latest shipped year before it, or the first one.
    qint64 shippedYearAt(const QDateTime& now) const;
    // Loads the shipped year again when the coming Sunday has moved into another shipped year.
    void followTheComingSunday();
    void adopt(Result<CCCalendarEngine> engine);
    void scheduleNextRefresh(const CCCalendarEngine& engine, const CCSettings& settings);

    const Clock& m_clock;
    MainQueue& m_queue;
    std::optional<CCSnapshot> m_snapshot;
    quint64 m_refreshGeneration = 0;
    std::optional<QString> m_loadError;
    QList<CCObservance> m_availableObservances;
    std::optional<CCCalendarEngine> m_engine;
    // The library's own copies, while the engine comes from them (never after a pack's pair).
    std::optional<QString> m_libraryBundle;
    QList<qint64> m_shippedYears;
    // The context of the pending midnight task: dropping it cancels the task.
    std::unique_ptr<QObject> m_refreshTask;
};

}  // namespace vm
