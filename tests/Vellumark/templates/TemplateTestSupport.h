#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include "Vellumark/templates/TemplateLibraryRecords.h"
#include "Vellumark/templates/TemplateLibraryStore.h"

namespace vm::test {

// A fixed identifier per small number, so expectations can name them.
inline QUuid uuidFor(int n) {
    return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

inline QDateTime fixedDate() {
    return QDateTime(QDate(2025, 3, 1), QTime(9, 30, 0), Qt::UTC);
}

inline StoredPasteboardItem item(const QString& type, const QByteArray& bytes) {
    StoredPasteboardItem i;
    i.dataByType.insert(type, bytes);
    return i;
}

inline SavedTemplate makeTemplate(int id, const QString& name, QList<StoredPasteboardItem> items = {},
                                  const QString& preview = QStringLiteral("미리보기")) {
    return SavedTemplate{uuidFor(id), name, preview, std::move(items), fixedDate()};
}

inline TemplateFolder makeFolder(int id, const QString& name, QList<SavedTemplate> templates = {}) {
    return TemplateFolder{uuidFor(id), name, std::move(templates)};
}

inline PlatformError ioError(const QString& what) {
    return PlatformError(QStringLiteral("test"), 5, what);
}

// A file system in memory, with failures a test can switch on per path.
struct MemoryFiles {
    QHash<QString, QByteArray> files;
    QSet<QString> folders;
    QSet<QString> failingReads;
    QStringList failingWrites;  // a write fails when its path contains one of these
    bool failCreateDirectory = false;
    QStringList writes;  // paths, in order
    // Runs as a save is about to replace the library: another writer, just before the rename.
    std::function<void()> beforeReplacing;
    // Runs once the new library has its name, before the save returns: the folder's sync.
    std::function<void()> afterReplacing;
    // The same for a file written whole (a restore, a preserved copy), with its path.
    std::function<void(const QString& path)> afterWriting;
    // How often each path was written: a rewrite is another file, as a new inode would be.
    QHash<QString, quint64> generations;

    FileStamp stampOf(const QString& path) const {
        if (!files.contains(path)) return {};
        return FileStamp{true, 1, generations.value(path), files.value(path).size(), 0, 0};
    }
    // Writes another program makes, between the store's own.
    void writeFromElsewhere(const QString& path, const QByteArray& bytes) { put(path, bytes); }

    TemplateLibraryFileAccess access() {
        TemplateLibraryFileAccess a;
        a.read = [this](const QString& path) -> Result<std::optional<QByteArray>> {
            if (failingReads.contains(path))
                return std::unexpected(ioError(QStringLiteral("read ") + path));
            if (!files.contains(path))
                return std::optional<QByteArray>();
            return std::optional<QByteArray>(files.value(path));
        };
        a.writeAtomically = [this](const QByteArray& bytes, const QString& path,
                                   const std::function<void()>& inPlace) -> VoidResult {
            if (auto refused = refusedWrite(path)) return std::unexpected(*refused);
            put(path, bytes);
            if (inPlace) inPlace();
            if (afterWriting) afterWriting(path);
            return {};
        };
        a.check = [this](const QString& path,
                         const std::optional<QByteArray>& bytes) -> Result<std::optional<FileStamp>> {
            if (failingReads.contains(path))
                return std::unexpected(ioError(QStringLiteral("read ") + path));
            const bool same = bytes ? files.contains(path) && files.value(path) == *bytes : !files.contains(path);
            if (!same) return std::optional<FileStamp>();
            return std::optional<FileStamp>(stampOf(path));
        };
        a.replaceKeepingBackup = [this](const QByteArray& bytes, const QString& path, const QString& backupPath,
                                        const FileStamp& expected,
                                        const std::function<void()>& inPlace) -> Result<std::optional<Error>> {
            if (beforeReplacing) beforeReplacing();
            if (stampOf(path) != expected) return std::unexpected(TemplateLibraryError::changedOnDisk());
            for (const QString& target : {path, backupPath}) {
                if (auto refused = refusedWrite(target)) return std::unexpected(*refused);
            }
            if (expected.exists) put(backupPath, files.value(path));
            put(path, bytes);
            if (inPlace) inPlace();
            if (afterReplacing) afterReplacing();
            return std::optional<Error>();
        };
        a.createDirectory = [this](const QString& folder) -> VoidResult {
            if (failCreateDirectory)
                return std::unexpected(ioError(QStringLiteral("mkdir")));
            folders.insert(folder);
            return {};
        };
        return a;
    }

    std::optional<Error> refusedWrite(const QString& path) const {
        for (const QString& part : failingWrites) {
            if (path.contains(part)) return ioError(QStringLiteral("write ") + path);
        }
        return std::nullopt;
    }
    void put(const QString& path, const QByteArray& bytes) {
        files.insert(path, bytes);
        generations[path] += 1;
        writes.append(path);
    }

    QStringList preservedCopies() const {
        QStringList names;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            if (it.key().startsWith(QStringLiteral("/support/TemplateLibrary-preserved-")))
                names.append(it.key());
        }
        return names;
    }
};

}  // namespace vm::test
