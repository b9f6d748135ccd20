#include "Vellumark/templates/TemplateLibraryStore.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include "Vellumark/templates/TemplateLibraryCodec.h"
#include "platform/core/Encoding.h"
#include "platform/core/Files.h"

namespace vm {

namespace {

// The live file system's answers: a missing file is no error, a file over the limit is refused
// with the library's own message.
template <typename T>
Result<std::optional<T>> liveAnswer(std::expected<T, FileError> answer) {
    if (answer) return std::optional<T>(std::move(*answer));
    switch (answer.error().kind) {
        case FileError::Kind::NotFound:
            return std::optional<T>();
        case FileError::Kind::TooLarge:
            return std::unexpected(TemplateLibraryError::invalid(QStringLiteral("라이브러리 파일이 64 MB를 초과합니다.")));
        default:
            return std::unexpected(fileSystemError(answer.error()));
    }
}

// A temporary file an interrupted save left: a whole library that neither the library nor the
// backup holds (the generation a crash caught between the exchange and the backup's rename, or
// new contents never put in place) is the only copy of it, and is kept as a preserved copy;
// what is cut short or held elsewhere goes. A file that cannot be read is left as it is. Answers
// the preserved copy's path, if one was made.
std::optional<QString> tidyLeftover(const QString& leftover, const QString& path, const QString& backupPath) {
    const auto bytes = Files::readRegularFile(leftover, TemplateLibraryLimits::kMaxLibraryBytes, false);
    if (!bytes && bytes.error().kind != FileError::Kind::TooLarge) return std::nullopt;
    const auto heldIn = [&](const QString& file) {
        return Files::regularFileEquals(file, *bytes, TemplateLibraryLimits::kMaxLibraryBytes).value_or(false);
    };
    if (!bytes || !TemplateLibraryCodec::decode(*bytes) || heldIn(path) || heldIn(backupPath)) {
        (void)Files::removeLeftoverTemporary(leftover);
        return std::nullopt;
    }
    const QString preserved = TemplateLibraryStore::newPreservedCopyPath(QFileInfo(path).path());
    if (const auto kept = Files::renameWithoutReplacing(leftover, preserved); !kept) {
        logTechnicalDetail(QStringLiteral("template library: could not keep %1, a library an interrupted save left: %2")
                               .arg(QFileInfo(leftover).fileName(), kept.error().technicalDetail()));
        return std::nullopt;
    }
    logTechnicalDetail(
        QStringLiteral("template library: an interrupted save left %1, a library found in neither %2 nor %3; kept as %4")
            .arg(QFileInfo(leftover).fileName(), QFileInfo(path).fileName(), QFileInfo(backupPath).fileName(),
                 QFileInfo(preserved).fileName()));
    return preserved;
}

}  // namespace

TemplateLibraryFileAccess TemplateLibraryFileAccess::live() {
    TemplateLibraryFileAccess access;
    access.read = [](const QString& path) -> Result<std::optional<QByteArray>> {
        return liveAnswer(Files::readRegularFile(path, TemplateLibraryLimits::kMaxLibraryBytes));
    };
    access.check = [](const QString& path, const std::optional<QByteArray>& bytes) -> Result<std::optional<FileStamp>> {
        FileStamp stamp;
        const auto same = liveAnswer(Files::regularFileEquals(path, bytes.value_or(QByteArray()),
                                                              TemplateLibraryLimits::kMaxLibraryBytes, &stamp));
        if (!same) return std::unexpected(same.error());
        if (!*same) {  // missing: right when nothing was expected
            if (bytes) return std::optional<FileStamp>();
            return std::optional<FileStamp>(FileStamp{});
        }
        if (!bytes || !**same) return std::optional<FileStamp>();
        return std::optional<FileStamp>(stamp);
    };
    access.writeAtomically = [](const QByteArray& bytes, const QString& path,
                                const std::function<void()>& inPlace) -> VoidResult {
        if (auto r = Files::writeAtomically(path, bytes, Files::kPrivateFileMode, inPlace); !r)
            return std::unexpected(fileSystemError(r.error()));
        return {};
    };
    access.replaceKeepingBackup = [](const QByteArray& bytes, const QString& path, const QString& backupPath,
                                     const FileStamp& expected,
                                     const std::function<void()>& inPlace) -> Result<std::optional<Error>> {
        const auto replaced =
            Files::replaceKeepingPrevious(path, bytes, backupPath, expected, Files::kPrivateFileMode, inPlace);
        if (!replaced) {
            if (replaced.error().kind == FileError::Kind::Changed)
                return std::unexpected(TemplateLibraryError::changedOnDisk());
            return std::unexpected(fileSystemError(replaced.error()));
        }
        if (replaced->afterReplacing) return std::optional<Error>(fileSystemError(*replaced->afterReplacing));
        return std::optional<Error>();
    };
    access.tidy = [](const QString& path, const QString& backupPath) {
        QStringList preserved;
        for (const QString& leftover : Files::leftoverTemporaries(path) + Files::leftoverTemporaries(backupPath))
            if (const auto kept = tidyLeftover(leftover, path, backupPath)) preserved.append(*kept);
        // Failing that, the two names stay one file; the next save gives the backup a file of its
        // own all the same.
        (void)Files::separateSharedFile(path, backupPath);
        return preserved;
    };
    access.createDirectory = [](const QString& folder) -> VoidResult {
        if (auto r = Files::createPrivateDirectory(folder); !r)
            return std::unexpected(fileSystemError(r.error()));
        return {};
    };
    return access;
}

TemplateLibraryStore::TemplateLibraryStore(QString url, TemplateLibraryFileAccess files)
    : m_url(std::move(url)), m_files(std::move(files)) {}

QString TemplateLibraryStore::libraryPath(const QString& supportDirectory) {
    return QDir(supportDirectory).filePath(kFileName);
}

QString TemplateLibraryStore::newPreservedCopyPath(const QString& supportDirectory) {
    return QDir(supportDirectory)
        .filePath(QStringLiteral("TemplateLibrary-preserved-") + uuidString(QUuid::createUuid()) + QStringLiteral(".json"));
}

QStringList TemplateLibraryStore::takePreservedCopies() {
    std::lock_guard lock(m_preservedMutex);
    return std::exchange(m_preserved, {});
}

QString TemplateLibraryStore::folderPath() const {
    return QFileInfo(m_url).path();
}

QString TemplateLibraryStore::backupURL() const {
    return QDir(folderPath()).filePath(QFileInfo(m_url).completeBaseName() + QStringLiteral(".backup.json"));
}

Result<QList<TemplateFolder>> TemplateLibraryStore::load() {
    auto read = loadWithTexts();
    if (!read) return std::unexpected(read.error());
    return std::move(read->folders);
}

Result<TemplateLibraryCodec::ReadLibrary> TemplateLibraryStore::loadWithTexts() {
    m_isWritable = false;
    // What a save cut short by a crash left behind goes before anything is read.
    if (m_files.tidy) {
        const QStringList preserved = m_files.tidy(m_url, backupURL());
        std::lock_guard lock(m_preservedMutex);
        m_preserved.append(preserved);
    }
    auto read = m_files.read(m_url);
    if (!read)
        return std::unexpected(read.error());
    TemplateLibraryCodec::ReadLibrary library;
    if (*read) {
        auto decoded = TemplateLibraryCodec::decodeWithTexts(**read);
        if (!decoded)
            return std::unexpected(decoded.error());
        library = std::move(*decoded);
    } else if (auto backup = m_files.read(backupURL());
               backup && *backup && TemplateLibraryCodec::decode(**backup)) {
        // Not a first start: the saves of a new library would soon turn the backup over, and
        // it may be the only copy left.
        return std::unexpected(TemplateLibraryError::onlyBackupFound());
    } else {
        // First start: one empty folder, written by the first save.
        library.folders = {TemplateFolder{QUuid::createUuid(), kDefaultFolderName, {}}};
    }
    m_expectedData = std::move(*read);
    m_isWritable = true;
    return library;
}

Result<FileStamp> TemplateLibraryStore::checkUnchanged() {
    if (!m_isWritable)
        return std::unexpected(TemplateLibraryError::writesBlocked());
    // Another writer is noticed by the bytes alone, without decoding them. Any failure blocks writes.
    auto checked = m_files.check(m_url, m_expectedData);
    if (!checked || !*checked) {
        m_isWritable = false;
        if (!checked) return std::unexpected(checked.error());
        return std::unexpected(TemplateLibraryError::changedOnDisk());
    }
    return **checked;
}

VoidResult TemplateLibraryStore::save(const QList<TemplateFolder>& folders) {
    if (!m_isWritable)
        return std::unexpected(TemplateLibraryError::writesBlocked());
    auto library = TemplateLibraryEncoder().encode(folders);
    if (!library)
        return std::unexpected(library.error());
    if (auto saved = save(*library); !saved)
        return std::unexpected(saved.error());
    return {};
}

Result<TemplateLibraryStore::Saved> TemplateLibraryStore::save(const ReadBackLibrary& library,
                                                               const std::function<void()>& inPlace) {
    const auto stamp = checkUnchanged();
    if (!stamp)
        return std::unexpected(stamp.error());
    if (auto r = m_files.createDirectory(folderPath()); !r)
        return std::unexpected(r.error());
    // The file holds the bytes last read or written, which were a library that reads then, so it
    // becomes the backup as it is, without being decoded or written again. The library file is
    // replaced by a new file, never changed in place, and the backup turns over only once the
    // new library has taken its name: a save that fails leaves both files as they were.
    QByteArray bytes = library.bytes();
    auto replaced = m_files.replaceKeepingBackup(bytes, m_url, backupURL(), *stamp, inPlace);
    if (!replaced) {
        // Another writer met just before the rename blocks writes, as one met at the start does.
        const auto* library = replaced.error().as<TemplateLibraryError>();
        if (library && library->kind == TemplateLibraryError::Kind::changedOnDisk) m_isWritable = false;
        return std::unexpected(replaced.error());
    }
    // In place, even if not yet safely on disk: these bytes are the file's now.
    m_expectedData = std::move(bytes);
    return Saved{std::move(*replaced)};
}

VoidResult TemplateLibraryStore::ensureUnchangedOnDisk() {
    if (auto stamp = checkUnchanged(); !stamp) return std::unexpected(stamp.error());
    return {};
}

Result<QList<TemplateFolder>> TemplateLibraryStore::restoreBackup() {
    auto restored = restoreBackupWithTexts();
    if (!restored) return std::unexpected(restored.error());
    return std::move(restored->folders);
}

Result<TemplateLibraryCodec::ReadLibrary> TemplateLibraryStore::restoreBackupWithTexts(
    const std::function<void()>& inPlace) {
    m_isWritable = false;
    auto backup = m_files.read(backupURL());
    if (!backup)
        return std::unexpected(backup.error());
    if (!*backup) {
        return std::unexpected(
            TemplateLibraryError::invalid(QStringLiteral("복원할 정상 백업 파일이 없습니다.")));
    }
    auto library = TemplateLibraryCodec::decodeWithTexts(**backup);
    if (!library)
        return std::unexpected(library.error());
    if (auto r = m_files.createDirectory(folderPath()); !r)
        return std::unexpected(r.error());
    auto current = m_files.read(m_url);
    if (!current)
        return std::unexpected(current.error());
    if (*current) {
        if (auto r = m_files.writeAtomically(**current, newPreservedCopyPath(folderPath()), {}); !r)
            return std::unexpected(r.error());
    }
    if (auto r = m_files.writeAtomically(**backup, m_url, inPlace); !r) return std::unexpected(r.error());
    m_expectedData = std::move(*backup);
    m_isWritable = true;
    return library;
}

}  // namespace vm
