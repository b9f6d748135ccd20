#include "platform/core/Files.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <limits>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Error.h"

namespace vm {

QString FileError::description() const {
    // A folder's path may end in a separator: its name is then the last component.
    const QString name = path.isEmpty() ? QString() : QDir(QDir::cleanPath(path)).dirName();
    const QString named = name.isEmpty() ? QString() : QStringLiteral("‘%1’ ").arg(name);
    QString text;
    switch (kind) {
        case Kind::NotFound:
            text = named + (isFolder ? QStringLiteral("폴더를 찾을 수 없습니다.")
                                     : QStringLiteral("파일을 찾을 수 없습니다."));
            break;
        case Kind::NotRegularFile: text = named + QStringLiteral("항목은 일반 파일이 아니어서 열 수 없습니다."); break;
        case Kind::TooLarge: text = named + QStringLiteral("파일이 너무 커서 열 수 없습니다."); break;
        case Kind::PermissionDenied:
            text = named + (isFolder ? QStringLiteral("폴더에 접근할 권한이 없습니다.")
                                     : QStringLiteral("파일에 접근할 권한이 없습니다."));
            break;
        case Kind::IsLink: text = named + QStringLiteral("항목은 심볼릭 링크여서 안전을 위해 사용하지 않았습니다."); break;
        case Kind::LinkLoop:
            text = named + (isFolder ? QStringLiteral("폴더를 열 수 없습니다.") : QStringLiteral("파일을 읽을 수 없습니다."));
            break;
        case Kind::AlreadyExists: text = named + QStringLiteral("항목이 이미 있습니다."); break;
        case Kind::NoSpace: text = named + QStringLiteral("파일을 저장할 공간이 부족합니다."); break;
        case Kind::Changed: text = named + QStringLiteral("파일을 다른 작업에서 바꾸었습니다."); break;
        case Kind::IOError:
            text = (name.isEmpty() ? QString() : QStringLiteral("‘%1’에서 ").arg(name)) +
                   QStringLiteral("읽기·쓰기 오류가 생겼습니다.");
            break;
    }
    return describedFailure(text, technicalDetail());
}

QString FileError::technicalDetail() const {
    const QString what = [this] {
        switch (kind) {
            case Kind::NotFound:
                return isFolder ? QStringLiteral("folder not found") : QStringLiteral("file not found");
            case Kind::NotRegularFile: return QStringLiteral("not a regular file");
            case Kind::TooLarge: return QStringLiteral("file too large");
            case Kind::PermissionDenied: return QStringLiteral("permission denied");
            case Kind::IsLink: return QStringLiteral("symbolic link refused");
            case Kind::LinkLoop: return QStringLiteral("symbolic links in a loop");
            case Kind::AlreadyExists: return QStringLiteral("already exists");
            case Kind::NoSpace: return QStringLiteral("no space left");
            case Kind::Changed: return QStringLiteral("changed meanwhile");
            case Kind::IOError: break;
        }
        return QStringLiteral("I/O error");
    }();
    return detail.isEmpty() ? QStringLiteral("%1: %2").arg(what, path)
                            : QStringLiteral("%1: %2: %3").arg(what, path, detail);
}

FileError FileError::fromErrno(const QString& path, int err) {
    FileError e;
    e.path = path;
    e.detail = QString::fromLocal8Bit(std::strerror(err));
    e.systemError = err;
    if (err == ENOENT || err == ENOTDIR) e.kind = FileError::Kind::NotFound;
    else if (err == EACCES || err == EPERM) e.kind = FileError::Kind::PermissionDenied;
    // Where links are followed, only a loop of them gives ELOOP; a call that refuses to follow
    // one says so itself.
    else if (err == ELOOP) e.kind = FileError::Kind::LinkLoop;
    else if (err == EEXIST) e.kind = FileError::Kind::AlreadyExists;
    else if (err == ENOSPC || err == EDQUOT) e.kind = FileError::Kind::NoSpace;
    else e.kind = FileError::Kind::IOError;
    return e;
}

namespace Files {

namespace {

FileKind kindFromMode(mode_t m) {
    if (S_ISREG(m)) return FileKind::Regular;
    if (S_ISDIR(m)) return FileKind::Directory;
    if (S_ISLNK(m)) return FileKind::SymbolicLink;
    return FileKind::Other;
}

FileStamp stampFrom(const struct stat& st) {
    return FileStamp{true,
                     static_cast<quint64>(st.st_dev),
                     static_cast<quint64>(st.st_ino),
                     static_cast<qint64>(st.st_size),
                     static_cast<qint64>(st.st_ctim.tv_sec),
                     static_cast<qint64>(st.st_ctim.tv_nsec),
                     static_cast<qint64>(st.st_mtim.tv_sec),
                     static_cast<qint64>(st.st_mtim.tv_nsec)};
}

}  // namespace

namespace {

// An open regular file and its size; the descriptor closes with it.
struct OpenRegularFile {
    int fd = -1;
    qint64 size = 0;
    FileStamp stamp;
    OpenRegularFile() = default;
    OpenRegularFile(OpenRegularFile&& other) noexcept
        : fd(std::exchange(other.fd, -1)), size(other.size), stamp(other.stamp) {}
    OpenRegularFile& operator=(OpenRegularFile&&) = delete;
    ~OpenRegularFile() {
        if (fd >= 0) ::close(fd);
    }
    // The next piece; 0 at the end.
    ssize_t read(char* buffer, size_t size) const {
        for (;;) {
            const ssize_t n = ::read(fd, buffer, size);
            if (n >= 0 || errno != EINTR) return n;
        }
    }
};

// Opens a regular file of at most `maxBytes`, refusing anything else before reading a byte.
std::expected<OpenRegularFile, FileError> openRegularFile(const QString& path, qint64 maxBytes, bool followLinks) {
    const QByteArray native = QFile::encodeName(path);
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;  // O_NONBLOCK: opening a FIFO must not hang
    if (!followLinks) flags |= O_NOFOLLOW;
    OpenRegularFile file;
    file.fd = ::open(native.constData(), flags);
    if (file.fd < 0) {
        FileError failure = FileError::fromErrno(path, errno);
        if (!followLinks && failure.systemError == ELOOP) failure.kind = FileError::Kind::IsLink;
        return std::unexpected(failure);
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) return std::unexpected(FileError::fromErrno(path, errno));
    if (!S_ISREG(st.st_mode)) return std::unexpected(FileError{FileError::Kind::NotRegularFile, path, {}});
    if (st.st_size > maxBytes) return std::unexpected(FileError{FileError::Kind::TooLarge, path, {}});
    file.size = st.st_size;
    file.stamp = stampFrom(st);
    return file;
}

constexpr size_t kReadPiece = 65536;

// Hands the file's pieces to `take` until it answers false or the file ends; whether it ended.
std::expected<bool, FileError> readPieces(const OpenRegularFile& file, const QString& path,
                                          const std::function<bool(QByteArrayView)>& take) {
    char buffer[kReadPiece];
    for (;;) {
        const ssize_t n = file.read(buffer, sizeof buffer);
        if (n < 0) return std::unexpected(FileError::fromErrno(path, errno));
        if (n == 0) return true;
        if (!take(QByteArrayView(buffer, n))) return false;
    }
}

// Asks for the whole 2 MiB pages inside a large buffer to be backed by huge pages as they are
// first touched: a file of tens of megabytes read into fresh memory otherwise takes a page fault
// for every 4 KiB, which costs more than the copy itself. Only a hint; nothing is mapped ahead.
void preferHugePages(QByteArray& buffer) {
    constexpr quintptr kHugePage = 2 * 1024 * 1024;
    if (buffer.size() < qsizetype(2 * kHugePage)) return;
    const quintptr begin = (quintptr(buffer.data()) + kHugePage - 1) & ~(kHugePage - 1);
    const quintptr end = (quintptr(buffer.data()) + quintptr(buffer.size())) & ~(kHugePage - 1);
#ifdef MADV_HUGEPAGE
    if (end > begin) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

}  // namespace

std::expected<QByteArray, FileError> readRegularFile(const QString& path, qint64 maxBytes, bool followLinks) {
    auto file = openRegularFile(path, maxBytes, followLinks);
    if (!file) return std::unexpected(file.error());
    // Read straight into the result, its pages taken as the kernel fills them: a buffer mapped
    // ahead in one call holds the process's memory map meanwhile, and the window's thread, which
    // maps fonts as it starts, waited for it.
    QByteArray out(static_cast<qsizetype>(std::min<qint64>(file->size, maxBytes)) + 1, Qt::Uninitialized);
    preferHugePages(out);
    qsizetype read = 0;
    for (;;) {
        if (read == out.size()) {
            if (read > maxBytes) break;  // the file grew while we read it
            const qint64 room = maxBytes - read >= qint64(kReadPiece) ? read + qint64(kReadPiece) : maxBytes + 1;
            out.resize(qsizetype(room));
        }
        const ssize_t n = file->read(out.data() + read, size_t(out.size() - read));
        if (n < 0) return std::unexpected(FileError::fromErrno(path, errno));
        if (n == 0) break;
        read += n;
    }
    if (read > maxBytes) return std::unexpected(FileError{FileError::Kind::TooLarge, path, {}});
    out.truncate(read);
    return out;
}

std::expected<void, FileError> readRegularFilePieces(const QString& path, qint64 maxBytes, bool followLinks,
                                                     const std::function<void(QByteArrayView piece)>& take) {
    auto file = openRegularFile(path, maxBytes, followLinks);
    if (!file) return std::unexpected(file.error());
    qint64 read = 0;
    auto ended = readPieces(*file, path, [&](QByteArrayView piece) {
        read += piece.size();
        if (read > maxBytes) return false;
        take(piece);
        return true;
    });
    if (!ended) return std::unexpected(ended.error());
    if (!*ended) return std::unexpected(FileError{FileError::Kind::TooLarge, path, {}});
    return {};
}

std::expected<bool, FileError> regularFileEquals(const QString& path, const QByteArray& bytes, qint64 maxBytes,
                                                 FileStamp* stamp) {
    auto file = openRegularFile(path, maxBytes, true);
    if (!file) return std::unexpected(file.error());
    if (stamp) *stamp = file->stamp;
    if (file->size != bytes.size()) return false;
    qsizetype compared = 0;
    // A file that grew while it was read is not these bytes.
    auto ended = readPieces(*file, path, [&](QByteArrayView piece) {
        if (piece.size() > bytes.size() - compared ||
            std::memcmp(piece.data(), bytes.constData() + compared, size_t(piece.size())) != 0)
            return false;
        compared += piece.size();
        return true;
    });
    if (!ended) return std::unexpected(ended.error());
    return *ended && compared == bytes.size();
}

namespace {

std::atomic<FileSystemCalls*> g_calls{nullptr};

FileSystemCalls& calls() { return FileSystemCalls::current(); }

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// Writes every byte of `bytes` to `fd`: a write may move fewer bytes than asked or be
// interrupted. The error number of the failure, else 0.
int writeAll(int fd, QByteArrayView bytes) {
    FileSystemCalls& sys = calls();
    qsizetype written = 0;
    while (written < bytes.size()) {
        const long n = sys.write(fd, bytes.data() + written, static_cast<unsigned long>(bytes.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        written += n;
    }
    return 0;
}

// Flushes `fd` to disk unless `err`, the failure so far, and closes it: a full disk may only show
// at the flush or the close. The error number of the first failure, else 0; `fd` is closed
// either way.
int syncAndClose(int fd, int err) {
    FileSystemCalls& sys = calls();
    while (err == 0 && sys.sync(fd) != 0) {
        if (errno != EINTR) err = errno;
    }
    // Some file systems report a failed write-back only here. An interrupted close has closed the
    // descriptor all the same on Linux, and the bytes were already flushed: it is no failure.
    if (sys.close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
    return err;
}

// Gives the new file `fd` exactly `mode` (whatever the umask), writes every byte of `bytes`,
// flushes them to disk and closes `fd`, checking each step. The error number of the first
// failure, else 0; `fd` is closed either way.
int writeSyncAndClose(int fd, QByteArrayView bytes, int mode) {
    int err = calls().changeMode(fd, static_cast<unsigned>(mode & 07777)) == 0 ? 0 : errno;
    if (err == 0) err = writeAll(fd, bytes);
    return syncAndClose(fd, err);
}

// Flushes a folder's entries to disk; the error number, else 0. A file system that cannot sync
// a folder says EINVAL, which is no failure.
int syncFolderOf(const QString& file) {
    const QString folder = QFileInfo(file).absolutePath();
    if (calls().syncFolder(native(folder).constData()) == 0 || errno == EINVAL) return 0;
    return errno;
}

// The file a chain of symbolic links at `path` ends in, the way the replaced file is found:
// a name in a folder that may not exist yet is taken as it is.
QString followingFinalLinks(const QString& path) {
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth) info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

// A temporary name beside the file it stands in for, removed when dropped unless it was taken.
class Temporary {
public:
    Temporary() = default;
    explicit Temporary(QByteArray path) : m_path(std::move(path)) {}
    Temporary(Temporary&& other) noexcept : m_path(std::exchange(other.m_path, QByteArray())) {}
    Temporary& operator=(Temporary&& other) noexcept {
        drop();
        m_path = std::exchange(other.m_path, QByteArray());
        return *this;
    }
    ~Temporary() { drop(); }
    const char* path() const { return m_path.constData(); }
    bool isEmpty() const { return m_path.isEmpty(); }
    // The name was renamed away: nothing is left to remove.
    void taken() { m_path.clear(); }

private:
    void drop() {
        if (!m_path.isEmpty()) calls().unlink(m_path.constData());
        m_path.clear();
    }
    QByteArray m_path;
};

// Six letters or digits that `mkostemp` puts in place of "XXXXXX".
constexpr int kTemporaryRandomLength = 6;
constexpr int kNameMax = 255;

// What a temporary name beside the file `fileName` begins with: the name behind a dot, then the
// mark. A name too long for the random letters to follow is cut at a character.
QString temporaryStem(const QString& fileName) {
    QString name = QStringLiteral(".") + fileName;
    const qsizetype room = kNameMax - qsizetype(std::strlen(kTemporaryMark)) - kTemporaryRandomLength;
    while (native(name).size() > room) name.chop(name.back().isLowSurrogate() ? 2 : 1);
    return name + QLatin1String(kTemporaryMark);
}

// Whether `name` is a temporary name the writers give a new file, beside `fileName` when given.
bool isTemporaryName(const QString& name, const std::optional<QString>& fileName = std::nullopt) {
    static const QRegularExpression form(QStringLiteral("\\A\\..+%1[A-Za-z0-9]{%2}\\z")
                                             .arg(QRegularExpression::escape(QLatin1String(kTemporaryMark)))
                                             .arg(kTemporaryRandomLength));
    return form.match(name).hasMatch() && (!fileName || name.startsWith(temporaryStem(*fileName)));
}

// `bytes` in a new temporary file beside `target`, complete and flushed to disk.
std::expected<Temporary, FileError> stage(const QString& target, const QByteArray& bytes, int mode) {
    const QFileInfo info(target);
    QByteArray name = native(QDir(info.path()).filePath(temporaryStem(info.fileName()))) +
                      QByteArray(kTemporaryRandomLength, 'X');
    const int fd = calls().makeTemporary(name.data());
    if (fd < 0) return std::unexpected(FileError::fromErrno(target, errno));
    Temporary temporary(name);
    if (const int err = writeSyncAndClose(fd, bytes, mode); err != 0)
        return std::unexpected(FileError::fromErrno(target, err));
    return temporary;
}

// What is at the name itself, a link not followed.
FileStamp entryStampOf(const char* path) {
    struct stat st {};
    if (::lstat(path, &st) != 0) return {};
    return stampFrom(st);
}

// An exchange refused because the file system cannot do it, rather than because it failed.
bool exchangeUnsupported(int err) { return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP; }

// A copy of the file at `path`, which must keep the stamp `expected` while it is read, in a
// temporary file beside it.
std::expected<Temporary, FileError> stageCopy(const QString& path, const FileStamp& expected, int mode) {
    if (stampOf(path) != expected) return std::unexpected(FileError{FileError::Kind::Changed, path, {}});
    auto bytes = readRegularFile(path, std::max<qint64>(expected.size, 0));
    if (!bytes) return std::unexpected(bytes.error());
    if (stampOf(path) != expected) return std::unexpected(FileError{FileError::Kind::Changed, path, {}});
    return stage(path, *bytes, mode);
}

// Gives `temporary` the name `target` in one rename, then syncs the folder.
std::expected<void, FileError> commit(Temporary& temporary, const QString& target,
                                      const std::function<void()>& inPlace = {}) {
    if (calls().rename(temporary.path(), native(target).constData()) != 0)
        return std::unexpected(FileError::fromErrno(target, errno));
    temporary.taken();
    if (inPlace) inPlace();
    if (const int err = syncFolderOf(target); err != 0)
        return std::unexpected(FileError::fromErrno(QFileInfo(target).absolutePath(), err));
    return {};
}

FileError changedMeanwhile(const QString& path) {
    return FileError{FileError::Kind::Changed, path, QStringLiteral("replaced or changed by another writer")};
}

}  // namespace

int FileSystemCalls::makeTemporary(char* pathTemplate) { return ::mkostemp(pathTemplate, O_CLOEXEC); }
int FileSystemCalls::changeMode(int fd, unsigned mode) { return ::fchmod(fd, static_cast<mode_t>(mode)); }
long FileSystemCalls::write(int fd, const char* data, unsigned long size) { return ::write(fd, data, size); }
int FileSystemCalls::sync(int fd) { return ::fsync(fd); }
int FileSystemCalls::close(int fd) { return ::close(fd); }
int FileSystemCalls::changeModeAt(const char* path, unsigned mode) { return ::chmod(path, static_cast<mode_t>(mode)); }
int FileSystemCalls::rename(const char* from, const char* to) { return ::rename(from, to); }
int FileSystemCalls::renameWithoutReplacing(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without the flag: a hard link fails on an existing name just the same.
    if (::link(from, to) != 0) return -1;
    ::unlink(from);
    return 0;
}
int FileSystemCalls::exchange(const char* first, const char* second) {
    return ::renameat2(AT_FDCWD, first, AT_FDCWD, second, RENAME_EXCHANGE);
}
int FileSystemCalls::unlink(const char* path) { return ::unlink(path); }
int FileSystemCalls::syncFolder(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    const int result = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    errno = err;
    return result;
}

FileSystemCalls& FileSystemCalls::system() {
    static FileSystemCalls calls;
    return calls;
}

FileSystemCalls& FileSystemCalls::current() {
    FileSystemCalls* installed = g_calls.load();
    return installed ? *installed : system();
}

ScopedFileSystemCalls::ScopedFileSystemCalls(FileSystemCalls& calls) : m_previous(g_calls.exchange(&calls)) {}
ScopedFileSystemCalls::~ScopedFileSystemCalls() { g_calls.store(m_previous); }

std::expected<void, FileError> writeAtomically(const QString& path, const QByteArray& bytes, int mode,
                                               const std::function<void()>& inPlace) {
    const QString target = followingFinalLinks(path);
    auto staged = stage(target, bytes, mode);
    if (!staged) return std::unexpected(staged.error());
    return commit(*staged, target, inPlace);
}

FileStamp stampOf(const QString& path) {
    struct stat st {};
    if (::stat(native(path).constData(), &st) != 0) return {};
    return stampFrom(st);
}

std::expected<Replacement, FileError> replaceKeepingPrevious(const QString& path, const QByteArray& bytes,
                                                             const QString& previousPath,
                                                             const FileStamp& expected, int mode,
                                                             const std::function<void()>& inPlace) {
    FileSystemCalls& sys = calls();
    const QString target = followingFinalLinks(path);
    const QByteArray targetName = native(target);
    const QByteArray previousName = native(followingFinalLinks(previousPath));
    // 1. The new contents, complete on disk under a temporary name.
    auto fresh = stage(target, bytes, mode);
    if (!fresh) return std::unexpected(fresh.error());
    Replacement replacement;
    if (!expected.exists) {
        // Nothing to keep; a file that appeared meanwhile is not replaced.
        if (sys.renameWithoutReplacing(fresh->path(), targetName.constData()) != 0)
            return std::unexpected(errno == EEXIST ? changedMeanwhile(path) : FileError::fromErrno(path, errno));
        fresh->taken();
        if (inPlace) inPlace();
    } else {
        const FileStamp staged = entryStampOf(fresh->path());
        Temporary old;
        if (sys.exchange(fresh->path(), targetName.constData()) == 0) {
            // 2. What came out must be the file checked: another writer may have put its own in
            // its place, or written in it, while ours was written.
            old = std::move(*fresh);
            if (!entryStampOf(old.path()).isSameUnwrittenFile(expected)) {
                // Back to its name; ours, if it is ours that came back, goes. Whatever else came
                // back stays for the next start to judge.
                if (sys.exchange(old.path(), targetName.constData()) != 0 ||
                    !entryStampOf(old.path()).isSameFile(staged))
                    old.taken();
                return std::unexpected(changedMeanwhile(path));
            }
        } else if (exchangeUnsupported(errno)) {
            // A file system without the exchange: a copy of the old file becomes the previous one
            // first, and the new file takes the name if the old one is still the file checked.
            auto copied = stageCopy(target, expected, mode);
            if (!copied) return std::unexpected(copied.error().kind == FileError::Kind::Changed ? changedMeanwhile(path)
                                                                                              : copied.error());
            if (stampOf(target) != expected) return std::unexpected(changedMeanwhile(path));
            if (sys.rename(copied->path(), previousName.constData()) != 0)
                return std::unexpected(FileError::fromErrno(previousPath, errno));
            copied->taken();
            if (sys.rename(fresh->path(), targetName.constData()) != 0)
                return std::unexpected(FileError::fromErrno(path, errno));
            fresh->taken();
        } else {
            return std::unexpected(FileError::fromErrno(path, errno));
        }
        if (inPlace) inPlace();
        // 3. The replaced file, no longer the library, becomes the previous one. Its mode is a
        // wish: a file someone else owns keeps its own. Failing the rename, it stays beside the
        // library under its temporary name, never removed.
        if (!old.isEmpty()) {
            (void)sys.changeModeAt(old.path(), static_cast<unsigned>(mode & 07777));
            if (sys.rename(old.path(), previousName.constData()) != 0)
                replacement.afterReplacing = FileError::fromErrno(previousPath, errno);
            old.taken();
        }
    }
    // 4. The renames reach the disk.
    if (const int err = syncFolderOf(target); err != 0 && !replacement.afterReplacing)
        replacement.afterReplacing = FileError::fromErrno(QFileInfo(target).absolutePath(), err);
    return replacement;
}

QStringList leftoverTemporaries(const QString& path) {
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    QStringList found;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        const QString candidate = folder.filePath(name);
        if (isTemporaryName(name, info.fileName()) && kindOf(candidate) == FileKind::Regular) found.append(candidate);
    }
    return found;
}

std::expected<void, FileError> removeLeftoverTemporary(const QString& path) {
    if (!isTemporaryName(QFileInfo(path).fileName()))
        return std::unexpected(FileError{FileError::Kind::NotRegularFile, path, QStringLiteral("not a temporary file")});
    if (calls().unlink(native(path).constData()) != 0) return std::unexpected(FileError::fromErrno(path, errno));
    return {};
}

std::expected<void, FileError> separateSharedFile(const QString& path, const QString& other, int mode) {
    if (!stampOf(path).isSameFile(stampOf(other))) return {};
    auto bytes = readRegularFile(other, std::numeric_limits<qint64>::max() / 2);
    if (!bytes) return std::unexpected(bytes.error());
    return writeAtomically(other, *bytes, mode);
}

std::expected<void, FileError> replaceWithoutFollowingLinks(const QString& path, const QByteArray& bytes) {
    auto staged = stage(path, bytes, kPrivateFileMode);
    if (!staged) return std::unexpected(staged.error());
    return commit(*staged, path);
}

namespace {

// Creates `path`, which must not exist yet, and has `fill` give the new file its mode and bytes,
// flush them and close it; on a failure the new file is removed.
std::expected<void, FileError> createNew(const QString& path, const std::function<std::expected<void, FileError>(int fd)>& fill) {
    const QByteArray name = native(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(FileError::fromErrno(path, errno));
    auto filled = fill(fd);
    if (!filled) calls().unlink(name.constData());  // made by this call (O_EXCL), so it is ours to remove
    return filled;
}

}  // namespace

std::expected<void, FileError> writeNewFile(const QString& path, const QByteArray& bytes, int mode) {
    return createNew(path, [&](int fd) -> std::expected<void, FileError> {
        if (const int err = writeSyncAndClose(fd, bytes, mode); err != 0)
            return std::unexpected(FileError::fromErrno(path, err));
        return {};
    });
}

std::expected<void, FileError> copyToNewFile(const QString& from, const QString& to, qint64 maxBytes,
                                             bool followLinks, int mode) {
    auto source = openRegularFile(from, maxBytes, followLinks);
    if (!source) return std::unexpected(source.error());
    return createNew(to, [&](int fd) -> std::expected<void, FileError> {
        int err = calls().changeMode(fd, static_cast<unsigned>(mode & 07777)) == 0 ? 0 : errno;
        std::optional<FileError> readFailure;
        if (err == 0) {
            qint64 copied = 0;
            auto ended = readPieces(*source, from, [&](QByteArrayView piece) {
                copied += piece.size();
                if (copied > maxBytes) return false;  // the file grew while we read it
                err = writeAll(fd, piece);
                return err == 0;
            });
            if (!ended) readFailure = ended.error();
            else if (!*ended && err == 0) readFailure = FileError{FileError::Kind::TooLarge, from, {}};
        }
        err = syncAndClose(fd, readFailure ? EIO : err);
        if (readFailure) return std::unexpected(*readFailure);
        if (err != 0) return std::unexpected(FileError::fromErrno(to, err));
        return {};
    });
}

std::expected<void, FileError> renameWithoutReplacing(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS) return std::unexpected(FileError::fromErrno(to, errno));
    // A file system without the flag: a hard link fails on an existing name just the same.
    if (::link(source.constData(), target.constData()) != 0) return std::unexpected(FileError::fromErrno(to, errno));
    if (::unlink(source.constData()) != 0) {
        const int err = errno;
        ::unlink(target.constData());
        return std::unexpected(FileError::fromErrno(from, err));
    }
    return {};
}

std::expected<void, FileError> syncDirectory(const QString& path) {
    if (calls().syncFolder(native(path).constData()) != 0) return std::unexpected(FileError::fromErrno(path, errno));
    return {};
}

FileKind kindOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return FileKind::None;
    return kindFromMode(st.st_mode);
}

FileKind kindFollowingLinks(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return FileKind::None;
    return kindFromMode(st.st_mode);
}

qint64 sizeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return st.st_size;
}

QString standardized(const QString& path) {
    if (path.isEmpty()) return path;
    return QDir::cleanPath(path);
}

QString resolvingLinks(const QString& input) {
    QString path = standardized(input);
    if (path.isEmpty()) return path;
    // Find the longest prefix that exists, resolve it, and append the rest unchanged.
    QStringList rest;
    QString prefix = path;
    for (;;) {
        char resolved[PATH_MAX];
        if (::realpath(QFile::encodeName(prefix).constData(), resolved)) {
            QString out = QFile::decodeName(resolved);
            for (auto it = rest.crbegin(); it != rest.crend(); ++it) {
                if (!out.endsWith(QLatin1Char('/'))) out += QLatin1Char('/');
                out += *it;
            }
            return out;
        }
        const int slash = prefix.lastIndexOf(QLatin1Char('/'));
        if (slash < 0) return path;  // relative and nothing exists
        rest.append(prefix.mid(slash + 1));
        prefix = slash == 0 ? QStringLiteral("/") : prefix.left(slash);
        if (prefix == QLatin1String("/") && rest.last().isEmpty()) return path;
    }
}

bool isPrivateDirectoryOf(const QString& path, uint uid) {
    struct stat st {};
    return QDir::isAbsolutePath(path) && ::lstat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == uid && (st.st_mode & 0777) == kPrivateDirectoryMode;
}

std::expected<void, FileError> createPrivateDirectory(const QString& path) {
    const QString clean = standardized(QDir(path).absolutePath());
    if (kindFollowingLinks(clean) == FileKind::Directory) return {};
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current;
    for (const QString& part : parts) {
        current += QLatin1Char('/') + part;
        const FileKind kind = kindFollowingLinks(current);
        if (kind == FileKind::Directory) continue;
        if (kind != FileKind::None) {
            return std::unexpected(FileError{FileError::Kind::IOError, current, QStringLiteral("not a folder")});
        }
        if (::mkdir(QFile::encodeName(current).constData(), kPrivateDirectoryMode) != 0 && errno != EEXIST) {
            FileError failure = FileError::fromErrno(current, errno);
            failure.isFolder = true;
            return std::unexpected(failure);
        }
    }
    return {};
}

}  // namespace Files
}  // namespace vm
