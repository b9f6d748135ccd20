#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include "platform/styledtext/FontIndex.h"

namespace vm {
namespace {

// Whether fontconfig's character set of the faces that match a pattern holds a character: of
// the face with a PostScript name, or of any installed face for an empty name.
bool fontconfigHasCharacter(const QString& postScriptName, FcChar32 character) {
    FcPattern* pattern = FcPatternCreate();
    const QByteArray name = postScriptName.toUtf8();
    if (!name.isEmpty())
        FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(name.constData()));
    FcObjectSet* objects = FcObjectSetBuild(FC_CHARSET, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    bool found = false;
    for (int i = 0; set && i < set->nfont && !found; ++i) {
        FcCharSet* characters = nullptr;
        if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &characters) == FcResultMatch)
            found = FcCharSetHasChar(characters, character);
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

TEST(FontIndex, AvailabilityIsAnExactNameMatch) {
    const FontIndex& fonts = FontIndex::shared();
    // PostScript, full and family names of an installed face are available...
    EXPECT_TRUE(fonts.isAvailable(QStringLiteral("NotoSansCJKkr-Regular")));
    EXPECT_TRUE(fonts.isAvailable(QStringLiteral("Noto Sans CJK KR")));
    EXPECT_TRUE(fonts.isAvailable(QStringLiteral("DejaVu Sans Bold")));
    // ...but a name fontconfig would only substitute for is not.
    EXPECT_FALSE(fonts.isAvailable(QStringLiteral("Helvetica")));
    EXPECT_FALSE(fonts.isAvailable(QStringLiteral("notosanscjkkr-regular")));
    EXPECT_FALSE(fonts.font(QStringLiteral("Helvetica"), 12).has_value());
    const Font placeholder = fonts.fontOrPlaceholder(QStringLiteral("Apple SD Gothic Neo"), 11);
    EXPECT_EQ(placeholder.postScriptName, QStringLiteral("Apple SD Gothic Neo"));
    EXPECT_EQ(placeholder.pointSize, 11.0);
}

// A chosen name is read as a family first, then as one exact face, and only then falls back to
// the system font; the answer says which, so callers can name a fallback.
TEST(FontIndex, ResolvesAChosenNameAsFamilyThenExactFaceThenSystemFont) {
    using Source = FontIndex::ResolvedFont::Source;
    const FontIndex fonts({
        {QStringLiteral("Sermon-Bold"), QStringLiteral("Sermon"), QStringLiteral("Sermon Bold"), {}, 0,
         Font::boldTrait, 200},
        {QStringLiteral("Sermon-Regular"), QStringLiteral("Sermon"), QStringLiteral("Sermon Regular")},
        {QStringLiteral("Hymnal-Light"), QStringLiteral("Hymnal Text"), QStringLiteral("Hymnal Light"), {}, 0, 0,
         50},
        // A face whose full name is another face's family: the family wins.
        {QStringLiteral("Odd-Face"), QStringLiteral("Odd"), QStringLiteral("Sermon")},
    });
    const struct {
        const char* name;
        Source source;
        const char* postScriptName;
    } cases[] = {
        {"Sermon", Source::family, "Sermon-Regular"},
        {"Hymnal Light", Source::fontName, "Hymnal-Light"},
        {"Hymnal-Light", Source::fontName, "Hymnal-Light"},
        {"Sermon-Bold", Source::fontName, "Sermon-Bold"},
        {"Apple SD 산돌고딕 Neo", Source::system, nullptr},
        {"sermon", Source::system, nullptr},
        {"", Source::system, nullptr},
    };
    for (const auto& c : cases) {
        const auto resolved = fonts.resolvedFont(QString::fromUtf8(c.name), 17);
        EXPECT_EQ(resolved.source, c.source) << c.name;
        EXPECT_EQ(resolved.font.pointSize, 17.0) << c.name;
        EXPECT_EQ(resolved.isFallback(), c.source == Source::system) << c.name;
        if (c.postScriptName)
            EXPECT_EQ(resolved.font.postScriptName, QString::fromUtf8(c.postScriptName)) << c.name;
        else
            EXPECT_EQ(resolved.font, fonts.systemFont(17)) << c.name;
    }
}

// A chosen family that is not installed falls back, for the Korean text this program sets, to the
// face fontconfig matches best for Korean: one that holds Hangul, never plain "sans-serif"
// (DejaVu Sans on Debian, which has none).
TEST(FontIndex, AMissingFamilyFallsBackToTheBestFaceForKorean) {
    constexpr FcChar32 ga = 0xAC00;  // 가
    if (!fontconfigHasCharacter(QString(), ga))
        GTEST_SKIP() << "no installed face holds Hangul (fonts-noto-cjk)";
    const FontIndex& fonts = FontIndex::shared();
    const auto resolved = fonts.resolvedFont(QStringLiteral("Apple SD 산돌고딕 Neo"), 11);
    EXPECT_TRUE(resolved.isFallback());
    EXPECT_EQ(resolved.font.postScriptName, FontIndex::koreanSystemFace().postScriptName);
    EXPECT_EQ(resolved.font.familyName, FontIndex::koreanSystemFace().familyName);
    EXPECT_EQ(resolved.font.pointSize, 11.0);
    EXPECT_TRUE(fontconfigHasCharacter(resolved.font.postScriptName, ga))
        << resolved.font.postScriptName.toStdString();
    EXPECT_EQ(fonts.systemFont(13), FontIndex::convertedToSize(resolved.font, 13));
}

TEST(FontIndex, TraitsAndSizeConversion) {
    const FontIndex& fonts = FontIndex::shared();
    const Font regular = fonts.font(QStringLiteral("Noto Sans CJK KR"), 12).value();
    EXPECT_EQ(regular.postScriptName, QStringLiteral("NotoSansCJKkr-Regular"));
    EXPECT_FALSE(regular.isBold());
    const Font bold = fonts.convertedToTraits(regular, true, false);
    EXPECT_EQ(bold.postScriptName, QStringLiteral("NotoSansCJKkr-Bold"));
    EXPECT_TRUE(bold.isBold());
    EXPECT_EQ(fonts.convertedToTraits(bold, false, false).postScriptName, regular.postScriptName);
    // A family without an italic face keeps the face and carries the trait.
    const Font italic = fonts.convertedToTraits(regular, false, true);
    EXPECT_EQ(italic.postScriptName, regular.postScriptName);
    EXPECT_TRUE(italic.isItalic());
    EXPECT_EQ(FontIndex::convertedToSize(bold, 30).pointSize, 30.0);
    EXPECT_TRUE(fonts.font(QStringLiteral("DejaVuSansMono"), 12)->symbolicTraits & Font::monoSpaceTrait);
}

TEST(FontIndex, MeasuresAdvanceWidthsInPoints) {
    const FontIndex& fonts = FontIndex::shared();
    const Font font = fonts.font(QStringLiteral("DejaVuSans"), 12).value();
    const double eight = fonts.width(QStringLiteral("8."), font);
    EXPECT_GT(eight, 0.0);
    EXPECT_DOUBLE_EQ(fonts.width(QStringLiteral("8.8."), font), 2 * eight);
    EXPECT_GT(fonts.width(QStringLiteral("10."), font), eight);
    EXPECT_DOUBLE_EQ(fonts.width(QStringLiteral("8."), FontIndex::convertedToSize(font, 24)), 2 * eight);
    // A font without a face is measured with the system font rather than as nothing.
    EXPECT_GT(fonts.width(QStringLiteral("8."), fonts.fontOrPlaceholder(QStringLiteral("Nowhere"), 12)), 0.0);
}

TEST(FontIndex, ReadsFaceNamesFromFilesAndRegistersThem) {
    const auto faces =
        FontIndex::facesInFile(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    ASSERT_EQ(faces.size(), 1);
    EXPECT_EQ(faces[0].postScriptName, QStringLiteral("DejaVuSans"));
    EXPECT_EQ(faces[0].familyName, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(faces[0].fullName, QStringLiteral("DejaVu Sans"));
    EXPECT_TRUE(FontIndex::facesInFile(QStringLiteral("/nonexistent.ttf")).isEmpty());

    FontIndex index(QList<FontFace>{});
    EXPECT_FALSE(index.isAvailable(QStringLiteral("DejaVuSans")));
    EXPECT_EQ(
        index.registerFontFile(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")).size(), 1);
    EXPECT_TRUE(index.isAvailable(QStringLiteral("DejaVuSans")));
    EXPECT_TRUE(
        index.registerFontFile(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")).isEmpty());
}

}  // namespace
}  // namespace vm
