#pragma once

#include <QString>
#include <functional>

#include "platform/core/Error.h"

namespace vm {

class AppEnvironment;
class PreferenceStore;

// Carries the earlier product's preferences, template library and Keychain item over once, at
// launch, before the window exists. The preferences are copied at most once; the library and
// Keychain steps skip what is already in place, so a launch that did not finish them simply
// tries them again next time; nothing is reported.
namespace LegacyNameMigration {

inline const QString kCompletedKey = QStringLiteral("Vellumark.legacyNameMigration.v1");
// Set once the preferences were copied, so a later retry of the other steps never brings back
// a key the person has since removed.
inline const QString kDefaultsCopiedKey = QStringLiteral("Vellumark.legacyNameMigration.v1.defaultsCopied");
inline const QString kCurrentName = QStringLiteral("Vellumark");
inline const QString kLibraryFileName = QStringLiteral("TemplateLibrary.json");
// The template library file of the earlier version is the same size-bounded format.
inline constexpr qint64 kMaxLibraryBytes = 67'108'864;

// Where this platform keeps what the earlier version left: preference domains below
// `preferencesFolder/<product>/` ($XDG_CONFIG_HOME) and each product's support folder below
// `applicationSupportFolder` ($XDG_DATA_HOME).
struct Locations {
    QString preferencesFolder;
    QString applicationSupportFolder;
};

// The Keychain hand-off: given the legacy service name, answers later through `finished`: true
// when a legacy item was handled, false when there was none, an error when it should be tried
// again at the next launch.
using KeychainHandOff =
    std::function<void(const QString& legacyService, std::function<void(Result<bool>)> finished)>;

// The earlier product name, its preference domain and its Keychain service.
QString legacyName();
QString legacyDomain();
QString legacyKeychainService();

// Outside test mode, unless done before: preferences (once), library, Keychain, then the flag
// once the library and Keychain steps have succeeded. The preferences and the library are
// handled before this returns; the flag is set when the hand-off answers, so `defaults` must
// outlive it.
void run(const AppEnvironment& environment, PreferenceStore& defaults, const Locations& locations,
         const KeychainHandOff& keychainHandOff);

// Copies every key of the domain that the store lacks, with `legacyName` in a key replaced by
// the current name. The domain is only read.
void migrateDefaults(const QString& preferencesFolder, const QString& domain, const QString& legacyName,
                     PreferenceStore& into);
// True when the library needs no further work: copied, nothing to copy, or a current library
// already there.
bool migrateTemplateLibrary(const QString& applicationSupportFolder, const QString& legacyName);

}  // namespace LegacyNameMigration

}  // namespace vm
