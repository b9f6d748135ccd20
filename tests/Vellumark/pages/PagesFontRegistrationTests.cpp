/*
 * Tests the two ways fonts get registered for Pages: prepareInstalledFonts walks the font folders
 * once, and registerFontsReferenced looks up the names in an RTF font table. The tests lay out
 * files under a temporary root, mostly in a user and a computer folder, run one of the two and
 * read what RecordingFontRegistry noted. Its font index starts empty, so a name is known only
 * after a file that holds it has been registered.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Vellumark/pages/PagesBridge.h"
#include "Vellumark/pages/PagesFontRegistration.h"
#include "platform/desktop/FontRegistry.h"
#include "tests/support/TestServices.h"

namespace vm {
namespace {

const QString kDejaVuSans = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
const QString kDejaVuSerif = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
const QString kDejaVuSansMono = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");

// Held in a base class because bases are built in the order listed, before any member. The index
// must exist when FontRegistry's constructor receives it; as a plain member it would not yet be
// constructed.
struct PrivateFontIndex {
    FontIndex privateFonts{QList<FontFace>{}};
};

// A registry over a private, empty font index that records what it is asked.
class RecordingFontRegistry final : private PrivateFontIndex, public FontRegistry {
public:
    RecordingFontRegistry() : FontRegistry(privateFonts) {}

    bool isAvailable(const QString& name) const override {
        ++availabilityChecks;
        return FontRegistry::isAvailable(name);
    }
    bool registerFontsForURL(const QString& path) override {
        // Noted before the real call, so a file that cannot be registered still shows up in the
        // list.
        registered.append(path);
        return FontRegistry::registerFontsForURL(path);
    }
    QList<FontFace> facesInFile(const QString& path) const override {
        opened.append(path);
        return FontRegistry::facesInFile(path);
    }

    mutable int availabilityChecks = 0;
    QStringList registered;
    mutable QStringList opened;
};

class PagesFontRegistrationTest : public ::testing::Test {
public:
    // Order matters: user and computer are computed from root, and registration comes after fonts
    // so that the registry it was given outlives it.
    QTemporaryDir root;
    QString user = root.filePath(QStringLiteral("user"));
    QString computer = root.filePath(QStringLiteral("computer"));
    RecordingFontRegistry fonts;
    PagesFontRegistration registration;

    PagesFontRegistrationTest() {
        registration.setRegistry(fonts);
        registration.setFontFolders({user, computer});
    }

    // A file at `relative` below the root: a copy of a real font, or bytes that are none.
    QString place(const QString& relative, const QString& fontFile = {}) {
        const QString path = root.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        if (fontFile.isEmpty()) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not a font");
        } else {
            EXPECT_TRUE(QFile::copy(fontFile, path));
        }
        return path;
    }

    static QByteArray rtfNaming(const QByteArray& fontTable) {
        return "{\\rtf1\\ansi{\\fonttbl" + fontTable + "}\\f0\\fs24 본문}";
    }
};

TEST_F(PagesFontRegistrationTest, SweepRegistersEveryFontFileOnceAndSkipsHiddenOnes) {
    // Only this one is a real font; the others hold placeholder bytes, yet the font files among
    // them must still be tried. The upper-case extension has to match too. In the expected order a
    // folder's own files come by name, Old before Top, ahead of its subfolders.
    const QString top = place(QStringLiteral("user/Top.TTF"), kDejaVuSans);
    const QString nested = place(QStringLiteral("user/sub/deeper/Nested.otf"));
    const QString suitcase = place(QStringLiteral("user/Old.dfont"));
    place(QStringLiteral("user/.Hidden.ttf"));
    place(QStringLiteral("user/.cache/InHidden.ttf"));
    place(QStringLiteral("user/readme.txt"));
    const QString collection = place(QStringLiteral("computer/Set.ttc"));

    registration.prepareInstalledFonts();
    EXPECT_TRUE(registration.didRegisterInstalledFonts());
    // The user's folder first, then the computer's; failures do not stop the walk.
    EXPECT_EQ(fonts.registered, (QStringList{suitcase, top, nested, collection}));
    EXPECT_TRUE(fonts.isAvailable(QStringLiteral("DejaVuSans")));

    registration.prepareInstalledFonts();
    EXPECT_EQ(fonts.registered.size(), 4);
}

TEST_F(PagesFontRegistrationTest, TheBridgeSweepsOnlyOutsideTestMode) {
    place(QStringLiteral("user/Top.ttf"), kDejaVuSans);
    for (const bool testing : {true, false}) {
        SCOPED_TRACE(testing);
        test::TestServices::Options options;
        if (testing) options.environment.insert(QStringLiteral("VELLUMARK_TESTING"), QStringLiteral("1"));
        test::TestServices t(options);
        RecordingFontRegistry registry;
        PagesBridge& bridge = *t.services().pagesBridge;
        bridge.fontRegistration().setRegistry(registry);
        bridge.fontRegistration().setFontFolders({user});
        // Called twice to show that the sweep runs once outside test mode: one font file, one
        // registration. In test mode the flag stays false too, since nothing was swept.
        bridge.prepareInstalledFonts();
        bridge.prepareInstalledFonts();
        EXPECT_EQ(registry.registered.size(), testing ? 0 : 1);
        EXPECT_EQ(bridge.fontRegistration().didRegisterInstalledFonts(), !testing);
    }
}

TEST_F(PagesFontRegistrationTest, TemplateFontNamesAreTakenWholeAndTriedOnce) {
    // "맑은 고딕" in code page 949 and a name with spaces and a trailing blank.
    const QString korean = place(QStringLiteral("user/맑은 고딕.ttf"), kDejaVuSans);
    const QString spaced = place(QStringLiteral("computer/My Serif Font.ttf"), kDejaVuSerif);
    // The escapes are bytes in code page 949: b8 bc is 맑, c0 ba is 은, b0 ed is 고 and b5 f1 is 딕.
    // Entries f1 and f2 differ only in the blank before the semicolon and must count as one name,
    // so four entries give three names and two registered files.
    const QByteArray rtf = rtfNaming(
        "\\f0\\fnil\\fcharset129 \\'b8\\'bc\\'c0\\'ba \\'b0\\'ed\\'b5\\'f1;"
        "\\f1\\froman\\fcharset0 My Serif Font ;\\f2\\froman\\fcharset0 My Serif Font;\\f3\\fnil Missing "
        "Font;");

    registration.registerFontsReferenced(rtf);
    EXPECT_EQ(fonts.registered, (QStringList{korean, spaced}));
    EXPECT_EQ(registration.registeredTemplateFontNames(),
              (QSet<QString>{QStringLiteral("맑은 고딕"), QStringLiteral("My Serif Font"),
                             QStringLiteral("Missing Font")}));

    // Nothing is tried again, not even the name that was never found.
    const int checks = fonts.availabilityChecks;
    const qsizetype opened = fonts.opened.size();
    registration.registerFontsReferenced(rtf);
    EXPECT_EQ(fonts.registered.size(), 2);
    EXPECT_EQ(fonts.availabilityChecks, checks);
    EXPECT_EQ(fonts.opened.size(), opened);
}

TEST_F(PagesFontRegistrationTest, AKnownFontIsRecordedWithoutTouchingAFile) {
    ASSERT_TRUE(fonts.registerFontsForURL(place(QStringLiteral("elsewhere/a.ttf"), kDejaVuSans)));
    fonts.registered.clear();
    // The file has the right name but holds another font. Were the folders searched before the
    // registry is asked, it would be registered and show up in the list.
    place(QStringLiteral("user/DejaVuSans.ttf"), kDejaVuSerif);
    registration.registerFontsReferenced(rtfNaming("\\f0\\fswiss DejaVuSans;"));
    EXPECT_TRUE(fonts.registered.isEmpty());
    EXPECT_TRUE(fonts.opened.isEmpty());
    EXPECT_TRUE(registration.registeredTemplateFontNames().contains(QStringLiteral("DejaVuSans")));
}

TEST_F(PagesFontRegistrationTest, NamedSearchOrderAndFullSearch) {
    // For a name N: N.ttf in the user's folder comes before N.otf there and before the
    // computer's folder.
    const QString first = place(QStringLiteral("user/Psalm.ttf"), kDejaVuSans);
    place(QStringLiteral("user/Psalm.otf"));
    place(QStringLiteral("computer/Psalm.ttf"), kDejaVuSansMono);
    // All three files bear the name, so only the order decides. The font inside user/Psalm.ttf is
    // really DejaVu Sans: a matching file name is enough, and no file is opened to read its faces.
    registration.registerFontsReferenced(rtfNaming("\\f0 Psalm;"));
    EXPECT_EQ(fonts.registered, QStringList{first});
    EXPECT_TRUE(fonts.opened.isEmpty());

    // A file named otherwise is found through its PostScript or full name; a suitcase file
    // is never looked at by name.
    place(QStringLiteral("user/DejaVu Serif.dfont"));
    const QString renamed = place(QStringLiteral("computer/fonts/serif-regular.ttf"), kDejaVuSerif);
    fonts.registered.clear();
    // Apart from the suitcase no file is called DejaVu Serif, so the match must come from the
    // names inside the fonts. This asks by full name; the check below uses the PostScript name.
    registration.registerFontsReferenced(rtfNaming("\\f0 DejaVu Serif;"));
    EXPECT_EQ(fonts.registered, QStringList{renamed});
    EXPECT_TRUE(fonts.isAvailable(QStringLiteral("DejaVuSerif")));
    EXPECT_TRUE(fonts.opened.filter(QStringLiteral(".dfont")).isEmpty());
}

TEST_F(PagesFontRegistrationTest, ANameCannotLeadTheSearchOutOfTheFontFolders) {
    place(QStringLiteral("outside/Evil.ttf"), kDejaVuSans);
    // The name points from a font folder to a real font beside it. One check looks at the calls
    // made, the other at the index itself.
    registration.registerFontsReferenced(rtfNaming("\\f0 ../outside/Evil;"));
    EXPECT_TRUE(fonts.registered.isEmpty());
    EXPECT_FALSE(fonts.isAvailable(QStringLiteral("DejaVuSans")));
}

}  // namespace
}  // namespace vm
