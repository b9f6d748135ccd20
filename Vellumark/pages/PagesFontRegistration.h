#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace vm {

class FontRegistry;

// Makes the fonts of the font folders, and the fonts a template's RTF names, usable by name
// in this process. Font work never reports an error: what cannot be found or registered is
// passed over and the text is built with the fonts there are.
class PagesFontRegistration {
public:
    static inline const QStringList kInstalledFontExtensions = {
        QStringLiteral("ttf"), QStringLiteral("otf"), QStringLiteral("ttc"), QStringLiteral("dfont")};
    static inline const QStringList kNamedFontExtensions = {QStringLiteral("ttf"), QStringLiteral("otf"),
                                                            QStringLiteral("ttc")};

    // The person's font folders first ($XDG_DATA_HOME/fonts, then ~/.fonts), then the
    // computer's own (/usr/local/share/fonts).
    static QStringList defaultFontFolders();

    // The program's registry and the default folders unless a test sets others.
    void setRegistry(FontRegistry& registry) { m_registry = &registry; }
    void setFontFolders(QStringList folders) { m_folders = std::move(folders); }

    // Registers every font file of the font folders, at most once; the flag is set before
    // any work, so a failing sweep is not repeated either.
    void prepareInstalledFonts();
    // Registers each font of the RTF's font table that cannot be made yet; a name is tried
    // once in the life of this object, found or not.
    void registerFontsReferenced(const QByteArray& rtf);

    bool didRegisterInstalledFonts() const { return m_didRegisterInstalledFonts; }
    const QSet<QString>& registeredTemplateFontNames() const { return m_registeredTemplateFontNames; }

private:
    void registerFontNamed(const QString& name);
    bool registerFontAt(const QString& path);
    FontRegistry& registry();
    QStringList fontFolders() const;
    // Walks the folder's tree, skipping hidden entries and the insides of packages, and
    // calls `visit` with each entry whose lower-case extension is one of `extensions` until
    // `visit` answers true. True when a visit stopped the walk.
    static bool walkFontFolder(const QString& folder, const QStringList& extensions,
                               const std::function<bool(const QString&)>& visit);

    FontRegistry* m_registry = nullptr;
    std::optional<QStringList> m_folders;
    bool m_didRegisterInstalledFonts = false;
    QSet<QString> m_registeredTemplateFontNames;
};

}  // namespace vm
