#pragma once

#include <QByteArray>
#include <QList>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace vm {

// The CLIPBOARD selection of an X display, on a connection and a thread of our own: a read waits
// for the owner there, so an owner that is slow or never answers holds nothing of the window's,
// and what this connection offers as the owner is answered there too, whatever the window's
// thread is doing (Qt's own reads of the clipboard included).
class XClipboard {
public:
    // One target as its owner gives it: its name, and the type, format and bytes of the property
    // it answers with; no bytes when the owner refused it.
    struct Target {
        QByteArray name;
        QByteArray type;
        quint8 format = 8;
        std::optional<QByteArray> bytes;
        bool operator==(const Target&) const = default;
    };
    using Targets = QList<Target>;

    // One read of what the owner offers.
    class Read {
    public:
        // Grows with every answer of the owner.
        quint64 answers() const { return m_answers.load(); }
        // Whether the owner has been asked and not answered yet; not while the program works
        // on what it was given.
        bool waitsForOwner() const { return m_waiting.load(); }

    private:
        friend class XClipboard;
        std::atomic<quint64> m_answers{0};
        std::atomic<bool> m_waiting{true};
        std::atomic<bool> m_cancelled{false};
    };
    // Runs on the connection's thread: with the targets, or with nothing when the connection failed.
    using ReadDone = std::function<void(std::optional<Targets>)>;

    // The longest the end waits for the desktop's clipboard manager to take what this connection offers.
    static constexpr std::chrono::milliseconds kHandOverLimit{3000};
    // The most one read takes of an owner, all its answers together: a read that would take more
    // ends as failed, so that no owner can make the program hold what it likes.
    static constexpr qint64 kReadLimit = qint64(256) << 20;

    // Nothing when the display (`DISPLAY` when none is named) cannot be reached.
    static std::unique_ptr<XClipboard> open(const char* display = nullptr,
                                            std::chrono::milliseconds handOverLimit = kHandOverLimit,
                                            qint64 readLimit = kReadLimit);
    // While this connection holds the clipboard, hands what it offers to the desktop's clipboard
    // manager first, so that the clipboard outlives the program: asks the manager to save the
    // offered targets, answers it as it reads them, and ends once it says it has them, or after
    // `handOverLimit` at most. With no manager running, or the clipboard held elsewhere, it ends
    // at once. Reads under way end without their `done`.
    ~XClipboard();
    XClipboard(const XClipboard&) = delete;
    XClipboard& operator=(const XClipboard&) = delete;

    // Whether an owner's target carries the content: a MIME type or one of the window system's
    // text targets. The others are requests of the selection protocol (TARGETS, MULTIPLE, DELETE,
    // ...) or name an X resource of the owner (PIXMAP, ...), and are never asked for.
    static bool isDataTarget(const QByteArray& name);

    // Asks the clipboard's owner for its targets, then for each data target in the owner's
    // order, one after another; large ones come in increments. An owner whose list cannot be read
    // (refused, or not a list of atoms) is asked for the names of text directly, as clipboard
    // tools do. Only the answer to the target being asked, on the property asked, counts; a
    // target refused or answered without its property is one not read. `done` has the targets
    // read (an empty list when nobody owns the clipboard or its owner offers no data), or nothing
    // when no target could be read, the read would take more than the read limit, or the
    // connection failed.
    std::shared_ptr<Read> read(ReadDone done);
    // Asks nothing more of the owner for this read, and never calls its `done`.
    void cancel(const std::shared_ptr<Read>& read);

    // Takes the clipboard and offers exactly these targets (those with bytes) besides TARGETS,
    // each answered with its type, format and bytes, in increments where they are large, alone or
    // several in one request (MULTIPLE, as a clipboard manager asks); false when the X server did
    // not give it.
    bool own(const Targets& targets);
    // Whether this connection holds the clipboard now, as the X server says.
    bool owns() const;
    // Whether the connection to the X server has failed; nothing more is read or offered on it.
    bool broken() const;

private:
    struct Connection;
    explicit XClipboard(std::unique_ptr<Connection> connection);
    void run();
    void wake() const;

    std::unique_ptr<Connection> m_x;
    std::thread m_thread;
};

}  // namespace vm
