/*
 * Plays the programs around a clipboard under test, on a private Xvfb server: a selection owner, a
 * clipboard manager and a plain requestor, each on an xcb connection of its own. The two fakes
 * each run a thread that blocks on X events, so a test steers them with client messages and reads
 * what they recorded under a lock. Atoms, window and selection ownership are set up before a
 * fake's thread starts, and the thread is joined before its connection closes. Requests made for
 * the test wait on a second thread while the caller keeps running Qt events, and the fake owner
 * posts empty Qt calls to wake such waits.
 */
#include "tests/platform/desktop/x11/XTestDisplay.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QTimer>
#include <cstdlib>
#include <future>
#include <memory>

#include "platform/core/MainQueue.h"

extern char** environ;

namespace vm::test {

namespace {

// Borrowed, not owned. It has to be set through setXServer() before xServer() is called, since
// that dereferences it unchecked.
const XvfbServer* g_server = nullptr;

// xcb hands out replies and events from malloc, to be released with free rather than delete. A
// null reply is fine here, as unique_ptr skips the deleter for it.
template <class T>
std::unique_ptr<T, decltype(&std::free)> taken(T* reply) {
    return {reply, &std::free};
}

// The 0 means the atom is created when the name is new, so two connections interning the same name
// get the same atom whichever comes first. Each call waits for a round trip.
xcb_atom_t intern(xcb_connection_t* c, const QByteArray& name) {
    auto reply = taken(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(name.size()), name.constData()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The name in the reply has no terminating zero, so its length must be passed along. An atom the
// server doesn't know gives an empty name.
QByteArray nameOf(xcb_connection_t* c, xcb_atom_t atom) {
    auto reply = taken(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    return reply ? QByteArray(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()))
                 : QByteArray();
}

// The window is never mapped: it serves as an address for selections, properties and messages. An
// input-only window must have depth 0 and border 0. The request is only queued here and goes out
// with a later flush or round trip.
xcb_window_t newWindow(xcb_connection_t* c) {
    const xcb_window_t window = xcb_generate_id(c);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_create_window(c, 0, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0,
                      nullptr);
    return window;
}

// Answers a selection request. A property of XCB_ATOM_NONE means refused; another value tells the
// requestor where its data lies, so the data has to be written before this is called. Selection,
// target and time are echoed so that the requestor can match the answer to its request.
void notify(xcb_connection_t* c, const xcb_selection_request_event_t& request, xcb_atom_t property) {
    xcb_selection_notify_event_t event{};
    event.response_type = XCB_SELECTION_NOTIFY;
    event.time = request.time;
    event.requestor = request.requestor;
    event.selection = request.selection;
    event.target = request.target;
    event.property = property;
    xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

// A property as it is: its type and bytes; deleted once read when `deleting`.
struct Value {
    // Stays XCB_ATOM_NONE when the property doesn't exist or the read fails, so neither can be
    // mistaken for an INCR property.
    xcb_atom_t type = XCB_ATOM_NONE;
    QByteArray bytes;
};
// The length is counted in 4-byte units, so 0x1fffffff asks for up to 2147483644 bytes and a
// property comes whole in one read. The server deletes only when no bytes are left over, and that
// deletion is what tells an owner that its data was taken.
Value propertyOf(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, bool deleting) {
    auto reply = taken(xcb_get_property_reply(
        c, xcb_get_property(c, deleting, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1fffffff),
        nullptr));
    if (!reply) return {};
    return {reply->type, QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                    xcb_get_property_value_length(reply.get()))};
}

// Tells a fake program's thread something through the server, the one place it listens.
void tell(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    // The type alone carries the meaning; the data stays zero.
    message.type = type;
    // With an empty event mask the server delivers to the client that created the window, so this
    // reaches the fake's thread even when sent from another connection.
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

// Ends a fake program's thread, then its connection.
void end(xcb_connection_t* c, xcb_window_t window, xcb_atom_t stop, std::thread& thread) {
    // The thread sits in xcb_wait_for_event on this same connection, so it must have returned
    // before the disconnect frees it.
    tell(c, window, stop);
    thread.join();
    xcb_disconnect(c);
}

// One conversion of the clipboard to `target`, on a connection of its own; nothing when refused,
// or when no answer comes within a guard that only a fault reaches.
std::optional<QByteArray> convertOnOwnConnection(const QByteArray& target) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const auto closing = qScopeGuard([c] { xcb_disconnect(c); });
    const xcb_window_t window = newWindow(c);
    const xcb_atom_t property = intern(c, "VELLUMARK_TEST_SELECTION");
    xcb_convert_selection(c, window, intern(c, "CLIPBOARD"), intern(c, target), property, XCB_CURRENT_TIME);
    xcb_flush(c);
    // One deadline for the whole wait, so unrelated events don't extend it.
    const QDeadlineTimer guard(10000);
    for (;;) {
        // Events xcb has already read into its own queue no longer make the socket readable, so
        // the queue is emptied first and poll() is reached only when nothing is left in it.
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            pollfd wait{xcb_get_file_descriptor(c), POLLIN, 0};
            // poll() gives 0 on timeout and -1 on error; both count as no answer.
            if (guard.hasExpired() || ::poll(&wait, 1, int(guard.remainingTime())) <= 0) return std::nullopt;
            continue;
        }
        const auto owned = taken(event);
        // The top bit marks events sent by another client, as these answers are: SelectionNotify
        // is 31 and arrives as 159, which the mask turns back into 31.
        if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY) continue;
        const auto& notified = reinterpret_cast<const xcb_selection_notify_event_t&>(*event);
        if (notified.property == XCB_ATOM_NONE) return std::nullopt;
        return propertyOf(c, window, property, true).bytes;
    }
}

// The conversion waited for off this thread, which goes on answering meanwhile: the owner may be
// Qt on this very thread.
std::optional<QByteArray> convert(const QByteArray& target) {
    std::promise<std::optional<QByteArray>> promise;
    auto answer = promise.get_future();
    std::thread asking([&promise, target] {
        promise.set_value(convertOnOwnConnection(target));
        // Wakes this thread's wait, once the answer is there to be seen.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    });
    // The zero wait only looks whether the answer is there; processEvents() does the sleeping. The
    // empty call is posted after the value is set and stays queued until processed, so the wake-up
    // isn't lost if it comes between the two.
    while (answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    asking.join();
    return answer.get();
}

}  // namespace

// Blocks until Xvfb is ready or has given up. m_installed is set as soon as the program is found,
// so a missing Xvfb can be told from one that failed to start, which leaves m_display unset.
XvfbServer::XvfbServer() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty()) return;
    m_installed = true;
    // Xvfb writes the number of the display it found free on this pipe once it is ready.
    int ready[2];
    // Plain pipe() sets no close-on-exec flag, so the child inherits the write end under the same
    // number that is passed to it as text.
    if (::pipe(ready) != 0) return;
    const QByteArray path = program.toLocal8Bit();
    const QByteArray fd = QByteArray::number(ready[1]);
    const char* argv[] = {path.constData(), "-displayfd", fd.constData(), "-screen", "0",
                          "1280x800x24",    "-nolisten",  "tcp",          nullptr};
    pid_t pid = -1;
    // posix_spawn returns an error number instead of setting errno; 0 means started.
    const int spawned =
        ::posix_spawn(&pid, path.constData(), nullptr, nullptr, const_cast<char**>(argv), environ);
    ::close(ready[1]);
    if (spawned == 0) m_pid = pid;
    // Reads up to the newline: "99\n" becomes ":99". As this process has closed its write end, an
    // Xvfb that exits early gives end of file here instead of a read that never returns, and the
    // number stays empty.
    QByteArray number;
    char ch = 0;
    while (spawned == 0 && ::read(ready[0], &ch, 1) == 1 && ch != '\n') number += ch;
    ::close(ready[0]);
    if (!number.isEmpty()) m_display = ":" + number;
}

XvfbServer::~XvfbServer() {
    // kill() with 0 or a negative pid would signal a whole group of processes. Below, waitpid()
    // also reaps the child, so the server is gone once this returns.
    if (m_pid <= 0) return;
    ::kill(pid_t(m_pid), SIGTERM);
    ::waitpid(pid_t(m_pid), nullptr, 0);
}

const XvfbServer& xServer() {
    return *g_server;
}

void setXServer(const XvfbServer* server) {
    g_server = server;
}

// With answersData false the target list is still served, while requests for data are recorded and
// left unanswered.
FakeOwner::FakeOwner(QList<QPair<QByteArray, QByteArray>> targets, bool answersData)
    : FakeOwner(std::move(targets), OwnerQuirks{.answersData = answersData}) {}

// Whatever the thread reads without a lock is filled in before the thread starts on the last line.
// Requests that arrive between claiming the clipboard and that start wait in the connection's
// queue.
FakeOwner::FakeOwner(QList<QPair<QByteArray, QByteArray>> targets, OwnerQuirks quirks)
    : m_quirks(std::move(quirks)) {
    m_c = xcb_connect(nullptr, nullptr);
    m_window = newWindow(m_c);
    m_clipboard = intern(m_c, "CLIPBOARD");
    m_targets = intern(m_c, "TARGETS");
    m_incr = intern(m_c, "INCR");
    m_stop = intern(m_c, "VELLUMARK_TEST_STOP");
    m_release = intern(m_c, "VELLUMARK_TEST_RELEASE");
    for (auto& [name, bytes] : targets) m_offered.append({intern(m_c, name), std::move(bytes)});
    // Many names at once: asked together, answered together.
    QList<xcb_intern_atom_cookie_t> cookies;
    for (const QByteArray& name : m_quirks.alsoListed)
        cookies << xcb_intern_atom(m_c, 0, quint16(name.size()), name.constData());
    for (const auto& cookie : cookies)
        m_alsoListed << taken(xcb_intern_atom_reply(m_c, cookie, nullptr))->atom;
    xcb_set_selection_owner(m_c, m_window, m_clipboard, XCB_CURRENT_TIME);
    xcb_flush(m_c);
    m_thread = std::thread([this] { run(); });
}

FakeOwner::~FakeOwner() {
    end(m_c, m_window, m_stop, m_thread);
}

// One name per request, in order of arrival and with repeats. Names are kept in m_names, so a
// later call asks the server only about atoms new since then. The lock is held through the round
// trips, so run() can't record a request meanwhile.
QList<QByteArray> FakeOwner::asked() const {
    std::lock_guard guard(m_lock);
    // The names of the targets not named yet, asked of the server together.
    QList<std::pair<xcb_atom_t, xcb_get_atom_name_cookie_t>> cookies;
    for (xcb_atom_t atom : m_askedAtoms) {
        if (!m_names.contains(atom)) cookies.append({atom, xcb_get_atom_name(m_c, atom)});
    }
    for (const auto& [atom, cookie] : cookies) {
        const auto reply = taken(xcb_get_atom_name_reply(m_c, cookie, nullptr));
        m_names.insert(atom, reply ? QByteArray(xcb_get_atom_name_name(reply.get()),
                                                xcb_get_atom_name_name_length(reply.get()))
                                   : QByteArray());
    }
    QList<QByteArray> names;
    for (xcb_atom_t atom : m_askedAtoms) names << m_names.value(atom);
    return names;
}

// Entry i belongs to entry i of asked(), as run() appends both under one lock. A request that
// arrives between the two calls lengthens only the later result.
QList<std::chrono::steady_clock::time_point> FakeOwner::askedAt() const {
    std::lock_guard guard(m_lock);
    return m_askedAt;
}

// Lets the thread answer the oldest held request, one per call. A release that finds nothing held
// is dropped, not saved for a later request.
void FakeOwner::release() const {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    tell(c, m_window, m_release);
    // A round trip: the server has sent the message before the connection goes.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

// Counts from construction, not from this call, so a count already reached returns at once. Taken
// means that the requestor deleted a property answer() wrote in one piece; target lists and
// endless increments don't count. False after ten seconds.
bool FakeOwner::waitUntilTaken(int count) const {
    std::unique_lock guard(m_lock);
    return m_takenChanged.wait_for(guard, std::chrono::seconds(10), [&] { return m_taken >= count; });
}

void FakeOwner::notify(const xcb_selection_request_event_t& request, xcb_atom_t property) {
    // The qualification is needed: inside the class the member of the same name hides the free
    // function.
    test::notify(m_c, request, property);
    if (m_quirks.notifiesTwice) test::notify(m_c, request, property);
}

void FakeOwner::answer(const xcb_selection_request_event_t& request) {
    const auto found = std::ranges::find_if(m_offered, [&](const auto& o) { return o.first == request.target; });
    // A target that was listed through alsoListed but isn't offered ends up refused here.
    if (found == m_offered.end()) return notify(request, XCB_ATOM_NONE);
    // Watching the requestor's window must begin before the property is written, or a quick
    // deletion could be missed. Event masks are kept per client, so the requestor's own choice of
    // events isn't changed.
    const quint32 events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_c, request.requestor, XCB_CW_EVENT_MASK, &events);
    if (m_quirks.endlessIncrements) {
        // An INCR property holds a lower bound for the total size, here the size of a single part.
        const quint32 atLeast = quint32(*m_quirks.endlessIncrements);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, request.property, m_incr, 32, 1,
                            &atLeast);
        // Never removed from the list, so each deletion by the requestor brings another part and
        // the transfer doesn't end.
        m_endless.append({request.requestor, request.property});
        return notify(request, request.property);
    }
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, request.property, request.target, 8,
                        quint32(found->second.size()), found->second.constData());
    // The notify below still names the property, but the requestor finds nothing there. This
    // deletion raises an event for this connection too; as the pair isn't in m_watched, it isn't
    // counted as taken.
    if (m_quirks.withoutProperty.contains(nameOf(m_c, request.target)))
        xcb_delete_property(m_c, request.requestor, request.property);
    else
        m_watched.append({request.requestor, request.property});
    notify(request, request.property);
}

// Ends when the connection breaks or on a client message other than the release one, which is how
// the destructor stops it. m_held, m_watched and m_endless are touched by this thread only and
// need no lock; what the test reads is changed under m_lock.
void FakeOwner::run() {
    while (xcb_generic_event_t* event = xcb_wait_for_event(m_c)) {
        const auto owned = taken(event);
        const int type = event->response_type & 0x7f;
        if (type == XCB_CLIENT_MESSAGE) {
            if (reinterpret_cast<const xcb_client_message_event_t&>(*event).type != m_release) return;
            if (!m_held.isEmpty()) answer(m_held.takeFirst());
            continue;
        }
        if (type == XCB_PROPERTY_NOTIFY) {
            const auto& changed = reinterpret_cast<const xcb_property_notify_event_t&>(*event);
            const std::pair on{changed.window, changed.atom};
            // Writing a property raises this event as well, with the state NewValue. Without the
            // check the fake's own writes would pass for the requestor's reads.
            if (changed.state != XCB_PROPERTY_DELETE) continue;
            if (m_endless.contains(on)) {
                // With endlessIncrements at 4 each part is "eeee". An empty part would end the
                // transfer.
                const QByteArray part(qsizetype(*m_quirks.endlessIncrements), 'e');
                xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, changed.window, changed.atom, XCB_ATOM_STRING, 8,
                                    quint32(part.size()), part.constData());
                xcb_flush(m_c);
            } else if (m_watched.removeOne(on)) {
                std::lock_guard guard(m_lock);
                ++m_taken;
                m_takenChanged.notify_all();
            }
            continue;
        }
        if (type != XCB_SELECTION_REQUEST) continue;
        const auto& request = reinterpret_cast<const xcb_selection_request_event_t&>(*event);
        {
            // Recorded before any answer goes out, so a requestor that has its answer finds its
            // request in asked(), and unanswered requests are recorded too.
            std::lock_guard guard(m_lock);
            m_askedAtoms << request.target;
            m_askedAt << std::chrono::steady_clock::now();
        }
        // Wakes the test's wait for what was asked.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
        // Comes before the look at the target, so data requests go unanswered as well, not just
        // the list.
        if (m_quirks.list == OwnerQuirks::List::never) continue;
        if (request.target == m_targets) {
            switch (m_quirks.list) {
            case OwnerQuirks::List::refused:
                notify(request, XCB_ATOM_NONE);
                break;
            case OwnerQuirks::List::eightBit:
                // Typed as atoms but in 8-bit format: seven single bytes where a list of 32-bit
                // atoms is expected.
                xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                                    XCB_ATOM_ATOM, 8, 7, "TARGETS");
                notify(request, request.property);
                break;
            case OwnerQuirks::List::sixteenBit: {
                // Eight bytes in 16-bit format. Read without a look at the format, they would pass
                // for two atoms.
                const quint16 halves[] = {1, 2, 3, 4};
                xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                                    XCB_ATOM_ATOM, 16, 4, halves);
                notify(request, request.property);
                break;
            }
            default: {
                // The well-formed list: TARGETS itself, then what is offered, then the names
                // merely listed. Two offered and three merely listed make six atoms.
                QList<quint32> atoms{m_targets};
                for (const auto& [atom, bytes] : m_offered) atoms << atom;
                atoms << m_alsoListed;
                xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                                    XCB_ATOM_ATOM, 32, quint32(atoms.size()), atoms.constData());
                notify(request, request.property);
            }
            }
            continue;
        }
        if (!m_quirks.answersData) continue;
        // Kept until release() sends its message; the requestor hears nothing before that.
        if (m_quirks.heldAnswers) {
            m_held.append(request);
            continue;
        }
        answer(request);
    }
}

FakeClipboardManager::FakeClipboardManager(Reads reads) : m_reads(reads) {
    m_c = xcb_connect(nullptr, nullptr);
    m_window = newWindow(m_c);
    // Increments of a long transfer are announced as property changes on this window, and take()
    // waits for them.
    const quint32 events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_c, m_window, XCB_CW_EVENT_MASK, &events);
    m_clipboard = intern(m_c, "CLIPBOARD");
    m_manager = intern(m_c, "CLIPBOARD_MANAGER");
    m_saveTargets = intern(m_c, "SAVE_TARGETS");
    m_targets = intern(m_c, "TARGETS");
    m_multiple = intern(m_c, "MULTIPLE");
    m_incr = intern(m_c, "INCR");
    m_stop = intern(m_c, "VELLUMARK_TEST_STOP");
    xcb_set_selection_owner(m_c, m_window, m_manager, XCB_CURRENT_TIME);
    // A round trip: the server has made it the manager before any program looks for one.
    taken(xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, m_manager), nullptr));
    m_thread = std::thread([this] { run(); });
}

FakeClipboardManager::~FakeClipboardManager() {
    end(m_c, m_window, m_stop, m_thread);
}

// One inner list per save request, holding the target names that request asked to have saved.
QList<QList<QByteArray>> FakeClipboardManager::asked() const {
    std::lock_guard guard(m_lock);
    return m_asked;
}

// What the latest save request has gathered so far: each new request clears it first, and it grows
// while the save goes on.
QList<QPair<QByteArray, QByteArray>> FakeClipboardManager::saved() const {
    std::lock_guard guard(m_lock);
    return m_saved;
}

// Waits for an event that `wanted` accepts; the caller must free it. Others are dropped, not kept
// for later, so waits must follow the order in which events arrive. Any client message sets
// m_stopped, after which this returns null at once, so that a save under way unwinds and the
// thread can be joined.
xcb_generic_event_t* FakeClipboardManager::next(
    const std::function<bool(const xcb_generic_event_t&)>& wanted) {
    while (!m_stopped) {
        xcb_generic_event_t* event = xcb_wait_for_event(m_c);
        if (!event) return nullptr;
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            m_stopped = true;
        } else if (wanted(*event)) {
            return event;
        }
        std::free(event);
    }
    return nullptr;
}

// Doesn't check which conversion the answer belongs to, so only one may be under way at a time.
// False for a refusal, a stop or a lost connection alike.
bool FakeClipboardManager::answered() {
    const auto event = taken(
        next([](const xcb_generic_event_t& e) { return (e.response_type & 0x7f) == XCB_SELECTION_NOTIFY; }));
    return event && reinterpret_cast<const xcb_selection_notify_event_t&>(*event).property != XCB_ATOM_NONE;
}

std::optional<QByteArray> FakeClipboardManager::take(xcb_atom_t property) {
    // When the type is INCR, this deletion is also the signal for the owner to send the first
    // part.
    const Value value = propertyOf(m_c, m_window, property, true);
    if (value.type != m_incr) return value.bytes;
    // Each increment comes once the last one is deleted; the empty one ends them.
    QByteArray whole;
    for (;;) {
        // Deleting a part raises an event for the same property, so only NewValue counts.
        // `changed` is bound before the type is known, but its fields are read only after the type
        // check has passed.
        const auto event = taken(next([property](const xcb_generic_event_t& e) {
            const auto& changed = reinterpret_cast<const xcb_property_notify_event_t&>(e);
            return (e.response_type & 0x7f) == XCB_PROPERTY_NOTIFY && changed.atom == property &&
                   changed.state == XCB_PROPERTY_NEW_VALUE;
        }));
        if (!event) return std::nullopt;
        // The parts "abc", "de" and an empty one give "abcde". Deleting each part asks for the
        // next.
        const QByteArray part = propertyOf(m_c, m_window, property, true).bytes;
        if (part.isEmpty()) return whole;
        whole += part;
    }
}

// Fetches the listed targets one by one or all through MULTIPLE, then takes over the clipboard and
// answers the save request last. A refused target is skipped and the rest are still saved.
void FakeClipboardManager::save(const xcb_selection_request_event_t& request,
                                const QList<xcb_atom_t>& listed) {
    if (m_reads == Reads::EachAlone) {
        const xcb_atom_t property = intern(m_c, "VELLUMARK_TEST_SAVED");
        for (xcb_atom_t target : listed) {
            xcb_convert_selection(m_c, m_window, m_clipboard, target, property, XCB_CURRENT_TIME);
            xcb_flush(m_c);
            if (!answered()) continue;
            // Taken at once, before the next conversion writes the same property.
            const auto bytes = take(property);
            // Locked only after take(), which may wait long for the owner; saved() would otherwise
            // be blocked for as long.
            std::lock_guard guard(m_lock);
            if (bytes) m_saved.append({nameOf(m_c, target), *bytes});
        }
    } else {
        // Target and property alternate. The size is read after the target was added, so the
        // property names end in 1, 3, 5 and so on: each target has its own, as all are written
        // before the one answer.
        QList<quint32> pairs;
        for (xcb_atom_t target : listed)
            pairs << target << intern(m_c, "VELLUMARK_TEST_SAVED_" + QByteArray::number(pairs.size()));
        const xcb_atom_t property = intern(m_c, "VELLUMARK_TEST_MULTIPLE");
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, property, intern(m_c, "ATOM_PAIR"), 32,
                            quint32(pairs.size()), pairs.constData());
        xcb_convert_selection(m_c, m_window, m_clipboard, m_multiple, property, XCB_CURRENT_TIME);
        xcb_flush(m_c);
        if (answered()) {
            const QByteArray answer = propertyOf(m_c, m_window, property, true).bytes;
            const auto* given = reinterpret_cast<const quint32*>(answer.constData());
            // Counts 4-byte atoms and stops at the last whole pair: 24 bytes are read at i = 0, 2
            // and 4, while 20 bytes are read at 0 and 2 only.
            for (qsizetype i = 0; i + 1 < answer.size() / 4; i += 2) {
                // An owner puts None in place of the property for a target it couldn't convert.
                if (given[i + 1] == XCB_ATOM_NONE) continue;
                const auto bytes = take(given[i + 1]);
                std::lock_guard guard(m_lock);
                if (bytes) m_saved.append({nameOf(m_c, given[i]), *bytes});
            }
        }
    }
    // Stopped halfway: neither claim the clipboard nor report the save as done.
    if (m_stopped) return;
    {
        std::lock_guard guard(m_lock);
        m_held.clear();
        for (const auto& [name, bytes] : m_saved) m_held << intern(m_c, name);
    }
    // Ownership is claimed before the answer. Requests on one connection are handled in order, so
    // a program that hears the save is done finds the clipboard already handed over.
    xcb_set_selection_owner(m_c, m_window, m_clipboard, XCB_CURRENT_TIME);
    notify(m_c, request, request.property);
}

// Serves two requests: SAVE_TARGETS on the manager selection and TARGETS on the clipboard.
// Everything else is refused, even a request for bytes that were saved; those are to be read
// through saved().
void FakeClipboardManager::run() {
    const auto requested = [](const xcb_generic_event_t& e) {
        return (e.response_type & 0x7f) == XCB_SELECTION_REQUEST;
    };
    while (xcb_generic_event_t* event = next(requested)) {
        const auto owned = taken(event);
        const auto& request = reinterpret_cast<const xcb_selection_request_event_t&>(*event);
        if (request.selection == m_manager && request.target == m_saveTargets) {
            QList<xcb_atom_t> listed;
            QList<QByteArray> names;
            // Read without deleting, as the property belongs to the requestor.
            const QByteArray list = propertyOf(m_c, request.requestor, request.property, false).bytes;
            for (qsizetype i = 0; i < list.size() / 4; ++i) {
                listed << reinterpret_cast<const quint32*>(list.constData())[i];
                names << nameOf(m_c, listed.last());
            }
            {
                std::lock_guard guard(m_lock);
                m_asked << names;
                m_saved.clear();
            }
            // With Reads::Never the request is recorded but gets no answer, so the requestor is
            // left waiting.
            if (m_reads != Reads::Never) save(request, listed);
            continue;
        }
        if (request.selection == m_clipboard && request.target == m_targets) {
            const QList<quint32> atoms = QList<quint32>{m_targets} + m_held;
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                                XCB_ATOM_ATOM, 32, quint32(atoms.size()), atoms.constData());
            notify(m_c, request, request.property);
            continue;
        }
        notify(m_c, request, XCB_ATOM_NONE);
    }
}

// Atoms belong to the server, not to a connection, so those fetched over one that is now closed
// can be named over a new one. A refusal and an empty list both give no names.
QList<QByteArray> offeredTargets() {
    QList<QByteArray> names;
    const auto bytes = convert("TARGETS");
    if (!bytes) return names;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const auto* atoms = reinterpret_cast<const quint32*>(bytes->constData());
    for (qsizetype i = 0; i < bytes->size() / 4; ++i) names << nameOf(c, atoms[i]);
    xcb_disconnect(c);
    return names;
}

// Nothing means refused or timed out; an empty array means the owner answered with no bytes.
std::optional<QByteArray> offeredBytes(const QByteArray& target) {
    return convert(target);
}

// XCB_WINDOW_NONE when nobody owns the clipboard or the query fails.
xcb_window_t clipboardOwner() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    auto reply =
        taken(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, intern(c, "CLIPBOARD")), nullptr));
    const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
    xcb_disconnect(c);
    return owner;
}

// Runs the queued work, tests the condition, then sleeps until a Qt event comes. The condition is
// tested before the deadline, so success on the last round still counts. A change that comes with
// no event goes unnoticed until the next one.
bool runUntil(ManualMainQueue& queue, const std::function<bool()>& done) {
    const QDeadlineTimer deadline(30000);
    // Its only use is to wake processEvents() when time is up; without it a quiet event loop would
    // sleep past the deadline and never test it.
    QTimer guard;
    guard.setSingleShot(true);
    guard.start(30000);
    for (;;) {
        queue.runPending();
        if (done()) return true;
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

}  // namespace vm::test
