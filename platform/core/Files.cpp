#include "platform/core/Files.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <fcntl.h>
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
        case Kind::NotFound: text = named + QStringLiteral("파일을 찾을 수 없습니다."); break;
        case Kind::NotRegularFile: text = named + QStringLiteral("항목은 일반 파일이 아니어서 열 수 없습니다."); break;
        case Kind::TooLarge: text = named + QStringLiteral("파일이 너무 커서 열 수 없습니다."); break;
        case Kind::PermissionDenied: text = named + QStringLiteral("파일에 접근할 권한이 없습니다."); break;
        case Kind::IsLink: text = named + QStringLiteral("항목은 심볼릭 링크여서 안전을 위해 사용하지 않았습니다."); break;
        case Kind::AlreadyExists: text = named + QStringLiteral("항목이 이미 있습니다."); break;
        case Kind::NoSpace: text = named + QStringLiteral("파일을 저장할 공간이 부족합니다."); break;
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
            case Kind::NotFound: return QStringLiteral("file not found");
            case Kind::NotRegularFile: return QStringLiteral("not a regular file");
            case Kind::TooLarge: return QStringLiteral("file too large");
            case Kind::PermissionDenied: return QStringLiteral("permission denied");
            case Kind::IsLink: return QStringLiteral("symbolic link refused");
            case Kind::AlreadyExists: return QStringLiteral("already exists");
            case Kind::NoSpace: return QStringLiteral("no space left");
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
    if (err == ENOENT || err == ENOTDIR) e.kind = FileError::Kind::NotFound;
    else if (err == EACCES || err == EPERM) e.kind = FileError::Kind::PermissionDenied;
    else if (err == ELOOP) e.kind = FileError::Kind::IsLink;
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
}  // namespace

namespace {

// An open regular file and its size; the descriptor closes with it.
struct OpenRegularFile {
    int fd = -1;
    qint64 size = 0;
    OpenRegularFile() = default;
    OpenRegularFile(OpenRegularFile&& other) noexcept : fd(std::exchange(other.fd, -1)), size(other.size) {}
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
    if (file.fd < 0) return std::unexpected(FileError::fromErrno(path, errno));
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) return std::unexpected(FileError::fromErrno(path, errno));
    if (!S_ISREG(st.st_mode)) return std::unexpected(FileError{FileError::Kind::NotRegularFile, path, {}});
    if (st.st_size > maxBytes) return std::unexpected(FileError{FileError::Kind::TooLarge, path, {}});
    file.size = st.st_size;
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

}  // namespace

std::expected<QByteArray, FileError> readRegularFile(const QString& path, qint64 maxBytes, bool followLinks) {
    auto file = openRegularFile(path, maxBytes, followLinks);
    if (!file) return std::unexpected(file.error());
    QByteArray out;
    out.reserve(static_cast<qsizetype>(std::min<qint64>(file->size, maxBytes)) + 1);
    auto ended = readPieces(*file, path, [&](QByteArrayView piece) {
        out.append(piece);
        return out.size() <= maxBytes;
    });
    if (!ended) return std::unexpected(ended.error());
    if (!*ended)  // the file grew while we read it
        return std::unexpected(FileError{FileError::Kind::TooLarge, path, {}});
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

std::expected<bool, FileError> regularFileEquals(const QString& path, const QByteArray& bytes, qint64 maxBytes) {
    auto file = openRegularFile(path, maxBytes, true);
    if (!file) return std::unexpected(file.error());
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

std::mutex g_faultMutex;
std::optional<ScopedWriteFault::Fault> g_fault;

std::optional<ScopedWriteFault::Fault> currentFault() {
    std::lock_guard lock(g_faultMutex);
    return g_fault;
}

// Writes every byte of `bytes` to `fd`, which already holds `offset` bytes: a write may move
// fewer bytes than asked or be interrupted. The error number of the failure, else 0.
int writeAll(int fd, QByteArrayView bytes, qint64 offset, const std::optional<ScopedWriteFault::Fault>& fault) {
    const qint64 end = offset + bytes.size();
    const qint64 landing = fault && fault->failAt == ScopedWriteFault::Step::write
                               ? std::clamp<qint64>(fault->atByte, offset, end)
                               : end;
    bool interrupted = false;
    qint64 written = offset;
    while (written < end) {
        if (written == landing) return fault->error;
        size_t chunk = static_cast<size_t>(landing - written);
        if (fault && fault->choppy) {
            interrupted = !interrupted;
            if (interrupted) continue;  // as a write(2) that returned EINTR
            chunk = std::min<size_t>(chunk, 7);
        }
        const ssize_t n = ::write(fd, bytes.data() + (written - offset), chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        written += n;
    }
    return 0;
}

// Flushes `fd` to disk and closes it unless `err`, the failure so far, says not to flush: a full
// disk may only show at the flush or the close. The error number of the first failure, else 0;
// `fd` is closed either way.
int syncAndClose(int fd, int err, const std::optional<ScopedWriteFault::Fault>& fault) {
    using Step = ScopedWriteFault::Step;
    const auto failsAt = [&](Step step) { return fault && fault->failAt == step; };
    if (err == 0) {
        while (::fsync(fd) != 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        if (err == 0 && failsAt(Step::sync)) err = fault->error;
    }
    // Some file systems report a failed write-back only here.
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && failsAt(Step::close)) err = fault->error;
    return err;
}

// Gives the new file `fd` exactly `mode` (whatever the umask), writes every byte of `bytes`,
// flushes them to disk and closes `fd`, checking each step. The error number of the first
// failure, else 0; `fd` is closed either way.
int writeSyncAndClose(int fd, const QByteArray& bytes, int mode) {
    const auto fault = currentFault();
    int err = ::fchmod(fd, static_cast<mode_t>(mode & 07777)) == 0 ? 0 : errno;
    if (err == 0) err = writeAll(fd, bytes, 0, fault);
    return syncAndClose(fd, err, fault);
}

// Flushes a folder's entries to disk; the error number, else 0.
int syncFolder(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return err;
}

// The file a chain of symbolic links at `path` ends in, the way the replaced file is found:
// a name in a folder that may not exist yet is taken as it is.
QString followingFinalLinks(const QString& path) {
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth) info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

}  // namespace

class Stager {
public:
    static std::expected<StagedReplacement, FileError> stage(const QString& target, const QByteArray& bytes,
                                                             int mode) {
        QByteArray temporary = QFile::encodeName(target + QStringLiteral(".XXXXXX"));
        const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) return std::unexpected(FileError::fromErrno(target, errno));
        if (const int err = writeSyncAndClose(fd, bytes, mode); err != 0) {
            ::unlink(temporary.constData());
            return std::unexpected(FileError::fromErrno(target, err));
        }
        return StagedReplacement(target, std::move(temporary));
    }
    // A second name for the file at `existing` beside the target, ready to take its name.
    static std::expected<StagedReplacement, FileError> stageLink(const QString& existing, const QString& target) {
        const QByteArray source = QFile::encodeName(existing);
        for (int attempt = 0;; ++attempt) {
            QByteArray temporary = QFile::encodeName(
                target + QStringLiteral(".%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
            if (::linkat(AT_FDCWD, source.constData(), AT_FDCWD, temporary.constData(), AT_SYMLINK_FOLLOW) == 0)
                return StagedReplacement(target, std::move(temporary));
            if (errno != EEXIST || attempt == 8) return std::unexpected(FileError::fromErrno(target, errno));
        }
    }
};

StagedReplacement::StagedReplacement(QString target, QByteArray temporary)
    : m_target(std::move(target)), m_temporary(std::move(temporary)) {}

StagedReplacement::StagedReplacement(StagedReplacement&& other) noexcept
    : m_target(std::move(other.m_target)), m_temporary(std::exchange(other.m_temporary, QByteArray())) {}

StagedReplacement::~StagedReplacement() {
    if (!m_temporary.isEmpty()) ::unlink(m_temporary.constData());
}

std::expected<void, FileError> StagedReplacement::commit() {
    if (m_temporary.isEmpty())
        return std::unexpected(
            FileError{FileError::Kind::IOError, m_target, QStringLiteral("nothing staged")});
    const QByteArray temporary = std::exchange(m_temporary, QByteArray());
    if (::rename(temporary.constData(), QFile::encodeName(m_target).constData()) != 0) {
        const int err = errno;
        ::unlink(temporary.constData());
        return std::unexpected(FileError::fromErrno(m_target, err));
    }
    // The new name reaches the disk too; a file system that cannot sync a folder says EINVAL.
    const QString folder = QFileInfo(m_target).absolutePath();
    if (const int err = syncFolder(folder); err != 0 && err != EINVAL)
        return std::unexpected(FileError::fromErrno(folder, err));
    return {};
}

std::expected<StagedReplacement, FileError> stageReplacement(const QString& path, const QByteArray& bytes,
                                                             int mode) {
    return Stager::stage(followingFinalLinks(path), bytes, mode);
}

std::expected<void, FileError> writeAtomically(const QString& path, const QByteArray& bytes, int mode) {
    auto staged = stageReplacement(path, bytes, mode);
    if (!staged) return std::unexpected(staged.error());
    return staged->commit();
}

std::expected<void, FileError> replaceWithSameFile(const QString& existing, const QString& path) {
    auto staged = Stager::stageLink(existing, followingFinalLinks(path));
    if (!staged) return std::unexpected(staged.error());
    return staged->commit();
}

std::expected<void, FileError> replaceWithoutFollowingLinks(const QString& path, const QByteArray& bytes) {
    auto staged = Stager::stage(path, bytes, kPrivateFileMode);
    if (!staged) return std::unexpected(staged.error());
    return staged->commit();
}

std::expected<void, FileError> writeNewFile(const QString& path, const QByteArray& bytes, int mode) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(FileError::fromErrno(path, errno));
    if (const int err = writeSyncAndClose(fd, bytes, mode); err != 0) {
        ::unlink(native.constData());  // made by this call (O_EXCL), so it is ours to remove
        return std::unexpected(FileError::fromErrno(path, err));
    }
    return {};
}

std::expected<void, FileError> copyToNewFile(const QString& from, const QString& to, qint64 maxBytes,
                                             bool followLinks, int mode) {
    auto source = openRegularFile(from, maxBytes, followLinks);
    if (!source) return std::unexpected(source.error());
    const QByteArray native = QFile::encodeName(to);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(FileError::fromErrno(to, errno));
    const auto fault = currentFault();
    int err = ::fchmod(fd, static_cast<mode_t>(mode & 07777)) == 0 ? 0 : errno;
    std::optional<FileError> readFailure;
    if (err == 0) {
        qint64 copied = 0;
        auto ended = readPieces(*source, from, [&](QByteArrayView piece) {
            if (copied + piece.size() > maxBytes) return false;  // the file grew while we read it
            err = writeAll(fd, piece, copied, fault);
            copied += piece.size();
            return err == 0;
        });
        if (!ended) readFailure = ended.error();
        else if (!*ended && err == 0) readFailure = FileError{FileError::Kind::TooLarge, from, {}};
    }
    err = syncAndClose(fd, readFailure ? EIO : err, fault);
    if (readFailure || err != 0) {
        ::unlink(native.constData());  // made by this call (O_EXCL), so it is ours to remove
        return std::unexpected(readFailure ? *readFailure : FileError::fromErrno(to, err));
    }
    return {};
}

ScopedWriteFault::ScopedWriteFault(Fault fault) {
    std::lock_guard lock(g_faultMutex);
    g_fault = fault;
}

ScopedWriteFault::~ScopedWriteFault() {
    std::lock_guard lock(g_faultMutex);
    g_fault.reset();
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
    if (const int err = syncFolder(path); err != 0) return std::unexpected(FileError::fromErrno(path, err));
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
            return std::unexpected(FileError::fromErrno(current, errno));
        }
    }
    return {};
}

}  // namespace Files
}  // namespace vm
