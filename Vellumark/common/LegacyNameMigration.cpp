/*
 * Moves stored data from folders, keys and a service that carry an older name to the current one.
 * The run function is the driver: it copies preferences, then the library file, and last passes
 * the old service name to the hand-off, whose answer decides whether the whole job is marked
 * complete. Each step reads the old data and writes elsewhere, so an unfinished run can be
 * repeated. Two flags in the target store carry the progress from one launch to the next.
 */
#include "Vellumark/common/LegacyNameMigration.h"

#include <QDir>
#include <QStringList>

#include "Vellumark/pages/AppEnvironment.h"
#include "platform/core/Files.h"
#include "platform/core/PreferenceStore.h"

namespace vm::LegacyNameMigration {

namespace {
// The reverse-DNS prefix under which the earlier version kept its preferences.
const QString kLegacyDomainPrefix = QStringLiteral("com.harrowleaf.");
}  // namespace

QString legacyName() {
    static const QStringList pieces{QStringLiteral("Harrow"), QStringLiteral("leaf")};
    return pieces.join(QString());
}

QString legacyDomain() {
    return kLegacyDomainPrefix + legacyName();
}

QString legacyKeychainService() {
    return legacyName() + QStringLiteral(".OpenAI");
}

void run(const AppEnvironment& environment, PreferenceStore& defaults, const Locations& locations,
         const KeychainHandOff& keychainHandOff) {
    if (environment.isTesting())
        return;
    if (defaults.boolValue(kCompletedKey, false))
        return;
    // This flag is separate from the completed one because a failed library or hand-off step
    // leaves the latter unset and brings the next launch back here.
    if (!defaults.boolValue(kDefaultsCopiedKey, false)) {
        migrateDefaults(locations.preferencesFolder, legacyDomain(), legacyName(), defaults);
        defaults.setBool(kDefaultsCopiedKey, true);
    }
    const bool libraryDone = migrateTemplateLibrary(locations.applicationSupportFolder, legacyName());
    // The answer may come after this function has returned, so the library result is captured by
    // value and the store by reference.
    keychainHandOff(legacyKeychainService(), [&defaults, libraryDone](Result<bool> handedOver) {
        // Tests that the hand-off succeeded, not the bool inside: an answer of false, meaning no
        // old item, still completes the migration.
        if (handedOver && libraryDone)
            defaults.setBool(kCompletedKey, true);
    });
}

void migrateDefaults(const QString& preferencesFolder, const QString& domain, const QString& legacyName,
                     PreferenceStore& into) {
    if (preferencesFolder.isEmpty())
        return;
    const auto legacy = PreferenceStore::openReadOnly(
        PreferenceStore::fileForDomain(QDir(preferencesFolder).filePath(legacyName), domain));
    for (const QString& key : legacy->keys()) {
        QString newKey = key;
        // Replaces each occurrence in the key, matching case; a key without the old name is
        // carried over unchanged.
        newKey.replace(legacyName, kCurrentName, Qt::CaseSensitive);
        if (!into.contains(newKey))
            into.set(newKey, legacy->value(key));
    }
}

bool migrateTemplateLibrary(const QString& applicationSupportFolder, const QString& legacyName) {
    if (applicationSupportFolder.isEmpty())
        return false;
    const QDir support(applicationSupportFolder);
    const QString legacyFile = QDir(support.filePath(legacyName)).filePath(kLibraryFileName);
    const QString targetFolder = support.filePath(kCurrentName);
    const QString targetFile = QDir(targetFolder).filePath(kLibraryFileName);
    // No old file counts as done, whereas an empty support folder above returns false and leaves
    // the migration open.
    if (Files::kindFollowingLinks(legacyFile) == FileKind::None)
        return true;
    // Anything already at the target, whatever its kind, wins and is never overwritten.
    if (Files::kindFollowingLinks(targetFile) != FileKind::None)
        return true;
    if (!Files::createPrivateDirectory(targetFolder))
        return false;
    // Only a regular file of a size a library can have is copied; the legacy file stays.
    const auto bytes = Files::readRegularFile(legacyFile, kMaxLibraryBytes);
    if (!bytes)
        return false;
    return Files::writeAtomically(targetFile, *bytes).has_value();
}

}  // namespace vm::LegacyNameMigration
