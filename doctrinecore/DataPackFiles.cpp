/*
 * Walks a pack's folder tree through POSIX calls and turns file failures into platform errors. The
 * public walk standardizes the root path and hands it to a recursive helper, which reads and sorts
 * one folder's names, then visits each entry and descends into subfolders. The first failure,
 * whether from the file system or from the visitor, ends the whole walk and is returned.
 */
#include "doctrinecore/DataPackFiles.h"

#include <dirent.h>
#include <sys/stat.h>
#include <QFile>
#include <cerrno>

#include "doctrinecore/DataPackValidation.h"

namespace vm {

PlatformError platformError(const FileError& error) {
    return PlatformError(QStringLiteral("Files"), static_cast<long long>(error.kind), error.description());
}

namespace {

// Described as every file failure is, naming a folder as one; what was being done goes to the
// diagnostics log with it.
PlatformError posixError(int err, const QString& what, const QString& path, bool folder = false) {
    // fromErrno fills the detail first, and the attempted step is then put in front of it, as in
    // "cannot list: " followed by that detail.
    FileError error = FileError::fromErrno(path, err);
    error.detail = QStringLiteral("%1: %2").arg(what, error.detail);
    error.isFolder = folder;
    return PlatformError(QStringLiteral("POSIX"), err, error.description());
}

VoidResult walkBelow(const QString& absolute, const QString& relative,
                     const std::function<VoidResult(const QString&, const QString&, bool)>& visit) {
    DIR* dir = ::opendir(QFile::encodeName(absolute).constData());
    if (!dir) return std::unexpected(posixError(errno, QStringLiteral("cannot list"), absolute, true));
    QStringList names;
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared before each call, since the work done on a name may also set it.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String("..")) names.append(name);
        errno = 0;
    }
    // Saved before closedir, which may overwrite errno.
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0)
        return std::unexpected(posixError(readError, QStringLiteral("cannot list"), absolute, true));
    // readdir promises no order, so sorting makes the order of visits depend on the names alone.
    names.sort();

    for (const QString& name : names) {
        const QString childAbsolute = absolute + QLatin1Char('/') + name;
        // The root has an empty relative path, so its child "a" stays "a" and a child "b" below
        // that becomes "a/b", without a leading slash.
        const QString childRelative = relative.isEmpty() ? name : relative + QLatin1Char('/') + name;
        struct stat st {};
        // lstat looks at a link itself, not its target, so a link reaches the refusing branch
        // below.
        if (::lstat(QFile::encodeName(childAbsolute).constData(), &st) != 0)
            return std::unexpected(posixError(errno, QStringLiteral("cannot look at"), childAbsolute));
        if (S_ISDIR(st.st_mode)) {
            if (auto r = visit(childRelative, childAbsolute, true); !r) return r;
            if (auto r = walkBelow(childAbsolute, childRelative, visit); !r) return r;
        } else if (S_ISREG(st.st_mode)) {
            if (auto r = visit(childRelative, childAbsolute, false); !r) return r;
        } else {
            // Links could lead anywhere, and FIFOs or devices could block a reader or a copy.
            return std::unexpected(DataPackError(DataPackError::Case::unsafePath, childAbsolute));
        }
    }
    return {};
}

}  // namespace

VoidResult walkPackFolder(const QString& directory,
                          const std::function<VoidResult(const QString&, const QString&, bool)>& visit) {
    return walkBelow(Files::standardized(directory), QString(), visit);
}

Result<QSet<QString>> regularFiles(const QString& directory) {
    QSet<QString> files;
    auto walked =
        walkPackFolder(directory, [&](const QString& relative, const QString&, bool isFolder) -> VoidResult {
            if (!isFolder) files.insert(relative);
            return {};
        });
    if (!walked) return std::unexpected(walked.error());
    return files;
}

}  // namespace vm
