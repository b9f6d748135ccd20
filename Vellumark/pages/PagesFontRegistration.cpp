#include "Vellumark/pages/PagesFontRegistration.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/desktop/FontRegistry.h"
#include "platform/styledtext/StyledDocument.h"

namespace vm {

QStringList PagesFontRegistration::defaultFontFolders() {
    QStringList folders;
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!dataHome.isEmpty()) folders.append(dataHome + QStringLiteral("/fonts"));
    const QString home = QDir::homePath();
    if (!home.isEmpty() && home != QDir::rootPath()) folders.append(home + QStringLiteral("/.fonts"));
    folders.append(QStringLiteral("/usr/local/share/fonts"));
    return folders;
}

FontRegistry& PagesFontRegistration::registry() {
    return m_registry ? *m_registry : FontRegistry::system();
}

QStringList PagesFontRegistration::fontFolders() const {
    return m_folders.value_or(defaultFontFolders());
}

bool PagesFontRegistration::walkFontFolder(const QString& folder, const QStringList& extensions,
                                           const std::function<bool(const QString&)>& visit) {
    // Entries without the hidden filter leave dot files and dot folders out; links to
    // folders are not followed, so a link loop cannot keep the walk going.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (extensions.contains(entry.suffix().toLower()) && visit(entry.filePath())) return true;
        if (entry.isDir() && !entry.isSymLink() && !entry.isBundle() &&
            walkFontFolder(entry.filePath(), extensions, visit)) {
            return true;
        }
    }
    return false;
}

void PagesFontRegistration::prepareInstalledFonts() {
    if (m_didRegisterInstalledFonts) return;
    m_didRegisterInstalledFonts = true;
    FontRegistry& fonts = registry();
    for (const QString& folder : fontFolders()) {
        walkFontFolder(folder, kInstalledFontExtensions, [&fonts](const QString& path) {
            fonts.registerFontsForURL(path);
            return false;
        });
    }
}

bool PagesFontRegistration::registerFontAt(const QString& path) {
    if (registry().registerFontsForURL(path)) return true;
    // A font registered before fails to register again but is found by its name.
    return registry().isAvailable(QFileInfo(path).completeBaseName());
}

void PagesFontRegistration::registerFontNamed(const QString& name) {
    const QStringList folders = fontFolders();
    // The name comes from a template, so it may only name a file directly inside a font
    // folder: a name with a path separator is left to the search by font names.
    const bool isFileName = !name.contains(u'/') && !name.contains(QChar(0));
    if (isFileName) {
        for (const QString& folder : folders) {
            for (const QString& extension : kNamedFontExtensions) {
                const QString path = folder + u'/' + name + u'.' + extension;
                if (QFileInfo::exists(path) && registerFontAt(path)) return;
            }
        }
    }
    for (const QString& folder : folders) {
        const bool found = walkFontFolder(folder, kNamedFontExtensions, [this, &name](const QString& path) {
            for (const FontFace& face : registry().facesInFile(path)) {
                if (face.postScriptName == name || face.fullName == name) {
                    registerFontAt(path);
                    return true;
                }
            }
            return false;
        });
        if (found) return;
    }
}

void PagesFontRegistration::registerFontsReferenced(const QByteArray& rtf) {
    // The names are read from the font table itself, whole: a name with spaces or written
    // with escapes is one name.
    for (const QString& entry : styled::rtfFontTableNames(rtf)) {
        const QString name = entry.trimmed();
        if (name.isEmpty() || m_registeredTemplateFontNames.contains(name)) continue;
        if (!registry().isAvailable(name)) registerFontNamed(name);
        m_registeredTemplateFontNames.insert(name);
    }
}

}  // namespace vm
