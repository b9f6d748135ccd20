#pragma once

#include <QObject>
#include <memory>
#include <optional>
#include <vector>

#include "DividaRazaderoRav/CCCalendarEngine.h"
#include "platform/core/MainQueue.h"

namespace vm {

// The window's one church calendar. When it is made it checks the active base pack's calendar
// pair, if the pack holds both files (a pair that fails its checks is final), and the years the
// calendar library ships. Each year is served by the pack's pair when it covers that year, else
// by the library's copy of that year, else by nothing and the header says the year is being
// prepared (`engineFor`). The snapshot speaks of the days from today to the coming Sunday in
// Seoul, which may span two years; the calendar keeps the engines of those years, each built
// once, and recomputes the snapshot whenever asked and, by itself, at every midnight in Seoul.
// Main thread only.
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
    // The observances a person can mark as important: those of the engines serving now (the
    // built-in ones when no year is served); empty when loading failed.
    const QList<CCObservance>& availableObservances() const { return m_availableObservances; }
    // The engines of the years from today to the coming Sunday that something serves, in year
    // order: none, one, or two across a year's turn.
    const std::vector<CCCalendarEngine>& engines() const { return m_engines; }

    // Recomputes the snapshot for now and schedules the next midnight's refresh with the same
    // settings. Does nothing in the failed state. Should loading a year the snapshot needs fail,
    // the calendar ends in the failed state and publishes that instead.
    void refresh(const CCSettings& settings);

    // The pending midnight refresh. Cancelling drops it; the next refresh starts a new one.
    bool hasRefreshTask() const { return m_refreshTask != nullptr; }
    void cancelRefreshTask();

    // "교회력 자료를 준비하지 못했습니다: " and the error's description.
    static QString loadErrorMessage(const Error& error);

Q_SIGNALS:
    // A new snapshot and generation were published, or loading a year failed and the snapshot
    // is gone.
    void snapshotChanged();

private:
    // The active base pack's pair, when it holds both files.
    struct Pair {
        QString calendar;
        QString integrity;
    };
    static std::optional<Pair> packPair(const QString& applicationSupportDirectory);
    // Which copy serves `year`; none when nothing does.
    std::optional<Result<CCCalendarEngine>> engineFor(qint64 year) const;
    // Keeps the engines of the years from today to the coming Sunday at `now`, building those
    // not yet kept. False when one fails to load: the calendar is then in the failed state.
    bool serveTheDaysAt(const QDateTime& now);
    void fail(const Error& error);
    void scheduleNextRefresh(const QDateTime& now, const CCSettings& settings);

    const Clock& m_clock;
    MainQueue& m_queue;
    std::optional<CCSnapshot> m_snapshot;
    quint64 m_refreshGeneration = 0;
    std::optional<QString> m_loadError;
    QList<CCObservance> m_availableObservances;
    // The pack's pair, checked once at start; it serves the year it covers.
    std::optional<CCCalendarEngine> m_pack;
    std::optional<QString> m_libraryBundle;
    QList<qint64> m_shippedYears;
    std::vector<CCCalendarEngine> m_engines;
    // The context of the pending midnight task: dropping it cancels the task.
    std::unique_ptr<QObject> m_refreshTask;
};

}  // namespace vm
