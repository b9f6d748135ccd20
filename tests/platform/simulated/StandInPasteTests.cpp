#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>

#include "platform/simulated/SimulatedPagesWindow.h"
#include "tests/platform/simulated/EditorLook.h"
#include "tests/support/TestServices.h"

using namespace vm;
using namespace vm::test;

namespace {

QByteArray pngOf(const QColor& colour, QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

const QByteArray kRtf =
    "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}{\\colortbl;\\red255\\green0\\blue0;}"
    "\\f0\\fs24 plain {\\b bold} {\\cf1 red}}";
const QByteArray kHtml = "<p>plain <b>bold</b> <span style=\"color:#ff0000\">red</span></p>";

// Whether the document's word at `word` is bold, and whether red.
std::pair<bool, bool> lookOf(const AttributedString& document, const QString& word) {
    const Attributes attributes = document.attributesAt(document.string().indexOf(word));
    const Font* font = attributeValue<Font>(attributes, attr::font);
    const Color* colour = attributeValue<Color>(attributes, attr::foregroundColor);
    return {font && font->isBold(), colour && *colour == Color::srgb(1, 0, 0)};
}

// The stand-in with "abc" and the caret at its end, Qt's own clipboard holding something else
// than the pasteboard, so that a paste read through Qt would show.
class StandInPaste : public ::testing::Test {
protected:
    void SetUp() override {
        SimulatedPages::Window document;
        document.initialText = QStringLiteral("abc");
        document.selection = {3, 0};
        s.pages().addWindow(document);
        window.emplace(s.pages(), s.desktop());
        window->show();
        QGuiApplication::clipboard()->setText(QStringLiteral("Qt의 클립보드"));
    }

    void pressPaste() { QTest::keyClick(window->editor(), Qt::Key_V, Qt::ControlModifier); }

    QString status() const { return window->statusLine()->isVisible() ? window->statusLine()->text() : QString(); }

    TestServices s;
    std::optional<SimulatedPagesWindow> window;
};

}  // namespace

// Ctrl+V pastes what the pasteboard holds as the word processor does: rich text (RTF before HTML)
// with the look the editor then shows, plain text under any of its names, a picture that shows
// where it stands; each paste is one step of the history, and nothing is said.
TEST_F(StandInPaste, PastesRichTextPlainTextAndPicturesAsOneStep) {
    const QByteArray png = pngOf(Qt::blue, {60, 40});
    const struct {
        const char* name;
        QList<QPair<QString, QByteArray>> clipboard;
        QString after;  // empty for a picture
        bool styled;
    } cases[] = {
        {"RTF alone, as xclip puts it", {{PasteboardType::rtf, kRtf}}, "abcplain bold red", true},
        {"RTF before HTML and text",
         {{PasteboardType::plainText, "plain bold red"}, {PasteboardType::html, kHtml}, {PasteboardType::rtf, kRtf}},
         "abcplain bold red", true},
        {"HTML with its text", {{PasteboardType::plainText, "plain bold red"}, {PasteboardType::html, kHtml}},
         "abcplain bold red", true},
        {"text under X's name", {{QStringLiteral("UTF8_STRING"), "가나"}}, "abc가나", false},
        {"text under its MIME type with a charset", {{QStringLiteral("text/plain;charset=utf-8"), "가나"}}, "abc가나",
         false},
        {"Latin-1 text under X's oldest name", {{QStringLiteral("STRING"), "caf\xe9"}}, "abccafé", false},
        {"a PNG picture alone", {{PasteboardType::png, png}}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.pages().setText(QStringLiteral("abc"));
        s.pages().setSelection({3, 0});
        PasteboardItem item;
        for (const auto& [type, bytes] : c.clipboard) item.types.append({type, bytes});
        s.pasteboard().setItemsFromElsewhere({item});
        pressPaste();
        s.queue().runUntilIdle();
        EXPECT_EQ(status(), QString());
        if (c.after.isEmpty()) {
            ASSERT_EQ(s.pages().text(), QStringLiteral("abc\uFFFC"));
            const auto* attached = attributeValue<TextAttachment>(s.pages().content().attributesAt(3), attr::attachment);
            ASSERT_TRUE(attached);
            EXPECT_EQ(attached->fileName, QStringLiteral("image.png"));
            EXPECT_TRUE(attached->contents == png);
            // The picture shows there, at its size.
            EXPECT_NE(formatShownAt(window->editor(), 3).objectType(), QTextFormat::NoObject);
            const QImage shown = window->editor()->viewport()->grab().toImage();
            const int blue = [&] {
                int count = 0;
                for (int y = 0; y < shown.height(); ++y)
                    for (int x = 0; x < shown.width(); ++x) count += shown.pixelColor(x, y) == QColor(Qt::blue);
                return count;
            }();
            EXPECT_GE(blue, 60 * 40 * shown.devicePixelRatio() * shown.devicePixelRatio() * 0.9);
        } else {
            ASSERT_EQ(s.pages().text(), c.after);
            if (c.styled) {
                const AttributedString& pasted = s.pages().content();
                EXPECT_EQ(lookOf(pasted, QStringLiteral("plain")), std::pair(false, false));
                EXPECT_EQ(lookOf(pasted, QStringLiteral("bold")), std::pair(true, false));
                EXPECT_EQ(lookOf(pasted, QStringLiteral("red")), std::pair(false, true));
                // The editor shows the look.
                const auto at = [&](const char* word) { return int(s.pages().text().indexOf(QLatin1String(word))); };
                EXPECT_EQ(formatShownAt(window->editor(), at("bold")).fontWeight(), QFont::Bold);
                EXPECT_EQ(formatShownAt(window->editor(), at("red")).foreground().color(), QColor(Qt::red));
            }
        }
        // One paste, one step.
        QTest::keyClick(window->editor(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(s.pages().text(), QStringLiteral("abc"));
        EXPECT_EQ(window->editor()->toPlainText(), QStringLiteral("abc"));
    }
}

// What holds no text and no picture is not pasted, and the line under the editor says so.
TEST_F(StandInPaste, SaysWhenTheClipboardHoldsNothingToPaste) {
    s.pasteboard().setItemsFromElsewhere({PasteboardItem{{{QStringLiteral("application/x-other"), QByteArray("x")}}}});
    pressPaste();
    s.queue().runUntilIdle();
    EXPECT_EQ(s.pages().text(), QStringLiteral("abc"));
    EXPECT_EQ(status(), QStringLiteral("클립보드에 붙여넣을 텍스트나 사진이 없습니다."));
    EXPECT_FALSE(s.pages().canUndo());

    // The next paste that works clears the line.
    s.pasteboard().setStringFromElsewhere(QStringLiteral("d"));
    pressPaste();
    s.queue().runUntilIdle();
    EXPECT_EQ(s.pages().text(), QStringLiteral("abcd"));
    EXPECT_EQ(status(), QString());
}

// A clipboard whose owner never answers holds nothing of the window: Ctrl+V returns at once, the
// person can go on typing, the line says that the clipboard is being read, and once the owner's
// time has passed it says that nothing was pasted, with the document as the person left it.
TEST_F(StandInPaste, AnOwnerThatNeverAnswersPastesNothingAndIsSaid) {
    s.pasteboard().setStringFromElsewhere(QStringLiteral("never"));
    s.pasteboard().setOwnerNeverAnswers();
    pressPaste();
    s.queue().advance(SimulatedPagesWindow::kPasteWaitNoticeSeconds);
    EXPECT_EQ(status(), QStringLiteral("클립보드를 읽는 중…"));
    QTest::keyClicks(window->editor(), QStringLiteral("d"));
    EXPECT_EQ(s.pages().text(), QStringLiteral("abcd"));

    s.queue().advance(Pasteboard::kOwnerAnswerSeconds);
    EXPECT_EQ(s.pages().text(), QStringLiteral("abcd"));
    EXPECT_EQ(status(),
              QStringLiteral("클립보드를 읽지 못해 붙여넣지 않았습니다. 클립보드를 가진 다른 프로그램이 응답하지 않거나 "
                             "내용이 너무 큽니다."));
}

// The editor's menu pastes as Ctrl+V does, and a drop lands in the document with its look, as a
// step of its own.
TEST_F(StandInPaste, TheMenuAndADropPasteAsCtrlVDoes) {
    s.pasteboard().setItemsFromElsewhere({PasteboardItem{{{PasteboardType::rtf, kRtf}}}});
    QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, {5, 5}, window->editor()->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(window->editor()->viewport(), &menuEvent);
    QMenu* menu = window->editor()->findChild<QMenu*>();
    ASSERT_TRUE(menu);
    QAction* paste = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("붙여넣기(&P)")) paste = action;
    ASSERT_TRUE(paste);
    EXPECT_TRUE(paste->isEnabled());
    paste->trigger();
    menu->close();
    s.queue().runUntilIdle();
    EXPECT_EQ(s.pages().text(), QStringLiteral("abcplain bold red"));

    s.pages().setText(QStringLiteral("abc"));
    s.pages().setSelection({3, 0});
    QMimeData dropped;
    dropped.setData(QStringLiteral("text/html"), kHtml);
    QWidget* target = window->editor()->viewport();
    const QPoint at = window->editor()->cursorRect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    QCoreApplication::processEvents();
    EXPECT_EQ(s.pages().text(), QStringLiteral("abcplain bold red"));
    EXPECT_EQ(lookOf(s.pages().content(), QStringLiteral("bold")), std::pair(true, false));
    QTest::keyClick(window->editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(s.pages().text(), QStringLiteral("abc"));
}

// A picture the program pastes (JPEG beside TIFF and its file, as a picture copy leaves them)
// shows in the editor where it was pasted, as in the word processor.
TEST_F(StandInPaste, APictureTheProgramPastesShowsWhereItLands) {
    QImage picture(48, 32, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    QByteArray jpeg, tiff;
    QBuffer jpegBuffer(&jpeg), tiffBuffer(&tiff);
    jpegBuffer.open(QIODevice::WriteOnly);
    tiffBuffer.open(QIODevice::WriteOnly);
    picture.save(&jpegBuffer, "JPEG", 100);
    picture.save(&tiffBuffer, "TIFF");
    s.pasteboard().clearContents();
    s.pasteboard().writeItems({{{PasteboardType::fileURL, "file:///tmp/hymn.jpg"},
                                {PasteboardType::jpeg, jpeg},
                                {PasteboardType::tiff, tiff}}});
    s.desktop().postCommandKey(s.pages().processIdentifier(), kVirtualKeyV);
    s.queue().runUntilIdle();
    ASSERT_EQ(s.pages().text(), QStringLiteral("abc\uFFFC"));
    EXPECT_NE(formatShownAt(window->editor(), 3).objectType(), QTextFormat::NoObject);
    const QImage shown = window->editor()->viewport()->grab().toImage();
    int blue = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            blue += c.blue() > 200 && c.red() < 40 && c.green() < 40;
        }
    EXPECT_GE(blue, 48 * 32 * 0.9);
}
