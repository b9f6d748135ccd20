#pragma once

#include <QPalette>
#include <QString>
#include <optional>

#include "Vellumark/common/LegacyNameMigration.h"

class QCoreApplication;
class QTranslator;

namespace vm {

class Keychain;
class PagesOperationGate;
struct AppServices;

// The process-wide work of the program's start that comes before any window.
namespace VellumarkApp {

enum class Appearance { light, dark };

// The appearance a test run asks for with "VELLUMARK_TEST_APPEARANCE": exactly "Dark" or
// "Light", and only in test mode; anything else leaves the system's.
std::optional<Appearance> testAppearance(bool isTesting, const std::optional<QString>& value);

// Carries over what the earlier product left (outside test mode), its keyring item through
// `keychain`; the services and the keychain must outlive the keyring step's answer.
void migrateLegacyName(AppServices& services, Keychain& keychain, const LegacyNameMigration::Locations& locations);

// The application palette for an appearance.
QPalette palette(Appearance appearance);

// The program's locale is Korean (South Korea) whatever the session's language says: Qt's
// widgets take it as their default, and the dates Qt's own dialogs show (the file chooser's
// "수정한 날짜"), which follow the system locale's time category, are Korean too. Called before the
// application object and any locale are made, as Qt reads the system locale from the
// environment once.
void useKoreanLocale();

// Qt's own texts (file dialogs, standard buttons, the text fields' menus) in Korean: installs
// "qtbase_ko.qm" from `folder` (Qt's translations folder when empty) and gives the translator,
// owned by `application`. Null, with Qt's English left in place, when the catalogue is not there.
QTranslator* installQtTranslations(QCoreApplication& application, const QString& folder = {});

// After the window closed: lets a Pages operation that is still running finish (it restores
// the person's clipboard) by running the event loop until the gate is free, for at most
// `limitMs` as a guard against a fault.
void finishRunningPagesOperation(const PagesOperationGate& gate, int limitMs);

}  // namespace VellumarkApp

}  // namespace vm
