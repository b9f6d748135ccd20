/*
 * Checks the default sermon style settings: the list of fonts on offer, the number editors, and
 * the saved copy with its restore and reset. The settings object works on values that live in the
 * display state and reports through a message in the settings state, so tests write in one place
 * and read the effect in the other. Editor writes are rounded and limited, while the display state
 * itself can hold numbers outside the ranges. Saving ends in the preference store, whose file is
 * written later from the queue, so a failed write is known after the queue has run.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <limits>

#include "tests/Vellumark/settings/SettingsScene.h"

namespace vm {
namespace {

using Number = SermonDefaultStyleSettings::Number;
using test::SettingsScene;

// --- The font list --------------------------------------------------------------------------------

TEST(SermonFontListTest, SortedFamiliesWithTheStoredNameFirstUnlessInstalled) {
    // sermonFontNames takes no locale, so the order comes from the default one. That default is
    // shared by the whole process, which is why the test ends by setting the C locale for those
    // that follow.
    QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
    const QStringList families{QStringLiteral("Font 10"), QStringLiteral("한글 명조"), QStringLiteral("font 2"),
                               QStringLiteral("Alpha")};
    // The Korean order: Hangul first, then Latin letters without regard to case, numbers by value.
    const QStringList sorted{QStringLiteral("한글 명조"), QStringLiteral("Alpha"), QStringLiteral("font 2"),
                             QStringLiteral("Font 10")};
    const QString composed = QStringLiteral("한글 명조");
    // Form D splits each Hangul syllable into its letters, so 한 becomes three code points. The two
    // names then differ as strings though they are canonically equal, and the assertion below
    // makes sure of that difference.
    const QString decomposed = composed.normalized(QString::NormalizationForm_D);
    ASSERT_NE(composed, decomposed);
    // The list is the sorted families, with the stored name put in front when no family matches
    // it. So \"Alpha\" gives the four sorted names, while \"alpha\" gives five. In the last row
    // beta and Beta compare equal and stay in the order they came in.
    const struct {
        const char* name;
        QString stored;
        QStringList families;
        QStringList names;
    } cases[] = {
        {"an installed name is not repeated", QStringLiteral("Alpha"), families, sorted},
        {"a canonically equal name counts as installed", decomposed, families, sorted},
        {"a missing font heads the list", QStringLiteral("Apple SD 산돌고딕 Neo"), families,
         QStringList{QStringLiteral("Apple SD 산돌고딕 Neo")} + sorted},
        {"case matters for the stored name", QStringLiteral("alpha"), families,
         QStringList{QStringLiteral("alpha")} + sorted},
        {"an empty name is never offered", QString(), families, sorted},
        {"no families at all", QStringLiteral("Alpha"), {}, {QStringLiteral("Alpha")}},
        {"names equal but for case keep the index's order", QStringLiteral("x"),
         {QStringLiteral("beta"), QStringLiteral("Beta"), QStringLiteral("alpha")},
         {QStringLiteral("x"), QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("Beta")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // For the decomposed name the expected list holds the composed spelling, so it is the
        // family's own form that is offered and not the stored one.
        EXPECT_EQ(SermonDefaultStyleSettings::sermonFontNames(c.stored, c.families), c.names);
    }
    QLocale::setDefault(QLocale::c());
}

// The families come from the index insertion resolves in, once each; the default name is not
// installed there, so it heads the list and the sample names the font it falls back to.
TEST(SermonFontListTest, FamiliesOfTheIndexAndTheSampleFallback) {
    QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
    SettingsScene scene;
    const QStringList names = scene.controller.sermonStyle().availableSermonFontNames();
    // Six names: the missing default, then the five families in Korean order. \"font 2\" comes
    // before \"Font 10\" because 2 is less than 10, where a plain character comparison would put
    // the 1 first.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Apple SD 산돌고딕 Neo"), QStringLiteral("가나 명조"),
                                  QStringLiteral("Alpha"), QStringLiteral("font 2"), QStringLiteral("Font 10"),
                                  QStringLiteral("Noto Serif")}));
    const auto caption = scene.controller.sermonStyle().sampleFallbackCaption();
    ASSERT_TRUE(caption.has_value());
    // The check covers the start of the caption, where the missing font is named.
    EXPECT_TRUE(caption->startsWith(QStringLiteral("‘Apple SD 산돌고딕 Neo’ 글꼴이 이 컴퓨터에 없어"))) << caption->toStdString();

    scene.display.setSermonDefaultFontName(QStringLiteral("Noto Serif"));
    // A size of 100 is above the editor's range, and the sample comes out at the upper bound of
    // 72.
    scene.display.setSermonDefaultFontSize(100);
    const SermonMaterialInsertion::DefaultFont sample = scene.controller.sermonStyle().sampleFont();
    EXPECT_EQ(sample.font.familyName, QStringLiteral("Noto Serif"));
    EXPECT_EQ(sample.pointSize, 72);
    // The chosen family is installed now, so there is no fallback to explain.
    EXPECT_EQ(scene.controller.sermonStyle().sampleFallbackCaption(), std::nullopt);
    QLocale::setDefault(QLocale::c());
}

// --- The number editors ---------------------------------------------------------------------------

// Every write is whole and within its range, and removes the card's message unless it is the
// verse-number size of the Bible body card. A value that is not a number writes nothing.
TEST(SermonNumberEditorTest, WritesAreWholeLimitedAndClearTheMessage) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // The rows show rounding and both kinds of bound: 11.6 becomes 12, a gap of 1 is raised to 2,
    // and a spacing of 60 is cut to 48. In the last two rows the stored 11 and 8 are the values a
    // new scene starts with, which shows that nothing was written, and the message stays as well.
    const struct {
        const char* name;
        Number number;
        double written;
        double stored;
        bool messageCleared;
    } cases[] = {
        {"size 5", Number::fontSize, 5, 8, true},
        {"size 100", Number::fontSize, 100, 72, true},
        {"size 11.6", Number::fontSize, 11.6, 12, true},
        {"gap 1", Number::numberTextGap, 1, 2, true},
        {"spacing 60", Number::referenceBodySpacing, 60, 48, true},
        {"indent -0.4", Number::listLeadingIndent, -0.4, 0, true},
        {"verse number 2", Number::verseNumberFontSize, 2, 4, false},
        {"verse number 100", Number::verseNumberFontSize, 100, 72, false},
        {"size NaN", Number::fontSize, nan, 11, false},
        {"spacing infinity", Number::referenceBodySpacing, infinity, 8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each row, so that the starting values and the message don't carry over
        // from the row before.
        SettingsScene scene;
        SermonDefaultStyleSettings& style = scene.controller.sermonStyle();
        // There has to be a message in place before the write, or its removal could not be seen.
        scene.settings.setSermonDefaultStyleSettingsMessage(QStringLiteral("내 설정으로 저장했습니다."));
        style.write(c.number, c.written);
        EXPECT_EQ(style.value(c.number), c.stored);
        EXPECT_EQ(!scene.settings.sermonDefaultStyleSettingsMessage().has_value(), c.messageCleared);
    }
}

TEST(SermonNumberEditorTest, StepperStopsAtTheBoundsAndOutOfRangeValuesShowUnchanged) {
    SettingsScene scene;
    SermonDefaultStyleSettings& style = scene.controller.sermonStyle();
    scene.display.setSermonDefaultFontSize(72);
    // The step aims at 73 and is held at 72. Below, the gap aims at 1 and is held at 2.
    style.step(Number::fontSize, 1);
    EXPECT_EQ(style.value(Number::fontSize), 72);
    scene.display.setSermonDefaultNumberTextGap(2);
    style.step(Number::numberTextGap, -1);
    EXPECT_EQ(style.value(Number::numberTextGap), 2);
    // A value stored elsewhere outside the range is shown as it is, until the editor writes.
    scene.display.setSermonDefaultReferenceBodySpacing(90);
    EXPECT_EQ(style.value(Number::referenceBodySpacing), 90);
    // One step down from 90 is 89, still above the range, so the write lands on 48. A first step
    // from such a value can therefore move much further than one.
    style.step(Number::referenceBodySpacing, -1);
    EXPECT_EQ(style.value(Number::referenceBodySpacing), 48);
}

TEST(SermonNumberEditorTest, TypedTextIsReadInTheLocale) {
    const QLocale korean(QLocale::Korean, QLocale::SouthKorea);
    const QLocale german(QLocale::German, QLocale::Germany);
    // The same comma means different things: \"12,5\" is twelve and a half in German, while
    // \"1,000\" is a thousand in Korean. Spaces around the number are ignored. \"nan\" and \"inf\"
    // are refused although a double could hold them, and an empty text gives no number instead of
    // zero.
    const struct {
        QString text;
        QLocale locale;
        std::optional<double> number;
    } cases[] = {
        {QStringLiteral("12"), korean, 12},          {QStringLiteral(" 12.5 "), korean, 12.5},
        {QStringLiteral("12,5"), german, 12.5},      {QStringLiteral("1,000"), korean, 1000},
        {QStringLiteral("nan"), korean, std::nullopt}, {QStringLiteral("inf"), korean, std::nullopt},
        {QStringLiteral("열둘"), korean, std::nullopt}, {QString(), korean, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SermonDefaultStyleSettings::typedNumber(c.text, c.locale), c.number) << c.text.toStdString();
    // The display rounds as the editors' writes do, so 11.6 reads as 12 even while the stored
    // value keeps its fraction.
    EXPECT_EQ(SermonDefaultStyleSettings::shownNumber(11.6, korean), QStringLiteral("12"));
}

// --- The saved copy -------------------------------------------------------------------------------

TEST(SermonSavedStyleTest, RestoreLimitsEveryNumberAndKeepsTheName) {
    // The numbers stand in the order size, list indent, number gap, reference spacing. In the
    // first row 100, -3, 40 and 60 come back as 72, 0, 36 and 48. The last row shows that
    // restoring limits but does not round: 13.5 stays 13.5, where an editor would have written a
    // whole number. Font names pass through even when not installed or empty.
    const struct {
        const char* name;
        SermonDefaultStyleSnapshot saved;
        SermonDefaultStyleSnapshot restored;
    } cases[] = {
        {"above the ranges", {QStringLiteral("없는 글꼴"), 100, -3, 40, 60}, {QStringLiteral("없는 글꼴"), 72, 0, 36, 48}},
        {"below the ranges", {QStringLiteral("Alpha"), 5, 0, 1, 0}, {QStringLiteral("Alpha"), 8, 0, 2, 0}},
        {"inside them", {QString(), 13.5, 18, 6, 4}, {QString(), 13.5, 18, 6, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsScene scene;
        // Goes to the store directly, so the copy can hold numbers the editors would never write.
        ASSERT_TRUE(SermonDefaultStyleSnapshotStore::save(c.saved, scene.t.preferences()));
        scene.controller.sermonStyle().restoreSavedSermonDefaultStyle();
        const BibleDisplayState& d = scene.display;
        EXPECT_EQ((SermonDefaultStyleSnapshot{d.sermonDefaultFontName(), d.sermonDefaultFontSize(),
                                              d.sermonDefaultListLeadingIndent(), d.sermonDefaultNumberTextGap(),
                                              d.sermonDefaultReferenceBodySpacing()}),
                  c.restored);
        // The message is the same whether or not a number had to be limited.
        EXPECT_EQ(scene.settings.sermonDefaultStyleSettingsMessage(), QStringLiteral("저장한 설정을 복원했습니다."));
    }
}

// The copy goes to the store the five values live in (the test's, never the person's), a second
// save replaces it, and nothing saved restores nothing.
TEST(SermonSavedStyleTest, SaveRestoreAndReset) {
    SettingsScene scene;
    SermonDefaultStyleSettings& style = scene.controller.sermonStyle();
    // Nothing has been saved yet. The restore says so and leaves the size at its starting value of
    // 11.
    style.restoreSavedSermonDefaultStyle();
    EXPECT_EQ(scene.settings.sermonDefaultStyleSettingsMessage(), QStringLiteral("저장된 설정이 없습니다."));
    EXPECT_EQ(scene.display.sermonDefaultFontSize(), 11);

    scene.display.setSermonDefaultFontSize(14);
    style.saveCurrentSermonDefaultStyle();
    EXPECT_EQ(scene.settings.sermonDefaultStyleSettingsMessage(), QStringLiteral("내 설정으로 저장했습니다."));
    // Two saves, 14 and then 20, followed by a change to 9. Restoring must give 20: 14 would mean
    // the first copy survived, and 9 that nothing was restored.
    scene.display.setSermonDefaultFontSize(20);
    style.saveCurrentSermonDefaultStyle();
    scene.display.setSermonDefaultFontSize(9);
    style.restoreSavedSermonDefaultStyle();
    EXPECT_EQ(scene.display.sermonDefaultFontSize(), 20);
    EXPECT_TRUE(scene.t.preferences().contains(SermonDefaultStyleSnapshotStore::kKey));

    // All three spacings are moved off their first values, so that the reset has something to
    // undo. The font name is changed too, and the size is still the restored 20, to show that the
    // reset leaves both alone.
    scene.display.setSermonDefaultListLeadingIndent(30);
    scene.display.setSermonDefaultNumberTextGap(3);
    scene.display.setSermonDefaultReferenceBodySpacing(40);
    scene.display.setSermonDefaultFontName(QStringLiteral("Alpha"));
    style.resetSermonDefaultSpacing();
    EXPECT_EQ(scene.display.sermonDefaultListLeadingIndent(), 0);
    EXPECT_EQ(scene.display.sermonDefaultNumberTextGap(), 8);
    EXPECT_EQ(scene.display.sermonDefaultReferenceBodySpacing(), 8);
    EXPECT_EQ(scene.display.sermonDefaultFontName(), QStringLiteral("Alpha"));
    EXPECT_EQ(scene.display.sermonDefaultFontSize(), 20);
    EXPECT_EQ(scene.settings.sermonDefaultStyleSettingsMessage(), QStringLiteral("간격을 처음 값으로 초기화했습니다."));
}

// A save that does not reach the file says so, in the failure form the card draws in red.
TEST(SermonSavedStyleTest, AFailedSaveIsReported) {
    SettingsScene scene;
    // A size that is not a number: the copy could not hold it, and nothing is written.
    scene.display.setSermonDefaultFontSize(std::numeric_limits<double>::quiet_NaN());
    // This failure is known at once: the message is there without the queue having run.
    scene.controller.sermonStyle().saveCurrentSermonDefaultStyle();
    EXPECT_EQ(scene.settings.sermonDefaultStyleSettingsMessage(), QStringLiteral("❌ 설정을 저장하지 못했습니다."));
    EXPECT_FALSE(scene.t.preferences().contains(SermonDefaultStyleSnapshotStore::kKey));

    // A store whose file cannot be written: its folder's place is taken by a file.
    QFile blocker(scene.t.root() + QStringLiteral("/blocked"));
    // Opening for writing creates the file. With a file in that place the folder for
    // preferences.json can't be made, so the write must fail.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    PreferenceStore unwritable(scene.t.root() + QStringLiteral("/blocked/preferences.json"), &scene.t.queue());
    // A second settings object over the same display and message state, differing in its store.
    // Its messages therefore appear in scene.settings like those of the scene's own.
    SermonDefaultStyleSettings style(scene.display, scene.settings, unwritable, scene.fonts, nullptr);
    // Back to an ordinary number, so that the failure below comes from the file and not from the
    // value.
    scene.display.setSermonDefaultFontSize(12);
    style.saveCurrentSermonDefaultStyle();
    scene.t.queue().runPending();  // the write, and its outcome
    const auto message = scene.settings.sermonDefaultStyleSettingsMessage();
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(*message, QStringLiteral("❌ 설정을 저장하지 못했습니다."));
    // The card picks its colour by this test of the text, so failure messages have to keep the
    // form it recognises and success messages must not match it.
    EXPECT_TRUE(SermonDefaultStyleSettings::isFailureMessage(*message));
    EXPECT_FALSE(SermonDefaultStyleSettings::isFailureMessage(QStringLiteral("내 설정으로 저장했습니다.")));
}

}  // namespace
}  // namespace vm
