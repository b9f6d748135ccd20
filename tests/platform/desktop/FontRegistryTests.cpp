/*
 * Checks how a font registry answers as font files are added to it. One test begins with an empty
 * index and a private copy of an installed font, so a name can only become available through the
 * registration being tested. The other asks the program-wide registry about that installed font,
 * where the name must be found already and registering must add nothing.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/desktop/FontRegistry.h"

namespace vm {
namespace {

// Both tests need this font installed: the first asserts that it can copy it, the second looks it
// up where it lies.
const QString kDejaVuSans = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

TEST(FontRegistry, RegistersAFileOnceAndMakesItsNamesAvailable) {
    QTemporaryDir dir;
    // The file name differs from the font's names, so the names expected below must come from the
    // font's data.
    const QString copy = dir.filePath(QStringLiteral("Renamed Font.ttf"));
    ASSERT_TRUE(QFile::copy(kDejaVuSans, copy));
    const QString notFont = dir.filePath(QStringLiteral("Broken.ttf"));
    QFile broken(notFont);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a font");
    broken.close();

    FontIndex index{QList<FontFace>{}};
    FontRegistry registry(index);
    EXPECT_FALSE(registry.isAvailable(QStringLiteral("DejaVuSans")));
    const QList<FontFace> faces = registry.facesInFile(copy);
    ASSERT_EQ(faces.size(), 1);
    EXPECT_EQ(faces[0].postScriptName, QStringLiteral("DejaVuSans"));
    EXPECT_EQ(faces[0].fullName, QStringLiteral("DejaVu Sans"));

    EXPECT_TRUE(registry.registerFontsForURL(copy));
    EXPECT_TRUE(registry.isAvailable(QStringLiteral("DejaVuSans")));
    EXPECT_TRUE(registry.isAvailable(QStringLiteral("DejaVu Sans")));
    // A registered font does not register again; a file that is no font never does.
    EXPECT_FALSE(registry.registerFontsForURL(copy));
    EXPECT_FALSE(registry.registerFontsForURL(notFont));
    EXPECT_TRUE(registry.facesInFile(notFont).isEmpty());
}

TEST(FontRegistry, TheProgramsRegistryLeavesInstalledFontsAlone) {
    // Fontconfig already lists the installed font, so it is available and not added again.
    FontRegistry& registry = FontRegistry::system();
    EXPECT_TRUE(registry.isAvailable(QStringLiteral("DejaVuSans")));
    EXPECT_FALSE(registry.registerFontsForURL(kDejaVuSans));
    EXPECT_FALSE(registry.isAvailable(QStringLiteral("Helvetica Neue")));
}

}  // namespace
}  // namespace vm
