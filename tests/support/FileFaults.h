#pragma once

// Writers that meet a full disk, a failing device, another writer or a crash, through the file
// system calls every writer of the program makes (Files::FileSystemCalls).

#include <QByteArray>
#include <QList>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "platform/core/Files.h"

namespace vm::test {

// Calls that go on to whatever calls were in place when it was made (the system's, or another
// test's), so that faults can be stacked.
class ForwardingFileSystemCalls : public Files::FileSystemCalls {
public:
    int makeTemporary(char* t) override { return m_next.makeTemporary(t); }
    int changeMode(int fd, unsigned mode) override { return m_next.changeMode(fd, mode); }
    long write(int fd, const char* data, unsigned long size) override { return m_next.write(fd, data, size); }
    int sync(int fd) override { return m_next.sync(fd); }
    int close(int fd) override { return m_next.close(fd); }
    int changeModeAt(const char* path, unsigned mode) override { return m_next.changeModeAt(path, mode); }
    int rename(const char* from, const char* to) override { return m_next.rename(from, to); }
    int renameWithoutReplacing(const char* from, const char* to) override {
        return m_next.renameWithoutReplacing(from, to);
    }
    int exchange(const char* first, const char* second) override { return m_next.exchange(first, second); }
    int unlink(const char* path) override { return m_next.unlink(path); }
    int syncFolder(const char* path) override { return m_next.syncFolder(path); }

protected:
    Files::FileSystemCalls& m_next = Files::FileSystemCalls::current();
};

// While one lives, the writers fail the way a full disk makes them fail. With `failAt` write,
// the first `atByte` bytes of each file land and the next write fails with `error`; with sync or
// close, every byte lands and that step fails. `choppy` makes every write call first fail with
// EINTR and then move only a few bytes, as slow or interrupted devices do.
class ScopedWriteFault : private ForwardingFileSystemCalls {
public:
    enum class Step { write, sync, close };
    struct Fault {
        std::optional<Step> failAt = Step::write;
        qint64 atByte = 0;
        int error = ENOSPC;
        bool choppy = false;
    };
    explicit ScopedWriteFault(Fault fault) : m_fault(fault), m_scope(*this) {}

private:
    long write(int fd, const char* data, unsigned long size) override {
        std::lock_guard lock(m_mutex);
        qint64& landed = m_landed[fd];
        if (m_fault.failAt == Step::write) {
            if (landed >= m_fault.atByte) {
                landed = 0;
                errno = m_fault.error;
                return -1;
            }
            size = std::min<unsigned long>(size, static_cast<unsigned long>(m_fault.atByte - landed));
        }
        if (m_fault.choppy) {
            m_interrupted = !m_interrupted;
            if (m_interrupted) {
                errno = EINTR;
                return -1;
            }
            size = std::min<unsigned long>(size, 7);
        }
        const long n = m_next.write(fd, data, size);
        if (n > 0) landed += n;
        return n;
    }
    int sync(int fd) override {
        if (m_next.sync(fd) != 0) return -1;
        return failing(Step::sync);
    }
    int close(int fd) override {
        {
            std::lock_guard lock(m_mutex);
            m_landed.erase(fd);
        }
        if (m_next.close(fd) != 0) return -1;
        return failing(Step::close);
    }
    int failing(Step step) const {
        if (m_fault.failAt != step) return 0;
        errno = m_fault.error;
        return -1;
    }

    Fault m_fault;
    std::mutex m_mutex;
    std::map<int, qint64> m_landed;  // bytes landed per open descriptor
    bool m_interrupted = false;
    Files::ScopedFileSystemCalls m_scope;
};

// System calls a test scripts: one call made to fail, a hook run just before a call (another
// writer, a slow device), or a crash after a number of steps that change the disk, after which
// nothing reaches the disk any more. Calls may come from any thread.
class ScriptedFileSystemCalls : public ForwardingFileSystemCalls {
public:
    enum class Call {
        makeTemporary,
        changeMode,
        write,
        sync,
        close,
        changeModeAt,
        rename,
        renameWithoutReplacing,
        exchange,
        unlink,
        syncFolder
    };

    ScriptedFileSystemCalls() : m_scope(*this) {}

    // The `nth` call (from 1) of `call` does nothing and fails with `error`.
    void failAt(Call call, int nth, int error) { m_script.append({call, nth, error, {}}); }
    // `hook` runs just before the `nth` call of `call`.
    void before(Call call, int nth, std::function<void()> hook) { m_script.append({call, nth, 0, std::move(hook)}); }
    // After `steps` calls that change the disk, the program is as good as dead: later calls
    // change nothing and fail.
    void crashAfter(int steps) { m_crashAfter = steps; }
    // The calls that changed the disk, in order.
    QList<Call> steps() const {
        std::lock_guard lock(m_mutex);
        return m_steps;
    }

private:
    struct Entry {
        Call call;
        int nth;
        int error;
        std::function<void()> hook;
    };

    // Decides a call: 0 to let it through, else the errno it fails with.
    int decide(Call call) {
        std::function<void()> hook;
        int error = 0;
        {
            std::lock_guard lock(m_mutex);
            if (m_crashAfter && m_steps.size() >= *m_crashAfter) return EIO;
            const int count = ++m_counts[static_cast<int>(call)];
            for (const Entry& e : m_script) {
                if (e.call != call || e.nth != count) continue;
                if (e.hook) hook = e.hook;
                else error = e.error;
            }
            if (error == 0 && call != Call::sync && call != Call::syncFolder) m_steps.append(call);
        }
        if (hook) hook();
        return error;
    }
    template <typename F>
    auto through(Call call, F real) -> decltype(real()) {
        if (const int error = decide(call); error != 0) {
            errno = error;
            return -1;
        }
        return real();
    }

    int makeTemporary(char* t) override {
        return through(Call::makeTemporary, [&] { return m_next.makeTemporary(t); });
    }
    int changeMode(int fd, unsigned mode) override {
        return through(Call::changeMode, [&] { return m_next.changeMode(fd, mode); });
    }
    long write(int fd, const char* data, unsigned long size) override {
        return through(Call::write, [&] { return m_next.write(fd, data, size); });
    }
    int sync(int fd) override {
        return through(Call::sync, [&] { return m_next.sync(fd); });
    }
    int close(int fd) override {
        // A descriptor is closed whatever happens: the process ends or the close failed late.
        if (const int error = decide(Call::close); error != 0) {
            m_next.close(fd);
            errno = error;
            return -1;
        }
        return m_next.close(fd);
    }
    int changeModeAt(const char* path, unsigned mode) override {
        return through(Call::changeModeAt, [&] { return m_next.changeModeAt(path, mode); });
    }
    int rename(const char* from, const char* to) override {
        return through(Call::rename, [&] { return m_next.rename(from, to); });
    }
    int renameWithoutReplacing(const char* from, const char* to) override {
        return through(Call::renameWithoutReplacing, [&] { return m_next.renameWithoutReplacing(from, to); });
    }
    int exchange(const char* first, const char* second) override {
        return through(Call::exchange, [&] { return m_next.exchange(first, second); });
    }
    int unlink(const char* path) override {
        return through(Call::unlink, [&] { return m_next.unlink(path); });
    }
    int syncFolder(const char* path) override {
        return through(Call::syncFolder, [&] { return m_next.syncFolder(path); });
    }

    mutable std::mutex m_mutex;
    QList<Entry> m_script;
    std::optional<qsizetype> m_crashAfter;
    int m_counts[11] = {};
    QList<Call> m_steps;
    Files::ScopedFileSystemCalls m_scope;
};

}  // namespace vm::test
