#include "Vellumark/templates/TemplateLibraryStore.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include "Vellumark/templates/TemplateLibraryCodec.h"
#include "platform/core/Encoding.h"
#include "platform/core/Files.h"

namespace vm {

TemplateLibraryFileAccess TemplateLibraryFileAccess::live() {
    TemplateLibraryFileAccess access;
    access.read = [](const QString& path) -> Result<std::optional<QByteArray>> {
        auto bytes = Files::readRegularFile(path, TemplateLibraryLimits::kMaxLibraryBytes);
        if (bytes)
            return std::optional<QByteArray>(std::move(*bytes));
        switch (bytes.error().kind) {
            case FileError::Kind::NotFound:
                return std::optional<QByteArray>();
            case FileError::Kind::TooLarge:
                return std::unexpected(
                    TemplateLibraryError::invalid(QStringLiteral("라이브러리 파일이 64 MB를 초과합니다.")));
            default:
                return std::unexpected(fileSystemError(bytes.error()));
        }
    };
    access.writeAtomically =
        [](const QByteArray& bytes, const QString& path,
           const TemplateLibraryFileAccess::BeforeReplacing& beforeReplacing) -> VoidResult {
        auto staged = Files::stageReplacement(path, bytes);
        if (!staged) return std::unexpected(fileSystemError(staged.error()));
        if (beforeReplacing) {
            if (auto r = beforeReplacing(); !r) return r;  // the staged file goes with `staged`
        }
        if (auto r = staged->commit(); !r) return std::unexpected(fileSystemError(r.error()));
        return {};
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

QString TemplateLibraryStore::folderPath() const {
    return QFileInfo(m_url).path();
}

QString TemplateLibraryStore::backupURL() const {
    return QDir(folderPath()).filePath(QFileInfo(m_url).completeBaseName() + QStringLiteral(".backup.json"));
}

Result<QList<TemplateFolder>> TemplateLibraryStore::load() {
    m_isWritable = false;
    auto read = m_files.read(m_url);
    if (!read)
        return std::unexpected(read.error());
    QList<TemplateFolder> folders;
    if (*read) {
        auto decoded = TemplateLibraryCodec::decode(**read);
        if (!decoded)
            return std::unexpected(decoded.error());
        folders = std::move(*decoded);
    } else if (auto backup = m_files.read(backupURL());
               backup && *backup && TemplateLibraryCodec::decode(**backup)) {
        // Not a first start: the saves of a new library would soon turn the backup over, and
        // it may be the only copy left.
        return std::unexpected(TemplateLibraryError::onlyBackupFound());
    } else {
        // First start: one empty folder, written by the first save.
        folders = {TemplateFolder{QUuid::createUuid(), kDefaultFolderName, {}}};
    }
    m_expectedData = std::move(*read);
    m_isWritable = true;
    return folders;
}

Result<std::optional<QByteArray>> TemplateLibraryStore::readUnchanged() {
    if (!m_isWritable)
        return std::unexpected(TemplateLibraryError::writesBlocked());
    auto current = m_files.read(m_url);
    if (!current) {
        m_isWritable = false;
        return std::unexpected(current.error());
    }
    if (*current != m_expectedData) {
        m_isWritable = false;
        return std::unexpected(TemplateLibraryError::changedOnDisk());
    }
    return current;
}

VoidResult TemplateLibraryStore::save(const QList<TemplateFolder>& folders) {
    if (!m_isWritable)
        return std::unexpected(TemplateLibraryError::writesBlocked());
    auto bytes = TemplateLibraryCodec::encode(folders);
    if (!bytes)
        return std::unexpected(bytes.error());
    // A readable library is never replaced by bytes that would not read back.
    if (auto check = TemplateLibraryCodec::decode(*bytes); !check)
        return std::unexpected(check.error());
    auto current = readUnchanged();
    if (!current)
        return std::unexpected(current.error());
    if (auto r = m_files.createDirectory(folderPath()); !r)
        return r;
    TemplateLibraryFileAccess::BeforeReplacing rotateBackup;
    if (*current) {
        // Only a valid library becomes the backup.
        if (auto check = TemplateLibraryCodec::decode(**current); !check)
            return std::unexpected(check.error());
        rotateBackup = [&] { return m_files.writeAtomically(**current, backupURL(), {}); };
    }
    // The backup turns over only once the new library is completely on disk: a save that fails
    // leaves both files as they were, and one complete copy exists at every moment.
    if (auto r = m_files.writeAtomically(*bytes, m_url, rotateBackup); !r) return r;
    m_expectedData = std::move(*bytes);
    return {};
}

VoidResult TemplateLibraryStore::ensureUnchangedOnDisk() {
    if (auto current = readUnchanged(); !current)
        return std::unexpected(current.error());
    return {};
}

Result<QList<TemplateFolder>> TemplateLibraryStore::restoreBackup() {
    m_isWritable = false;
    auto backup = m_files.read(backupURL());
    if (!backup)
        return std::unexpected(backup.error());
    if (!*backup) {
        return std::unexpected(
            TemplateLibraryError::invalid(QStringLiteral("복원할 정상 백업 파일이 없습니다.")));
    }
    auto folders = TemplateLibraryCodec::decode(**backup);
    if (!folders)
        return std::unexpected(folders.error());
    if (auto r = m_files.createDirectory(folderPath()); !r)
        return std::unexpected(r.error());
    auto current = m_files.read(m_url);
    if (!current)
        return std::unexpected(current.error());
    if (*current) {
        const QString preserved = QDir(folderPath())
                                      .filePath(QStringLiteral("TemplateLibrary-preserved-") +
                                                uuidString(QUuid::createUuid()) + QStringLiteral(".json"));
        if (auto r = m_files.writeAtomically(**current, preserved, {}); !r) return std::unexpected(r.error());
    }
    if (auto r = m_files.writeAtomically(**backup, m_url, {}); !r) return std::unexpected(r.error());
    m_expectedData = std::move(*backup);
    m_isWritable = true;
    return folders;
}

}  // namespace vm
