#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "Vellumark/templates/TemplateLibraryWrites.h"

namespace vm {

class MainQueue;
class StatusLine;
class TemplateLibraryController;

// What closing the window owes the template library: the one place that decides whether a close
// may go now. A close waits for the library's writes still on their way, the status line naming
// what is left as each one ends, and goes once they are written, even past the limit. Past the
// limit, or when a save failed, the status says what closing would drop; a close goes without it
// only when every change it would drop was named so on screen after it was made, as it stands
// (a change named as being written that has failed since is named again first). A start that
// asks for the window calls the close off, up to the moment the window has gone; an end the
// program must make (a termination signal) waits for the writes as long as the limit allows, then
// goes whatever they left. No widgets: the window asks, and closes when told to.
class TemplateLibraryClosing : public QObject {
    Q_OBJECT
public:
    // How long a close waits for the library's writes before it says what is not written.
    static constexpr double kLimitSeconds = 15;

    static inline const QString kWaitingPrefix = QStringLiteral("템플릿 라이브러리 저장을 마치는 중입니다: ");
    static inline const QString kWaitingSuffix = QStringLiteral(". 끝나면 창을 닫습니다.");
    // Past the limit: what the jobs that have not ended (and saves that failed) would lose.
    static inline const QString kUnfinishedPrefix =
        QStringLiteral("❌ 템플릿 라이브러리 파일 작업이 끝나지 않아 다음 내용을 아직 저장하지 못했습니다: ");
    // No job left, but saves failed: what the window holds that the file does not.
    static inline const QString kUnsavedPrefix =
        QStringLiteral("❌ 템플릿 라이브러리에 저장하지 못한 변경이 있습니다: ");
    static inline const QString kCloseAgainSuffix = QStringLiteral(". 한 번 더 닫으면 저장하지 않고 닫습니다.");
    // A close called off while its writes go on: what is still being written.
    static inline const QString kStillWritingPrefix = QStringLiteral("템플릿 라이브러리에 저장하는 중입니다: ");
    static inline const QString kStillWritingSuffix = QStringLiteral(".");

    // `close` closes the window; it is called on a later turn, and its close asks `mayClose` again.
    TemplateLibraryClosing(TemplateLibraryController& library, StatusLine& status, MainQueue& queue,
                           std::function<void()> close, QObject* parent = nullptr);

    // A close of the window: true when it may go now, and then it goes for good. Otherwise the window stays and the status
    // says why: what is still being written, or what a close after this one would drop.
    bool mayClose();
    // The program must end, whatever the library's writes do: closes from now on wait for them
    // up to the limit, and are never called off.
    void endProgram();
    // A start asked for the window: a close that waits, or whose wait has ended but which has not
    // gone yet, is called off, and the status says again what it said before. False when the
    // program is ending or the window has gone: it must not come back.
    bool callOff();

private:
    enum class Stage {
        open,     // no close under way (none asked, or called off)
        waiting,  // a close waits for the library's writes
        closing,  // the wait has ended and the window's close is on its way
        closed,   // a close was let go: the window has gone, for good
    };

    using Changes = QList<TemplateLibraryWrites::Change>;
    // What the status says while a close waits: what is still being written, or, past the limit,
    // what closing would drop.
    void showWaitingLine();
    QString waitingLine() const;
    // The status names `changes` as what closing would drop: those that failed, or else those
    // not written yet. A close that would drop no more than they, as they stand, goes at once.
    void tell(const Changes& changes);
    QString toldLine(const Changes& changes) const;
    bool wasTold(const Changes& changes) const;
    void startLimit();
    void stopLimit();
    void limitPassed();
    // A job of the library file answered on the main thread.
    void jobAnswered();
    // Changes named as not written are in the file now: the line says what is left.
    void changesPlaced();
    void say(const QString& line);
    void closeLater();

    TemplateLibraryController& m_library;
    StatusLine& m_status;
    MainQueue& m_queue;
    std::function<void()> m_close;
    Stage m_stage = Stage::open;
    bool m_ending = false;
    // The close that waits has passed the limit: the status says what closing would drop.
    bool m_pastLimit = false;
    // The status is being set by this owner.
    bool m_speaking = false;
    // What the status said before the close began, said again when the close is called off.
    QString m_statusBeforeClose;
    // Each change the status last named as what closing would drop, as it stood then, and the line.
    QHash<quint64, TemplateLibraryWrites::State> m_told;
    QString m_toldLine;
    // Alive while the limit runs; its end goes with it.
    QPointer<QObject> m_limit;
    // Alive while the close the wait ended with is on its way; calling off drops it.
    QPointer<QObject> m_pendingClose;
};

}  // namespace vm
