#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "Vellumark/common/NotificationCenter.h"
#include "Vellumark/sermon/SermonRecords.h"

namespace vm {

// The program's own resource folder, where its copies of the sermon resource files live.
// The installed program keeps it beside its executable; tests name a folder of their own.
struct ResourceBundle {
    QString resourceDirectory;

    // <executable folder>/../share/vellumark
    static ResourceBundle main();

    // The file `name`.`extension` in `subdirectory` (empty: the top level), when it exists.
    std::optional<QString> url(const QString& name, const QString& extension,
                               const QString& subdirectory = {}) const;
    // Two bundles are the same when their folders are, after removing "." and "..".
    bool operator==(const ResourceBundle& other) const;
};

// The base resource pack as the sermon data sees it: the root inside the support folder,
// the active pack folder under it, and the files the pack serves to this program.
namespace SermonBasePack {
// "BasePack" inside the support folder.
QString root(const QString& applicationSupportDirectory);
std::optional<QString> activeDirectory(const QString& root);
std::optional<QString> resourceURL(const QString& name, const QString& directory);
VoidResult install(const QString& packPath, const QString& root);
}  // namespace SermonBasePack

// Announces that a base resource pack was installed, so the shell can rebuild the sermon data
// service over it. Lives on the main thread.
class BiblePackNotifications : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    static inline const QString& vellumarkBiblePackInstalled = NotificationCenter::kBiblePackInstalled;
    void post() { Q_EMIT biblePackInstalled(); }

Q_SIGNALS:
    void biblePackInstalled();
};

namespace PagesBaseResources {

// The translations that can be offered, in the order of supportedBibleTranslations():
// 개역한글 always, the others when the pack serves their file. The program's own folder is
// not consulted.
QList<BibleTranslation> availableBibleTranslations(const std::optional<QString>& packDirectory);

// Installs a pack file the person chose under the support folder's "BasePack", on the
// thread pool; installs started anywhere in the program run one at a time. On success posts
// the install notification on the main thread, then calls `completion`; a failure is passed
// on unchanged and nothing is posted. The completion runs on the main thread, and not at all
// when `notifications` is gone first.
void installPack(const QString& packPath, const QString& applicationSupportDirectory,
                 BiblePackNotifications& notifications, std::function<void(VoidResult)> completion);

}  // namespace PagesBaseResources

}  // namespace vm
