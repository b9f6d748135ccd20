#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "platform/desktop/SystemEvents.h"
#include "platform/simulated/SimulatedPagesWindow.h"
#include "tests/platform/simulated/EditorLook.h"
#include "tests/Vellumark/calendar/views/ViewPictures.h"
#include "tests/support/TestServices.h"

using namespace vm;
using namespace vm::test;

namespace {

const Color kRed = Color::srgb(1, 0, 0);

AttributedString withRed(const QString& text, TextRange red = {}) {
    AttributedString document(text);
    if (red.length > 0) document.addAttribute(attr::foregroundColor, kRed, red);
    return document;
}

QList<TextRange> redRanges(const AttributedString& document) {
    QList<TextRange> out;
    for (const auto& run : document.runs()) {
        if (const Color* c = attributeValue<Color>(run.attributes, attr::foregroundColor); c && *c == kRed)
            out.append(run.range);
    }
    return out;
}

Font font(const QString& family, double size, quint32 traits = 0) {
    return {family, family, family, size, traits};
}

// What a test expects to see of a stretch: unset fields are the plain look.
struct Look {
    QString family = QStringLiteral("Helvetica");
    double size = 12;
    bool bold = false;
    bool italic = false;
    QColor foreground;  // invalid: the editor's own text colour
    QColor background;
    bool underline = false;
    bool strike = false;

    static Look of(const QTextCharFormat& f) {
        Look look;
        look.family = f.fontFamilies().toStringList().value(0);
        look.size = f.fontPointSize();
        look.bold = f.fontWeight() == QFont::Bold;
        look.italic = f.fontItalic();
        look.foreground = f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor();
        look.background = f.hasProperty(QTextFormat::BackgroundBrush) ? f.background().color() : QColor();
        look.underline = f.underlineStyle() != QTextCharFormat::NoUnderline;
        look.strike = f.fontStrikeOut();
        return look;
    }
    bool operator==(const Look&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Look& l) {
        return out << l.family.toStdString() << ' ' << l.size << (l.bold ? " bold" : "") << (l.italic ? " italic" : "")
                   << " fg " << l.foreground.name().toStdString() << " bg " << l.background.name().toStdString()
                   << (l.underline ? " underline" : "") << (l.strike ? " strike" : "");
    }
};

}  // namespace

// The window shows the document's own characters and hands the person's typing and
// selecting to the document in the document's units, leaving untouched text as it was.
TEST(SimulatedPagesWindow, MirrorsTheDocumentExactly) {
    struct Case {
        const char* name;
        AttributedString document;
        int selectFrom, selectTo;  // editor positions
        QString typed;
        QString shown;  // the editor's text afterwards, paragraph breaks as U+2029
        QString text;   // the document afterwards
        QList<TextRange> red;
        TextRange selection;
    } cases[] = {
        {"typing after a line separator keeps it and the colour before it",
         withRed(QStringLiteral("머리\u2028본문 빨강 끝"), {3, 5}), 10, 10, QStringLiteral("X"),
         QStringLiteral("머리\u2028본문 빨강 끝X"), QStringLiteral("머리\u2028본문 빨강 끝X"), {{3, 5}}, {11, 0}},
        {"a no-break space is shown and kept", withRed(QStringLiteral("가\u00A0나다")), 4, 4, QStringLiteral("X"),
         QStringLiteral("가\u00A0나다X"), QStringLiteral("가\u00A0나다X"), {}, {5, 0}},
        {"a selection after CRLF counts both of its units", withRed(QStringLiteral("ab\r\ncd"), {4, 2}), 3, 5,
         QString(), QStringLiteral("ab\u2029cd"), QStringLiteral("ab\r\ncd"), {{4, 2}}, {4, 2}},
        {"typing after an emoji lands after both of its units and takes its colour",
         withRed(QStringLiteral("가\U0001F600나"), {1, 2}), 3, 3, QStringLiteral("X"),
         QStringLiteral("가\U0001F600X나"), QStringLiteral("가\U0001F600X나"), {{1, 3}}, {4, 0}},
        {"typing at the start of a paragraph after CRLF", withRed(QStringLiteral("ab\r\ncd")), 3, 3,
         QStringLiteral("X"), QStringLiteral("ab\u2029Xcd"), QStringLiteral("ab\r\nXcd"), {}, {5, 0}},
    };
    for (const auto& c : cases) {
        TestServices s;
        SimulatedPages::Window window;
        window.title = QStringLiteral("문서");
        window.content = c.document;
        s.pages().addWindow(window);
        SimulatedPagesWindow shownWindow(s.pages(), s.desktop());
        shownWindow.show();
        QPlainTextEdit* editor = shownWindow.editor();

        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(c.selectFrom);
        cursor.setPosition(c.selectTo, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
        if (!c.typed.isEmpty()) QTest::keyClicks(editor, c.typed);

        EXPECT_EQ(editor->document()->toRawText(), c.shown) << c.name;
        EXPECT_EQ(s.pages().text(), c.text) << c.name;
        EXPECT_EQ(redRanges(s.pages().content()), c.red) << c.name;
        EXPECT_EQ(s.pages().selection(), c.selection) << c.name;
    }
}

// The stand-in plays another application: focus coming to one of the program's windows from
// it (or from its own dialogs) activates the program; focus moving among the program's
// windows, or into the stand-in and its dialogs, does not.
TEST(SimulatedPagesWindow, FocusComingBackFromTheStandInActivatesTheProgram) {
    TestServices s;
    LinuxSystemEvents events;
    int activations = 0;
    QObject::connect(&events, &SystemEvents::becameActive, [&activations] { ++activations; });
    SimulatedPagesWindow standIn(s.pages(), s.desktop());
    QDialog standInDialog(&standIn);
    QWidget program;
    QWidget programPanel;
    for (QWidget* window : std::initializer_list<QWidget*>{&standIn, &standInDialog, &program, &programPanel})
        window->show();
    const auto focus = [](QWidget& target) {
        target.activateWindow();
        return QTest::qWaitForWindowActive(&target);
    };
    const struct {
        const char* step;
        QWidget* target;
        int activations;
    } steps[] = {
        {"the program's window from the stand-in's dialog", &program, 1},
        {"another window of the program", &programPanel, 1},
        {"the stand-in", &standIn, 1},
        {"the stand-in's dialog", &standInDialog, 1},
        {"the stand-in", &standIn, 1},
        {"back to the program", &programPanel, 2},
        {"the stand-in again", &standIn, 2},
        {"and back", &program, 3},
    };
    // Showing the windows moved the focus through all of them; count from the stand-in on.
    ASSERT_TRUE(focus(standInDialog));
    activations = 0;
    for (const auto& step : steps) {
        ASSERT_TRUE(focus(*step.target)) << step.step;
        EXPECT_EQ(activations, step.activations) << step.step;
    }
}

// The simulated system settings open only the accessibility list, and only while the stand-in
// window is there to show its switch; the switch then grants and withdraws the trust.
TEST(SimulatedSystemSettings, OpensTheStandInSwitchOnlyWithItsWindow) {
    TestServices s;
    SimulatedSystemSettings settings;
    const QUrl pane(SystemSettingsOpener::kAccessibilityPane);
    EXPECT_FALSE(settings.open(pane));

    auto window = std::make_unique<SimulatedPagesWindow>(s.pages(), s.desktop());
    settings.setWindow(window.get());
    EXPECT_FALSE(settings.open(QUrl(QStringLiteral("https://example.com"))));
    EXPECT_FALSE(window->accessibilitySwitch()->isVisible());

    s.desktop().setTrusted(false);
    EXPECT_TRUE(settings.open(pane));
    EXPECT_TRUE(window->accessibilitySwitch()->isVisible());
    EXPECT_FALSE(window->accessibilitySwitch()->isChecked());
    window->accessibilitySwitch()->click();
    EXPECT_TRUE(s.desktop().isProcessTrusted());
    window->accessibilitySwitch()->click();
    EXPECT_FALSE(s.desktop().isProcessTrusted());

    window.reset();
    EXPECT_FALSE(settings.open(pane));
}

// The editor shows each stretch of the document in its own font, size, weight, slant, colours,
// underline and strike-through, at the editor positions of the stretch whatever breaks and
// surrogate pairs come before it; the look follows typing and changes made in the document.
TEST(SimulatedPagesWindow, ShowsTheDocumentsLook) {
    const Color red = Color::calibrated(0.92, 0.06, 0.06);
    const Color purple = Color::calibrated(0.56, 0.22, 0.82);
    const Color blue = Color::calibrated(0.05, 0.34, 0.88);
    const QColor shownRed = QColor::fromRgbF(0.92f, 0.06f, 0.06f);
    const QColor shownPurple = QColor::fromRgbF(0.56f, 0.22f, 0.82f);
    struct Stretch {
        QString text;
        Attributes attributes;
        Look look;
    };
    const QList<Stretch> stretches = {
        {QStringLiteral("굵게"), {{attr::font, font(QStringLiteral("DejaVu Serif"), 14, Font::boldTrait)}},
         {QStringLiteral("DejaVu Serif"), 14, true}},
        {QStringLiteral(" "), {}, {}},
        {QStringLiteral("기울임"), {{attr::font, font(QStringLiteral("DejaVu Sans"), 12, Font::italicTrait)}},
         {QStringLiteral("DejaVu Sans"), 12, false, true}},
        {QStringLiteral("\r\n"), {}, {}},
        {QStringLiteral("빨강"), {{attr::foregroundColor, red}}, {.foreground = shownRed}},
        {QStringLiteral("\U0001F600"), {{attr::foregroundColor, purple}}, {.foreground = shownPurple}},
        {QStringLiteral("밑줄"), {{attr::underlineStyle, Number(1)}, {attr::underlineColor, blue}}, {.underline = true}},
        {QStringLiteral("\u2028"), {}, {}},
        {QStringLiteral("지운 말"), {{attr::strikethroughStyle, Number(1)}, {attr::foregroundColor, red}},
         {.foreground = shownRed, .strike = true}},
        {QStringLiteral("\n"), {}, {}},
        {QStringLiteral("큰 글씨"), {{attr::font, font(QStringLiteral("DejaVu Sans"), 24)}},
         {QStringLiteral("DejaVu Sans"), 24}},
        {QString(QChar(attachmentCharacter)), {{attr::attachment, TextAttachment{QStringLiteral("image.png"), "x"}}},
         {}},
        {QStringLiteral("\u2029"), {}, {}},
        {QStringLiteral("형광"), {{attr::backgroundColor, Color::srgb(1, 1, 0)}}, {.background = QColor(Qt::yellow)}},
    };
    AttributedString document;
    for (const Stretch& stretch : stretches) document.append(stretch.text, stretch.attributes);
    TestServices s;
    SimulatedPages::Window window;
    window.content = document;
    s.pages().addWindow(window);
    SimulatedPagesWindow shown(s.pages(), s.desktop());
    QPlainTextEdit* editor = shown.editor();

    // Every stretch but the breaks, at its first and last editor position.
    const auto expectLooks = [&](const char* when) {
        int at = 0;  // editor position
        for (const Stretch& stretch : stretches) {
            const int width = stretch.text == QStringLiteral("\r\n") ? 1 : int(stretch.text.size());
            const bool isBreak = stretch.text == QStringLiteral("\r\n") || stretch.text == QStringLiteral("\n") ||
                                 stretch.text == QStringLiteral("\u2029");
            if (!isBreak) {
                EXPECT_EQ(Look::of(formatShownAt(editor, at)), stretch.look) << when << ": " << stretch.text.toStdString();
                EXPECT_EQ(Look::of(formatShownAt(editor, at + width - 1)), stretch.look)
                    << when << ": " << stretch.text.toStdString();
            }
            at += width;
        }
    };
    expectLooks("as opened");
    // The picture keeps its placeholder character.
    EXPECT_EQ(editor->document()->toRawText().count(QChar(attachmentCharacter)), 1);
    shown.resize(560, 420);
    shown.show();
    test::keepPicture(shown, QStringLiteral("stand-in-styled"));

    // Typing after the red word: the new letter is red in the document and in the editor, the
    // emoji after it keeps its purple, and the offsets count the CRLF as two units.
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(9);  // "굵게 기울임", the break and "빨강"
    editor->setTextCursor(cursor);
    QTest::keyClicks(editor, QStringLiteral("X"));
    EXPECT_EQ(s.pages().text().mid(8, 5), QStringLiteral("빨강X\U0001F600"));
    EXPECT_EQ(s.pages().selection(), (TextRange{11, 0}));
    EXPECT_EQ(Look::of(formatShownAt(editor, 9)).foreground, shownRed);
    EXPECT_EQ(Look::of(formatShownAt(editor, 10)).foreground, shownPurple);

    // A change of look alone, made in the document, shows at once.
    AttributedString bolder = s.pages().content();
    bolder.addAttribute(attr::font, font(QStringLiteral("DejaVu Sans"), 12, Font::boldTrait), {0, 2});
    const QString before = editor->document()->toRawText();
    s.pages().setContent(bolder);
    EXPECT_EQ(editor->document()->toRawText(), before);
    EXPECT_EQ(Look::of(formatShownAt(editor, 1)), (Look{QStringLiteral("DejaVu Sans"), 12, true}));

    // Undoing the typing takes the letter out of the document again.
    s.pages().setContent(document);
    cursor.setPosition(1);
    editor->setTextCursor(cursor);
    QTest::keyClicks(editor, QStringLiteral("Y"));
    EXPECT_EQ(Look::of(formatShownAt(editor, 1)).size, 14);
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(s.pages().text(), document.string());
    expectLooks("after an undo");
}

namespace {

// What a step of the undo test does: a paste that comes through the pasteboard (as the
// program's writes do), or the person's selecting, typing and pasting in the editor.
struct Act {
    enum Kind { select, type, paste, personPastes } kind;
    TextRange range{};  // what `select` selects, in the document's units
    QString text{};     // what `type` types and `paste` pastes
};

// The document, its look, its selection and what the editor shows of them, at one moment.
struct Seen {
    AttributedString content;
    TextRange selection;
};

Seen seen(TestServices& s, const QPlainTextEdit* editor) {
    // The editor's text and selection follow the document's.
    const QTextCursor cursor = editor->textCursor();
    EXPECT_EQ(editor->document()->toRawText().size(),
              s.pages().text().size() - s.pages().text().count(QStringLiteral("\r\n")));
    EXPECT_LE(cursor.selectionStart(), cursor.selectionEnd());
    return {s.pages().content(), s.pages().selection()};
}

void act(TestServices& s, SimulatedPagesWindow& window, const Act& a) {
    switch (a.kind) {
    case Act::select:
        s.pages().setSelection(a.range);
        break;
    case Act::type:
        QTest::keyClicks(window.editor(), a.text);
        break;
    case Act::paste:
        s.pasteboard().clearContents();
        s.pasteboard().writeItems({{{PasteboardType::plainText, a.text.toUtf8()}}});
        s.desktop().postCommandKey(s.pages().processIdentifier(), kVirtualKeyV);
        s.queue().runUntilIdle();
        break;
    case Act::personPastes:
        s.pasteboard().setStringFromElsewhere(a.text);
        QTest::keyClick(window.editor(), Qt::Key_V, Qt::ControlModifier);
        s.queue().runUntilIdle();
        break;
    }
}

}  // namespace

// Every write that comes through the pasteboard, and every run of the person's typing, is one
// step of the document's history: Ctrl+Z takes the steps back one by one to the document as it
// was, its look and selection included, and Ctrl+Shift+Z puts them back; what the document says
// of itself (what the transport reads) is what the editor shows at every step.
TEST(SimulatedPagesWindow, UndoesAndRedoesEachWriteAndEachRunOfTyping) {
    const Color blue = Color::srgb(0, 0, 1);
    AttributedString styled(QStringLiteral("굵게"), {{attr::font, font(QStringLiteral("DejaVu Serif"), 14, Font::boldTrait)}});
    styled.append(QStringLiteral("빨강"), {{attr::foregroundColor, kRed}});
    styled.append(QStringLiteral("파랑 끝"), {{attr::foregroundColor, blue}});
    struct Case {
        const char* name;
        AttributedString document;
        QList<Act> acts;
        QList<TextRange> selections;  // after each undo, from the last act back to the first
    } cases[] = {
        {"a paste at the caret", withRed(QStringLiteral("가나다"), {1, 1}),
         {{Act::select, {1, 0}}, {Act::paste, {}, QStringLiteral("XY")}},
         {{1, 0}}},
        {"a paste over a selection across styled runs", styled,
         {{Act::select, {1, 5}}, {Act::paste, {}, QStringLiteral("대신")}},
         {{1, 5}}},
        {"a paste after typing, the typing with a Return in it", withRed(QStringLiteral("첫 줄"), {0, 1}),
         {{Act::select, {3, 0}}, {Act::type, {}, QStringLiteral("ab\rcd")}, {Act::paste, {}, QStringLiteral("[붙임]")}},
         {{8, 0}, {3, 0}}},
        {"typing over a selection, then a paste over an emoji after CRLF",
         withRed(QStringLiteral("a\r\nb\U0001F600c"), {3, 3}),
         {{Act::select, {0, 1}}, {Act::type, {}, QStringLiteral("xyz")}, {Act::select, {6, 2}},
          {Act::paste, {}, QStringLiteral("\r\n가")}},
         {{6, 2}, {0, 1}}},
        {"two runs of typing apart are two steps", withRed(QStringLiteral("0123456789")),
         {{Act::select, {2, 0}}, {Act::type, {}, QStringLiteral("ab")}, {Act::select, {8, 0}},
          {Act::type, {}, QStringLiteral("cd")}},
         {{8, 0}, {2, 0}}},
        {"typing after the caret went elsewhere and came back is a new run", withRed(QStringLiteral("0123")),
         {{Act::select, {4, 0}}, {Act::type, {}, QStringLiteral("ab")}, {Act::select, {0, 2}}, {Act::select, {6, 0}},
          {Act::type, {}, QStringLiteral("cd")}},
         {{6, 0}, {4, 0}}},
        {"backspacing past where the typing began stays in its run", withRed(QStringLiteral("abcd")),
         {{Act::select, {4, 0}}, {Act::type, {}, QStringLiteral("xy\b\b\b")}},
         {{3, 1}}},
        {"the person's own paste after typing is a step of its own", withRed(QStringLiteral("ab")),
         {{Act::select, {2, 0}}, {Act::type, {}, QStringLiteral("cd")}, {Act::personPastes, {}, QStringLiteral("EF")},
          {Act::type, {}, QStringLiteral("g")}},
         {{6, 0}, {4, 0}, {2, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestServices s;
        SimulatedPages::Window window;
        window.content = c.document;
        s.pages().addWindow(window);
        s.pages().setFormat(SimulatedPages::Format::plainText());
        SimulatedPagesWindow shown(s.pages(), s.desktop());
        shown.show();
        QPlainTextEdit* editor = shown.editor();

        QList<Seen> steps{seen(s, editor)};
        for (const Act& a : c.acts) {
            act(s, shown, a);
            if (a.kind != Act::select) steps.append(seen(s, editor));
        }
        EXPECT_FALSE(shown.redoAction()->isEnabled());
        for (qsizetype back = steps.size() - 2; back >= 0; --back) {
            ASSERT_TRUE(shown.undoAction()->isEnabled()) << back;
            QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(s.pages().text(), steps[back].content.string()) << back;
            EXPECT_TRUE(s.pages().content() == steps[back].content) << back;
            EXPECT_EQ(s.pages().selection(), c.selections[steps.size() - 2 - back]) << back;
            seen(s, editor);
        }
        EXPECT_FALSE(shown.undoAction()->isEnabled());
        EXPECT_TRUE(s.pages().content() == c.document);
        for (qsizetype forward = 1; forward < steps.size(); ++forward) {
            QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            EXPECT_TRUE(s.pages().content() == steps[forward].content) << forward;
            EXPECT_EQ(s.pages().selection(), steps[forward].selection) << forward;
        }
        EXPECT_FALSE(shown.redoAction()->isEnabled());
    }
}

// A new edit after an undo starts a new history: what was undone can no longer be put back, as
// in any editor, since it would land in a document that no longer holds what it came from.
TEST(SimulatedPagesWindow, ANewEditAfterAnUndoDropsWhatWasUndone) {
    for (const Act::Kind edit : {Act::type, Act::paste, Act::personPastes}) {
        SCOPED_TRACE(static_cast<int>(edit));
        TestServices s;
        SimulatedPages::Window window;
        window.content = withRed(QStringLiteral("가나다"));
        s.pages().addWindow(window);
        s.pages().setFormat(SimulatedPages::Format::plainText());
        SimulatedPagesWindow shown(s.pages(), s.desktop());
        shown.show();
        act(s, shown, {Act::select, {2, 0}});
        act(s, shown, {Act::paste, {}, QStringLiteral("XY")});
        ASSERT_EQ(s.pages().text(), QStringLiteral("가나XY다"));
        QTest::keyClick(shown.editor(), Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(s.pages().text(), QStringLiteral("가나다"));
        EXPECT_TRUE(shown.redoAction()->isEnabled());

        act(s, shown, {Act::select, {0, 0}});
        act(s, shown, {edit, {}, QStringLiteral("z")});
        EXPECT_EQ(s.pages().text(), QStringLiteral("z가나다"));
        EXPECT_FALSE(shown.redoAction()->isEnabled());
        QTest::keyClick(shown.editor(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(s.pages().text(), QStringLiteral("z가나다"));
    }
}
