#pragma once

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <expected>
#include <functional>
#include <optional>

namespace vm {

struct FileError {
    enum class Kind { NotFound, NotRegularFile, TooLarge, PermissionDenied, IOError, IsLink, AlreadyExists, NoSpace };
    Kind kind = Kind::IOError;
    QString path;
    QString detail;

    // The failure of a system call on `path`, from its errno.
    static FileError fromErrno(const QString& path, int err);

    // What went wrong, in Korean, naming the file but not its folders; the technical detail
    // goes to the diagnostics log.
    QString description() const;
    // The kind, the whole path and the system's message, in English.
    QString technicalDetail() const;
};

// What is at a path, without following a final symbolic link.
enum class FileKind { None, Regular, Directory, SymbolicLink, Other };

namespace Files {

inline constexpr int kPrivateFileMode = 0600;
inline constexpr int kPrivateDirectoryMode = 0700;

// Reads a whole regular file, refusing anything else (FIFOs, devices, folders) and any
// file of more than `maxBytes`, without reading past `maxBytes` + 1. With
// `followLinks` false a symbolic link at the path is refused too.
std::expected<QByteArray, FileError> readRegularFile(const QString& path, qint64 maxBytes, bool followLinks = true);
// Reads a regular file piece by piece, refused as `readRegularFile` refuses, handing each piece to
// `take` as it is read, so a large file never sits in memory whole. Fails with TooLarge when the
// file grows past `maxBytes` while it is read.
std::expected<void, FileError> readRegularFilePieces(const QString& path, qint64 maxBytes, bool followLinks,
                                                     const std::function<void(QByteArrayView piece)>& take);
// Whether the regular file at `path` holds exactly `bytes`, refused as `readRegularFile` refuses.
// A file of another size is not read at all; otherwise it is compared piece by piece as it is
// read, so a large file is never held in memory a second time.
std::expected<bool, FileError> regularFileEquals(const QString& path, const QByteArray& bytes, qint64 maxBytes);

// New contents staged beside the file they are to replace: complete and flushed to disk under a
// temporary name in the same folder. `commit()` gives them the file's name in one rename and
// syncs the folder; a staged replacement dropped without a commit removes its temporary file,
// so the file keeps its old contents.
class StagedReplacement {
public:
    StagedReplacement(StagedReplacement&& other) noexcept;
    StagedReplacement& operator=(StagedReplacement&&) = delete;
    ~StagedReplacement();

    std::expected<void, FileError> commit();

private:
    friend class Stager;
    StagedReplacement(QString target, QByteArray temporary);

    QString m_target;
    QByteArray m_temporary;  // empty once committed or moved from
};

// Writes `bytes` to a temporary file with `mode` beside `path`: every byte written, flushed to
// disk and closed, each step checked. Any failure removes the temporary file and is returned.
// A symbolic link at `path` is followed: the file it leads to is the one to replace.
std::expected<StagedReplacement, FileError> stageReplacement(const QString& path, const QByteArray& bytes,
                                                             int mode = kPrivateFileMode);

// Replaces `path` with `bytes`: stageReplacement, then commit. Never leaves an incomplete file in
// place of the old one, and never reports success for bytes that did not all reach the disk.
std::expected<void, FileError> writeAtomically(const QString& path, const QByteArray& bytes,
                                               int mode = kPrivateFileMode);

// Replaces `path` in one step with the very file at `existing` (a hard link to it, through any
// symbolic link at `existing`), so that two names share its bytes without copying them. Fails
// where the file system cannot: another volume, no hard links. `existing` must not be changed in
// place afterwards, as every writer here replaces files instead.
std::expected<void, FileError> replaceWithSameFile(const QString& existing, const QString& path);

// Like writeAtomically, for a file in a folder the caller owns, but a symbolic link at `path` is
// replaced itself, never written through; the file gets mode 0600.
std::expected<void, FileError> replaceWithoutFollowingLinks(const QString& path, const QByteArray& bytes);

// Creates `path` as a new file holding `bytes` (never replacing one, never through a link),
// written, flushed to disk and closed with each step checked. On failure no file is left.
std::expected<void, FileError> writeNewFile(const QString& path, const QByteArray& bytes,
                                            int mode = kPrivateFileMode);

// Creates `to` as writeNewFile does, holding the bytes of the regular file `from` (refused as
// `readRegularFile` refuses), copied piece by piece so that a large file is never held in
// memory. A failure to read `from` is answered as such; on any failure no file is left at `to`.
std::expected<void, FileError> copyToNewFile(const QString& from, const QString& to, qint64 maxBytes,
                                             bool followLinks = true, int mode = kPrivateFileMode);

// Test seam: while one lives, the writers above fail the way a full disk makes them fail.
// With `failAt` write, the first `atByte` bytes of each file land and the next write fails with
// `error`; with sync or close, every byte lands and that step fails. `choppy` makes every write
// call first fail with EINTR and then move only a few bytes, as slow or interrupted devices do.
class ScopedWriteFault {
public:
    enum class Step { write, sync, close };
    struct Fault {
        std::optional<Step> failAt = Step::write;
        qint64 atByte = 0;
        int error = ENOSPC;
        bool choppy = false;
    };
    explicit ScopedWriteFault(Fault fault);
    ~ScopedWriteFault();
    ScopedWriteFault(const ScopedWriteFault&) = delete;
    ScopedWriteFault& operator=(const ScopedWriteFault&) = delete;
};

// Moves `from` to `to` in one rename that never replaces what is already at `to` (that fails
// with AlreadyExists).
std::expected<void, FileError> renameWithoutReplacing(const QString& from, const QString& to);

// Flushes a folder's entries to disk, so files created, renamed or removed in it stay so after
// a power loss.
std::expected<void, FileError> syncDirectory(const QString& path);

// lstat-style: what is at the path itself.
FileKind kindOf(const QString& path);
// stat-style: what the path leads to.
FileKind kindFollowingLinks(const QString& path);
qint64 sizeOf(const QString& path);  // -1 when absent

// Removes "." and ".." components and repeated separators; keeps the path absolute or relative.
QString standardized(const QString& path);
// Resolves every symbolic link that exists along the path. The longest existing prefix is
// resolved and the rest appended, so paths that do not exist yet resolve too.
QString resolvingLinks(const QString& path);

// Creates the folder and missing parents; folders it creates get mode 0700.
std::expected<void, FileError> createPrivateDirectory(const QString& path);

}  // namespace Files
}  // namespace vm
