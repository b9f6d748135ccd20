#pragma once

#include <xcb/xcb.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace vm {
class ManualMainQueue;
}

namespace vm::test {

// An X server of the tests' own: an Xvfb on a display it finds free, ended with the tests.
class XvfbServer {
public:
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N" once it runs.
    const std::optional<QByteArray>& display() const { return m_display; }
    // Why there is none: Xvfb is not installed (the tests skip), or it did not start (they fail).
    bool installed() const { return m_installed; }

private:
    bool m_installed = false;
    qint64 m_pid = -1;
    std::optional<QByteArray> m_display;
};

// The server the test executable started, for the tests to skip or fail on.
const XvfbServer& xServer();
void setXServer(const XvfbServer* server);

// How another program that owns the clipboard bends the selection convention.
struct OwnerQuirks {
    enum class List {
        atoms,       // TARGETS answers with the offered targets, as 32-bit atoms
        refused,     // TARGETS refused, as older programs do
        eightBit,    // TARGETS answered with 7 bytes of 8-bit data
        sixteenBit,  // TARGETS answered with 16-bit data
        never,       // TARGETS never answered, nor anything else
    };
    List list = List::atoms;
    // Data asked is never answered (a hung program that answers its list only).
    bool answersData = true;
    // Each answer's notice is sent twice.
    bool notifiesTwice = false;
    // These targets are answered "done" with their property deleted first.
    QList<QByteArray> withoutProperty;
    // Names listed after the offered targets and refused when asked.
    QList<QByteArray> alsoListed;
    // Every target is sent in increments of this size, without end.
    std::optional<qsizetype> endlessIncrements;
    // Each data answer waits for `release()`.
    bool heldAnswers = false;
};

// Another program that owns the clipboard, on its own connection and thread: it offers its
// targets (TARGETS answers with them) and answers each with its bytes, or, hung, answers TARGETS
// alone and never any data; its quirks bend that. It records every target asked of it, and when.
class FakeOwner {
public:
    FakeOwner(QList<QPair<QByteArray, QByteArray>> targets, bool answersData);
    FakeOwner(QList<QPair<QByteArray, QByteArray>> targets, OwnerQuirks quirks);
    ~FakeOwner();
    FakeOwner(const FakeOwner&) = delete;
    FakeOwner& operator=(const FakeOwner&) = delete;

    QList<QByteArray> asked() const;
    // When each target was asked, in the order of `asked()`.
    QList<std::chrono::steady_clock::time_point> askedAt() const;
    xcb_window_t window() const { return m_window; }
    // Answers the oldest data request held.
    void release() const;
    // Waits until the requestor has taken (deleted) the properties of `count` answers released, on
    // a guard that only a fault reaches.
    bool waitUntilTaken(int count) const;

private:
    void run();
    void answer(const xcb_selection_request_event_t& request);
    void notify(const xcb_selection_request_event_t& request, xcb_atom_t property);

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE, m_targets = XCB_ATOM_NONE, m_incr = XCB_ATOM_NONE,
               m_stop = XCB_ATOM_NONE, m_release = XCB_ATOM_NONE;
    QList<QPair<xcb_atom_t, QByteArray>> m_offered;
    QList<xcb_atom_t> m_alsoListed;
    OwnerQuirks m_quirks;
    QList<xcb_selection_request_event_t> m_held;
    // Properties answered on and not yet taken, and those sent in increments, by requestor.
    QList<std::pair<xcb_window_t, xcb_atom_t>> m_watched, m_endless;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_takenChanged;
    int m_taken = 0;
    QList<xcb_atom_t> m_askedAtoms;
    mutable QHash<xcb_atom_t, QByteArray> m_names;
    QList<std::chrono::steady_clock::time_point> m_askedAt;
    std::thread m_thread;
};

// The desktop's clipboard manager, on its own connection and thread: it owns CLIPBOARD_MANAGER
// and, asked to save the clipboard (SAVE_TARGETS), reads the targets the request lists from the
// clipboard's owner, each in a request of its own or all in one (MULTIPLE), taking those sent in
// increments, then takes the clipboard itself, offering them (TARGETS alone is answered), and
// says it has saved. One that never answers only records the request.
class FakeClipboardManager {
public:
    enum class Reads { EachAlone, AllAtOnce, Never };
    explicit FakeClipboardManager(Reads reads);
    ~FakeClipboardManager();
    FakeClipboardManager(const FakeClipboardManager&) = delete;
    FakeClipboardManager& operator=(const FakeClipboardManager&) = delete;

    // The targets each request to save listed, one list a request.
    QList<QList<QByteArray>> asked() const;
    // What it read of the last clipboard it saved: each target the owner gave, with its bytes.
    QList<QPair<QByteArray, QByteArray>> saved() const;

private:
    void run();
    void save(const xcb_selection_request_event_t& request, const QList<xcb_atom_t>& listed);
    // The next event for which `wanted` holds, the others passed over; none once told to stop.
    xcb_generic_event_t* next(const std::function<bool(const xcb_generic_event_t&)>& wanted);
    // The answer to a conversion asked on the manager's window: false when refused.
    bool answered();
    // A property of the manager's window, deleted as read, whole when it came in increments.
    std::optional<QByteArray> take(xcb_atom_t property);

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE, m_manager = XCB_ATOM_NONE, m_saveTargets = XCB_ATOM_NONE,
               m_targets = XCB_ATOM_NONE, m_multiple = XCB_ATOM_NONE, m_incr = XCB_ATOM_NONE,
               m_stop = XCB_ATOM_NONE;
    Reads m_reads;
    bool m_stopped = false;
    QList<xcb_atom_t> m_held;
    mutable std::mutex m_lock;
    QList<QList<QByteArray>> m_asked;
    QList<QPair<QByteArray, QByteArray>> m_saved;
    std::thread m_thread;
};

// What the clipboard offers, asked as any other program asks: its TARGETS in order, and one
// target's bytes (none when refused); this thread goes on answering meanwhile.
QList<QByteArray> offeredTargets();
std::optional<QByteArray> offeredBytes(const QByteArray& target);
// The window that owns the clipboard now.
xcb_window_t clipboardOwner();

// Runs the main thread's events and the queue's due tasks until `done` holds; false when it has
// not after a generous wall-clock guard (a fault, never a delay a test counts on).
bool runUntil(ManualMainQueue& queue, const std::function<bool()>& done);

}  // namespace vm::test
