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

}  // namespace

TemplateLibraryFileAccess TemplateLibraryFileAccess::live() {
    TemplateLibraryFileAccess access;
    access.read = [](const QString& path) -> Result<std::optional<QByteArray>> {
        return liveAnswer(Files::readRegularFile(path, TemplateLibraryLimits::kMaxLibraryBytes));
    };
    access.holds = [](const QString& path, const std::optional<QByteArray>& bytes) -> Result<bool> {
        const auto same = liveAnswer(
            Files::regularFileEquals(path, bytes.value_or(QByteArray()), TemplateLibraryLimits::kMaxLibraryBytes));
        if (!same) return std::unexpected(same.error());
        if (!*same) return !bytes;  // missing: right when nothing was expected
        return bytes && **same;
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
    access.replaceWithSameFile = [](const QString& existing, const QString& path) -> VoidResult {
        if (auto r = Files::replaceWithSameFile(existing, path); !r) return std::unexpected(fileSystemError(r.error()));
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
    ++m_generation;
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

namespace {

// Whether the library file holds exactly the bytes last read or written: another writer is
// noticed by the bytes alone, without decoding them. Any failure blocks writes.
VoidResult checkUnchanged(const TemplateLibraryFileAccess& files, const QString& url,
                          const std::optional<QByteArray>& expected) {
    Result<bool> same = true;
    if (files.holds) {
        same = files.holds(url, expected);
    } else if (auto current = files.read(url)) {
        same = *current == expected;
    } else {
        same = std::unexpected(current.error());
    }
    if (!same)
        return std::unexpected(same.error());
    if (!*same)
        return std::unexpected(TemplateLibraryError::changedOnDisk());
    return {};
}

}  // namespace

VoidResult TemplateLibraryStore::checkUnchanged() {
    if (!m_isWritable)
        return std::unexpected(TemplateLibraryError::writesBlocked());
    auto unchanged = vm::checkUnchanged(m_files, m_url, m_expectedData);
    if (!unchanged)
        m_isWritable = false;
    return unchanged;
}

VoidResult TemplateLibraryStore::save(const QList<TemplateFolder>& folders) {
    if (!m_isWritable)
        return std::unexpected(TemplateLibraryError::writesBlocked());
    auto library = TemplateLibraryEncoder().encode(folders);
    if (!library)
        return std::unexpected(library.error());
    auto prepared = prepareSave(*library);
    if (!prepared)
        return std::unexpected(prepared.error());
    const TemplateLibrarySave::Outcome outcome = prepared->run();
    finishSave(*prepared, outcome);
    return outcome.result;
}

Result<TemplateLibrarySave> TemplateLibraryStore::prepareSave(const ReadBackLibrary& library) const {
    if (!m_isWritable)
        return std::unexpected(TemplateLibraryError::writesBlocked());
    return TemplateLibrarySave{m_url, backupURL(), folderPath(), m_files, m_expectedData, library, m_generation};
}

void TemplateLibraryStore::finishSave(const TemplateLibrarySave& save, const TemplateLibrarySave::Outcome& outcome) {
    if (save.generation != m_generation)
        return;
    if (outcome.result)
        m_expectedData = outcome.written;
    else if (outcome.blocksWrites)
        m_isWritable = false;
}

TemplateLibrarySave::Outcome TemplateLibrarySave::run() const {
    if (auto unchanged = checkUnchanged(files, url, expectedData); !unchanged)
        return {unchanged, true};
    if (auto r = files.createDirectory(folder); !r)
        return {r, false};
    // The file holds the bytes last read or written, which were a library that reads then,
    // so they become the backup without being decoded again: the file itself takes the
    // backup's name, where the file system allows, rather than a copy of it. The library file
    // is then replaced by a new file, never changed in place.
    TemplateLibraryFileAccess::BeforeReplacing rotateBackup;
    if (expectedData) {
        rotateBackup = [&]() -> VoidResult {
            if (files.replaceWithSameFile && files.replaceWithSameFile(url, backupURL)) return {};
            return files.writeAtomically(*expectedData, backupURL, {});
        };
    }
    // The backup turns over only once the new library is completely on disk: a save that fails
    // leaves both files as they were, and one complete copy exists at every moment.
    QByteArray bytes = library.bytes();
    if (auto r = files.writeAtomically(bytes, url, rotateBackup); !r)
        return {r, false};
    return {{}, false, std::move(bytes)};
}

VoidResult TemplateLibraryStore::ensureUnchangedOnDisk() {
    return checkUnchanged();
}

Result<QList<TemplateFolder>> TemplateLibraryStore::restoreBackup() {
    m_isWritable = false;
    ++m_generation;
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
