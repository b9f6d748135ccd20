#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "Vellumark/templates/TemplateLibraryCodec.h"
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
    // Whether the file holds exactly `bytes`, or, without bytes, whether it is missing; fails
    // as `read` fails. May be left empty: `read` and a comparison then answer.
    std::function<Result<bool>(const QString& path, const std::optional<QByteArray>& bytes)> holds;
    // Replaces `path` in one step with the file at `existing` itself, without writing its bytes
    // again; fails where the file system cannot. May be left empty: the bytes are then written.
    std::function<VoidResult(const QString& existing, const QString& path)> replaceWithSameFile;

    // The real file system. Reads take only regular files and stop one byte past the library
    // limit, whatever is at the path (a FIFO, a device, a file that grows while it is read);
    // `holds` compares the file as it reads it, without keeping it.
    static TemplateLibraryFileAccess live();
};

// The file work of one save, apart from the store so that it can run on another thread: it
// holds copies of all it touches and changes nothing in the store.
struct TemplateLibrarySave {
    QString url;
    QString backupURL;
    QString folder;
    TemplateLibraryFileAccess files;
    std::optional<QByteArray> expectedData;
    ReadBackLibrary library;
    quint64 generation = 0;

    struct Outcome {
        VoidResult result;
        // The file was unreadable or changed by another writer: the store refuses writes.
        bool blocksWrites = false;
        // The bytes that became the library file.
        QByteArray written;
    };
    Outcome run() const;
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
    // `save` in its parts, for a caller that runs the file work elsewhere, one save at a time:
    // the check that writes are allowed, then `run` anywhere, then `finishSave` with its outcome.
    Result<TemplateLibrarySave> prepareSave(const ReadBackLibrary& library) const;
    void finishSave(const TemplateLibrarySave& save, const TemplateLibrarySave::Outcome& outcome);
    VoidResult ensureUnchangedOnDisk();
    // Makes the backup the library file, keeping the replaced file as a preserved copy.
    Result<QList<TemplateFolder>> restoreBackup();

private:
    QString folderPath() const;
    // Checks the library file against the remembered bytes; blocks writes otherwise.
    VoidResult checkUnchanged();

    QString m_url;
    TemplateLibraryFileAccess m_files;
    // Always a library that reads: what `load` or `restoreBackup` decoded, or what `save` wrote
    // once its text was read back.
    std::optional<QByteArray> m_expectedData;
    bool m_isWritable = false;
    // Counts loads and restores: a save prepared before one of them changes nothing after it.
    quint64 m_generation = 0;
};

}  // namespace vm
