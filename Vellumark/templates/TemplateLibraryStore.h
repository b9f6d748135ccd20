#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "Vellumark/templates/TemplateLibraryRecords.h"
#include "platform/core/Error.h"

namespace vm {

// The three file operations the store needs; tests hand in their own.
struct TemplateLibraryFileAccess {
    // The whole file, or nothing when it does not exist.
    std::function<Result<std::optional<QByteArray>>(const QString& path)> read;
    // Replaces the file in one step: readers see the old or the new contents, never a mixture.
    // `beforeReplacing`, when given, runs once the new contents are completely on disk and just
    // before they take the file's name; its failure abandons the write and leaves the file as it was.
    using BeforeReplacing = std::function<VoidResult()>;
    std::function<VoidResult(const QByteArray& bytes, const QString& path,
                             const BeforeReplacing& beforeReplacing)>
        writeAtomically;
    // Creates the folder and missing parents; an existing folder is fine.
    std::function<VoidResult(const QString& folder)> createDirectory;

    // The real file system. Reads take only regular files and stop one byte past the library
    // limit, whatever is at the path (a FIFO, a device, a file that grows while it is read).
    static TemplateLibraryFileAccess live();
};

// Owns the library file: reads it, writes it while keeping the previous contents as the
// one-generation backup, notices other writers, and refuses writes after a failed read or a
// noticed change until a load or restore succeeds. A missing library beside a backup that
// reads is no first start: writes stay refused until the backup is restored. Main thread only.
class TemplateLibraryStore {
public:
    static inline const QString kFileName = QStringLiteral("TemplateLibrary.json");
    static inline const QString kDefaultFolderName = QStringLiteral("내 템플릿");

    TemplateLibraryStore(QString url, TemplateLibraryFileAccess files);

    // The library file inside the support folder.
    static QString libraryPath(const QString& supportDirectory);

    const QString& url() const { return m_url; }
    // The library file's name without its extension, with the extension "backup.json".
    QString backupURL() const;
    bool isWritable() const { return m_isWritable; }
    const std::optional<QByteArray>& expectedData() const { return m_expectedData; }

    Result<QList<TemplateFolder>> load();
    VoidResult save(const QList<TemplateFolder>& folders);
    VoidResult ensureUnchangedOnDisk();
    // Makes the backup the library file, keeping the replaced file as a preserved copy.
    Result<QList<TemplateFolder>> restoreBackup();

private:
    QString folderPath() const;
    // Reads the library file and checks it against the remembered bytes; blocks writes otherwise.
    Result<std::optional<QByteArray>> readUnchanged();

    QString m_url;
    TemplateLibraryFileAccess m_files;
    std::optional<QByteArray> m_expectedData;
    bool m_isWritable = false;
};

}  // namespace vm
