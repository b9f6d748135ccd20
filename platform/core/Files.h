#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <expected>
#include <functional>
#include <optional>

namespace vm {

struct FileError {
    // IsLink: a link refused as such. LinkLoop: links that lead round to themselves, so that
    // nothing at the end can be read.
    enum class Kind {
        NotFound,
        NotRegularFile,
        TooLarge,
        PermissionDenied,
        IOError,
        IsLink,
        AlreadyExists,
        NoSpace,
        Changed,
        LinkLoop
    };
    Kind kind = Kind::IOError;
    QString path;
    QString detail;
    // The path names a folder: the description says folder where it would say file.
    bool isFolder = false;
    // The system's error number, where a system call failed.
    int systemError = 0;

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

// What identifies the file at a path as it is now: another writer that replaces the file or
// writes in it changes at least one of these.
struct FileStamp {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 changedSeconds = 0;
    qint64 changedNanoseconds = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
    // The same file, whatever has happened to it since.
    bool isSameFile(const FileStamp& other) const {
        return exists && other.exists && device == other.device && inode == other.inode;
    }
    // The same file with the same contents as far as its size and time of writing tell, whatever
    // names it was given since (a rename changes only its change time).
    bool isSameUnwrittenFile(const FileStamp& other) const {
        return isSameFile(other) && size == other.size && modifiedSeconds == other.modifiedSeconds &&
               modifiedNanoseconds == other.modifiedNanoseconds;
    }
};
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
// read, so a large file is never held in memory a second time. `stamp`, when given, receives the
// stamp of the file that was compared, as it was opened.
std::expected<bool, FileError> regularFileEquals(const QString& path, const QByteArray& bytes, qint64 maxBytes,
                                                 FileStamp* stamp = nullptr);

// The writers below write a new file under a temporary name beside the file it is to replace:
// the file's name behind a dot, this mark, and six letters or digits, as in
// ".TemplateLibrary.json.vellumark-saving-Ab3xY9". Hidden and naming the program and its purpose,
// so that no file a person names is ever taken for one.
inline constexpr char kTemporaryMark[] = ".vellumark-saving-";

// Replaces `path` with `bytes`: written to a temporary file with `mode` beside it (every byte,
// flushed to disk and closed, each step checked), then renamed over it, and the folder synced.
// Never leaves an incomplete file in place of the old one, and never reports success for bytes
// that did not all reach the disk. Any failure removes the temporary file and is returned. A
// symbolic link at `path` is followed: the file it leads to is the one to replace. `inPlace`, when
// given, is called the moment the new file has its name, before the folder's sync.
std::expected<void, FileError> writeAtomically(const QString& path, const QByteArray& bytes,
                                               int mode = kPrivateFileMode,
                                               const std::function<void()>& inPlace = {});

// The stamp of what `path` leads to; `exists` is false when nothing is there.
FileStamp stampOf(const QString& path);

// The outcome of `replaceKeepingPrevious` once the new file has its name.
struct Replacement {
    // A step after the new file took its name failed (the folder's sync, or the replaced file's
    // rename to `previousPath`, which then stays beside it under its temporary name): the new
    // contents are in place but may not be safely on disk yet.
    std::optional<FileError> afterReplacing;
};
// Replaces `path` with `bytes` and keeps the file it replaces, the very file, as `previousPath`,
// with `mode` where its owner allows. `expected` is the stamp of the file the caller last checked
// at `path` (not existing: no file may appear there, and nothing becomes `previousPath`). The steps:
//   1. the new bytes go to a temporary file beside `path`, with `mode`: written, flushed to disk
//      and closed;
//   2. the new file and the file at `path` change places in one step (an exchange), and the file
//      that came out must be the one checked, unwritten since; otherwise the two change back,
//      the other writer's file stays at `path`, and the replacement fails with Kind::Changed;
//   3. the replaced file, now under the temporary name and no longer the one at `path`, gets
//      `mode` and is renamed over `previousPath`;
//   4. the folder is synced.
// A file system that cannot exchange two names gets a copy of the replaced file as
// `previousPath` first, and the new file is renamed over `path` after a last check of its stamp.
// At no moment do `path` and `previousPath` name one file. A crash leaves at most temporary files
// beside them (`leftoverTemporaries`), one of which may hold the replaced or the new contents.
// A failure before the new file has its name leaves no temporary file and both names as they
// were, except that without the exchange `previousPath` may already hold the copy. Both paths
// must be in one folder. `inPlace`, when given, is called the moment the new file has its name,
// before the steps after it, which may be slow (the folder's sync on a stuck disk).
std::expected<Replacement, FileError> replaceKeepingPrevious(const QString& path, const QByteArray& bytes,
                                                             const QString& previousPath,
                                                             const FileStamp& expected,
                                                             int mode = kPrivateFileMode,
                                                             const std::function<void()>& inPlace = {});
// The temporary files that writers of `path` left beside it when they were cut short (a crash,
// a kill): regular files named exactly as the writers name them (`kTemporaryMark`), nothing else.
QStringList leftoverTemporaries(const QString& path);
// Removes one temporary file a writer left: a name of any other form is refused, and a link is
// never followed.
std::expected<void, FileError> removeLeftoverTemporary(const QString& path);
// When `path` and `other` name one file, `other` becomes a copy of its own, so that a writer
// changing one in place can no longer change the other.
std::expected<void, FileError> separateSharedFile(const QString& path, const QString& other,
                                                  int mode = kPrivateFileMode);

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

// The system calls the writers above make, in one place. Tests put their own in for a scope to
// make any step fail as a device does, or to stop the program between two steps; the writers
// themselves know nothing of it. Each call answers as the system call does, with errno set.
class FileSystemCalls {
public:
    virtual ~FileSystemCalls() = default;
    virtual int makeTemporary(char* pathTemplate);  // mkostemp, close-on-exec
    virtual int changeMode(int fd, unsigned mode);  // fchmod
    virtual long write(int fd, const char* data, unsigned long size);
    virtual int sync(int fd);  // fsync
    virtual int close(int fd);
    virtual int changeModeAt(const char* path, unsigned mode);  // chmod
    virtual int rename(const char* from, const char* to);
    virtual int renameWithoutReplacing(const char* from, const char* to);
    // renameat2 with RENAME_EXCHANGE: the two names change places in one step. A file system that
    // cannot do so says EINVAL (or ENOSYS, EOPNOTSUPP).
    virtual int exchange(const char* first, const char* second);
    virtual int unlink(const char* path);
    virtual int syncFolder(const char* path);  // open, fsync and close of a folder

    // The system's own.
    static FileSystemCalls& system();
    // The calls the writers make now: the system's, or those a test put in.
    static FileSystemCalls& current();
};
// While one lives, the writers of this process, on every thread, call through `calls`.
class ScopedFileSystemCalls {
public:
    explicit ScopedFileSystemCalls(FileSystemCalls& calls);
    ~ScopedFileSystemCalls();
    ScopedFileSystemCalls(const ScopedFileSystemCalls&) = delete;
    ScopedFileSystemCalls& operator=(const ScopedFileSystemCalls&) = delete;

private:
    FileSystemCalls* m_previous;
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

// Whether `path` is absolute and a folder itself (not a link to one) of the user `uid` that nobody
// else may enter or list.
bool isPrivateDirectoryOf(const QString& path, uint uid);

// Creates the folder and missing parents; folders it creates get mode 0700.
std::expected<void, FileError> createPrivateDirectory(const QString& path);

}  // namespace Files
}  // namespace vm
