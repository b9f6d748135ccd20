#pragma once

#include <QList>
#include <QString>

#include "platform/styledtext/FontIndex.h"

namespace vm {

// Makes font files usable by name inside this process only; nothing is installed on the
// system. Registered faces join a `FontIndex` (where styled text finds its fonts) and, for
// the program's own index, fontconfig's application fonts and Qt's font database.
class FontRegistry {
public:
    // The program's registry, over `FontIndex::shared()`.
    static FontRegistry& system();

    // A registry over `index`. With `publish` the faces also go to fontconfig and Qt, which
    // are process-wide: only the program's own registry does that.
    explicit FontRegistry(FontIndex& index, bool publish = false);
    virtual ~FontRegistry() = default;
    FontRegistry(const FontRegistry&) = delete;
    FontRegistry& operator=(const FontRegistry&) = delete;

    static constexpr double availabilityPointSize = 12.0;

    // True when a font of exactly this name can be made at 12 points.
    virtual bool isAvailable(const QString& name) const;
    // Registers the faces of one font file for this process. False when the file holds no
    // face that is not already known (a font registered before, or installed, fails to
    // register again).
    virtual bool registerFontsForURL(const QString& path);
    // The faces of a font file with their PostScript and full names; none when it does not
    // open as a font.
    virtual QList<FontFace> facesInFile(const QString& path) const;

    FontIndex& index() { return m_index; }

private:
    FontIndex& m_index;
    bool m_publish;
};

}  // namespace vm
