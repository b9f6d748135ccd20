#include "platform/desktop/XClipboard.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>

#include "platform/core/Memory.h"
#include "platform/desktop/QtPasteboard.h"

namespace vm {

namespace {

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <class T>
Reply<T> taken(T* reply) {
    return Reply<T>(reply, &std::free);
}

// The largest property written in one request, and read in one reply; anything larger goes in
// increments, or is read in pieces.
constexpr quint32 kLargestChunk = 1024 * 1024;

// A property as read, deleted once read.
struct Property {
    xcb_atom_t type = XCB_ATOM_NONE;
    quint8 format = 8;
    QByteArray bytes;
};

// The names of text an owner is asked for when its list of targets cannot be read, in the order
// clipboard tools ask them.
const QList<QByteArray> kTextTargets = {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING"};

// A read that has taken this much gives its memory back to the system when it ends.
constexpr qint64 kLargeRead = 4 * 1024 * 1024;

}  // namespace

struct XClipboard::Connection {
    // One target offered while this connection owns the clipboard.
    struct Offered {
        xcb_atom_t target;
        xcb_atom_t type;
        quint8 format;
        QByteArray bytes;
    };
    using Offer = QList<Offered>;

    // One read under way, on a window of its own, so that a late answer to a read given up never
    // reaches the next.
    struct Job {
        std::shared_ptr<Read> read;
        ReadDone done;
        xcb_atom_t asking = XCB_ATOM_NONE;  // the target asked now: TARGETS while the list is asked
        bool listed = false;                // the list is over: the data targets are asked
        bool guessing = false;              // the names of text are asked, the list being unreadable
        QList<xcb_atom_t> wanted;           // the data targets still to ask, in the owner's order
        bool incremental = false;
        Property increments;
        qint64 taken = 0;  // bytes taken of the owner so far, increments under way included
        Targets result;
    };

    // One large target on its way to a requestor that deletes each increment as it takes it.
    struct Transfer {
        std::shared_ptr<const Offer> offer;
        qsizetype index = 0;
        qsizetype sent = 0;
        bool ended = false;
    };

    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_window_t window = XCB_WINDOW_NONE;  // the owner of what this connection offers
    int wakeFd = -1;
    quint32 chunk = 0;
    xcb_atom_t clipboard = XCB_ATOM_NONE, targets = XCB_ATOM_NONE, incr = XCB_ATOM_NONE,
               property = XCB_ATOM_NONE, multiple = XCB_ATOM_NONE, clipboardManager = XCB_ATOM_NONE,
               saveTargets = XCB_ATOM_NONE;
    QList<xcb_atom_t> textTargets;
    std::chrono::milliseconds handOverLimit{0};
    qint64 readLimit = 0;

    // Shared with the window's thread.
    std::mutex lock;
    bool stopping = false;
    std::shared_ptr<const Offer> offer;
    QList<std::pair<std::shared_ptr<Read>, ReadDone>> started;

    // The connection's thread alone.
    QHash<xcb_atom_t, QByteArray> names;
    std::map<xcb_window_t, Job> jobs;
    std::map<std::pair<xcb_window_t, xcb_atom_t>, Transfer> transfers;
    bool handedOver = false;

    ~Connection() {
        if (c) xcb_disconnect(c);
        if (wakeFd >= 0) ::close(wakeFd);
    }

    xcb_atom_t intern(const QByteArray& name) const {
        auto reply = taken(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(name.size()), name.constData()), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    QList<xcb_atom_t> internAll(const QList<QByteArray>& list) const {
        QList<xcb_intern_atom_cookie_t> cookies;
        for (const QByteArray& name : list)
            cookies << xcb_intern_atom(c, 0, quint16(name.size()), name.constData());
        QList<xcb_atom_t> atoms;
        for (const auto& cookie : cookies) {
            auto reply = taken(xcb_intern_atom_reply(c, cookie, nullptr));
            atoms << (reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE));
        }
        return atoms;
    }

    // The names of atoms, asked of the server together for those not known yet.
    void learnNames(const QList<xcb_atom_t>& atoms) {
        QList<std::pair<xcb_atom_t, xcb_get_atom_name_cookie_t>> asked;
        for (xcb_atom_t atom : atoms) {
            if (atom != XCB_ATOM_NONE && !names.contains(atom))
                asked.append({atom, xcb_get_atom_name(c, atom)});
        }
        for (const auto& [atom, cookie] : asked) {
            auto reply = taken(xcb_get_atom_name_reply(c, cookie, nullptr));
            names.insert(atom, reply ? QByteArray(xcb_get_atom_name_name(reply.get()),
                                                  xcb_get_atom_name_name_length(reply.get()))
                                     : QByteArray());
        }
    }

    QByteArray nameOf(xcb_atom_t atom) {
        learnNames({atom});
        return names.value(atom);
    }

    xcb_window_t ownerOf(xcb_atom_t selection) const {
        auto reply = taken(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
        return reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
    }
    xcb_window_t selectionOwner() const { return ownerOf(clipboard); }

    // A property as it is, deleted once read when `deleting`; nothing, deleted all the same, when it
    // holds more than `limit` bytes. Its size is asked first and a large one is read in pieces, so
    // that no more is ever held than the property and one piece.
    std::optional<Property> take(xcb_window_t on, xcb_atom_t name, bool deleting, qint64 limit) const {
        const auto deleted = qScopeGuard([&] {
            if (deleting) xcb_delete_property(c, on, name);
        });
        Property out;
        auto head = taken(
            xcb_get_property_reply(c, xcb_get_property(c, 0, on, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
        if (!head) return out;
        out.type = head->type;
        out.format = head->format ? head->format : 8;
        const qint64 size = head->bytes_after;
        if (size > limit) return std::nullopt;
        out.bytes.reserve(size);
        for (quint32 offset = 0; out.bytes.size() < size; offset += kLargestChunk / 4) {
            auto piece = taken(xcb_get_property_reply(
                c, xcb_get_property(c, 0, on, name, XCB_GET_PROPERTY_TYPE_ANY, offset, kLargestChunk / 4),
                nullptr));
            // Changed under the read: what was read so far is all there is.
            if (!piece || piece->type != out.type) break;
            const int length = xcb_get_property_value_length(piece.get());
            if (out.bytes.size() + length > limit) return std::nullopt;
            out.bytes.append(static_cast<const char*>(xcb_get_property_value(piece.get())), length);
            if (piece->bytes_after == 0 || length == 0) break;
        }
        return out;
    }
    Property take(xcb_window_t on, xcb_atom_t name, bool deleting) const {
        return take(on, name, deleting, std::numeric_limits<qint64>::max()).value_or(Property{});
    }

    // --- Reading ---------------------------------------------------------------------

    void start(std::shared_ptr<Read> read, ReadDone done) {
        const xcb_window_t owner = selectionOwner();
        if (xcb_connection_has_error(c)) return done(std::nullopt);
        // Nobody owns the clipboard: it is empty, and there is nobody to ask.
        if (owner == XCB_WINDOW_NONE) return done(Targets{});
        const xcb_window_t on = xcb_generate_id(c);
        const quint32 events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, 0, on, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                          XCB_CW_EVENT_MASK, &events);
        jobs.emplace(on, Job{std::move(read), std::move(done), targets});
        ask(on, targets);
    }

    // Ends a read: `done` runs with `result` after the read's window and state have gone.
    void end(xcb_window_t on, std::optional<Targets> result) {
        const auto found = jobs.find(on);
        ReadDone done = std::move(found->second.done);
        const bool large = found->second.taken + found->second.increments.bytes.size() >= kLargeRead;
        xcb_destroy_window(c, on);
        jobs.erase(found);
        if (large && !result) releaseFreedMemory();
        done(std::move(result));
    }

    void dropCancelled() {
        bool large = false;
        for (auto it = jobs.begin(); it != jobs.end();) {
            if (it->second.read->m_cancelled) {
                large = large || it->second.taken + it->second.increments.bytes.size() >= kLargeRead;
                xcb_destroy_window(c, it->first);
                it = jobs.erase(it);
            } else {
                ++it;
            }
        }
        if (large) releaseFreedMemory();
    }

    void askNext(xcb_window_t on, Job& job) {
        if (job.wanted.isEmpty()) {
            // Nothing read of what was asked: the clipboard cannot be given back, so the read failed.
            const bool any = std::ranges::any_of(job.result, [](const Target& t) { return t.bytes.has_value(); });
            return end(on, any ? std::optional(std::move(job.result)) : std::nullopt);
        }
        job.asking = job.wanted.takeFirst();
        ask(on, job.asking);
    }

    void ask(xcb_window_t on, xcb_atom_t target) {
        jobs.at(on).read->m_waiting = true;
        xcb_convert_selection(c, on, clipboard, target, property, XCB_CURRENT_TIME);
    }

    // An answer to what was asked has come: from here until the next question, the time is the
    // program's, not the owner's.
    static void heard(Job& job) {
        ++job.read->m_answers;
        job.read->m_waiting = false;
    }

    // The owner's list could not be read: it is asked for the names of text instead.
    void guess(xcb_window_t on, Job& job) {
        job.listed = true;
        job.guessing = true;
        job.wanted = textTargets;
        askNext(on, job);
    }

    void listAnswered(xcb_window_t on, Job& job, const Property& list) {
        if (list.format != 32 || list.type == XCB_ATOM_NONE) return guess(on, job);
        QList<xcb_atom_t> offered(list.bytes.size() / 4);
        std::memcpy(offered.data(), list.bytes.constData(), offered.size() * 4);
        learnNames(offered);
        QSet<xcb_atom_t> seen;
        seen.reserve(offered.size());
        for (xcb_atom_t atom : offered) {
            if (!seen.contains(atom) && isDataTarget(names.value(atom))) job.wanted << atom;
            seen.insert(atom);
        }
        job.listed = true;
        // An owner that offers no data: the clipboard is empty.
        if (job.wanted.isEmpty()) return end(on, Targets{});
        askNext(on, job);
    }

    void answered(xcb_window_t on, Job& job, const Property& value) {
        if (!job.listed) return listAnswered(on, job, value);
        learnNames({job.asking, value.type});
        job.result.append({names.value(job.asking), names.value(value.type), value.format, value.bytes});
        askNext(on, job);
    }

    void refused(xcb_window_t on, Job& job) {
        if (!job.listed) return guess(on, job);
        // A name of text guessed at and refused was never the owner's.
        if (!job.guessing) job.result.append({nameOf(job.asking), {}, 8, std::nullopt});
        askNext(on, job);
    }

    // What the read may still take.
    qint64 left(const Job& job) const { return readLimit - job.taken - job.increments.bytes.size(); }

    void selectionNotify(const xcb_selection_notify_event_t& event) {
        if (event.requestor == window) {
            // The clipboard manager's word that it has saved what this connection offered, or
            // could not: either way it will ask nothing more.
            if (event.selection == clipboardManager && event.target == saveTargets) handedOver = true;
            return;
        }
        const auto found = jobs.find(event.requestor);
        if (found == jobs.end()) return;
        Job& job = found->second;
        // Only the answer to what is asked now, on the property it was asked on: a notice sent twice,
        // or one for another target, says nothing of it.
        if (job.incremental || event.selection != clipboard || event.target != job.asking ||
            (event.property != property && event.property != XCB_ATOM_NONE))
            return;
        heard(job);
        if (event.property == XCB_ATOM_NONE) return refused(event.requestor, job);
        const std::optional<Property> value = take(event.requestor, property, true, left(job));
        if (!value) return end(event.requestor, std::nullopt);
        // Said to be there, yet not there: not read.
        if (value->type == XCB_ATOM_NONE) return refused(event.requestor, job);
        job.taken += value->bytes.size();
        if (value->type == incr) {
            // The owner sends it in increments, each once the last one is deleted; it says at
            // least how much it sends.
            quint32 atLeast = 0;
            if (value->bytes.size() >= 4) std::memcpy(&atLeast, value->bytes.constData(), 4);
            if (atLeast > left(job)) return end(event.requestor, std::nullopt);
            job.incremental = true;
            job.increments = {};
            job.read->m_waiting = true;
            return;
        }
        answered(event.requestor, job, *value);
    }

    void propertyNotify(const xcb_property_notify_event_t& event) {
        if (const auto found = jobs.find(event.window); found != jobs.end()) {
            Job& job = found->second;
            if (!job.incremental || event.atom != property || event.state != XCB_PROPERTY_NEW_VALUE) return;
            heard(job);
            const std::optional<Property> part = take(event.window, property, true, left(job));
            if (!part) return end(event.window, std::nullopt);
            if (!part->bytes.isEmpty()) {
                job.increments.type = part->type;
                job.increments.format = part->format;
                job.increments.bytes += part->bytes;
                job.read->m_waiting = true;
                return;
            }
            job.incremental = false;
            job.taken += job.increments.bytes.size();
            const Property whole = std::exchange(job.increments, {});
            return answered(event.window, job, whole);
        }
        if (event.state == XCB_PROPERTY_DELETE) sendNext(event.window, event.atom);
    }

    void failAll() {
        auto failed = std::move(jobs);
        jobs.clear();
        for (auto& [on, job] : failed) job.done(std::nullopt);
    }

    // --- Owning ------------------------------------------------------------------------

    void notify(const xcb_selection_request_event_t& request, xcb_atom_t answeredOn) {
        xcb_selection_notify_event_t event{};
        event.response_type = XCB_SELECTION_NOTIFY;
        event.time = request.time;
        event.requestor = request.requestor;
        event.selection = request.selection;
        event.target = request.target;
        event.property = answeredOn;
        xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
    }

    void write(xcb_window_t to, xcb_atom_t on, xcb_atom_t type, quint8 format, const char* bytes,
               qsizetype size) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, to, on, type, format, quint32(size / (format / 8)),
                            bytes);
    }

    // Puts one target of the offer on the requestor's property, or starts it there in increments;
    // false when it is not offered.
    bool convert(const std::shared_ptr<const Offer>& current, xcb_window_t to, xcb_atom_t target,
                 xcb_atom_t on) {
        if (target == targets) {
            QList<quint32> atoms{targets};
            for (const Offered& offered : *current) atoms << offered.target;
            write(to, on, XCB_ATOM_ATOM, 32, reinterpret_cast<const char*>(atoms.constData()),
                  atoms.size() * 4);
            return true;
        }
        for (qsizetype i = 0; i < current->size(); ++i) {
            const Offered& offered = current->at(i);
            if (offered.target != target) continue;
            if (offered.bytes.size() <= qsizetype(chunk)) {
                write(to, on, offered.type, offered.format, offered.bytes.constData(), offered.bytes.size());
            } else {
                const quint32 events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                xcb_change_window_attributes(c, to, XCB_CW_EVENT_MASK, &events);
                const quint32 size = quint32(offered.bytes.size());
                write(to, on, incr, 32, reinterpret_cast<const char*>(&size), 4);
                transfers[{to, on}] = Transfer{current, i};
            }
            return true;
        }
        return false;
    }

    void selectionRequest(const xcb_selection_request_event_t& request) {
        std::shared_ptr<const Offer> current;
        {
            std::lock_guard guard(lock);
            current = offer;
        }
        if (!current || request.selection != clipboard) return notify(request, XCB_ATOM_NONE);
        if (request.target != multiple) {
            // A requestor of the old kind names no property: the target is used.
            const xcb_atom_t on = request.property == XCB_ATOM_NONE ? request.target : request.property;
            return notify(request, convert(current, request.requestor, request.target, on)
                                       ? on
                                       : xcb_atom_t(XCB_ATOM_NONE));
        }
        // Several targets at once, as a clipboard manager saving the clipboard asks: the property
        // lists pairs of a target and the property it goes on, and a pair whose target is not
        // offered has its property replaced by None.
        if (request.property == XCB_ATOM_NONE) return notify(request, XCB_ATOM_NONE);
        const Property asked = take(request.requestor, request.property, false);
        if (asked.type == XCB_ATOM_NONE || asked.format != 32) return notify(request, XCB_ATOM_NONE);
        QList<quint32> pairs(asked.bytes.size() / 8 * 2);
        std::memcpy(pairs.data(), asked.bytes.constData(), pairs.size() * 4);
        bool refusedAny = false;
        for (qsizetype i = 0; i < pairs.size(); i += 2) {
            if (pairs[i + 1] == XCB_ATOM_NONE || pairs[i] == multiple ||
                !convert(current, request.requestor, pairs[i], pairs[i + 1])) {
                pairs[i + 1] = XCB_ATOM_NONE;
                refusedAny = true;
            }
        }
        if (refusedAny)
            write(request.requestor, request.property, asked.type, 32,
                  reinterpret_cast<const char*>(pairs.constData()), pairs.size() * 4);
        notify(request, request.property);
    }

    void sendNext(xcb_window_t to, xcb_atom_t on) {
        const auto found = transfers.find({to, on});
        if (found == transfers.end()) return;
        Transfer& transfer = found->second;
        const Offered& offered = transfer.offer->at(transfer.index);
        if (transfer.ended) {
            transfers.erase(found);
            const quint32 none = XCB_EVENT_MASK_NO_EVENT;
            if (std::ranges::none_of(transfers, [to](const auto& t) { return t.first.first == to; }))
                xcb_change_window_attributes(c, to, XCB_CW_EVENT_MASK, &none);
            return;
        }
        const qsizetype size = std::min<qsizetype>(chunk, offered.bytes.size() - transfer.sent);
        // The last increment is the empty one.
        write(to, on, offered.type, offered.format, offered.bytes.constData() + transfer.sent, size);
        transfer.sent += size;
        transfer.ended = size == 0;
    }

    void selectionClear() {
        // A clear that an earlier change of owner left behind says nothing of the present one.
        if (selectionOwner() == window) return;
        std::lock_guard guard(lock);
        offer.reset();
    }

    void handle(const xcb_generic_event_t& event) {
        switch (event.response_type & 0x7f) {
            case XCB_SELECTION_NOTIFY:
                return selectionNotify(reinterpret_cast<const xcb_selection_notify_event_t&>(event));
            case XCB_PROPERTY_NOTIFY:
                return propertyNotify(reinterpret_cast<const xcb_property_notify_event_t&>(event));
            case XCB_SELECTION_REQUEST:
                return selectionRequest(reinterpret_cast<const xcb_selection_request_event_t&>(event));
            case XCB_SELECTION_CLEAR:
                return selectionClear();
            case XCB_DESTROY_NOTIFY: {
                const xcb_window_t gone = reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window;
                std::erase_if(transfers, [gone](const auto& t) { return t.first.first == gone; });
                return;
            }
            default:
                return;  // errors of requests to a requestor that has gone, among others
        }
    }

    // --- Ending ------------------------------------------------------------------------

    // What this connection offers, given to the desktop's clipboard manager as the program ends:
    // the manager is asked to save the offered targets (listed on the property, so it saves no
    // other), reads them here as any program does, takes the clipboard and says it has them.
    void handOver() {
        for (const auto& [on, job] : jobs) xcb_destroy_window(c, on);
        jobs.clear();
        std::shared_ptr<const Offer> current;
        {
            std::lock_guard guard(lock);
            current = offer;
        }
        if (!current || xcb_connection_has_error(c) || selectionOwner() != window ||
            ownerOf(clipboardManager) == XCB_WINDOW_NONE)
            return;
        QList<quint32> saved;
        for (const Offered& offered : *current) saved << offered.target;
        write(window, property, XCB_ATOM_ATOM, 32, reinterpret_cast<const char*>(saved.constData()),
              saved.size() * 4);
        xcb_convert_selection(c, window, clipboardManager, saveTargets, property, XCB_CURRENT_TIME);
        // The program is ending and nothing runs its main queue any more: this thread waits for
        // the manager on the real clock, and never longer than the limit, whatever the manager does.
        const auto deadline = std::chrono::steady_clock::now() + handOverLimit;
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                handle(*event);
                std::free(event);
            }
            xcb_flush(c);
            if (handedOver || xcb_connection_has_error(c)) return;
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return;
            pollfd wait{xcb_get_file_descriptor(c), POLLIN, 0};
            ::poll(&wait, 1, int(left.count()));
        }
    }
};

bool XClipboard::isDataTarget(const QByteArray& name) {
    static const QByteArray text[] = {"UTF8_STRING", "STRING", "TEXT", "COMPOUND_TEXT"};
    return std::ranges::find(text, name) != std::end(text) ||
           QtPasteboard::isDataFormat(QString::fromLatin1(name));
}

std::unique_ptr<XClipboard> XClipboard::open(const char* display, std::chrono::milliseconds handOverLimit,
                                             qint64 readLimit) {
    auto x = std::make_unique<Connection>();
    int screen = 0;
    x->c = xcb_connect(display, &screen);
    if (xcb_connection_has_error(x->c)) return nullptr;
    auto roots = xcb_setup_roots_iterator(xcb_get_setup(x->c));
    for (int i = 0; i < screen && roots.rem; ++i) xcb_screen_next(&roots);
    if (!roots.rem) return nullptr;
    x->root = roots.data->root;
    x->window = xcb_generate_id(x->c);
    xcb_create_window(x->c, 0, x->window, x->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const auto atoms = x->internAll(QList<QByteArray>{"CLIPBOARD", "TARGETS", "INCR", "VELLUMARK_SELECTION",
                                                      "MULTIPLE", "CLIPBOARD_MANAGER", "SAVE_TARGETS"} +
                                    kTextTargets);
    x->clipboard = atoms[0];
    x->targets = atoms[1];
    x->incr = atoms[2];
    x->property = atoms[3];
    x->multiple = atoms[4];
    x->clipboardManager = atoms[5];
    x->saveTargets = atoms[6];
    x->textTargets = atoms.mid(7);
    x->handOverLimit = handOverLimit;
    x->readLimit = readLimit;
    // The largest request the server takes, less room for the request's own fields.
    x->chunk = std::min<quint32>(kLargestChunk, (xcb_get_maximum_request_length(x->c) * 4 - 64) & ~3u);
    x->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (x->wakeFd < 0 || xcb_connection_has_error(x->c) || std::ranges::count(atoms, XCB_ATOM_NONE))
        return nullptr;
    return std::unique_ptr<XClipboard>(new XClipboard(std::move(x)));
}

XClipboard::XClipboard(std::unique_ptr<Connection> connection) : m_x(std::move(connection)) {
    m_thread = std::thread([this] { run(); });
}

XClipboard::~XClipboard() {
    {
        std::lock_guard guard(m_x->lock);
        m_x->stopping = true;
    }
    wake();
    m_thread.join();
}

void XClipboard::wake() const {
    const quint64 one = 1;
    [[maybe_unused]] const auto written = ::write(m_x->wakeFd, &one, sizeof one);
}

void XClipboard::run() {
    Connection& x = *m_x;
    for (;;) {
        QList<std::pair<std::shared_ptr<Read>, ReadDone>> started;
        {
            std::lock_guard guard(x.lock);
            if (x.stopping) break;
            started.swap(x.started);
        }
        bool broken = xcb_connection_has_error(x.c);
        for (auto& [read, done] : started) {
            if (broken) {
                done(std::nullopt);
            } else if (!read->m_cancelled) {
                x.start(std::move(read), std::move(done));
            }
        }
        if (!broken) {
            x.dropCancelled();
            while (xcb_generic_event_t* event = xcb_poll_for_event(x.c)) {
                x.handle(*event);
                std::free(event);
            }
            xcb_flush(x.c);
            broken = xcb_connection_has_error(x.c);
            if (broken) x.failAll();
        }
        pollfd waits[2] = {{x.wakeFd, POLLIN, 0}, {broken ? -1 : xcb_get_file_descriptor(x.c), POLLIN, 0}};
        if (::poll(waits, 2, -1) > 0 && (waits[0].revents & POLLIN)) {
            quint64 count = 0;
            [[maybe_unused]] const auto drained = ::read(x.wakeFd, &count, sizeof count);
        }
    }
    x.handOver();
}

std::shared_ptr<XClipboard::Read> XClipboard::read(ReadDone done) {
    auto read = std::make_shared<Read>();
    {
        std::lock_guard guard(m_x->lock);
        m_x->started.append({read, std::move(done)});
    }
    wake();
    return read;
}

void XClipboard::cancel(const std::shared_ptr<Read>& read) {
    read->m_cancelled = true;
    wake();
}

bool XClipboard::own(const Targets& offered) {
    Connection& x = *m_x;
    QList<QByteArray> names;
    for (const Target& target : offered) {
        // A property always has a type; a target given without one answers as itself.
        if (target.bytes) names << target.name << (target.type.isEmpty() ? target.name : target.type);
    }
    const QList<xcb_atom_t> atoms = x.internAll(names);
    auto offer = std::make_shared<Connection::Offer>();
    qsizetype next = 0;
    for (const Target& target : offered) {
        if (!target.bytes) continue;
        const quint8 format = target.format == 16 || target.format == 32 ? target.format : 8;
        offer->append({atoms[next], atoms[next + 1], format, *target.bytes});
        next += 2;
    }
    {
        std::lock_guard guard(x.lock);
        x.offer = offer;
    }
    xcb_set_selection_owner(x.c, x.window, x.clipboard, XCB_CURRENT_TIME);
    const bool owned = x.selectionOwner() == x.window;
    if (!owned) {
        std::lock_guard guard(x.lock);
        if (x.offer == offer) x.offer.reset();
    }
    // The answers just waited for may have brought events the thread has not seen.
    wake();
    return owned;
}

bool XClipboard::broken() const {
    return xcb_connection_has_error(m_x->c) != 0;
}

bool XClipboard::owns() const {
    const bool owned = m_x->selectionOwner() == m_x->window;
    wake();
    return owned;
}

}  // namespace vm
