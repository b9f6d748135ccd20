#include <gtest/gtest.h>

#include "platform/styledtext/FontIndex.h"

namespace vm {
namespace {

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
