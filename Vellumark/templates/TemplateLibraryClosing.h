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
// may go now (`decide`). A close waits for the library's writes still on their way, the status
// line naming what is left as each one ends, and goes once they are written, even past the limit.
// Past the limit, or when a save failed, the status says what a close would leave: the changes
// not in the file yet, which it drops, and those in the file whose write has not ended, which are
// not known to be on the disk yet. A close goes without waiting only when everything it would
// leave was named so on screen after it was made, as it stands or better (a change named as being
// written that has failed since is named again first). A start that asks for the window calls the
// close off, up to the moment the window has gone; an end the program must make (a termination
// signal) waits for the writes up to the limit, then goes whatever step they are at. No widgets:
// the window asks, and closes when told to.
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
    // Past the limit, changes in the file whose write has not ended (the folder's sync).
    static inline const QString kUnconfirmedPrefix =
        QStringLiteral("⚠️ 템플릿 라이브러리 파일에 저장했지만 디스크에 기록되었는지 아직 확인하지 못했습니다: ");
    static inline const QString kUnconfirmedBeside =
        QStringLiteral(". 파일에 저장했지만 디스크 기록을 아직 확인하지 못한 변경: ");
    static inline const QString kCloseWithoutWaitingSuffix =
        QStringLiteral(". 한 번 더 닫으면 확인을 기다리지 않고 닫습니다.");
    // A close called off while its writes go on: what is still being written.
    static inline const QString kStillWritingPrefix = QStringLiteral("템플릿 라이브러리에 저장하는 중입니다: ");
    static inline const QString kStillWritingSuffix = QStringLiteral(".");

    // `close` closes the window; it is called on a later turn, and its close asks `mayClose` again.
    TemplateLibraryClosing(TemplateLibraryController& library, StatusLine& status, MainQueue& queue,
                           std::function<void()> close, QObject* parent = nullptr);

    // A close of the window: true when it may go now, and then it goes for good. Otherwise the
    // window stays and the status says why: what is still being written, or what a close after
    // this one would leave.
    bool mayClose();
    // The program must end, whatever the library's writes do: closes from now on wait for them
    // up to the limit, and are never called off.
    void endProgram();
    // Whether the window may stay for a start that asks for it: not once the program is ending or
    // the window has gone.
    bool staysForStart() const;
    // A start asked for the window, and it stays: a close that waits, or whose wait has ended but
    // which has not gone yet, is called off, and the status says again what it said before.
    void callOff();

private:
    enum class Stage {
        open,     // no close under way (none asked, or called off)
        waiting,  // a close waits for the library's writes
        closing,  // the wait has ended and the window's close is on its way
        closed,   // a close was let go: the window has gone, for good
    };

    using Changes = QList<TemplateLibraryWrites::Change>;
    // What a close may do now.
    struct Verdict {
        enum class Kind {
            go,    // the window goes
            wait,  // it waits for the writes, the status naming what is being written
            tell,  // the status names `named` as what a close would leave
        };
        Kind kind = Kind::wait;
        Changes named;
        // Nothing is on its way that could still change what is named: there is nothing to wait for.
        bool settled = false;
    };
    // The one rule of the close, from the library's writes and the close's own state. `asked`: a
    // person's close asks, and goes when everything it leaves was named; otherwise the writes
    // changed, or the limit passed, and only their end lets the close go.
    Verdict decide(bool asked) const;
    // What the status says for a verdict that keeps the window.
    void show(const Verdict& verdict);
    // The writes changed, or the limit passed: a close that waits follows the verdict; a line
    // that named what a close leaves stays true.
    void reconsider();
    QString waitingLine() const;
    // The status names `changes` as what a close would leave. A close that would leave no more
    // than they, as they stand, goes at once.
    void tell(const Changes& changes);
    static QString toldLine(const Changes& changes);
    bool wasTold(const Changes& changes) const;
    // The told line, still on screen after a close called off, says what is left, or goes.
    void keepToldLineTrue();
    // What was told is no longer what a close leaves.
    void forgetTold();
    void startLimit();
    void stopLimit();
    void limitPassed();
    void say(const QString& line);
    void closeLater();

    TemplateLibraryController& m_library;
    StatusLine& m_status;
    MainQueue& m_queue;
    std::function<void()> m_close;
    Stage m_stage = Stage::open;
    bool m_ending = false;
    // The limit has passed while the writes of this close were on their way.
    bool m_limitPassed = false;
    // The status is being set by this owner.
    bool m_speaking = false;
    // What the status said before the close began, said again when the close is called off.
    QString m_statusBeforeClose;
    // Each change the status last named as what a close would leave, as it stood then, and the line.
    QHash<quint64, TemplateLibraryWrites::State> m_told;
    QString m_toldLine;
    // Alive while the limit runs; its end goes with it.
    QPointer<QObject> m_limit;
    // Alive while the close the wait ended with is on its way; calling off drops it.
    QPointer<QObject> m_pendingClose;
};

}  // namespace vm
