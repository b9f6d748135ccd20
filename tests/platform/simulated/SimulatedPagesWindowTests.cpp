#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>

#include "platform/desktop/SystemEvents.h"
#include "platform/simulated/SimulatedPagesWindow.h"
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
