#pragma once

#include <QList>
#include <QStringList>
#include <mutex>

namespace vm {

// What the library file owes the window: every change the person made (an edit, an import, a
// restore), each by a number of its own given when it was made and never given again, until the
// file holds it. A write that put a library in place settles every change up to the newest that
// library holds: from then on they are in the file, though not yet known to be on the disk,
// until the write's last steps (the folder's sync) have ended. One that failed leaves its changes
// owed, as failed, until a later write settles them or the person gives them up. The file's
// thread settles a change the moment the file takes its new name, so that at any moment, even as
// the program ends without the answer, `owed` is what the file truly lacks. Any thread.
class TemplateLibraryWrites {
public:
    enum class State {
        writing,  // its write has not put it in the file yet
        failed,   // its write failed; the window still holds it
        inPlace,  // in the file; the write's last steps have not ended, so it is not yet known to be on the disk
    };
    struct Change {
        quint64 number = 0;
        // What it changed, as the status names it.
        QStringList labels;
        State state = State::writing;
        bool operator==(const Change&) const = default;
    };

    // A new change on its way to the file; answers its number.
    quint64 add(const QStringList& labels);
    // The file holds a library with every change up to `upTo`.
    void placed(quint64 upTo);
    // The write that placed the changes up to `upTo` has ended, whatever its last steps gave.
    void ended(quint64 upTo);
    // The write of the changes up to `upTo` failed: those still being written are owed as failed.
    void failed(quint64 upTo);
    // A change that came to nothing: the window never took it (an import refused before writing).
    void drop(quint64 number);
    // The person gave up the window's failed changes for the file (a load from the disk).
    void forgetFailed();

    // What the file does not hold yet, oldest first.
    QList<Change> owed() const;
    // Those still being written.
    QList<Change> writing() const;
    // Every change not settled for good, oldest first: those owed and those in the file whose
    // write has not ended.
    QList<Change> unsettled() const;
    // The labels of `changes`, each once, in their order.
    static QStringList labels(const QList<Change>& changes);
    // Those of `changes` in `state`.
    static QList<Change> inState(const QList<Change>& changes, State state);

    // The program ends: the diagnostics log names what the file does not hold at this moment, if
    // anything. Said once everything else has ended, whatever answered meanwhile.
    void logOwedAtEnd() const;

private:
    mutable std::mutex m_mutex;
    quint64 m_next = 1;
    QList<Change> m_changes;
};

}  // namespace vm
