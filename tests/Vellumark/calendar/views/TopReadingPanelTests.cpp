/*
 * Drives the reading panel the way the header does: a test fills a set of inputs with a snapshot
 * and callbacks, gives it to the panel, then looks at what is on show or clicks through it. The
 * callbacks write into a list, so a test can tell which action ran, and the verse size lives in
 * the fixture while the other display settings live in an in-memory store. A double click on the
 * verse opens the editor, whose changes travel through that store or the callbacks back to the
 * panel. Separate tests cover keyboard focus and the joining of parenthesised text.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>

#include "Vellumark/calendar/views/UpcomingSundayBadge.h"
#include "Vellumark/calendar/views/VLTopReadingCompactView.h"
#include "Vellumark/common/views/LineLimitedLabel.h"
#include "Vellumark/common/views/VLDeferredFontFamilyPicker.h"
#include "platform/core/Encoding.h"
#include "platform/core/PreferenceStore.h"
#include "platform/styledtext/FontIndex.h"
#include "suitekit/views/PlatformStyle.h"

#include "tests/Vellumark/calendar/views/ViewPictures.h"
#include "tests/support/FocusWalk.h"

using namespace Qt::StringLiterals;

namespace vm {
namespace {

using Settings = HeaderReadingDisplaySettings;
using Snapshot = OrvelTopReadingSnapshot;

using test::keepPicture;

// The reference and the translation decide the key under which an edited verse is stored; the text
// does not. Calls that leave both at their defaults therefore meet the same stored entry, even
// with another text.
OrvelTopReadingContent verse(const QString& text = u"수고하고 무거운 짐 진 자들아\n다 내게로 오라"_s,
                             const QString& reference = u"마태복음 11:28"_s,
                             const QString& translation = u"개역한글"_s) {
    return {translation, u"오늘의 말씀"_s, reference, reference, true, true, text, reference, translation, 15};
}

// The panel in a host the width of a header's reading slot, over an in-memory store.
class TopReadingPanel : public testing::Test {
protected:
    TopReadingPanel() {
        host.resize(520, 120);
        auto* layout = new QVBoxLayout(&host);
        // The panel keeps working on the store made by this fixture, so a test can write a setting
        // into the store and see the panel follow, or read back what the editor stored.
        panel = new VLTopReadingCompactView(*store);
        layout->addWidget(panel);
        // The stretch takes the spare height of the host, so the panel keeps the height it asks
        // for and the height checks mean something.
        layout->addStretch();
    }
    // The family source is static and outlives the fixture. Without this reset, the list one test
    // sets would still be in use in the tests after it.
    ~TopReadingPanel() override { VLDeferredFontFamilyPicker::setFamilySource({}); }

    // The "오늘의 말씀" wiring: every action, two translations, the size owned here.
    TopReadingPanelInputs todaysWord(const OrvelTopReadingContent& content = verse()) {
        // Each action adds its own text to `calls`, so both the choice of action and the order can
        // be compared. Tests take these full inputs and remove or change single parts.
        TopReadingPanelInputs inputs;
        inputs.snapshot = Snapshot::ready(content);
        inputs.chooseAnother = [this] { calls << u"다른 말씀"_s; };
        inputs.openFullReading = [this] { calls << u"전체 읽기"_s; };
        inputs.retry = [this] { calls << u"다시 시도"_s; };
        inputs.translations = {BibleTranslation::koreanRevised, BibleTranslation::niv};
        inputs.selectedTranslation = BibleTranslation::koreanRevised;
        inputs.selectTranslation = [this](BibleTranslation t) { calls << rawValue(t); };
        inputs.importPack = [this] { calls << u"가져오기"_s; };
        // Read through the callback, not copied into the inputs: a test that changes `size` and
        // calls show again gets the new size, and a step in the editor comes back through
        // setFontSize.
        inputs.fontSize = [this] { return size; };
        inputs.setFontSize = [this](double s) { size = s; };
        return inputs;
    }
    // The inputs go in before the host is shown, so the panel comes on screen with its content.
    // Processing events then lets layouts and polishing finish before a test measures anything.
    void show(TopReadingPanelInputs inputs) {
        panel->setInputs(std::move(inputs));
        host.show();
        QCoreApplication::processEvents();
    }
    // Goes through the real double click rather than calling the panel. Once an editor has been
    // closed, tests call this again and use the pointer it returns instead of the old one.
    TopReadingEditor* openEditor() {
        QTest::mouseDClick(panel->verseArea(), Qt::LeftButton);
        return panel->editor();
    }
    QStringList menuTitles() {
        std::unique_ptr<QMenu> menu(panel->makeContextMenu());
        QStringList titles;
        for (QAction* action : menu->actions()) titles << action->text();
        return titles;
    }
    // A missing or unreadable map counts as empty, so "nothing stored" and "entry removed" both
    // compare equal to an empty map.
    QMap<QString, QString> storedOverrides() {
        QMap<QString, QString> stored;
        const auto map = store->dictionaryValue(VLTopReadingCompactView::kDisplayLayoutsKey).value_or(QVariantMap());
        for (auto entry = map.cbegin(); entry != map.cend(); ++entry) stored.insert(entry.key(), entry.value().toString());
        return stored;
    }

    // Declared before the host and so destroyed after it: the panel is deleted with the host while
    // the store it refers to still exists.
    std::unique_ptr<PreferenceStore> store = PreferenceStore::inMemory();
    QWidget host;
    VLTopReadingCompactView* panel = nullptr;
    QStringList calls;
    double size = 15;
};

TEST_F(TopReadingPanel, EachStateShowsItsLineAndOnlyTheActionsGiven) {
    struct Case {
        const char* name;
        Snapshot snapshot;
        bool withActions;
        QString line;
        QString button;  // empty: none
    };
    const Case cases[] = {
        {"preparing", Snapshot::preparing(), true, u"말씀을 준비하고 있습니다…"_s, {}},
        {"failed with a retry", Snapshot::failed(u"자료를 읽지 못했습니다."_s), true, u"자료를 읽지 못했습니다."_s,
         u"다시 시도"_s},
        {"failed without", Snapshot::failed(u"자료를 읽지 못했습니다."_s), false, u"자료를 읽지 못했습니다."_s, {}},
        {"unavailable with a full reading", Snapshot::unavailable(u"합절 본문입니다."_s), true, u"합절 본문입니다."_s,
         u"전체 읽기"_s},
        {"unavailable without", Snapshot::unavailable(u"합절 본문입니다."_s), false, u"합절 본문입니다."_s, {}},
    };
    for (const Case& c : cases) {
        // The fixture is shared by all the cases, so clicks of the case before must not count in
        // this one.
        calls.clear();
        TopReadingPanelInputs inputs;
        inputs.snapshot = c.snapshot;
        // Both callbacks are given whatever the state is, so the state alone must pick the one it
        // uses: the retry for a failure, the full reading for an unavailable verse, and no button
        // while preparing.
        if (c.withActions) {
            inputs.retry = [this] { calls << u"retry"_s; };
            inputs.openUnavailableFullReading = [this] { calls << u"unavailable"_s; };
        }
        show(std::move(inputs));
        ASSERT_NE(panel->stateLabel(), nullptr) << c.name;
        EXPECT_EQ(panel->stateLabel()->text(), c.line) << c.name;
        EXPECT_FALSE(panel->readingArea()->isVisible()) << c.name;
        QPushButton* button = panel->stateButton();
        ASSERT_EQ(button != nullptr, !c.button.isEmpty()) << c.name;
        // A case without a button ends here, after its line has been checked, and keeps no
        // picture.
        if (!button) continue;
        EXPECT_TRUE(button->isVisible()) << c.name;
        EXPECT_EQ(button->text(), c.button) << c.name;
        button->click();
        EXPECT_EQ(calls.size(), 1) << c.name;
        keepPicture(host, u"top-reading-"_s + QString::fromLatin1(c.name).replace(u' ', u'-'));
    }
}

// A state's button reached by Tab shows the program's focus ring, in either appearance.
TEST(TopReadingPanelKeyboard, AStatesButtonShowsTheFocusRing) {
    for (const auto& [appearance, palette] :
         {std::pair{"light", QApplication::palette()}, std::pair{"dark", test::darkPalette()}}) {
        SCOPED_TRACE(appearance);
        const test::ProgramLook look(palette);
        const std::unique_ptr<PreferenceStore> store = PreferenceStore::inMemory();
        auto* panel = new VLTopReadingCompactView(*store);
        test::ReadingOrderHost host(panel);
        host.resize(520, 120);
        TopReadingPanelInputs inputs;
        inputs.snapshot = Snapshot::failed(u"자료를 읽지 못했습니다."_s);
        // An empty body is enough: the button appears because a callback is set, and this test
        // never clicks it.
        inputs.retry = [] {};
        panel->setInputs(std::move(inputs));
        host.show();
        QPushButton* retry = panel->stateButton();
        ASSERT_NE(retry, nullptr);
        // The walk starts at the retry button and has to come round to it again, with the faults
        // found on the way listed in the report.
        const test::FocusWalk walk = test::walkTabOrder(&host, retry);
        EXPECT_TRUE(walk.faults.isEmpty()) << walk.report();
        EXPECT_TRUE(walk.cameRound) << walk.report();
        keepPicture(host, u"top-reading-retry-focused-"_s + QString::fromLatin1(appearance));
    }
}

// A message longer than the line beside its button takes the second line the panel allows, in the
// width of the header's reading slot, with or without the button; a short one keeps to one line.
TEST_F(TopReadingPanel, AStateMessageTakesUpToTwoLines) {
    // Long enough to fill two lines beside the button. Without the button the line is wider, so
    // the case "long alone" uses the text twice to be sure of reaching the second line.
    const QString calendarFailure =
        u"교회력 자료를 준비하지 못했습니다: 교회력 자료 파일이 손상되어 확인할 수 없습니다. 자료 묶음을 다시 설치해 주세요."_s;
    const struct {
        const char* name;
        QString message;
        bool retry;
        int lines;
    } cases[] = {
        {"long with a retry", calendarFailure, true, 2},
        {"long alone", calendarFailure + calendarFailure, false, 2},
        {"short", u"자료를 읽지 못했습니다."_s, true, 1},
    };
    for (const auto& c : cases) {
        TopReadingPanelInputs inputs;
        inputs.snapshot = Snapshot::failed(c.message);
        if (c.retry) inputs.retry = [] {};
        show(std::move(inputs));
        // Delivers the layout requests still waiting for any widget, since the line count depends
        // on the label's final width.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const LineLimitedLabel* line = panel->stateLabel();
        ASSERT_NE(line, nullptr) << c.name;
        EXPECT_EQ(line->shownLines().size(), c.lines)
            << c.name << " " << line->shownLines().join(u'|').toStdString();
        // The second line shows whole, not cut by the panel's height.
        EXPECT_GE(line->height(), c.lines * QFontMetrics(line->font()).lineSpacing()) << c.name;
        // The label's bottom edge is measured in the panel's coordinates; a label tall enough for
        // two lines could still reach past the panel and be clipped.
        EXPECT_LE(line->mapTo(panel, QPoint(0, line->height())).y(), panel->height()) << c.name;
        keepPicture(host, u"top-reading-message-"_s + QString::fromLatin1(c.name).replace(u' ', u'-'));
    }
}

TEST_F(TopReadingPanel, AReadyVerseStandsAtTheLowerRightWithItsMetadata) {
    show(todaysWord());
    EXPECT_EQ(panel->stateLabel(), nullptr);
    EXPECT_TRUE(panel->readingArea()->isVisible());
    EXPECT_EQ(panel->readingArea()->height(), 76);
    TopReadingVerseArea* text = panel->verseArea();
    EXPECT_EQ(text->objectName(), u"vellumark.header.editableBody"_s);
    EXPECT_EQ(text->accessibleName(), u"말씀 본문: 수고하고 무거운 짐 진 자들아\n다 내게로 오라"_s);
    EXPECT_EQ(text->toolTip(), u"더블 클릭하여 말씀의 줄바꿈을 편집합니다."_s);
    // The text is given more height than it needs, which is what leaves room for it to sit at the
    // bottom.
    EXPECT_LT(text->textHeight(), text->height());  // short: it sits at the bottom, nothing to scroll
    QStringList metadata;
    for (const auto& run : panel->metadataLine()->runs()) metadata << run.text;
    // The order matters to later tests: run 1 is the reference and run 2 the translation, and the
    // size checks pick them by these positions.
    EXPECT_EQ(metadata, (QStringList{u"오늘의 말씀"_s, u"마태복음 11:28"_s, u"개역한글"_s}));
    EXPECT_EQ(panel->metadataLine()->runs().first().font.weight(), QFont::DemiBold);
    EXPECT_TRUE(panel->metadataLine()->runs().last().secondary);
    keepPicture(host, u"top-reading-ready"_s);

    // A long verse scrolls inside the area; the area keeps its height.
    show(todaysWord(verse(u"UI 검증용 긴 상단 말씀 본문입니다. "_s.repeated(48))));
    EXPECT_GT(text->textHeight(), text->height());
    EXPECT_EQ(panel->readingArea()->height(), 76);
    // In Qt, 120 units of angle are one notch of a usual wheel, and a negative value turns it
    // towards the user, which scrolls down.
    QWheelEvent wheel(QPointF(10, 10), text->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(text, &wheel);
    EXPECT_GT(text->scrollOffset(), 0);
    keepPicture(host, u"top-reading-long"_s);
}

// At every header text size the lines on show stand whole inside the verse area, above the
// metadata line: a verse that does not fit scrolls a line at a time until its last line has been
// on show, and a parenthesised reference never breaks across lines, however the verse wraps.
TEST_F(TopReadingPanel, TheVerseStandsWholeOrScrollsByWholeLinesAtEverySize) {
    const QString text = u"태초에 하나님이 천지를 창조하시니라 땅이 혼돈하고 공허하며 (합성 1:1)"_s;
    TopReadingVerseArea* verseArea = panel->verseArea();
    // Adds up the wrapped lines of every block. A block is one paragraph, so counting blocks alone
    // would miss the lines made by wrapping.
    const auto lineCount = [verseArea] {
        int lines = 0;
        for (QTextBlock block = verseArea->shownDocument().begin(); block.isValid(); block = block.next())
            lines += block.layout()->lineCount();
        return lines;
    };
    // The line of the document a character of the shown text stands on, as (block, line).
    const auto lineOf = [verseArea](const QChar c) {
        const QTextDocument& document = verseArea->shownDocument();
        const int at = int(document.toRawText().indexOf(c));
        const QTextBlock block = document.findBlock(at);
        return std::pair{block.blockNumber(), block.layout()->lineForTextPosition(at - block.position()).lineNumber()};
    };
    // Positive notches scroll down and negative ones up; several notches go as one event with a
    // larger angle.
    const auto scroll = [verseArea](int notches) {
        QWheelEvent wheel(QPointF(10, 10), verseArea->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(verseArea, &wheel);
    };
    for (const double textSize : {13.0, 17.0, 24.0}) {
        size = textSize;
        // Steps of 17 from 300 to 640 give 21 widths for each size, so the line breaks fall in
        // many different places. The width 504 is one of them (300 + 12 × 17); with another start
        // or step the picture below might never be kept.
        for (int width = 300; width <= 640; width += 17) {
            const std::string name = "size " + std::to_string(int(textSize)) + ", width " + std::to_string(width);
            host.resize(width, 120);
            show(todaysWord(verse(text, u"창세기 1:1"_s, u"합성"_s)));
            QCoreApplication::sendPostedEvents();
            const QRect metadata(panel->metadataLine()->mapTo(panel->readingArea(), QPoint(0, 0)),
                                 panel->metadataLine()->size());
            const QRect area(verseArea->mapTo(panel->readingArea(), QPoint(0, 0)), verseArea->size());
            // The verse area must end above the metadata line, whatever height the metadata needs.
            EXPECT_LE(area.bottom(), metadata.top()) << name;
            // Both parentheses must be on the same line of the same block, which is how a broken
            // reference would be noticed.
            EXPECT_EQ(lineOf(u'('), lineOf(u')')) << name;
            scroll(-10);  // back to the first line, wherever the last size left it
            EXPECT_EQ(verseArea->scrollOffset(), 0) << name;
            int steps = 0;
            // Scrolls one notch at a time until the offset stops changing, which is the end of the
            // verse. At every stop each line on show must lie fully inside the area, so no line is
            // drawn in half.
            for (;;) {
                const QList<QRect> shown = verseArea->shownLineRects();
                ASSERT_FALSE(shown.isEmpty()) << name;
                for (const QRect& line : shown) EXPECT_TRUE(verseArea->rect().contains(line)) << name;
                const int before = verseArea->scrollOffset();
                scroll(1);
                if (verseArea->scrollOffset() == before) {
                    // Holds only if each notch moved by exactly one line: a verse of 5 lines with
                    // 3 on show takes 2 steps, and 2 + 3 = 5. A notch that skipped a line would
                    // leave the sum too small.
                    EXPECT_EQ(steps + shown.size(), lineCount()) << name;  // the last line has been on show
                    break;
                }
                ++steps;
            }
            if (textSize == 13) {
                // The smallest size must need no scrolling at any of the widths, down to 300.
                EXPECT_EQ(steps, 0) << name << ": the verse stands whole";
            }
            if (width == 504) keepPicture(host, u"top-reading-size-"_s + QString::number(textSize));
        }
    }
}

// Inside parentheses no line can break; elsewhere the text is as it was.
TEST(UnbreakableParentheses, JoinOnlyTheParenthesisedParts) {
    const struct {
        QString text;
        QString joined;
    } cases[] = {
        {u"빛이 있으라 (합성 1:1)"_s, u"빛이 있으라 (합\u2060성\u00A01:1)"_s},
        {u"(요 3:16) 그리고 (롬 5:8)"_s, u"(요\u00A03:16) 그리고 (롬\u00A05:8)"_s},
        {u"괄호 없는 말씀"_s, u"괄호 없는 말씀"_s},
        {u"(줄을\n넘는 괄호)"_s, u"(줄을\n넘는 괄호)"_s},
    };
    for (const auto& c : cases) {
        const QString joined = withUnbreakableParentheses(c.text);
        EXPECT_EQ(joined, c.joined) << c.text.toStdString();
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, joined);
        // The finder returns -1 after the last boundary, which ends the loop. At each possible
        // break the text before it is counted: more "(" than ")" means the break lies inside
        // parentheses. After "빛이 있으라 " both counts are 0, so a break there is allowed. Text with
        // its own line break is let through.
        for (qsizetype at = breaks.toNextBoundary(); at > 0; at = breaks.toNextBoundary()) {
            const QString before = joined.first(at);
            EXPECT_FALSE(before.count(u'(') > before.count(u')') && !joined.contains(u'\n'))
                << c.text.toStdString() << " breaks at " << at;
        }
    }
}

TEST_F(TopReadingPanel, TheContextMenuOffersOnlyTheActionsGiven) {
    struct Case {
        const char* name;
        bool chooseAnother;
        bool openFullReading;
        QStringList titles;
    };
    const Case cases[] = {
        {"both", true, true, {u"말씀 편집과 글꼴 설정"_s, u"다른 말씀"_s, u"전체 읽기"_s}},
        {"the lectionary's", false, true, {u"말씀 편집과 글꼴 설정"_s, u"전체 읽기"_s}},
        {"none", false, false, {u"말씀 편집과 글꼴 설정"_s}},
    };
    for (const Case& c : cases) {
        TopReadingPanelInputs inputs = todaysWord();
        // An empty function means that the caller does not offer the action, and its menu entry
        // must then be absent, not greyed.
        if (!c.chooseAnother) inputs.chooseAnother = {};
        if (!c.openFullReading) inputs.openFullReading = {};
        show(std::move(inputs));
        EXPECT_EQ(menuTitles(), c.titles) << c.name;
    }
    show(todaysWord());
    calls.clear();
    std::unique_ptr<QMenu> menu(panel->makeContextMenu());
    // The positions follow the titles checked above: 0 is the editor, 1 another verse, 2 the full
    // reading. The editor comes last, so the list of calls is compared before it opens.
    menu->actions().at(1)->trigger();
    menu->actions().at(2)->trigger();
    EXPECT_EQ(calls, (QStringList{u"다른 말씀"_s, u"전체 읽기"_s}));
    menu->actions().at(0)->trigger();
    EXPECT_TRUE(panel->isEditing());
}

TEST_F(TopReadingPanel, AnEditedVerseIsKeptPerReferenceAndTranslationUntilItsOwnTextIsApplied) {
    show(todaysWord());
    TopReadingEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->objectName(), u"header-reading-popover"_s);
    EXPECT_EQ(editor->size(), QSize(500, 560));
    EXPECT_EQ(editor->draft(), verse().previewText);
    keepPicture(*editor, u"top-reading-editor"_s);

    // Ends in a space on purpose: the stored text must be what was typed, without trimming, though
    // only the breaks differ from the verse.
    const QString rebroken = u"수고하고\n무거운 짐 진 자들아 다 내게로 오라 "_s;
    editor->setDraft(rebroken);
    editor->applyButton()->click();
    EXPECT_FALSE(panel->isEditing());
    // The key is the SHA-256 of the reference, a U+0000 and the translation in UTF-8. The
    // separator keeps the two parts apart: without it "ab" with "c" and "a" with "bc" would give
    // the same key. The literal knows its own length, so the zero character does not end it.
    const QString key = sha256Hex(u"마태복음 11:28\u0000개역한글"_s.toUtf8());
    EXPECT_EQ(VLTopReadingCompactView::key(verse()), key);
    EXPECT_EQ(storedOverrides(), (QMap<QString, QString>{{key, rebroken}}));  // exactly as typed
    EXPECT_EQ(panel->verseArea()->text(), rebroken);

    // The same reference in the same translation finds it, whatever its text; another does not.
    show(todaysWord(verse(u"다른 본문"_s)));
    EXPECT_EQ(panel->verseArea()->text(), rebroken);
    show(todaysWord(verse(u"In the beginning"_s, u"마태복음 11:28"_s, u"NIV"_s)));
    EXPECT_EQ(panel->verseArea()->text(), u"In the beginning"_s);
    // Without reference and translation all share the key of U+0000 alone.
    OrvelTopReadingContent bare = verse(u"본문"_s);
    bare.reference.reset();
    bare.translationName.reset();
    EXPECT_EQ(VLTopReadingCompactView::key(bare), sha256Hex(QByteArray(1, '\0')));

    // "원문으로 복원" then "본문 적용" brings back the verse's own breaks and removes the entry.
    show(todaysWord());
    editor = openEditor();
    EXPECT_EQ(editor->draft(), rebroken);
    // Restoring changes the draft alone. Applying a draft equal to the verse's own text then
    // removes the entry instead of storing a copy, so the verse follows its source again.
    editor->restoreButton()->click();
    EXPECT_EQ(editor->draft(), verse().previewText);
    EXPECT_EQ(storedOverrides().value(key), rebroken);  // nothing stored before applying
    editor->applyButton()->click();
    EXPECT_TRUE(storedOverrides().isEmpty());
    EXPECT_EQ(panel->verseArea()->text(), verse().previewText);

    // "닫기" stores nothing; neither does Escape.
    editor = openEditor();
    editor->setDraft(u"바꿈"_s);
    editor->closeButton()->click();
    EXPECT_FALSE(panel->isEditing());
    editor = openEditor();
    editor->setDraft(u"바꿈"_s);
    // The key goes to the editor itself and has to close it the way the close button does, with
    // the draft dropped.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(panel->isEditing());
    EXPECT_TRUE(storedOverrides().isEmpty());
}

TEST_F(TopReadingPanel, ABlankDraftOrARunningChangeCannotBeApplied) {
    show(todaysWord());
    TopReadingEditor* editor = openEditor();
    // Spaces, a line break and a tab: a draft of white space alone counts as blank, so applying
    // cannot replace the verse with nothing visible.
    editor->setDraft(u"  \n\t "_s);
    EXPECT_FALSE(editor->applyButton()->isEnabled());
    editor->setDraft(u"본문"_s);
    EXPECT_TRUE(editor->applyButton()->isEnabled());

    TopReadingPanelInputs updating = todaysWord();
    updating.isUpdating = true;
    // Given straight to the panel while the editor is open. The editor stays the same object and
    // must follow the new inputs, so the pointer taken above is still used.
    panel->setInputs(std::move(updating));
    EXPECT_FALSE(editor->applyButton()->isEnabled());

    // Another verse arriving brings its own text into the draft.
    panel->setInputs(todaysWord(verse(u"새 본문"_s, u"요한복음 14:1"_s)));
    EXPECT_EQ(editor->draft(), u"새 본문"_s);
    EXPECT_EQ(editor->draftKey(), VLTopReadingCompactView::key(verse(u"새 본문"_s, u"요한복음 14:1"_s)));
    EXPECT_TRUE(editor->applyButton()->isEnabled());

    // A panel that leaves the ready state closes its editor.
    TopReadingPanelInputs preparing = todaysWord();
    preparing.snapshot = Snapshot::preparing();
    panel->setInputs(std::move(preparing));
    EXPECT_FALSE(panel->isEditing());
}

TEST_F(TopReadingPanel, TheTranslationSectionFollowsWhatTheCallerOffers) {
    show(todaysWord());
    TopReadingEditor* editor = openEditor();
    EXPECT_TRUE(editor->translationPicker()->isVisible());
    EXPECT_EQ(editor->translationPicker()->objectName(), u"header-reading-translation"_s);
    EXPECT_EQ(editor->translationPicker()->count(), 2);
    EXPECT_EQ(editor->translationPicker()->currentText(), u"개역한글"_s);
    EXPECT_FALSE(editor->addTranslationButton()->isVisible());  // several translations: no import
    // Changing the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so the signal is sent by hand. Index 1 is the second translation offered.
    editor->translationPicker()->activated(1);
    EXPECT_EQ(calls, QStringList{u"NIV"_s});
    editor->closeButton()->click();

    // One translation with an import: "역본 추가…", greyed while a change runs.
    TopReadingPanelInputs one = todaysWord();
    one.translations = {BibleTranslation::koreanRevised};
    one.isUpdating = true;
    one.notice = u"오르벨팩을 가져오지 못했습니다. 깨진 파일"_s;
    // Passed by copy, so `one` can be changed and given again below.
    show(one);
    editor = openEditor();
    EXPECT_TRUE(editor->addTranslationButton()->isVisible());
    EXPECT_EQ(editor->addTranslationButton()->text(), u"역본 추가…"_s);
    EXPECT_FALSE(editor->addTranslationButton()->isEnabled());
    EXPECT_EQ(editor->noticeLabel()->text(), u"오르벨팩을 가져오지 못했습니다. 깨진 파일"_s);
    keepPicture(*editor, u"top-reading-editor-one-translation"_s);
    // The editor stays open here, and its button must become usable once the change is over.
    one.isUpdating = false;
    panel->setInputs(one);
    // "NIV" from the picker above is still in the list and would spoil the comparison.
    calls.clear();
    editor->addTranslationButton()->click();
    EXPECT_FALSE(panel->isEditing());  // the editor closes first
    EXPECT_EQ(calls, QStringList{u"가져오기"_s});

    // Without an import (test mode) no button; without a choice (the lectionary) no section.
    one.importPack = {};
    show(one);
    editor = openEditor();
    EXPECT_FALSE(editor->addTranslationButton()->isVisible());
    editor->closeButton()->click();
    TopReadingPanelInputs lectionary = todaysWord();
    // All three parts of the choice are removed together: the callback, the selected value and the
    // list.
    lectionary.selectTranslation = {};
    lectionary.selectedTranslation.reset();
    lectionary.translations.clear();
    show(lectionary);
    editor = openEditor();
    EXPECT_FALSE(editor->translationPicker()->isVisible());
}

TEST_F(TopReadingPanel, FontsSizesAndSpacingsAreStoredAndShownWithinTheirRanges) {
    // One family supplied by the test, so the result does not depend on the fonts of the machine.
    VLDeferredFontFamilyPicker::setFamilySource([] { return QStringList{u"나눔명조"_s}; });
    store->setString(Settings::kFontNameKey, u"나눔명조"_s);
    store->setString(Settings::kReferenceFontNameKey, u"다른 글꼴"_s);
    // 30 lies above the range and 9.5 below it, the line spacing of 20 is too large and the last
    // value is no number. They go in before the first show, so the panel has to limit them as it
    // reads them.
    store->setDouble(Settings::kReferenceSizeKey, 30);
    store->setDouble(Settings::kTranslationSizeKey, 9.5);
    store->setDouble(Settings::kLineSpacingKey, 20);
    store->setDouble(Settings::kMetadataSpacingKey, std::nan(""));
    show(todaysWord());

    // The panel: line spacing 20 draws as 12, an unreadable gap as 4; the sizes within what the
    // editor offers, 30 as 24 and 9.5 as 10.
    EXPECT_EQ(panel->verseArea()->lineSpacing(), 12);
    // What is left of the metadata line's height after its tallest font, the reference at 24, is
    // the gap above it.
    EXPECT_EQ(panel->metadataLine()->sizeHint().height() - QFontMetrics(panel->metadataLine()->runs()[1].font).height(),
              4);
    EXPECT_EQ(panel->metadataLine()->runs()[1].font.pixelSize(), 24);
    EXPECT_EQ(panel->metadataLine()->runs()[2].font.pixelSize(), 10);

    TopReadingEditor* editor = openEditor();
    EXPECT_EQ(editor->spacingSlider(u"lineSpacing"_s)->value(), 12);
    EXPECT_EQ(editor->spacingSlider(u"lineSpacing"_s)->objectName(), u"vellumark.header.lineSpacing"_s);
    EXPECT_EQ(editor->spacingValueLabel(u"lineSpacing"_s)->text(), u"12 pt"_s);
    EXPECT_EQ(editor->spacingValueLabel(u"metadataSpacing"_s)->text(), u"4 pt"_s);
    QSpinBox* reference = editor->sizeStepper(u"vellumark.header.referenceFont"_s);
    EXPECT_EQ(reference->value(), 24);  // 30 limited to 10…24
    EXPECT_EQ(reference->accessibleName(), u"성경 주소 글자 크기"_s);
    EXPECT_EQ(editor->sizeStepper(u"vellumark.header.translationFont"_s)->value(), 10);
    EXPECT_EQ(editor->sizeStepper(u"vellumark.header.translationFont"_s)->text(), u"10 pt"_s);
    // The sample line shows the sizes limited too.
    EXPECT_EQ(editor->sampleLine()->runs()[1].font.pixelSize(), 24);

    // A stepper change is stored at once, always within its range; the verse size is the caller's.
    reference->stepDown();
    EXPECT_EQ(store->doubleValue(Settings::kReferenceSizeKey), 23.0);
    // This size belongs to the caller: the step from 15 to 16 arrives in the fixture's `size`
    // through setFontSize, not in the store.
    editor->sizeStepper(u"vellumark.header.inlineFont"_s)->stepUp();
    EXPECT_EQ(size, 16);
    editor->spacingSlider(u"metadataSpacing"_s)->setValue(9);
    EXPECT_EQ(store->doubleValue(Settings::kMetadataSpacingKey), 9.0);
    EXPECT_EQ(editor->spacingValueLabel(u"metadataSpacing"_s)->text(), u"9 pt"_s);

    // "폰트 통일" gives the verse's family to the reference and the translation, sizes untouched.
    editor->unifyFontsButton()->click();
    // Before this the reference had "다른 글꼴" and the translation had no name set here; both now
    // take the verse's family, and the 23 stored above shows that sizes are left alone.
    EXPECT_EQ(store->stringValue(Settings::kReferenceFontNameKey), u"나눔명조"_s);
    EXPECT_EQ(store->stringValue(Settings::kTranslationFontNameKey), u"나눔명조"_s);
    EXPECT_EQ(store->doubleValue(Settings::kReferenceSizeKey), 23.0);
    EXPECT_EQ(editor->fontPicker(u"vellumark.header.referenceFont"_s)->selection(), u"나눔명조"_s);

    // Choosing "기본 글꼴" stores the empty name.
    VLDeferredFontFamilyPicker* body = editor->fontPicker(u"vellumark.header.inlineFont"_s);
    EXPECT_EQ(body->accessibleName(), u"말씀 본문 글꼴"_s);
    body->showPopup();
    body->hidePopup();
    // Sent by hand, as a choice made by the user would send it, with the entry looked up by its
    // text rather than by a fixed position.
    body->activated(body->findText(u"기본 글꼴"_s));
    EXPECT_EQ(store->stringValue(Settings::kFontNameKey), QString());
}

// A size edited by hand far outside what the editor offers draws at the nearest end of its
// range, never as a speck; one that is no number as the default.
TEST_F(TopReadingPanel, AHandEditedSizeDrawsWithinTheEditorsRange) {
    const struct {
        double stored;
        int reference, translation;
    } cases[] = {{1e308, 24, 24}, {-1e308, 10, 10}, {0, 10, 10}, {std::nan(""), 12, 11}};
    show(todaysWord());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        store->setDouble(Settings::kReferenceSizeKey, c.stored);
        store->setDouble(Settings::kTranslationSizeKey, c.stored);
        // The panel is shown once, before the loop, and gets no new inputs: a changed setting must
        // reach it from the store, and processing events lets that happen.
        QCoreApplication::processEvents();
        const auto& runs = panel->metadataLine()->runs();
        ASSERT_EQ(runs.size(), 3);
        EXPECT_EQ(runs[1].font.pixelSize(), c.reference);
        EXPECT_EQ(runs[2].font.pixelSize(), c.translation);
    }
}

TEST_F(TopReadingPanel, FontsResolveByFamilyThenExactNameThenTheSystemFont) {
    EXPECT_EQ(headerDisplayFont(QString(), 15), systemFont(15));
    // A name that matches neither a family nor a face draws in the system font at the size asked
    // for, the same as no name.
    EXPECT_EQ(headerDisplayFont(u"설치되지 않은 글꼴"_s, 15), systemFont(15));
    // Where DejaVu is installed: the family's regular face, or a face by its exact name.
    if (!FontIndex::shared().faceNamed(u"DejaVuSans-Bold"_s)) GTEST_SKIP() << "DejaVu Sans is not installed";
    const QFont family = headerDisplayFont(u"DejaVu Sans"_s, 17);
    EXPECT_EQ(family.family(), u"DejaVu Sans"_s);
    EXPECT_EQ(family.pixelSize(), 17);
    EXPECT_EQ(family.weight(), QFont::Normal);
    // The name of a single face gives its family together with its weight, where the family name
    // above gives the normal weight.
    const QFont face = headerDisplayFont(u"DejaVuSans-Bold"_s, 17);
    EXPECT_EQ(face.family(), u"DejaVu Sans"_s);
    EXPECT_EQ(face.weight(), QFont::Bold);
}

TEST_F(TopReadingPanel, OverridesOfAnotherShapeAreIgnored) {
    const QString key = VLTopReadingCompactView::key(verse());
    struct Case {
        const char* name;
        QVariant stored;
        QString shown;
    };
    const Case cases[] = {
        {"a map of texts", QVariant(QVariantMap{{key, u"바뀐 줄"_s}}), u"바뀐 줄"_s},
        {"one value that is no text", QVariant(QVariantMap{{key, u"바뀐 줄"_s}, {u"x"_s, 3}}), verse().previewText},
        {"text instead of a map", QVariant(u"바뀐 줄"_s), verse().previewText},
    };
    for (const Case& c : cases) {
        store->set(VLTopReadingCompactView::kDisplayLayoutsKey, c.stored);
        // A panel already on screen would keep the map it has loaded, so it is hidden first and
        // show brings it back.
        host.hide();
        show(todaysWord());  // loaded each time the panel comes on screen
        EXPECT_EQ(panel->verseArea()->text(), c.shown) << c.name;
    }
    // The next "본문 적용" replaces whatever was there.
    TopReadingEditor* editor = openEditor();
    editor->setDraft(u"새 줄"_s);
    editor->applyButton()->click();
    // The last case left a plain text under this key, and applying puts a map with this one entry
    // in its place.
    EXPECT_EQ(storedOverrides(), (QMap<QString, QString>{{key, u"새 줄"_s}}));
}

TEST_F(TopReadingPanel, TheVerseOffersTheLineBreakEditorToAssistiveTechnology) {
    show(todaysWord());
    QAccessibleInterface* verseArea = QAccessible::queryAccessibleInterface(panel->verseArea());
    // Fatal, like the check after it, because both pointers are used below.
    ASSERT_NE(verseArea, nullptr);
    ASSERT_NE(verseArea->actionInterface(), nullptr);
    EXPECT_TRUE(verseArea->actionInterface()->actionNames().contains(u"줄바꿈 편집"_s));
    // Its description names the keys as well as the double click; the tooltip stays as it is.
    const QString description = verseArea->text(QAccessible::Description);
    for (const QString& way : {u"더블 클릭"_s, u"Return"_s, u"스페이스"_s, u"화살표"_s, u"Shift+F10"_s})
        EXPECT_TRUE(description.contains(way)) << way.toStdString() << " in " << description.toStdString();
    EXPECT_EQ(panel->verseArea()->toolTip(), u"더블 클릭하여 말씀의 줄바꿈을 편집합니다."_s);
    // Uses the same name that the list of actions offers, and must open the same editor as the
    // double click.
    verseArea->actionInterface()->doAction(u"줄바꿈 편집"_s);
    EXPECT_TRUE(panel->isEditing());
}

}  // namespace
}  // namespace vm
