/*
 * Prepares process-wide state around the window's life: locale, Qt's translations, palette, the
 * carrying over of old data, and a bounded wait at the end. The functions work on what they are
 * handed or on Qt's global state and do not call one another. Their order still matters:
 * `useKoreanLocale` changes the environment and the default locale before an application object
 * exists, while `installQtTranslations` needs that object as the translator's owner.
 */
#include "Vellumark/app/VellumarkApp.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyle>
#include <QTimer>
#include <QTranslator>
#include <memory>

#include "Vellumark/ai/KeychainStore.h"
#include "Vellumark/pages/AppServices.h"
#include "Vellumark/pages/PagesBridge.h"

namespace vm::VellumarkApp {

std::optional<Appearance> testAppearance(bool isTesting, const std::optional<QString>& value) {
    if (!isTesting || !value) return std::nullopt;
    if (*value == QLatin1String("Dark")) return Appearance::dark;
    if (*value == QLatin1String("Light")) return Appearance::light;
    return std::nullopt;
}

void migrateLegacyName(AppServices& services, Keychain& keychain, const LegacyNameMigration::Locations& locations) {
    const KeychainAccess access = KeychainAccess::live(*services.environment, keychain);
    LegacyNameMigration::run(*services.environment, *services.preferences, locations,
                             [access](const QString& legacyService, std::function<void(Result<bool>)> finished) {
                                 // The lambda holds its own copy of `access`, a local here, so it
                                 // can still be called after this function has returned.
                                 KeychainStore::migrateLegacyService(legacyService, access, std::move(finished));
                             });
}

QPalette palette(Appearance appearance) {
    // Both appearances start from the style's own palette. Dark replaces only the roles set below;
    // a role not named, such as Link, keeps the style's colour.
    QPalette palette = QApplication::style()->standardPalette();
    if (appearance == Appearance::light) return palette;
    const QColor window(40, 40, 42), base(30, 30, 32), text(235, 235, 235), button(58, 58, 61);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Mid, QColor(90, 90, 94));
    palette.setColor(QPalette::PlaceholderText, QColor(160, 160, 165));
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Highlight, QColor(10, 132, 255));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

namespace {

// The file dialogs' type column: Qt 6 moved these texts to a context that the Korean catalogue
// of Qt 6.4 does not have yet.
class FileTypeNames final : public QTranslator {
public:
    using QTranslator::QTranslator;
    // The base class counts a translator without a loaded catalogue as empty, and
    // `installTranslator` returns false for an empty one.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char*, int) const override {
        static const QHash<QByteArray, QString> names{{"Drive", QStringLiteral("드라이브")},
                                                      {"Folder", QStringLiteral("폴더")},
                                                      {"Unknown", QStringLiteral("알 수 없음")}};
        // A null string passes the lookup on to the next translator: "Folder" in this context is
        // answered here, while any other word or context falls through to the catalogue.
        return qstrcmp(context, "QAbstractFileIconProvider") == 0 ? names.value(sourceText) : QString();
    }
};

}  // namespace

void useKoreanLocale() {
    // First: the first locale made reads the system's from the environment, once.
    qputenv("LC_TIME", "ko_KR.UTF-8");
    QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
}

QTranslator* installQtTranslations(QCoreApplication& application, const QString& folder) {
    // Every text of the program is Korean, whatever the desktop's language.
    auto translator = std::make_unique<QTranslator>();
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    // On either failure the unique_ptr still owns the translator and deletes it, so nothing half
    // installed stays behind.
    if (!translator->load(QStringLiteral("qtbase_ko"), from) || !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    // Goes with the catalogue: a translator removes itself from the application when deleted.
    QCoreApplication::installTranslator(new FileTypeNames(translator.get()));
    // The parent is set before the pointer is released, so the translator has an owner throughout.
    translator->setParent(&application);
    return translator.release();
}

void finishRunningPagesOperation(const PagesOperationGate& gate, int limitMs) {
    if (!gate.isBusy()) return;
    const QDeadlineTimer deadline(limitMs);
    QEventLoop loop;
    // The gate has no signal of its own; a short poll keeps the loop from spinning.
    QTimer poll;
    poll.setInterval(20);
    // The limit is looked at only on a poll: with `limitMs` 50, the ticks near 20 and 40 ms go on
    // and the one near 60 ms quits, even if the gate is still busy.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!gate.isBusy() || deadline.hasExpired()) loop.quit();
    });
    poll.start();
    loop.exec();
}

}  // namespace vm::VellumarkApp
