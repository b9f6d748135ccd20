#pragma once

#include <QByteArray>
#include <QString>
#include <expected>

namespace vm {

struct FileError {
    enum class Kind { NotFound, NotRegularFile, TooLarge, PermissionDenied, IOError, IsLink, AlreadyExists };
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

// Replaces `path` with `bytes` through a temporary file and a rename, with `mode`.
std::expected<void, FileError> writeAtomically(const QString& path, const QByteArray& bytes,
                                               int mode = kPrivateFileMode);

// Like writeAtomically, for a file in a folder the caller owns, but a symbolic link at `path` is
// replaced itself, never written through: a temporary file (0600) in the same folder, then
// one rename.
std::expected<void, FileError> replaceWithoutFollowingLinks(const QString& path, const QByteArray& bytes);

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
