/*
 * Exercises the controller behind the sermon helper: rendering input into a preview, copying or
 * dismissing it, choosing templates and translations, and filling the Bible picker. Input and
 * display settings go into shared state, a controller call renders from them, and the result is
 * read back from the preview fields, the status line and the clipboard. Material has to be
 * prepared first; a request for material that is not ready starts the preparation and asks the
 * user to press again, and settle() lets that preparation finish. Several tests put a neutral word
 * into the status line beforehand to prove that a call said nothing.
 */
#include <gtest/gtest.h>

#include "tests/Vellumark/sermon/SermonMaterialsFixture.h"

namespace vm {
namespace {

using namespace Qt::StringLiterals;
using Kind = SermonResourcePreparationState::Kind;
using MaterialKind = SermonMaterialKind;

// Starts with the initial resources prepared. Tests that need one not ready cancel it again or
// pick a translation outside that set.
class SermonMaterialsControllerTest : public test::SermonMaterialsFixture {
protected:
    SermonMaterialsControllerTest() { prepareInitialResources(); }

    // Previews `input` of `kind`; gives the preview text, or "! " and the status line when the
    // preview did not change.
    QString previewOf(MaterialKind kind, const QString& input) {
        state.setInput(kind, input);
        const QString before = state.sermonPreviewText();
        controller.previewSermonMaterial(kind);
        // Unchanged text alone does not mean failure, since previewing the same input twice gives
        // the same text. The ❌ in the status line tells the two apart.
        if (state.sermonPreviewText() == before && status.status().startsWith(QStringLiteral("❌")))
            return QStringLiteral("! ") + status.status();
        return state.sermonPreviewText();
    }
    // Writes the fields directly, because a calendar reading does not come from the input box. It
    // has no source query, so there is nothing to render it from again, and copying or a display
    // change must leave its text alone.
    void showCalendarReading() {
        state.setSermonPreviewKind(MaterialKind::bible);
        state.setSermonPreviewText(QStringLiteral("[교회력] 읽기"));
        state.setSermonPreviewIsChurchCalendarReading(true);
        state.setSermonPreviewChurchCalendarNotices({QStringLiteral("괄호 구간 제외")});
        state.setSermonPreviewSourceQuery(std::nullopt);
    }
};

// --- Rendering and previews ------------------------------------------------------------------------

TEST_F(SermonMaterialsControllerTest, InputBecomesMaterialOrAMessage) {
    const struct {
        MaterialKind kind;
        const char* input;
        QString expected;
    } cases[] = {
        {MaterialKind::bible, "창 1:1-2",
         u"[개역한글 · 창세기 1장 1절 ~ 2절]\n1. 태초에 하나님이\n2. 땅이 혼돈하고"_s},
        // Lines are rendered one by one; blank ones are skipped.
        {MaterialKind::bible, "창 1:1\n   \n마 5:1",
         u"[개역한글 · 창세기 1장 1절]\n1. 태초에 하나님이\n\n[개역한글 · 마태복음 5장 1절]\n1. 예수께서 무리를 보시고"_s},
        // One line that names no book fails the whole input, and the preview stays.
        {MaterialKind::bible, "마 5:2\n없는책 1:1",
         u"! ❌ 개역한글에서 성경 이름을 찾지 못했습니다. 예: 창세기 11장 1-2절 또는 Gen 11:1-2"_s},
        {MaterialKind::bible, "  \n ", u"! ❌ 성경구절을 입력하세요."_s},
        {MaterialKind::responsiveReading, "교독문 1번", u"[교독문 1번] 시편 1편\n● 복 있는 사람은"_s},
        {MaterialKind::responsiveReading, " ", u"! ❌ 교독문 번호를 입력하세요."_s},
        {MaterialKind::responsiveReading, "교독문 9번", u"! ❌ 교독문 번호를 확인해 주세요. 예: 교독문 1번"_s},
        {MaterialKind::hymn, "", u"! ❌ 찬송가 번호를 입력하세요."_s},
        {MaterialKind::hymn, "찬송가 1장", u"[찬송가 1장] <만복의 근원>\n만복의 근원 하나님"_s},
    };
    // The preview carries over from one row to the next, so a failing row also shows that the text
    // of the row before it survived.
    for (const auto& c : cases) {
        EXPECT_EQ(previewOf(c.kind, QString::fromUtf8(c.input)), c.expected) << c.input;
    }
}

TEST_F(SermonMaterialsControllerTest, APreviewFillsEveryFieldAndNamesTheMaterial) {
    // A leftover picture and the old scroll request are set up so that the Bible preview can be
    // seen to clear the one and renew the other.
    state.setHymnImagePreview(HymnImageResource{28, QStringLiteral("옛 사진"), QStringLiteral("/x.jpg")});
    const QUuid scroll = state.sermonPreviewScrollRequest();
    state.setBibleReferenceInput(QStringLiteral("마 5:1-5"));
    controller.previewSermonMaterial(MaterialKind::bible);
    EXPECT_EQ(status.status(), QStringLiteral("✅ 개역한글 성경구절 자료를 찾았습니다."));
    EXPECT_EQ(state.sermonPreviewKind(), MaterialKind::bible);
    EXPECT_EQ(state.sermonPreviewBibleTranslation(), BibleTranslation::koreanRevised);
    EXPECT_FALSE(state.hymnImagePreview());
    EXPECT_NE(state.sermonPreviewScrollRequest(), scroll);
    EXPECT_EQ(state.sermonPreviewSourceQuery(), QStringLiteral("마 5:1-5"));
    // The merged span's missing verse is noted but blocks nothing.
    ASSERT_EQ(state.sermonPreviewBibleContentQualityNotices().size(), 1);
    EXPECT_TRUE(state.sermonPreviewAllowsExport());

    // The second preview is of another kind, so the translation and the notices of the Bible
    // passage must be cleared and not carried over.
    state.setResponsiveReadingInput(QStringLiteral("7"));
    controller.previewSermonMaterial(MaterialKind::responsiveReading);
    EXPECT_EQ(status.status(), QStringLiteral("✅ 교독문 자료를 찾았습니다."));
    EXPECT_FALSE(state.sermonPreviewBibleTranslation());
    EXPECT_TRUE(state.sermonPreviewBibleContentQualityNotices().isEmpty());
}

TEST_F(SermonMaterialsControllerTest, DisplaySettingsAreReadAsStoredAndOddValuesFallBack) {
    // Unknown values fall back to the full book name, the verse list and the 1절 number form. The
    // first row shows that the number style has no effect on a list, which keeps its 1. form even
    // with 16절 stored.
    const struct {
        const char* referenceStyle;
        const char* bodyStyle;
        const char* numberStyle;
        QString expected;
    } cases[] = {
        {"줄임말", "절별 목록", "16절", u"[개역한글 · 창1:1-2]\n1. 태초에 하나님이\n2. 땅이 혼돈하고"_s},
        {"아무거나", "아무거나", "아무거나",
         u"[개역한글 · 창세기 1장 1절 ~ 2절]\n1. 태초에 하나님이\n2. 땅이 혼돈하고"_s},
        {"전체 이름", "줄글", "아무거나",
         u"[개역한글 · 창세기 1장 1절 ~ 2절]\n1절 태초에 하나님이 2절 땅이 혼돈하고"_s},
        {"전체 이름", "줄글", "16.",
         u"[개역한글 · 창세기 1장 1절 ~ 2절]\n1. 태초에 하나님이 2. 땅이 혼돈하고"_s},
    };
    for (const auto& c : cases) {
        // The setters take any string, so the fallback happens when the text is rendered and not
        // when the setting is stored.
        display.setBibleReferenceDisplayStyleRawValue(QString::fromUtf8(c.referenceStyle));
        display.setBibleBodyDisplayStyleRawValue(QString::fromUtf8(c.bodyStyle));
        display.setBibleContinuousVerseNumberStyleRawValue(QString::fromUtf8(c.numberStyle));
        EXPECT_EQ(previewOf(MaterialKind::bible, QStringLiteral("창 1:1-2")), c.expected) << c.referenceStyle;
    }
}

TEST_F(SermonMaterialsControllerTest, AHymnPreviewTellsWhetherItsPictureWasFound) {
    putHymnPicture(28);
    state.setHymnInput(QStringLiteral("28"));
    controller.previewSermonMaterial(MaterialKind::hymn);
    EXPECT_EQ(status.status(), QStringLiteral("✅ 찬송가 가사와 사진 자료를 찾았습니다."));
    ASSERT_TRUE(state.hymnImagePreview());
    EXPECT_EQ(state.hymnImagePreview()->title, QStringLiteral("복의 근원 강림하사"));
    ASSERT_TRUE(state.hymnPreviewImage());
    // The picture is decoded during the preview, so its pixel size is already known here.
    EXPECT_EQ(state.hymnPreviewImage()->size(), QSize(8, 6));

    // Hymn 5 has neither lyrics nor a picture. The heading alone still counts as found text, so
    // the result is a warning rather than a failure, and the picture of hymn 28 must go.
    state.setHymnInput(QStringLiteral("5"));
    controller.previewSermonMaterial(MaterialKind::hymn);
    EXPECT_EQ(
        status.status(),
        QStringLiteral("⚠️ 찬송가 가사는 찾았지만 사진을 불러오지 못했습니다."));
    EXPECT_EQ(state.sermonPreviewText(), QStringLiteral("[찬송가 5장] <이 세상의 모든 죄를>"));
    EXPECT_FALSE(state.hymnImagePreview());
    EXPECT_FALSE(state.hymnPreviewImage());
}

TEST_F(SermonMaterialsControllerTest, ThePictureLookupAndItsFailures) {
    putHymnPicture(28, /*decodable=*/false);
    // Four separate failures, from the input to the file: no number, a number that names no hymn,
    // a known hymn without a file, and a file that exists but cannot be decoded. The errors come
    // without the ❌, which the insertion adds when it shows them.
    const struct {
        const char* input;
        QString message;
    } cases[] = {
        {"  ", u"찬송가 번호를 입력하세요."_s},
        {"99", u"찬송가 번호를 확인해 주세요. 예: 찬송가 1장"_s},
        {"1", u"찬송가 1장 사진 파일을 앱에서 찾지 못했습니다."_s},
        {"28", u"찬송가 28장 사진 파일을 열지 못했습니다."_s},
    };
    for (const auto& c : cases) {
        state.setHymnInput(QString::fromUtf8(c.input));
        const auto picture = controller.resolvedHymnImagePreview();
        ASSERT_FALSE(picture.has_value()) << c.input;
        EXPECT_EQ(picture.error().description(), c.message) << c.input;
    }
}

TEST_F(SermonMaterialsControllerTest, ResourcesNotReadyAreStartedAndThePersonAskedToPressAgain) {
    // Cancelling makes the hymns count as not ready again, though the fixture had prepared them.
    preparation.cancelSermonResourcePreparation(SermonDataResource::hymns());
    state.setHymnInput(QStringLiteral("1"));
    controller.previewSermonMaterial(MaterialKind::hymn);
    EXPECT_EQ(status.status(), QStringLiteral("찬송가 자료를 준비하고 있습니다. 완료 후 다시 눌러 주세요."));
    EXPECT_TRUE(state.sermonPreviewText().isEmpty());
    // Finishing the preparation does not bring up the preview by itself; the user has to press
    // again, as the message says.
    settle(SermonDataResource::hymns());
    controller.previewSermonMaterial(MaterialKind::hymn);
    EXPECT_EQ(state.sermonPreviewKind(), MaterialKind::hymn);

    // A failed resource is tried again without retry, and fails again from the service's memory.
    const auto kjv = SermonDataResource::bible(BibleTranslation::kjv);
    preparation.prepareSermonResource(kjv, false);
    settle(kjv);
    ASSERT_EQ(preparation.sermonResourcePreparationState(kjv).kind, Kind::failed);
    // Sets the translation on the state directly, which skips the resets and the loading that
    // selectBibleTranslation() would do.
    state.setBibleTranslation(BibleTranslation::kjv);
    // The false result tells the caller to stop. The resource has still moved from failed to
    // loading, so asking is enough to start another attempt.
    EXPECT_FALSE(controller.continueWhenSermonResourceIsReady(MaterialKind::bible));
    EXPECT_EQ(status.status(),
              QStringLiteral("KJV 성경 자료를 준비하고 있습니다. 완료 후 다시 눌러 주세요."));
    EXPECT_EQ(preparation.sermonResourcePreparationState(kjv).kind, Kind::loading);
    settle(kjv);
    EXPECT_EQ(preparation.sermonResourcePreparationState(kjv).kind, Kind::failed);
}

TEST_F(SermonMaterialsControllerTest, ARetryOfTheWorkspaceBibleReloadsThePickerBooks) {
    // The workspace uses 개역한글 at this point, so preparing NIV again must not put its books into
    // the picker. The second retry is for the selected translation and does fill it.
    controller.retrySermonResource(SermonDataResource::bible(BibleTranslation::niv));
    settle(SermonDataResource::bible(BibleTranslation::niv));
    EXPECT_EQ(status.status(), QStringLiteral("✅ NIV 성경 자료를 다시 준비했습니다."));
    EXPECT_TRUE(state.bibleQuickBooks().isEmpty());

    controller.retrySermonResource(SermonDataResource::bible(BibleTranslation::koreanRevised));
    settle(SermonDataResource::bible(BibleTranslation::koreanRevised));
    EXPECT_EQ(status.status(), QStringLiteral("✅ 개역한글 성경 자료를 다시 준비했습니다."));
    EXPECT_EQ(state.bibleQuickBooks().size(), 3);
}

// --- Copy and dismiss ---------------------------------------------------------------------------------

TEST_F(SermonMaterialsControllerTest, ACopyFollowsTheEditedInputExceptForACalendarReading) {
    previewOf(MaterialKind::bible, QStringLiteral("창 1:1"));
    state.setBibleReferenceInput(QStringLiteral("창 1:2"));
    // The copy renders the current input first, so verse 2 reaches the clipboard although verse 1
    // was on show. Preview and source query move along with it, which keeps the screen and the
    // clipboard the same.
    controller.copySermonPreview();
    EXPECT_EQ(status.status(), QStringLiteral("✅ 설교작성 도우미의 미리보기를 복사했습니다."));
    EXPECT_EQ(clipboard(), QStringLiteral("[개역한글 · 창세기 1장 2절]\n2. 땅이 혼돈하고"));
    EXPECT_EQ(state.sermonPreviewText(), clipboard());
    EXPECT_EQ(state.sermonPreviewSourceQuery(), QStringLiteral("창 1:2"));
    ASSERT_EQ(t.pasteboard().items().size(), 1);
    EXPECT_EQ(t.pasteboard().items()[0].types.size(), 1);  // plain text only

    // The input box still holds 창 1:2. Rendering from it here would replace the calendar reading
    // with that verse.
    showCalendarReading();
    controller.copySermonPreview();
    EXPECT_EQ(clipboard(), QStringLiteral("[교회력] 읽기"));
    EXPECT_TRUE(state.sermonPreviewIsChurchCalendarReading());
    EXPECT_EQ(state.sermonPreviewChurchCalendarNotices(), QStringList{QStringLiteral("괄호 구간 제외")});
}

TEST_F(SermonMaterialsControllerTest, ACopyIsRefusedForBlockingNoticesAndWhileAPagesOperationRuns) {
    previewOf(MaterialKind::bible, QStringLiteral("창 1:1"));
    state.setBibleReferenceInput(QStringLiteral("창 1:2-4"));
    // Rendering comes before the check, so the preview now shows the blocked range while the
    // clipboard keeps what the user had.
    controller.copySermonPreview();
    EXPECT_EQ(status.status(),
              QStringLiteral(
                  "⚠️ 본문 상태 확인이 필요한 미리보기는 복사할 수 없습니다."));
    EXPECT_TRUE(state.sermonPreviewText().contains(QStringLiteral("3. [확인 중]")));
    EXPECT_FALSE(state.sermonPreviewAllowsExport());
    EXPECT_EQ(clipboard(), kUserClipboard);

    // A copy never lands between an insertion's paste keystroke and Pages reading it.
    state.setBibleReferenceInput(QStringLiteral("창 1:1"));
    // The gate is taken by hand to act as a running Pages operation. It must be handed back before
    // the next step, or the failing write would never be reached.
    const auto token = t.services().pagesBridge->operationGate().begin();
    controller.copySermonPreview();
    EXPECT_EQ(status.status(),
              QStringLiteral("❌ 다른 Pages 작업이 진행 중입니다. 완료된 뒤 다시 복사하세요."));
    EXPECT_EQ(clipboard(), kUserClipboard);
    t.services().pagesBridge->operationGate().finish(*token);

    // With the gate free the copy gets as far as the clipboard, and a failed write must be
    // reported without losing the old contents.
    t.pasteboard().failNextWrites(1);
    controller.copySermonPreview();
    EXPECT_EQ(status.status(), QStringLiteral("❌ 내용을 클립보드에 복사하지 못했습니다."));
    EXPECT_EQ(clipboard(), kUserClipboard);
}

TEST_F(SermonMaterialsControllerTest, LyricsCopiedForAnotherHymnTakeThatHymnsPicture) {
    putHymnPicture(28);
    previewOf(MaterialKind::hymn, QStringLiteral("28"));
    ASSERT_EQ(state.hymnImagePreview()->number, 28);
    state.setHymnInput(QStringLiteral("1"));
    // The copy renders hymn 1, which has no picture here. Keeping the picture of hymn 28 would
    // show it beside the wrong lyrics.
    controller.copySermonPreview();
    EXPECT_EQ(clipboard(), QStringLiteral("[찬송가 1장] <만복의 근원>\n만복의 근원 하나님"));
    EXPECT_FALSE(state.hymnImagePreview());
    EXPECT_FALSE(state.hymnPreviewImage());

    state.setHymnInput(QStringLiteral("28"));
    // Copying also works in the other direction and looks the picture up again, without a preview
    // in between.
    controller.copySermonPreview();
    ASSERT_TRUE(state.hymnImagePreview());
    EXPECT_EQ(state.hymnImagePreview()->number, 28);
}

TEST_F(SermonMaterialsControllerTest, DismissEmptiesThePreviewAndNothingIsLeftToCopy) {
    // An empty preview allows export, so this flag alone does not tell whether there is something
    // to copy.
    EXPECT_TRUE(state.sermonPreviewAllowsExport());
    putHymnPicture(28);
    previewOf(MaterialKind::hymn, QStringLiteral("28"));
    const QUuid scroll = state.sermonPreviewScrollRequest();
    // Closing twice must be harmless and give the same message, even when the preview is already
    // empty.
    for (int i = 0; i < 2; ++i) {
        controller.dismissSermonPreview();
        EXPECT_EQ(status.status(), QStringLiteral("미리보기를 닫았습니다."));
    }
    EXPECT_TRUE(state.sermonPreviewText().isEmpty());
    EXPECT_FALSE(state.sermonPreviewKind());
    EXPECT_FALSE(state.hymnImagePreview());
    EXPECT_FALSE(state.sermonPreviewSourceQuery());
    EXPECT_EQ(state.sermonPreviewScrollRequest(), scroll);

    status.setStatus(QStringLiteral("그대로"));
    // With nothing on show both copies return silently: no message, and the clipboard is not
    // touched.
    controller.copySermonPreview();
    controller.copyHymnImagePreview();
    EXPECT_EQ(status.status(), QStringLiteral("그대로"));
    EXPECT_EQ(clipboard(), kUserClipboard);
}

TEST_F(SermonMaterialsControllerTest, TheShownPictureIsCopiedToTheClipboard) {
    putHymnPicture(28);
    previewOf(MaterialKind::hymn, QStringLiteral("찬송가 28장"));
    controller.copyHymnImagePreview();
    EXPECT_EQ(status.status(), QStringLiteral("✅ 찬송가 28장 사진을 복사했습니다."));
    ASSERT_EQ(t.pasteboard().items().size(), 1);
    // One item offers the picture in three forms, so the receiving program can choose, whereas
    // copied lyrics carry a single plain text type.
    EXPECT_EQ(t.pasteboard().items()[0].types.size(), 3);
}

// --- Templates, translation and display ----------------------------------------------------------------

TEST_F(SermonMaterialsControllerTest, TemplateChoicesAreStoredAndRestoredWhileTheirTemplateExists) {
    const QUuid kept = QUuid::createUuid();
    const QUuid deleted = QUuid::createUuid();
    templates.setFolders({TemplateFolder{QUuid::createUuid(), QStringLiteral("빈 폴더"), {}},
                          TemplateFolder{QUuid::createUuid(),
                                         QStringLiteral("주보"),
                                         {SavedTemplate{kept, QStringLiteral("본문"), {}, {}, {}}}}});
    const QSet<QUuid> ids{kept};
    // A stored choice is restored if it is an identifier without braces, in either letter case,
    // whose template still exists. The last row is stricter than QUuid's own parser, which accepts
    // braces.
    const struct {
        QString stored;
        std::optional<QUuid> restored;
    } cases[] = {{QString(), std::nullopt},
                 {QStringLiteral("본문"), std::nullopt},
                 {deleted.toString(QUuid::WithoutBraces), std::nullopt},
                 {kept.toString(QUuid::WithoutBraces), kept},
                 {kept.toString(QUuid::WithoutBraces).toUpper(), kept},
                 {kept.toString(), std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(SermonMaterialsController::restoredTemplateID(c.stored, ids), c.restored)
            << c.stored.toStdString();

    // The choice is written in capitals without braces, one of the forms the table above accepts.
    controller.setSermonTemplateID(MaterialKind::hymn, kept);
    EXPECT_EQ(t.preferences().stringValue(SermonMaterialsState::storedHymnTemplateIDKey),
              kept.toString(QUuid::WithoutBraces).toUpper());
    // Choosing no template stores an empty string, which restores as no choice.
    controller.setSermonTemplateID(MaterialKind::bible, std::nullopt);
    EXPECT_EQ(t.preferences().stringValue(SermonMaterialsState::storedBibleTemplateIDKey), QString());
    // Written straight to the preferences, to give the state created below a choice whose template
    // no longer exists.
    t.preferences().setString(SermonMaterialsState::storedResponsiveReadingTemplateIDKey,
                              deleted.toString(QUuid::WithoutBraces));

    // The next launch.
    SermonMaterialsState next(&t.preferences());
    SermonMaterialsController restored(SermonMaterialsContext{
        next, preparation, display, templates, status, busy, *t.services().pagesBridge, t.queue(), access()});
    restored.restoreSermonTemplateSelections();
    EXPECT_EQ(next.hymnTemplateID(), kept);
    EXPECT_FALSE(next.bibleTemplateID());
    EXPECT_FALSE(next.responsiveReadingTemplateID());
    // A choice whose template is gone stays stored.
    EXPECT_EQ(next.storedResponsiveReadingTemplateID(), deleted.toString(QUuid::WithoutBraces));
}

TEST_F(SermonMaterialsControllerTest, SwitchingTranslationResetsWhatDependsOnIt) {
    controller.loadBibleQuickBooks();
    ASSERT_EQ(state.bibleQuickBooks().size(), 3);
    state.setSelectedBibleQuickBookID(QStringLiteral("창세기"));
    state.setSelectedBibleQuickChapters({1});
    state.setBibleReferenceInput(QStringLiteral("창세기 1장"));

    // Nothing visible in a Bible preview of empty text, but its fields are cleared all the same.
    state.setSermonPreviewKind(MaterialKind::bible);
    state.setSermonPreviewIsChurchCalendarReading(true);
    // The plain message is expected because the preview had no text, so there was none to report
    // as cleared.
    controller.selectBibleTranslation(BibleTranslation::catholic);
    EXPECT_EQ(status.status(), QStringLiteral("✅ 성경 번역본을 가톨릭 성경으로 선택했습니다."));
    EXPECT_FALSE(state.sermonPreviewKind());
    EXPECT_FALSE(state.sermonPreviewIsChurchCalendarReading());
    EXPECT_FALSE(state.selectedBibleQuickBookID());
    EXPECT_TRUE(state.selectedBibleQuickChapters().empty());
    // The typed reference survives, as it can be looked up in the new translation too, while the
    // picker's book and chapters are dropped.
    EXPECT_EQ(state.bibleReferenceInput(), QStringLiteral("창세기 1장"));
    // The new Bible is not ready yet, so the picker is emptied rather than left showing books of
    // the old translation.
    EXPECT_TRUE(state.bibleQuickBooks().isEmpty());

    // The apocrypha cannot stay selected after a switch to 개역한글, so the choice falls back to the
    // Old Testament. A New Testament choice is kept further down, so the fallback is not a general
    // reset.
    state.setSelectedBibleQuickTestament(BibleTestament::apocrypha);
    controller.selectBibleTranslation(BibleTranslation::koreanRevised);
    EXPECT_EQ(state.selectedBibleQuickTestament(), BibleTestament::old);
    EXPECT_EQ(state.bibleQuickBooks().size(), 3);  // its Bible was ready: loaded at once

    // This time there is visible text, so the message also says that the preview was emptied.
    previewOf(MaterialKind::bible, QStringLiteral("창 1:1"));
    state.setSelectedBibleQuickTestament(BibleTestament::new_);
    controller.selectBibleTranslation(BibleTranslation::catholic);
    EXPECT_EQ(status.status(),
              QStringLiteral("✅ 가톨릭 성경을 선택했습니다. 번역본이 바뀌어 미리보기를 비웠습니다."));
    EXPECT_TRUE(state.sermonPreviewText().isEmpty());
    EXPECT_EQ(state.selectedBibleQuickTestament(), BibleTestament::new_);

    // A hymn preview stays; choosing the same translation again does nothing at all.
    previewOf(MaterialKind::hymn, QStringLiteral("1"));
    controller.selectBibleTranslation(BibleTranslation::koreanRevised);
    EXPECT_EQ(state.sermonPreviewKind(), MaterialKind::hymn);
    status.setStatus(QStringLiteral("그대로"));
    controller.selectBibleTranslation(BibleTranslation::koreanRevised);
    EXPECT_EQ(status.status(), QStringLiteral("그대로"));
}

TEST_F(SermonMaterialsControllerTest, PickerBooksWaitForTheirBibleAndALateOneIsDropped) {
    const auto niv = SermonDataResource::bible(BibleTranslation::niv);
    // Selecting NIV starts its preparation. Asking for the books meanwhile says nothing and leaves
    // the picker empty; they arrive once the preparation settles.
    controller.selectBibleTranslation(BibleTranslation::niv);
    status.setStatus(QStringLiteral("그대로"));
    controller.loadBibleQuickBooks();
    EXPECT_EQ(status.status(), QStringLiteral("그대로"));
    EXPECT_TRUE(state.bibleQuickBooks().isEmpty());
    settle(niv);
    ASSERT_EQ(state.bibleQuickBooks().size(), 1);
    EXPECT_EQ(state.bibleQuickBooks()[0].short_, QStringLiteral("Gen"));

    // Switching away before the Bible is ready: its books never arrive.
    preparation.cancelSermonResourcePreparation(niv);
    controller.selectBibleTranslation(BibleTranslation::koreanRevised);
    // Emptied by hand so that books arriving from the wrong translation would show up in the last
    // check.
    state.setBibleQuickBooks({});
    controller.selectBibleTranslation(BibleTranslation::niv);
    controller.selectBibleTranslation(BibleTranslation::newKorean);
    // NIV becomes ready while another translation is selected. The selection has to be compared
    // when the books arrive, not when they were asked for.
    settle(niv);
    EXPECT_TRUE(state.bibleQuickBooks().isEmpty());

    // Without a service: no books, and why.
    shared = std::unexpected(Error(AppError(QStringLiteral("없음"))));
    state.setBibleTranslation(BibleTranslation::koreanRevised);
    controller.loadBibleQuickBooks();
    EXPECT_TRUE(state.bibleQuickBooks().isEmpty());
    EXPECT_EQ(status.status(), QStringLiteral("❌ 성경 선택 버튼을 불러오지 못했습니다: 없음"));
}

TEST_F(SermonMaterialsControllerTest, ADisplayChangeRendersAShownBiblePreviewAgain) {
    previewOf(MaterialKind::responsiveReading, QStringLiteral("1"));
    status.setStatus(QStringLiteral("그대로"));
    // A responsive reading does not depend on the Bible layout, so the call must leave it alone
    // without a message.
    controller.refreshVisibleBiblePreviewAfterDisplaySettingChange();
    EXPECT_EQ(status.status(), QStringLiteral("그대로"));

    previewOf(MaterialKind::bible, QStringLiteral("창 1:1-2"));
    const QUuid scroll = state.sermonPreviewScrollRequest();
    display.setBibleBodyDisplayStyleRawValue(QStringLiteral("줄글"));
    controller.refreshVisibleBiblePreviewAfterDisplaySettingChange();
    EXPECT_EQ(status.status(), QStringLiteral("✅ 변경한 성경 본문 배치를 미리보기에 반영했습니다."));
    EXPECT_EQ(state.sermonPreviewText(),
              QStringLiteral("[개역한글 · 창세기 1장 1절 ~ 2절]\n1절 태초에 하나님이 2절 땅이 혼돈하고"));
    // In continuous text the numbers stand inside the line, so their positions are recorded, one
    // range for each of the two verses.
    EXPECT_EQ(state.sermonPreviewBibleVerseNumberRanges().size(), 2);
    // The same passage is still on show, so the view is not asked to scroll, unlike after a new
    // preview.
    EXPECT_EQ(state.sermonPreviewScrollRequest(), scroll);

    // The refresh renders the current input, which no longer names a book. The old text is then
    // removed, because it would go on showing a layout that is no longer set.
    state.setBibleReferenceInput(QStringLiteral("없는책 1:1"));
    controller.refreshVisibleBiblePreviewAfterDisplaySettingChange();
    EXPECT_EQ(
        status.status(),
        QStringLiteral("⚠️ 성경 본문 배치가 바뀌어 기존 미리보기를 비웠습니다."));
    EXPECT_FALSE(state.sermonPreviewKind());

    // The input still names an unknown book, so an attempt to render it would empty the preview.
    // The reading staying in place shows that it is recognised before that.
    showCalendarReading();
    controller.refreshVisibleBiblePreviewAfterDisplaySettingChange();
    EXPECT_EQ(status.status(), QStringLiteral("교회력에서 선택한 읽기 범위는 그대로 유지했습니다."));
    EXPECT_EQ(state.sermonPreviewText(), QStringLiteral("[교회력] 읽기"));
}

}  // namespace
}  // namespace vm
