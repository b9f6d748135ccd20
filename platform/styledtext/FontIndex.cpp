/*
 * Indexes font faces by PostScript, full and family name, and answers name lookups, trait
 * conversions and text widths from that index. Faces come from fontconfig's list, a caller's list
 * or font files read with FreeType, and addFaceLocked enters them in one list that three hashes
 * refer to by position. Public lookups copy a face out under m_mutex and turn it into a Font by
 * value. The mutex is not recursive, so a method that calls a public lookup must do so with the
 * lock released.
 */
#include "platform/styledtext/FontIndex.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>

#include <cmath>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

namespace vm {

namespace {

// Folds fontconfig's weight, slant and width into trait bits. Italic (100) and oblique (110) both
// count as italic; weight counts as bold from 200 up, so a semibold 180 stays without the bold
// bit.
quint32 traitsFor(int weight, int slant, int width, bool monospace) {
    quint32 traits = 0;
    if (slant > FC_SLANT_ROMAN)
        traits |= Font::italicTrait;
    if (weight >= FC_WEIGHT_BOLD)
        traits |= Font::boldTrait;
    if (width > FC_WIDTH_NORMAL)
        traits |= Font::expandedTrait;
    if (width < FC_WIDTH_NORMAL)
        traits |= Font::condensedTrait;
    if (monospace)
        traits |= Font::monoSpaceTrait;
    return traits;
}

// Copies the pattern's first value for the property. The pointer fontconfig gives belongs to the
// pattern, so the copy is what lets the caller destroy the pattern afterwards; a missing property
// gives an empty string.
QString fcString(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(value));
}

int fcInteger(FcPattern* pattern, const char* object, int fallback) {
    int value = fallback;
    if (FcPatternGetInteger(pattern, object, 0, &value) != FcResultMatch)
        return fallback;
    return value;
}

std::optional<FontFace> faceOfPattern(FcPattern* pattern) {
    FontFace face;
    face.postScriptName = fcString(pattern, FC_POSTSCRIPT_NAME);
    face.familyName = fcString(pattern, FC_FAMILY);
    face.fullName = fcString(pattern, FC_FULLNAME);
    face.file = fcString(pattern, FC_FILE);
    face.faceIndex = fcInteger(pattern, FC_INDEX, 0);
    face.weight = fcInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    face.width = fcInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
    const int slant = fcInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    const bool mono = fcInteger(pattern, FC_SPACING, FC_PROPORTIONAL) == FC_MONO;
    face.symbolicTraits = traitsFor(face.weight, slant, face.width, mono);
    // The PostScript name is the index's key and the file is what width opens, so a pattern
    // without either is dropped. A missing full or family name is filled from the PostScript name
    // below.
    if (face.postScriptName.isEmpty() || face.file.isEmpty())
        return std::nullopt;
    if (face.fullName.isEmpty())
        face.fullName = face.postScriptName;
    if (face.familyName.isEmpty())
        face.familyName = face.postScriptName;
    return face;
}

// A name record of the face's naming table, preferring the English Windows entry.
QString sfntName(FT_Face face, FT_UShort nameId) {
    QString fallback;
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != nameId)
            continue;
        QString text;
        if (name.platform_id == TT_PLATFORM_MICROSOFT || name.platform_id == TT_PLATFORM_APPLE_UNICODE) {
            // These platforms store names as big-endian 16-bit units: the bytes 0x00 0x41 give
            // 0x0041, 'A'. The bound j + 1 leaves out an odd last byte instead of reading past the
            // record.
            for (FT_UInt j = 0; j + 1 < name.string_len; j += 2) {
                text.append(QChar(char16_t((name.string[j] << 8) | name.string[j + 1])));
            }
        } else if (name.platform_id == TT_PLATFORM_MACINTOSH && name.encoding_id == TT_MAC_ID_ROMAN) {
            text = QString::fromLatin1(reinterpret_cast<const char*>(name.string), int(name.string_len));
        }
        if (text.isEmpty())
            continue;
        // 0x409 is US English on the Windows platform. Such a record ends the search at once;
        // otherwise the first record that decoded to some text is the answer, and an empty string
        // if none did.
        if (name.platform_id == TT_PLATFORM_MICROSOFT && name.language_id == 0x409)
            return text;
        if (fallback.isEmpty())
            fallback = text;
    }
    return fallback;
}

int weightFromFreeType(FT_Face face) {
    return (face->style_flags & FT_STYLE_FLAG_BOLD) ? FC_WEIGHT_BOLD : 80;
}

}  // namespace

// FreeType state for width, defined here so that the header needs no FreeType types. The handles
// in faces are shared and stay open until the index is destroyed; width calls open and uses the
// result with m_mutex held.
struct FontIndex::Measurer {
    FT_Library library = nullptr;
    QHash<QString, FT_Face> faces;

    Measurer() { FT_Init_FreeType(&library); }
    ~Measurer() {
        for (FT_Face face : faces) FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
    FT_Face open(const QString& file, int index) {
        const QString key = file + QLatin1Char('#') + QString::number(index);
        if (auto it = faces.constFind(key); it != faces.constEnd())
            return it.value();
        FT_Face face = nullptr;
        if (!library || FT_New_Face(library, file.toLocal8Bit().constData(), index, &face) != 0)
            face = nullptr;
        // A failed open is cached as null too, so a bad file is tried once and later calls get
        // null at once.
        faces.insert(key, face);
        return face;
    }
};

FontIndex& FontIndex::shared() {
    static FontIndex index;
    return index;
}

// Lists the installed fonts with an empty pattern, which matches every font; the object set names
// the properties faceOfPattern reads, and one left out there would read as missing. addFaceLocked
// runs without the mutex here since no other thread can have the object yet. If FcInit fails, the
// index stays empty.
FontIndex::FontIndex() : m_measurer(std::make_unique<Measurer>()) {
    if (!FcInit())
        return;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FAMILY, FC_FULLNAME, FC_FILE, FC_INDEX,
                                            FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_SPACING, nullptr);
    if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
        for (int i = 0; i < set->nfont; ++i) {
            if (auto face = faceOfPattern(set->fonts[i]))
                addFaceLocked(*face);
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
}

FontIndex::FontIndex(QList<FontFace> faces) : m_measurer(std::make_unique<Measurer>()) {
    for (const FontFace& face : faces) addFaceLocked(face);
}

FontIndex::~FontIndex() = default;

// Positions rather than pointers go into the hashes because m_faces may move its elements as it
// grows. They stay right since faces are appended and not removed or reordered. A full name goes
// to its first face, whereas a family collects the positions of its faces in order of arrival.
void FontIndex::addFaceLocked(const FontFace& face) {
    // The first face to claim a name keeps it, as the platform finds one font per name.
    if (m_byPostScript.contains(face.postScriptName))
        return;
    const int i = int(m_faces.size());
    m_faces.append(face);
    m_byPostScript.insert(face.postScriptName, i);
    if (!m_byFullName.contains(face.fullName))
        m_byFullName.insert(face.fullName, i);
    m_byFamily[face.familyName].append(i);
}

QList<FontFace> FontIndex::faces() const {
    std::lock_guard lock(m_mutex);
    return m_faces;
}

std::optional<FontFace> FontIndex::exactFaceLocked(const QString& name) const {
    if (name.isEmpty())
        return std::nullopt;
    if (auto it = m_byPostScript.constFind(name); it != m_byPostScript.constEnd())
        return m_faces[it.value()];
    if (auto it = m_byFullName.constFind(name); it != m_byFullName.constEnd())
        return m_faces[it.value()];
    return std::nullopt;
}

std::optional<FontFace> FontIndex::familyFaceLocked(const QString& family) const {
    const auto it = m_byFamily.constFind(family);
    if (family.isEmpty() || it == m_byFamily.constEnd())
        return std::nullopt;
    // The family's plainest face: no bold or italic, the weight nearest to regular.
    const FontFace* best = nullptr;
    // Lower is plainer. A bold or italic bit is multiplied by 1000 to outweigh the weight and
    // width distances. Of two upright faces of width 100, a medium one (weight 100) scores 20 and
    // a light one (50) scores 30, so medium wins; on a tie the face indexed first stays.
    auto score = [](const FontFace& f) {
        return (f.symbolicTraits & (Font::boldTrait | Font::italicTrait)) * 1000 + std::abs(f.weight - 80) +
               std::abs(f.width - 100);
    };
    for (int i : it.value()) {
        const FontFace& face = m_faces[i];
        if (!best || score(face) < score(*best))
            best = &face;
    }
    if (best)
        return *best;
    return std::nullopt;
}

std::optional<FontFace> FontIndex::faceNamedLocked(const QString& name) const {
    if (auto face = exactFaceLocked(name))
        return face;
    return familyFaceLocked(name);
}

// Tries the family before the exact names, the reverse of faceNamed, so a name that is both a
// family and one face's full name gives the family's plainest face. The inner scope releases the
// mutex before systemFont, which locks it again and would otherwise deadlock.
FontIndex::ResolvedFont FontIndex::resolvedFont(const QString& name, double pointSize) const {
    {
        std::lock_guard lock(m_mutex);
        if (auto face = familyFaceLocked(name))
            return {fontOf(*face, pointSize), ResolvedFont::Source::family};
        if (auto face = exactFaceLocked(name))
            return {fontOf(*face, pointSize), ResolvedFont::Source::fontName};
    }
    return {systemFont(pointSize), ResolvedFont::Source::system};
}

std::optional<FontFace> FontIndex::faceNamed(const QString& name) const {
    std::lock_guard lock(m_mutex);
    return faceNamedLocked(name);
}

Font FontIndex::fontOf(const FontFace& face, double pointSize) {
    return Font{face.postScriptName, face.familyName, face.fullName, pointSize, face.symbolicTraits};
}

std::optional<Font> FontIndex::font(const QString& name, double pointSize) const {
    if (auto face = faceNamed(name))
        return fontOf(*face, pointSize);
    return std::nullopt;
}

Font FontIndex::fontOrPlaceholder(const QString& name, double pointSize) const {
    if (auto found = font(name, pointSize))
        return *found;
    return Font{name, name, name, pointSize, 0};
}

Font FontIndex::fontFromNames(const QStringList& names, double pointSize) const {
    for (const QString& name : names) {
        if (auto found = font(name, pointSize))
            return *found;
    }
    if (names.isEmpty())
        return Font{};
    return Font{names.value(0), names.value(1, names.value(0)), names.value(2, names.value(0)), pointSize, 0};
}

const FontIndex::SystemFace& FontIndex::koreanSystemFace() {
    // The static is initialised once even when threads race for it. Both substitution steps must
    // run before FcFontMatch, which expects a pattern with the configuration's rules and the
    // defaults filled in.
    static const SystemFace face = [] {
        SystemFace found;
        if (!FcInit())
            return found;
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=ko"));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            found.familyName = fcString(match, FC_FAMILY);
            found.postScriptName = fcString(match, FC_POSTSCRIPT_NAME);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
        return found;
    }();
    return face;
}

Font FontIndex::systemFont(double pointSize) const {
    // The matched face may be absent from an index built from a given list, and its name is empty
    // without fontconfig; then the first indexed face serves, and for an empty index a font with
    // no face behind it. font takes the mutex itself, so it is called before the lock below.
    const QString& systemName = koreanSystemFace().postScriptName;
    if (auto found = font(systemName, pointSize))
        return *found;
    {
        std::lock_guard lock(m_mutex);
        if (!m_faces.isEmpty())
            return fontOf(m_faces.front(), pointSize);
    }
    return Font{QStringLiteral(".SystemUIFont"), QStringLiteral("System Font"), QStringLiteral("System Font"),
                pointSize, 0};
}

Font FontIndex::convertedToSize(const Font& font, double pointSize) {
    Font out = font;
    out.pointSize = pointSize;
    return out;
}

Font FontIndex::convertedToTraits(const Font& font, bool bold, bool italic) const {
    if (font.isBold() == bold && font.isItalic() == italic)
        return font;
    {
        std::lock_guard lock(m_mutex);
        const FontFace* best = nullptr;
        int bestScore = 0;
        auto it = m_byFamily.constFind(font.familyName);
        const auto current = m_byPostScript.constFind(font.postScriptName);
        if (it != m_byFamily.constEnd() && current != m_byPostScript.constEnd()) {
            const FontFace& from = m_faces[current.value()];
            for (int i : it.value()) {
                const FontFace& face = m_faces[i];
                const bool faceBold = face.symbolicTraits & Font::boldTrait;
                const bool faceItalic = face.symbolicTraits & Font::italicTrait;
                if (faceBold != bold || faceItalic != italic)
                    continue;
                // Keep the width; among bold faces prefer the plain bold weight.
                const int target = bold ? FC_WEIGHT_BOLD : from.weight;
                // Width distance counts tenfold. Going bold from width 100, a bold face (200,
                // width 100) scores 0, a black one (210, width 100) scores 10 and a condensed bold
                // (200, width 75) scores 250.
                const int score = std::abs(face.weight - target) + 10 * std::abs(face.width - from.width);
                if (!best || score < bestScore) {
                    best = &face;
                    bestScore = score;
                }
            }
        }
        if (best)
            return fontOf(*best, font.pointSize);
    }
    // No face fits, so just the trait bits change and the names stay; looking the result up by
    // name still finds the old face.
    Font out = font;
    out.symbolicTraits =
        bold ? (out.symbolicTraits | Font::boldTrait) : (out.symbolicTraits & ~Font::boldTrait);
    out.symbolicTraits =
        italic ? (out.symbolicTraits | Font::italicTrait) : (out.symbolicTraits & ~Font::italicTrait);
    return out;
}

double FontIndex::width(const QString& text, const Font& font) const {
    // These lookups lock for themselves, so the mutex is taken after them, to guard the measurer's
    // cache and the FreeType face.
    std::optional<FontFace> face = faceNamed(font.postScriptName);
    if (!face)
        face = faceNamed(systemFont(font.pointSize).postScriptName);
    if (!face)
        return 0;
    std::lock_guard lock(m_mutex);
    FT_Face ft = m_measurer->open(face->file, face->faceIndex);
    if (!ft || ft->units_per_EM == 0)
        return 0;
    double units = 0;
    for (char32_t cp : text.toUcs4()) {
        // A character the face lacks maps to glyph 0, whose advance is counted. FT_LOAD_NO_SCALE
        // keeps advances in font units: two glyphs of 500 units at 12 points with 1000 units per
        // em make 1000 * 12 / 1000 = 12 points. Kerning and shaping play no part.
        const FT_UInt glyph = FT_Get_Char_Index(ft, cp);
        FT_Fixed advance = 0;
        if (FT_Get_Advance(ft, glyph, FT_LOAD_NO_SCALE, &advance) == 0)
            units += double(advance);
    }
    return units * font.pointSize / double(ft->units_per_EM);
}

QList<FontFace> FontIndex::facesInFile(const QString& path) {
    QList<FontFace> out;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return out;
    const QByteArray file = path.toLocal8Bit();
    // The real count is known once the first face is open, so it starts at 1 to let that attempt
    // happen; a collection then goes on to num_faces, with 256 as the upper bound.
    FT_Long count = 1;
    for (FT_Long index = 0; index < count && index < 256; ++index) {
        FT_Face face = nullptr;
        if (FT_New_Face(library, file.constData(), index, &face) != 0)
            break;
        count = face->num_faces;
        FontFace entry;
        if (const char* ps = FT_Get_Postscript_Name(face))
            entry.postScriptName = QString::fromLatin1(ps);
        entry.familyName = sfntName(face, TT_NAME_ID_TYPOGRAPHIC_FAMILY);
        if (entry.familyName.isEmpty())
            entry.familyName = sfntName(face, TT_NAME_ID_FONT_FAMILY);
        if (entry.familyName.isEmpty() && face->family_name)
            entry.familyName = QString::fromUtf8(face->family_name);
        entry.fullName = sfntName(face, TT_NAME_ID_FULL_NAME);
        if (entry.fullName.isEmpty())
            entry.fullName = entry.postScriptName;
        entry.file = path;
        entry.faceIndex = int(index);
        entry.weight = weightFromFreeType(face);
        const bool italic = face->style_flags & FT_STYLE_FLAG_ITALIC;
        const bool mono = face->face_flags & FT_FACE_FLAG_FIXED_WIDTH;
        entry.symbolicTraits = traitsFor(entry.weight, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN, 100, mono);
        FT_Done_Face(face);
        if (!entry.postScriptName.isEmpty())
            out.append(entry);
    }
    FT_Done_FreeType(library);
    return out;
}

QList<FontFace> FontIndex::registerFontFile(const QString& path) {
    const QList<FontFace> found = facesInFile(path);
    QList<FontFace> added;
    std::lock_guard lock(m_mutex);
    for (const FontFace& face : found) {
        // addFaceLocked would skip a known name silently; testing first keeps such a face out of
        // the returned list, including a second face of the same name in this file.
        if (m_byPostScript.contains(face.postScriptName))
            continue;
        addFaceLocked(face);
        added.append(face);
    }
    return added;
}

}  // namespace vm
