#include "platform/desktop/FontRegistry.h"

#include <fontconfig/fontconfig.h>

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>

namespace vm {

FontRegistry& FontRegistry::system() {
    static FontRegistry registry(FontIndex::shared(), true);
    return registry;
}

FontRegistry::FontRegistry(FontIndex& index, bool publish) : m_index(index), m_publish(publish) {}

bool FontRegistry::isAvailable(const QString& name) const {
    return m_index.font(name, availabilityPointSize).has_value();
}

bool FontRegistry::registerFontsForURL(const QString& path) {
    // The index knows every face fontconfig listed, so a face it already has is neither
    // added nor handed to fontconfig a second time.
    if (m_index.registerFontFile(path).isEmpty()) return false;
    if (m_publish) {
        const QByteArray file = path.toLocal8Bit();
        FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(file.constData()));
        // Qt's database can take fonts only once a GUI application exists.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QFontDatabase::addApplicationFont(path);
    }
    return true;
}

QList<FontFace> FontRegistry::facesInFile(const QString& path) const {
    return FontIndex::facesInFile(path);
}

}  // namespace vm
