/*
 * Finds the program's JSON resource files, first among the files installed beside the executable
 * and then in a separately installed resource pack, and installs such packs. Lookups give back a
 * path or nothing, and the reading step turns a missing or unreadable file into a Korean sentence
 * that can be shown as it stands. The pack functions pass this program's identity and root folder
 * to the shared pack code, so callers need only supply directories. Installing runs on a
 * background thread and reports back through the notifications object.
 */
#include "Vellumark/sermon/SermonResourceLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <mutex>

#include "Vellumark/sermon/SermonDataService.h"
#include "platform/core/BackgroundThreads.h"
#include "platform/core/Files.h"
#include "suitekit/OrvelBaseResourcePack.h"

namespace vm {

// The folder is relative to the executable, not the working directory: a program in /usr/bin looks
// in /usr/share/vellumark. Qt needs the application object to exist before it can tell the
// executable's directory.
ResourceBundle ResourceBundle::main() {
    return {
        Files::standardized(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/vellumark"))};
}

std::optional<QString> ResourceBundle::url(const QString& name, const QString& extension,
                                           const QString& subdirectory) const {
    QDir folder(resourceDirectory);
    if (!subdirectory.isEmpty()) folder.setPath(folder.filePath(subdirectory));
    const QString path = folder.filePath(name + QLatin1Char('.') + extension);
    // Existence is all that is checked here, so a directory of that name would pass; resourceData
    // rejects it when reading.
    if (!QFileInfo::exists(path)) return std::nullopt;
    return path;
}

bool ResourceBundle::operator==(const ResourceBundle& other) const {
    // Two spellings of one folder compare equal because both sides are standardized first.
    return Files::standardized(resourceDirectory) == Files::standardized(other.resourceDirectory);
}

namespace SermonBasePack {

QString root(const QString& applicationSupportDirectory) {
    return QDir(applicationSupportDirectory).filePath(OrvelBaseResourcePack::kRootFolderName);
}

std::optional<QString> activeDirectory(const QString& root) {
    return OrvelBaseResourcePack::activeDirectory(root);
}

std::optional<QString> resourceURL(const QString& name, const QString& directory) {
    return OrvelBaseResourcePack::resourceURL(name, OrvelBaseResourceApp::pages, directory);
}

VoidResult install(const QString& packPath, const QString& root) {
    return OrvelBaseResourcePack::install(packPath, OrvelBaseResourceApp::pages, root);
}

}  // namespace SermonBasePack

namespace PagesBaseResources {

QList<BibleTranslation> availableBibleTranslations(const std::optional<QString>& packDirectory) {
    // Without a pack the list is still not empty: koreanRevised is offered unconditionally, here
    // and in the loop below, with no check that its file exists.
    if (!packDirectory) return {BibleTranslation::koreanRevised};
    QList<BibleTranslation> available;
    // Walking the supported list keeps its declaration order, whatever the pack holds.
    for (BibleTranslation translation : supportedBibleTranslations()) {
        if (translation == BibleTranslation::koreanRevised ||
            SermonBasePack::resourceURL(resourceName(translation), *packDirectory))
            available.append(translation);
    }
    return available;
}

void installPack(const QString& packPath, const QString& applicationSupportDirectory,
                 BiblePackNotifications& notifications, std::function<void(VoidResult)> completion) {
    const QString root = SermonBasePack::root(applicationSupportDirectory);
    // The install runs to its end even when nobody waits for it any more. Installs started from
    // different places (the settings, the header) run one after another, never over each other.
    static std::mutex installing;
    const QFuture<VoidResult> install = QtConcurrent::run(backgroundThreads(), [packPath, root] {
        // A waiting install holds its background thread until the earlier one ends.
        const std::lock_guard lock(installing);
        return SermonBasePack::install(packPath, root);
    });
    // A watcher rather than a continuation: it stops receiving the moment `notifications` goes,
    // and its answer is a posted event, so it never comes before this returns.
    auto* watcher = new QFutureWatcher<VoidResult>(&notifications);
    // Connected before setFuture, so that even an install that has already finished is reported.
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [&notifications, watcher, completion = std::move(completion)] {
                         VoidResult result = watcher->result();
                         // Deleted later because this code runs inside the watcher's own signal.
                         watcher->deleteLater();
                         // Listeners hear of a successful install before the caller's completion
                         // runs; a failed one reaches the completion alone.
                         if (result) notifications.post();
                         if (completion) completion(std::move(result));
                     });
    watcher->setFuture(install);
}

}  // namespace PagesBaseResources

// --- Reading through the service ---

Result<QByteArray> SermonDataService::resourceData(const QString& name, const ResourceBundle& bundle,
                                                   const std::optional<QString>& packDirectory) {
    const QString extension = QStringLiteral("json");
    // The first match wins, so a bundled file takes precedence over one of the same name in the
    // pack.
    std::optional<QString> file = bundle.url(name, extension, QStringLiteral("SermonData"));
    if (!file) file = bundle.url(name, extension, QStringLiteral("Resources/SermonData"));
    if (!file) file = bundle.url(name, extension);
    if (!file && packDirectory) file = SermonBasePack::resourceURL(name, *packDirectory);
    if (!file)
        return std::unexpected(
            sermonLookupError(name + QStringLiteral(".json 자료 파일을 앱에서 찾지 못했습니다.")));
    // Only regular files are read, within a bound far above any real resource file.
    auto bytes = Files::readRegularFile(*file, kMaximumResourceFileBytes);
    if (!bytes) {
        return std::unexpected(sermonLookupError(
            name + QStringLiteral(".json 자료 파일을 읽지 못했습니다: ") + bytes.error().description()));
    }
    return std::move(*bytes);
}

Result<QByteArray> SermonDataService::loadResourceData(const QString& name,
                                                       const ResourceDataLoader& loader) {
    auto bytes = loader(name);
    if (bytes) return bytes;
    // A lookup error already carries a finished sentence; wrapping it again would put a second
    // prefix before it.
    if (bytes.error().is<SermonLookupError>()) return bytes;
    return std::unexpected(sermonLookupError(name + QStringLiteral(".json 자료 파일을 읽지 못했습니다: ") +
                                             bytes.error().description()));
}

}  // namespace vm
