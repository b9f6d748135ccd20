#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/styledtext/StyledValues.h"

namespace vm {

// One face of an installed or registered font file.
struct FontFace {
    QString postScriptName;
    QString familyName;
    QString fullName;
    QString file;
    int faceIndex = 0;
    quint32 symbolicTraits = 0;
    int weight = 80;  // fontconfig's scale: 80 regular, 200 bold
    int width = 100;  // fontconfig's scale: 100 normal
};

// The fonts this process can create, by PostScript, family and full name. A name is
// available only when a face carries exactly that name; nothing is substituted.
class FontIndex {
public:
    // The installed fonts (through fontconfig), built on first use, plus every file
    // registered in this process.
    static FontIndex& shared();
    // An index of the given faces only (tests, or a process without installed fonts).
    explicit FontIndex(QList<FontFace> faces);
    ~FontIndex();

    static constexpr double systemFontSize = 13.0;

    // The face with this PostScript name, else this full name, else the regular face of
    // this family.
    std::optional<FontFace> faceNamed(const QString& name) const;
    bool isAvailable(const QString& name) const { return faceNamed(name).has_value(); }
    // A font of this name and size, or nothing when no face carries the name.
    std::optional<Font> font(const QString& name, double pointSize) const;
    // A font of this name and size; a name that is not installed gives a font that keeps
    // the name (as PostScript, family and display name) without a face behind it.
    Font fontOrPlaceholder(const QString& name, double pointSize) const;
    // A font from a list of names tried in order (PostScript, family, display); when none is
    // installed the names themselves are kept.
    Font fontFromNames(const QStringList& names, double pointSize) const;
    // The font this program falls back to for its text, which is Korean: the face fontconfig
    // matches best for `sans-serif:lang=ko` (plain "sans-serif" may be a face without Hangul).
    Font systemFont(double pointSize) const;
    // That face's family and PostScript name, asked of fontconfig once per process; empty
    // names without fontconfig.
    struct SystemFace {
        QString familyName;
        QString postScriptName;
    };
    static const SystemFace& koreanSystemFace();

    // A font a person chose by name, as text set in it is drawn: the family of that name,
    // else the face of exactly that PostScript or full name, else the system font. Says which
    // one it came to, so the caller can name a fallback.
    struct ResolvedFont {
        enum class Source { family, fontName, system };
        Font font;
        Source source = Source::system;
        bool isFallback() const { return source == Source::system; }
    };
    ResolvedFont resolvedFont(const QString& name, double pointSize) const;
    // The same face at another size.
    static Font convertedToSize(const Font& font, double pointSize);
    // The face of the same family with the bold and italic traits set or cleared; without
    // such a face the traits are set on the font as it is.
    Font convertedToTraits(const Font& font, bool bold, bool italic) const;
    // The advance width of the text drawn in the font, in points. A font without a face is
    // measured with the system font.
    double width(const QString& text, const Font& font) const;

    // Adds the faces of a font file for this process. Gives the faces added (none for a
    // file FreeType cannot read).
    QList<FontFace> registerFontFile(const QString& path);
    // The faces of a font file as FreeType reads them.
    static QList<FontFace> facesInFile(const QString& path);

    QList<FontFace> faces() const;

private:
    FontIndex();
    static Font fontOf(const FontFace& face, double pointSize);
    void addFaceLocked(const FontFace& face);
    std::optional<FontFace> faceNamedLocked(const QString& name) const;
    std::optional<FontFace> exactFaceLocked(const QString& name) const;
    std::optional<FontFace> familyFaceLocked(const QString& family) const;

    struct Measurer;
    mutable std::mutex m_mutex;
    QList<FontFace> m_faces;
    QHash<QString, int> m_byPostScript;
    QHash<QString, int> m_byFullName;
    QHash<QString, QList<int>> m_byFamily;
    std::unique_ptr<Measurer> m_measurer;
};

}  // namespace vm
