/*
 * Drives sermon material (Bible passages, responsive readings, hymns and hymn pictures) from an
 * input string into a Pages document and checks what arrives there. An insertion works in two
 * stages: the call itself renders the preview, raises the busy flag and sets a progress message,
 * and runPages() then carries out the paste and reports the outcome. Tests therefore check state
 * on both sides of runPages(), and also run it after a refusal to prove that no paste was left
 * waiting. Shared through the fixture are the state, display settings, templates, status line,
 * busy flag and clipboard, so values set early in a test still hold later in it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/Vellumark/pages/RichTextTestSupport.h"
#include "tests/Vellumark/sermon/SermonMaterialsFixture.h"

namespace vm {
namespace {

using MaterialKind = SermonMaterialKind;

// Rendering of 창 1:1-2 under the initial display settings: a heading, then one numbered line for
// each verse. Tests also compare against it to prove that a refused request left the preview
// untouched.
const QString kPassage =
    QStringLiteral("[개역한글 · 창세기 1장 1절 ~ 2절]\n1. 태초에 하나님이\n2. 땅이 혼돈하고");

// The resources are prepared in the constructor, because material that is not ready would end in a
// request to press again instead of an insertion.
class SermonMaterialInsertionTest : public test::SermonMaterialsFixture {
protected:
    SermonMaterialInsertionTest() { prepareInitialResources(); }

    // An accepted insertion returns with the busy flag up and its paste still to come, so follow
    // it with runPages(). A refused one has already set its message when this returns.
    void insert(MaterialKind kind, const QString& input) {
        state.setInput(kind, input);
        insertion.insertSermonMaterial(kind);
    }
    // A template whose first RTF item sets 14-point 나눔명조.
    static SavedTemplate styledTemplate(const QString& name) {
        // The plain item comes before the RTF item on purpose: a search that looked at the first
        // item alone would find no font. One test also relies on the RTF item being last, since it
        // removes it with removeLast().
        StoredPasteboardItem plain;
        plain.dataByType.insert(PagesRichTextCodec::stringType, "본문");
        StoredPasteboardItem rtf;
        const Font font{QStringLiteral("NanumMyeongjo"), QStringLiteral("나눔명조"),
                        QStringLiteral("나눔명조"), 14};
        rtf.dataByType.insert(PagesRichTextCodec::rtfType,
                              test::rtfOf(AttributedString(QStringLiteral("본문"), {{attr::font, font}})));
        return SavedTemplate{QUuid::createUuid(), name, {}, {plain, rtf}, {}};
    }
    // Paragraphs count from 0 and the heading is paragraph 0, so documentFont(1) reads the first
    // line of the body.
    Font documentFont(qsizetype paragraph) {
        return test::fontOf(test::paragraphAttributes(t.pages().content(), paragraph));
    }
};

TEST_F(SermonMaterialInsertionTest, APassageGoesInInTheDefaultStyleAndTheClipboardComesBack) {
    insert(MaterialKind::bible, QStringLiteral("창 1:1-2"));
    EXPECT_TRUE(busy.isSermonInserting());
    EXPECT_EQ(status.status(), QStringLiteral("Pages에 개역한글 성경구절 자료를 입력하는 중…"));
    EXPECT_EQ(state.sermonPreviewText(), kPassage);

    // The flag and the progress message had to be checked before this call, since the end of the
    // run lowers the one and replaces the other.
    runPages();
    EXPECT_FALSE(busy.isSermonInserting());
    // The stored "Apple SD 산돌고딕 Neo" is not installed: the message names the font used.
    EXPECT_EQ(
        status.status(),
        QStringLiteral("✅ 개역한글 성경구절 자료를 기본 서식 ‘System Sans 11pt’로 Pages에 입력했습니다."));
    EXPECT_TRUE(t.pages().text().startsWith(QStringLiteral("[개역한글 · 창세기 1장 1절 ~ 2절]\n")));
    EXPECT_TRUE(t.pages().text().contains(QStringLiteral("태초에 하나님이")));
    EXPECT_EQ(documentFont(1).postScriptName, QStringLiteral("SystemSans"));
    // The paste goes through the clipboard, so what the user had there must be put back
    // afterwards.
    EXPECT_EQ(clipboard(), kUserClipboard);
}

TEST_F(SermonMaterialInsertionTest, TheDefaultFontFallsBackByFamilyThenFontNameThenSystem) {
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    const double infinite = std::numeric_limits<double>::infinity();
    // Sizes are held between 8 and 72: 5 becomes 8, 90 becomes 72, and 12.7 passes unchanged.
    // Values that are not finite must be caught before clamping, because infinity has to give 8,
    // while a plain clamp would give 72.
    const struct {
        const char* name;
        double size;
        const char* postScriptName;
        const char* told;
        double pointSize;
    } cases[] = {
        {"나눔명조", 11, "NanumMyeongjo", "나눔명조", 11},
        {"NanumGothic-Bold", 5, "NanumGothic-Bold", "NanumGothic-Bold", 8},
        {"없는 글꼴", 90, "SystemSans", "System Sans", 72},
        {"나눔명조", 12.7, "NanumMyeongjo", "나눔명조", 12.7},
        {"나눔명조", notANumber, "NanumMyeongjo", "나눔명조", 8},
        {"나눔명조", infinite, "NanumMyeongjo", "나눔명조", 8},
    };
    for (const auto& c : cases) {
        display.setSermonDefaultFontName(QString::fromUtf8(c.name));
        display.setSermonDefaultFontSize(c.size);
        // The size is held twice, in the result and in its font, and both must carry the clamped
        // value. The name is the one shown to the user, which can differ from the PostScript name.
        const auto font = insertion.resolvedDefaultFont();
        EXPECT_EQ(font.font.postScriptName, QString::fromUtf8(c.postScriptName)) << c.name << c.size;
        EXPECT_EQ(font.name, QString::fromUtf8(c.told)) << c.name << c.size;
        EXPECT_EQ(font.pointSize, c.pointSize) << c.name << c.size;
        EXPECT_EQ(font.font.pointSize, c.pointSize) << c.name << c.size;
    }

    // The success message names the clamped size, whole.
    display.setSermonDefaultFontName(QStringLiteral("나눔명조"));
    display.setSermonDefaultFontSize(12.7);
    insert(MaterialKind::responsiveReading, QStringLiteral("교독문 1번"));
    runPages();
    // The message cuts 12.7 down to 12 rather than rounding it to 13. The resolved font itself
    // keeps the fraction, as the table above shows.
    EXPECT_EQ(status.status(),
              QStringLiteral("✅ 교독문 자료를 기본 서식 ‘나눔명조 12pt’로 Pages에 입력했습니다."));
    EXPECT_EQ(t.pages().text(), QStringLiteral("[교독문 1번] 시편 1편\n● 복 있는 사람은"));
    EXPECT_EQ(documentFont(1).postScriptName, QStringLiteral("NanumMyeongjo"));
}

TEST_F(SermonMaterialInsertionTest, LayoutNumbersAndVerseNumberSizesAreHeldWithinTheirBounds) {
    display.setSermonDefaultListLeadingIndent(-3);
    display.setSermonDefaultNumberTextGap(1);
    display.setSermonDefaultReferenceBodySpacing(60);
    // All three stored numbers are out of range and move to the nearest bound: the indent from -3
    // to 0, the gap from 1 to 2, the spacing from 60 to 48.
    EXPECT_EQ(insertion.sermonDefaultBibleLayout(), (BibleDefaultStyleLayout{0, 2, 48}));
    insert(MaterialKind::bible, QStringLiteral("창 1:1-2"));
    runPages();
    // The spacing belongs to the heading, paragraph 0, and the document must receive the clamped
    // 48 rather than the stored 60.
    EXPECT_EQ(test::paragraphStyleOf(test::paragraphAttributes(t.pages().content(), 0)).paragraphSpacing,
              48.0);

    // A separate verse number size exists just for a Bible passage set as continuous text with its
    // numbers shown. There it is held between 4 and 72, so 2 gives 4 and 100 gives 72. Changing
    // one of the three conditions gives no size, even though 9 is a valid value.
    const struct {
        MaterialKind kind;
        const char* body;
        bool numbers;
        double size;
        std::optional<double> expected;
    } cases[] = {
        {MaterialKind::bible, "줄글", true, 2, 4.0},
        {MaterialKind::bible, "줄글", true, 100, 72.0},
        {MaterialKind::bible, "줄글", true, 9, 9.0},
        {MaterialKind::bible, "줄글", false, 9, std::nullopt},
        {MaterialKind::bible, "절별 목록", true, 9, std::nullopt},
        {MaterialKind::responsiveReading, "줄글", true, 9, std::nullopt},
        {MaterialKind::hymn, "줄글", true, 9, std::nullopt},
    };
    for (const auto& c : cases) {
        display.setBibleBodyDisplayStyleRawValue(QString::fromUtf8(c.body));
        display.setBibleContinuousTextShowsVerseNumbers(c.numbers);
        display.setBibleContinuousVerseNumberFontSize(c.size);
        EXPECT_EQ(insertion.bibleContinuousVerseNumberPointSize(c.kind), c.expected) << c.body << c.size;
    }
}

TEST_F(SermonMaterialInsertionTest, TheChosenTemplateIsLookedUpFolderByFolder) {
    const SavedTemplate first = styledTemplate(QStringLiteral("첫 폴더 서식"));
    SavedTemplate twin = styledTemplate(QStringLiteral("같은 식별자"));
    // Two templates now share one identifier in different folders. The expected name below is that
    // of the first, so the search must go in folder order and stop at the first match.
    twin.id = first.id;
    const SavedTemplate second = styledTemplate(QStringLiteral("둘째 폴더 서식"));
    templates.setFolders({TemplateFolder{QUuid::createUuid(), QStringLiteral("하나"), {first}},
                          TemplateFolder{QUuid::createUuid(), QStringLiteral("둘"), {twin, second}}});
    const struct {
        std::optional<QUuid> chosen;
        std::optional<QString> found;
    } cases[] = {{std::nullopt, std::nullopt},
                 {QUuid::createUuid(), std::nullopt},
                 {first.id, first.name},
                 {second.id, second.name}};
    for (const auto& c : cases) {
        // Each kind of material has its own chosen template, so the hymn choice is what the lookup
        // for a hymn must read. No choice and an unknown identifier both give no template, without
        // an error.
        state.setHymnTemplateID(c.chosen);
        const auto found = insertion.selectedSermonTemplate(MaterialKind::hymn);
        EXPECT_EQ(found ? std::optional(found->name) : std::nullopt, c.found);
    }

    state.setBibleTemplateID(second.id);
    insert(MaterialKind::bible, QStringLiteral("창 1:1-2"));
    runPages();
    EXPECT_EQ(
        status.status(),
        QStringLiteral("✅ 개역한글 성경구절 자료에 ‘둘째 폴더 서식’ 서식을 적용해 Pages에 입력했습니다."));
    // Both the typeface and the 14 points can come only from the template's RTF item, which shows
    // that its style reached the body and not just the message.
    EXPECT_EQ(documentFont(1).postScriptName, QStringLiteral("NanumMyeongjo"));
    EXPECT_EQ(documentFont(1).pointSize, 14.0);

    // A template deleted after it was chosen counts as none.
    t.pages().setText(QString());
    state.setBibleTemplateID(QUuid::createUuid());
    insert(MaterialKind::bible, QStringLiteral("창 1:1-2"));
    runPages();
    EXPECT_TRUE(status.status().startsWith(QStringLiteral("✅ 개역한글 성경구절 자료를 기본 서식 ‘")));
}

TEST_F(SermonMaterialInsertionTest, ItemsThatCannotBeBuiltFailAfterTheHop) {
    SavedTemplate noRTF = styledTemplate(QStringLiteral("글자만"));
    // With the RTF item gone, the template holds plain text and HTML. HTML does not count as a
    // source of style, so the template cannot be applied.
    noRTF.pasteboardItems.removeLast();
    StoredPasteboardItem html;
    html.dataByType.insert(PagesRichTextCodec::htmlType, "<p>본문</p>");
    noRTF.pasteboardItems.append(html);
    templates.setFolders({TemplateFolder{QUuid::createUuid(), QStringLiteral("폴더"), {noRTF}}});
    state.setResponsiveReadingTemplateID(noRTF.id);

    insert(MaterialKind::responsiveReading, QStringLiteral("1"));
    // The request is accepted at first, with the usual progress message and the flag up. The
    // unusable template is found during the run, which must then lower the flag itself and paste
    // nothing.
    EXPECT_EQ(status.status(), QStringLiteral("Pages에 교독문 자료를 입력하는 중…"));
    EXPECT_TRUE(busy.isSermonInserting());
    runPages();
    EXPECT_EQ(status.status(),
              QStringLiteral("❌ ‘글자만’ 템플릿에는 적용할 수 있는 RTF 글자 서식이 없습니다."));
    EXPECT_FALSE(busy.isSermonInserting());
    EXPECT_EQ(t.pages().pastesHandled(), 0);

    // A hymn without lyrics still has its heading; nothing at all is refused as empty.
    const auto empty =
        insertion.pasteboardItems(RenderedBibleText{}, MaterialKind::hymn, std::nullopt, Font{});
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(empty.error().description(), QStringLiteral("적용할 설교자료가 비어 있습니다."));
}

TEST_F(SermonMaterialInsertionTest, ABlockedVerseNeverReachesPages) {
    // Verse 3 of this range is marked as needing a check, and one such verse blocks the whole
    // passage, including the sound verses around it.
    insert(MaterialKind::bible, QStringLiteral("창 1:1-4"));
    EXPECT_EQ(status.status(), QStringLiteral("⚠️ 본문 상태 확인이 필요한 절은 Pages 문서에 입력할 수 "
                                              "없습니다. 미리보기에서 위치와 상태를 "
                                              "확인해 주세요."));
    // The preview is still filled in, because the message sends the user there to find the blocked
    // verse.
    EXPECT_FALSE(state.sermonPreviewAllowsExport());
    EXPECT_TRUE(state.sermonPreviewText().contains(QStringLiteral("3. [확인 중]")));
    EXPECT_FALSE(busy.isSermonInserting());
    // Running the queue proves that the refusal left no paste behind.
    runPages();
    EXPECT_EQ(t.pages().pastesHandled(), 0);
    EXPECT_EQ(clipboard(), kUserClipboard);
}

TEST_F(SermonMaterialInsertionTest, RenderingFailuresAndBusyRefusals) {
    const QUuid scroll = state.sermonPreviewScrollRequest();
    insert(MaterialKind::bible, QStringLiteral("   "));
    EXPECT_EQ(status.status(), QStringLiteral("❌ 성경구절을 입력하세요."));
    EXPECT_TRUE(state.sermonPreviewText().isEmpty());

    // The insertion does not renew the scroll request; its preview still shows what goes in.
    insert(MaterialKind::bible, QStringLiteral("창 1:1-2"));
    EXPECT_EQ(state.sermonPreviewScrollRequest(), scroll);
    // While it runs, another insertion is refused and leaves the flag and the preview alone.
    insert(MaterialKind::bible, QStringLiteral("없는책 1:1"));
    EXPECT_EQ(status.status(),
              QStringLiteral("❌ 다른 Pages 작업이 진행 중입니다. 완료된 뒤 다시 시도하세요."));
    EXPECT_TRUE(busy.isSermonInserting());
    EXPECT_EQ(state.sermonPreviewText(), kPassage);
    // The picture insertion shares the same flag. Its refusal must not lower a flag that belongs
    // to the running insertion.
    controller.insertHymnImage();
    EXPECT_TRUE(busy.isSermonInserting());
    runPages();
    EXPECT_FALSE(busy.isSermonInserting());
    // One paste for three requests: the two refused ones were dropped, not queued for later.
    EXPECT_EQ(t.pages().pastesHandled(), 1);

    // Another Pages operation holds the bridge: the bridge's own message, the flag back.
    const auto token = t.services().pagesBridge->operationGate().begin();
    insert(MaterialKind::hymn, QStringLiteral("1"));
    runPages();
    EXPECT_EQ(status.status(),
              QStringLiteral("❌ 다른 Pages 작업이 진행 중입니다. 완료된 뒤 다시 시도하세요."));
    EXPECT_FALSE(busy.isSermonInserting());
    // The gate stays taken until its token is handed back.
    t.services().pagesBridge->operationGate().finish(*token);
}

// --- Hymn pictures -------------------------------------------------------------------------------

TEST_F(SermonMaterialInsertionTest, AHymnPictureIsPastedAsAPictureThatCannotBeConfirmed) {
    putHymnPicture(28);
    state.setHymnInput(QStringLiteral("28"));
    controller.insertHymnImage();
    EXPECT_EQ(status.status(), QStringLiteral("Pages에 찬송가 28장 사진을 입력하는 중…"));
    EXPECT_TRUE(busy.isSermonInserting());
    EXPECT_EQ(state.sermonPreviewText(),
              QStringLiteral("[찬송가 28장] <복의 근원 강림하사>\n복의 근원 강림하사"));
    ASSERT_TRUE(state.hymnPreviewImage());

    runPages();
    EXPECT_FALSE(busy.isSermonInserting());
    // The run ends with the message for a paste without text, although the next checks find the
    // picture in the document as a single attachment character. A caller cannot read this ❌ as
    // proof that nothing was inserted.
    EXPECT_EQ(status.status(), QStringLiteral("❌ ") + PagesMessages::pasteWithoutText);
    EXPECT_EQ(t.pages().text(), QString(QChar(attachmentCharacter)));
    EXPECT_NE(t.pages().content().attributeAt(attr::attachment, 0), nullptr);
    EXPECT_EQ(clipboard(), kUserClipboard);
}

TEST_F(SermonMaterialInsertionTest, APictureThatCannotBeFoundClearsOnlyThePictureFields) {
    putHymnPicture(28);
    const struct {
        const char* input;
        QString message;
    } cases[] = {{"   ", QStringLiteral("❌ 찬송가 번호를 입력하세요.")},
                 {"1", QStringLiteral("❌ 찬송가 1장 사진 파일을 앱에서 찾지 못했습니다.")}};
    for (const auto& c : cases) {
        // Each round first previews hymn 28, whose picture exists, so that there is a picture to
        // clear and lyrics that must survive.
        state.setHymnInput(QStringLiteral("28"));
        controller.previewSermonMaterial(MaterialKind::hymn);
        ASSERT_TRUE(state.hymnImagePreview());
        const QString lyrics = state.sermonPreviewText();
        state.setHymnInput(QString::fromUtf8(c.input));
        controller.insertHymnImage();
        EXPECT_EQ(status.status(), c.message);
        EXPECT_FALSE(state.hymnImagePreview());
        EXPECT_FALSE(state.hymnPreviewImage());
        EXPECT_EQ(state.sermonPreviewText(), lyrics);
        EXPECT_FALSE(busy.isSermonInserting());
    }
    runPages();
    EXPECT_EQ(t.pages().pastesHandled(), 0);

    // While the hymns are still being prepared nothing is pasted.
    preparation.cancelSermonResourcePreparation(SermonDataResource::hymns());
    controller.insertHymnImage();
    EXPECT_EQ(status.status(), QStringLiteral("찬송가 자료를 준비하고 있습니다. 완료 후 다시 눌러 주세요."));
    EXPECT_FALSE(busy.isSermonInserting());
}

}  // namespace
}  // namespace vm
