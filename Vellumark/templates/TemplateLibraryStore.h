#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

#include "Vellumark/templates/TemplateLibraryCodec.h"
#include "Vellumark/templates/TemplateLibraryRecords.h"
#include "platform/core/Error.h"

namespace vm {

// The file operations the store needs; tests hand in their own.
struct TemplateLibraryFileAccess {
    // The whole file, or nothing when it does not exist.
    std::function<Result<std::optional<QByteArray>>(const QString& path)> read;
    // Replaces the file in one step: readers see the old or the new contents, never a mixture.
    // `inPlace`, when given, is called the moment the new file has its name, before the folder's
    // sync, which may be slow.
    std::function<VoidResult(const QByteArray& bytes, const QString& path, const std::function<void()>& inPlace)>
        writeAtomically;
    // Creates the folder and missing parents; an existing folder is fine.
    std::function<VoidResult(const QString& folder)> createDirectory;
    // Whether the file holds exactly `bytes` (without bytes: whether it is missing), answered with
    // the stamp of the file that did, or nothing when it holds anything else. Fails as `read` fails.
    std::function<Result<std::optional<FileStamp>>(const QString& path, const std::optional<QByteArray>& bytes)>
        check;
    // Replaces the file at `path` with `bytes` and makes the file it replaces the backup, as
    // `Files::replaceKeepingPrevious` does: `expected` is the stamp `check` gave, and another
    // writer's file met up to the replacement itself stays in place and fails the save with
    // `TemplateLibraryError::changedOnDisk`. Succeeds with the failure of a step after the new
    // file took its name, if one failed. `inPlace` is called the moment the new file has its name.
    std::function<Result<std::optional<Error>>(const QByteArray& bytes, const QString& path,
                                               const QString& backupPath, const FileStamp& expected,
                                               const std::function<void()>& inPlace)>
        replaceKeepingBackup;
    // Tidies what an interrupted save left beside the library and its backup: their temporary
    // files, and the two names on one file. A temporary file that holds a whole library found in
    // neither file is kept as a preserved copy, whose path it answers; only the rest goes. May be
    // left empty.
    std::function<QStringList(const QString& path, const QString& backupPath)> tidy;

    // The real file system. Reads take only regular files and stop one byte past the library
    // limit, whatever is at the path (a FIFO, a device, a file that grows while it is read);
    // `check` compares the file as it reads it, without keeping it.
    static TemplateLibraryFileAccess live();
};

// Owns the library file: reads it, writes it while keeping the replaced file as the
// one-generation backup, notices other writers, and refuses writes after a failed read or a
// noticed change until a load or restore succeeds. A missing library beside a backup that
// reads is no first start: writes stay refused until the backup is restored. One caller at a
// time, on any thread (the window's file jobs); `isWritable` may be asked from anywhere.
class TemplateLibraryStore {
public:
    static inline const QString kFileName = QStringLiteral("TemplateLibrary.json");
    static inline const QString kDefaultFolderName = QStringLiteral("내 템플릿");

    TemplateLibraryStore(QString url, TemplateLibraryFileAccess files);

    // The library file inside the support folder.
    static QString libraryPath(const QString& supportDirectory);
    // A new name for a preserved copy in the support folder: "TemplateLibrary-preserved-", a
    // fresh upper-case UUID, ".json". The program never deletes these copies.
    static QString newPreservedCopyPath(const QString& supportDirectory);

    const QString& url() const { return m_url; }
    // The library file's name without its extension, with the extension "backup.json".
    QString backupURL() const;
    bool isWritable() const { return m_isWritable; }
    const std::optional<QByteArray>& expectedData() const { return m_expectedData; }

    Result<QList<TemplateFolder>> load();
    // `load`, with the folders' texts as the file holds them where it can keep them
    // (`TemplateLibraryCodec::decodeWithTexts`).
    Result<TemplateLibraryCodec::ReadLibrary> loadWithTexts();
    // The preserved copies the loads so far kept of what interrupted saves left, once; from any
    // thread.
    QStringList takePreservedCopies();
    VoidResult save(const QList<TemplateFolder>& folders);
    // A save that wrote the library file.
    struct Saved {
        // A step after the new file took its name failed: it holds the library, but may not be
        // safely on disk yet.
        std::optional<Error> notSafelyOnDisk;
    };
    // Writes a library whose text was read back as it was written; `inPlace` is called the moment
    // the file holds it, before it is known to be safely on disk.
    Result<Saved> save(const ReadBackLibrary& library, const std::function<void()>& inPlace = {});
    VoidResult ensureUnchangedOnDisk();
    // Makes the backup the library file, keeping the replaced file as a preserved copy.
    Result<QList<TemplateFolder>> restoreBackup();
    // `inPlace` is called the moment the library file holds the backup's bytes, before they are
    // known to be safely on disk.
    Result<TemplateLibraryCodec::ReadLibrary> restoreBackupWithTexts(const std::function<void()>& inPlace = {});

private:
    QString folderPath() const;
    // The stamp of the library file while it holds the remembered bytes; blocks writes otherwise.
    Result<FileStamp> checkUnchanged();

    QString m_url;
    TemplateLibraryFileAccess m_files;
    // Always a library that reads: what `load` or `restoreBackup` decoded, or what `save` wrote
    // once its text was read back.
    std::optional<QByteArray> m_expectedData;
    std::atomic<bool> m_isWritable = false;
    std::mutex m_preservedMutex;
    QStringList m_preserved;
};

}  // namespace vm
