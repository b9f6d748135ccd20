/*
 * Installs packs into one folder per version and keeps a small pointer file naming the current and
 * the previous version. Installing validates the source, copies it to a staging folder, validates
 * the copy, moves it into place and writes the pointer last, so the pointer is not switched to a
 * pack still being copied. Loading reads the pointer and validates the current version, then the
 * previous one. Both public operations hold the same mutex and share the last validated pack,
 * which loading hands to the validator.
 */
#include "doctrinecore/DataPackStore.h"

#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstdio>

#include "doctrinecore/DataPackFiles.h"
#include "platform/core/Encoding.h"
#include "platform/core/Files.h"
#include "platform/core/Memory.h"
#include "platform/core/Unicode.h"

namespace vm {

namespace {

using C = DataPackError::Case;

DataPackError fileSystem(const QString& description) {
    return DataPackError(C::fileSystem, description);
}

// A failed step on `path` that the file helpers did not take, described as theirs are.
QString failureOn(const QString& path, const QString& detail) {
    return FileError{FileError::Kind::IOError, path, detail}.description();
}

// Every failure after the source validation is a DataPackError; other kinds become `fileSystem`.
Error asPackError(const Error& error) {
    if (error.is<DataPackError>()) return error;
    return fileSystem(error.description());
}

// Holds versions as text, not paths; the folder is derived from the version through folderName on
// every load.
struct ActiveDataPackPointer {
    QString current;
    std::optional<QString> previous;

    QByteArray encode() const {
        QJsonObject object{{QStringLiteral("current"), current}};
        // Without a previous version the key is left out rather than written as null.
        if (previous) object.insert(QStringLiteral("previous"), *previous);
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    }

    // The read is bounded and refuses links. Read and decoding failures alike come back as a
    // fileSystem error, so callers need not tell them apart.
    static Result<ActiveDataPackPointer> read(const QString& path) {
        const auto bytes =
            Files::readRegularFile(path, DataPackStore::maximumPointerBytes, /*followLinks=*/false);
        if (!bytes) return std::unexpected(fileSystem(bytes.error().description()));
        auto decoded = doctrine_detail::readObject<ActiveDataPackPointer>(
            json::parse(*bytes).value_or(QJsonValue()), QStringLiteral("root"),
            [](const json::ObjectReader& r) -> json::JsonResult<ActiveDataPackPointer> {
                VM_DOCTRINE_TRY(current, r.requiredString(QStringLiteral("current")));
                // Two layers: the outer result fails if the field cannot be read, while the inner
                // optional is empty if the field is absent, as after a first installation.
                const auto previous = r.optionalString(QStringLiteral("previous"));
                if (!previous) return std::unexpected(previous.error());
                return ActiveDataPackPointer{current, *previous};
            });
        if (!decoded) return std::unexpected(fileSystem(decoded.error().description()));
        return *decoded;
    }
};

// The folder name of a version: its NFC form, so that two spellings of one version can never
// make two folders.
QString folderName(const QString& version) {
    // For example, "é" as one code point and "e" followed by a combining accent both give the same
    // folder name.
    return unicode::nfc(version);
}

// On failure the partly filled destination stays behind, and the caller has to remove it.
VoidResult copyFolder(const QString& source, const QString& destination, const DataPackManifest& manifest) {
    if (auto created = Files::createPrivateDirectory(destination); !created)
        return std::unexpected(fileSystem(created.error().description()));
    return walkPackFolder(
        source, [&](const QString& relative, const QString& absolute, bool isFolder) -> VoidResult {
            const QString target = destination + QLatin1Char('/') + relative;
            if (isFolder) {
                // mkdir creates just the last path component. That is enough because the walk
                // visits a folder before its contents.
                if (!QDir().mkdir(target))
                    return std::unexpected(fileSystem(failureOn(target, QStringLiteral("cannot create the folder"))));
                return {};
            }
            // Reads are bounded by what the manifest allows for the file; anything else is refused.
            qint64 limit =
                relative == QLatin1String("manifest.json") ? DataPackValidator::maximumManifestBytes : 0;
            // A declared entry overrides the starting limit, even for the manifest, and the last
            // of several entries for one path wins. A byteCount of 500 gives 500, -3 gives 0, and
            // an undeclared file keeps 0.
            for (const DataPackFileEntry& entry : manifest.files) {
                if (entry.relativePath == relative) limit = std::max<qint64>(entry.byteCount, 0);
            }
            if (auto copied = Files::copyToNewFile(absolute, target, limit, /*followLinks=*/false); !copied)
                return std::unexpected(fileSystem(copied.error().description()));
            return {};
        });
}

// Moves a folder into place; an existing folder there is never replaced.
VoidResult renameWithoutReplacing(const QString& from, const QString& to, const QString& version) {
    // RENAME_NOREPLACE lets the kernel check and move in one step, so a folder appearing after an
    // earlier check is still not replaced. A plain rename could replace an empty folder.
    if (::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                    QFile::encodeName(to).constData(), RENAME_NOREPLACE) == 0)
        return {};
    // Saved at once, since later calls may change errno.
    const int err = errno;
    if (err == EEXIST || err == ENOTEMPTY)
        return std::unexpected(DataPackError(C::packAlreadyInstalled, version));
    FileError failure = FileError::fromErrno(from, err);
    failure.detail = QStringLiteral("cannot move to %1: %2").arg(to, failure.detail);
    failure.isFolder = true;
    return std::unexpected(fileSystem(failure.description()));
}

// Returns true if nothing is left at the path, including when nothing was there to begin with.
// Anything other than a folder is left alone and gives false.
bool removeFolder(const QString& path) {
    if (Files::kindOf(path) != FileKind::Directory) return Files::kindOf(path) == FileKind::None;
    return QDir(path).removeRecursively();
}

}  // namespace

// Uses the file helper as the pointer writer and delegates to the constructor below, which accepts
// any writer with the same signature.
DataPackStore::DataPackStore(QString rootDirectory, DataPackValidator validator)
    : DataPackStore(std::move(rootDirectory), std::move(validator),
                    [](const QByteArray& bytes, const QString& path) -> VoidResult {
                        auto written = Files::replaceWithoutFollowingLinks(path, bytes);
                        if (!written) return std::unexpected(platformError(written.error()));
                        return {};
                    }) {}

DataPackStore::DataPackStore(QString rootDirectory, DataPackValidator validator, PointerWriter writePointer)
    : m_rootDirectory(std::move(rootDirectory)),
      m_validator(std::move(validator)),
      m_writePointer(std::move(writePointer)) {}

QString DataPackStore::packsDirectory() const {
    return m_rootDirectory + QStringLiteral("/packs");
}

QString DataPackStore::pointerPath() const {
    return m_rootDirectory + QStringLiteral("/active-pack.json");
}

Result<ValidatedDataPack> DataPackStore::installValidatedPack(const QString& sourceDirectory) {
    // The lambda limits the lock to the installation itself, so the mutex is already free when
    // memory is given back below.
    Result<ValidatedDataPack> installed = [&] {
        std::lock_guard lock(m_mutex);
        return install(sourceDirectory);
    }();
    // A refused pack was read whole before it was refused (an installed version, a record broken
    // at the corpus's end); that reading's memory, freed on this thread, goes back to the system
    // rather than staying with the thread for good. A pack installed is loaded next, and its
    // load gives back what it replaces.
    if (!installed) releaseFreedMemory();
    return installed;
}

// Expects the caller to hold m_mutex, which it does not take itself.
Result<ValidatedDataPack> DataPackStore::install(const QString& sourceDirectory) {
    // 1. The source; its faults pass on unchanged.
    auto source = m_validator.validate(sourceDirectory);
    if (!source) return source;
    const QString version = source->manifest.packVersion;

    // 2–3.
    if (auto created = Files::createPrivateDirectory(packsDirectory()); !created)
        return std::unexpected(fileSystem(created.error().description()));
    const QString finalDirectory = packsDirectory() + QLatin1Char('/') + folderName(version);
    // This early check spares a needless copy. The rename further down repeats it atomically and
    // has the final say.
    if (Files::kindOf(finalDirectory) != FileKind::None)
        return std::unexpected(DataPackError(C::packAlreadyInstalled, version));

    // 4–7.
    const QString staging = packsDirectory() + QStringLiteral("/.staging-") + newUuidString();
    // Tells the rollback whether the final folder was put there by this call. If the move fails
    // because a folder already exists, the flag is still false and that folder is kept.
    bool installed = false;
    const auto rollBack = [&](const Error& failure) -> Result<ValidatedDataPack> {
        // The result is ignored so that the original failure is reported. After a successful move
        // nothing is left here, and the call does nothing.
        removeFolder(staging);
        if (installed && !removeFolder(finalDirectory))
            return std::unexpected(fileSystem(
                QStringLiteral("Activation failed and the newly installed pack could not be rolled back: ") +
                failureOn(finalDirectory, QStringLiteral("cannot remove the folder"))));
        return std::unexpected(asPackError(failure));
    };
    if (auto copied = copyFolder(sourceDirectory, staging, source->manifest); !copied)
        return rollBack(copied.error());
    if (m_afterStagingCopy) m_afterStagingCopy(staging);
    // Validates the copied files themselves, since the source may have changed during the copy.
    // The validated source is handed over as the known pack.
    auto staged = m_validator.validate(staging, &*source);
    if (!staged) return rollBack(staged.error());
    if (auto moved = renameWithoutReplacing(staging, finalDirectory, version); !moved)
        return rollBack(moved.error());
    // From here on a rollback also removes the final folder.
    installed = true;

    // 8–9. An unreadable old pointer only loses its `previous`.
    std::optional<QString> previous;
    if (Files::kindOf(pointerPath()) != FileKind::None) {
        // With "1" current, installing "2" records current "2" and previous "1". Any older
        // previous version drops out of the pointer, but its folder is not removed here.
        if (auto old = ActiveDataPackPointer::read(pointerPath())) previous = old->current;
    }
    const ActiveDataPackPointer pointer{staged->manifest.packVersion, previous};
    // If the pointer cannot be written, the new folder is removed again, so the same version can
    // be installed later without being refused as already present.
    if (auto written = m_writePointer(pointer.encode(), pointerPath()); !written)
        return rollBack(written.error());

    // 10.
    m_lastValidated = ValidatedDataPack{finalDirectory, staged->manifest, staged->corpus};
    // The remembered pack names the final folder, because the staging path no longer exists after
    // the move.
    return *m_lastValidated;
}

Result<ValidatedDataPack> DataPackStore::loadActiveValidatedPack() {
    std::lock_guard lock(m_mutex);
    // A missing pointer means that nothing has been activated and has its own error; a pointer
    // that exists but cannot be read fails below with a different one.
    if (Files::kindOf(pointerPath()) == FileKind::None)
        return std::unexpected(DataPackError(C::noActivePack));
    auto pointer = ActiveDataPackPointer::read(pointerPath());
    if (!pointer) return std::unexpected(pointer.error());

    // The order matters: the previous version is tried only if the current one is refused.
    QStringList candidates{pointer->current};
    if (pointer->previous) candidates.append(*pointer->previous);
    for (const QString& candidate : candidates) {
        // The text becomes part of a path, so it is checked before use. A refused version is
        // skipped, which still leaves the other candidate a chance.
        if (!isSafeVersion(candidate)) continue;
        auto pack = m_validator.validate(packsDirectory() + QLatin1Char('/') + folderName(candidate),
                                         m_lastValidated ? &*m_lastValidated : nullptr);
        // The manifest must declare the version its folder stands for. Both sides are compared in
        // NFC, so a different spelling of the same version still matches.
        if (pack && unicode::nfc(pack->manifest.packVersion) == folderName(candidate)) {
            // Falling back to the previous version does not rewrite the pointer, so the next load
            // tries the current one first again.
            m_lastValidated = *pack;
            return pack;
        }
    }
    // Forgets the remembered pack, so the next load validates without a known pack. The individual
    // reasons for refusing the candidates are not passed on.
    m_lastValidated.reset();
    return std::unexpected(DataPackError(C::noValidActiveOrPreviousPack));
}

}  // namespace vm
