#include <gtest/gtest.h>

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>

#include "platform/core/MainQueue.h"
#include "platform/desktop/QtPasteboard.h"
#include "platform/desktop/XClipboard.h"
#include "platform/simulated/SimulatedDesktop.h"
#include "platform/simulated/SimulatedPages.h"
#include "platform/simulated/SimulatedPagesWindow.h"
#include "tests/platform/desktop/x11/XTestDisplay.h"
#include "tests/support/QtPrinters.h"

using namespace vm;
using namespace vm::test;

namespace {

using Offered = QList<QPair<QByteArray, QByteArray>>;

// The selection protocol's own targets and one that names an X resource: listed by owners,
// never data.
const QList<QByteArray> kNotData = {"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS", "DELETE", "PIXMAP"};

QList<QMap<QString, QByteArray>> written(const QList<PasteboardItem>& items) {
    QList<QMap<QString, QByteArray>> out;
    for (const PasteboardItem& item : items) {
        QMap<QString, QByteArray> map;
        // As an operation gives it back: the types read.
        for (const auto& [type, bytes] : item.types) {
            if (bytes) map.insert(type, *bytes);
        }
        out << map;
    }
    return out;
}

QStringList typesOf(const QList<PasteboardItem>& items) {
    QStringList out;
    for (const PasteboardItem& item : items)
        for (const auto& [type, bytes] : item.types) out << type;
    return out;
}

// A limit for the end that it never reaches unless it waits where it should not, and a guard
// beyond every wait it may take, which only a fault reaches.
constexpr std::chrono::milliseconds kUnreachedLimit(20000), kEndGuard(10000);

// How long the pasteboard's end took.
std::chrono::milliseconds ending(std::unique_ptr<QtPasteboard>& pasteboard) {
    QElapsedTimer timer;
    timer.start();
    pasteboard.reset();
    return std::chrono::milliseconds(timer.elapsed());
}

Offered numbered(int count) {
    Offered out;
    for (int i = 0; i < count; ++i)
        out.append(
            {"application/x-vellumark-test-" + QByteArray::number(i), "bytes of " + QByteArray::number(i)});
    return out;
}

class XPasteboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (xServer().display()) return;
        if (xServer().installed()) FAIL() << "Xvfb is installed but did not start";
        GTEST_SKIP() << "Xvfb is not installed";
    }

    std::unique_ptr<QtPasteboard> pasteboard(std::chrono::milliseconds handOverLimit = XClipboard::kHandOverLimit,
                                             qint64 readLimit = XClipboard::kReadLimit) {
        return std::make_unique<QtPasteboard>(QGuiApplication::clipboard(), queue, [handOverLimit, readLimit] {
            auto x = XClipboard::open(nullptr, handOverLimit, readLimit);
            EXPECT_TRUE(x) << "the pasteboard's own connection did not open";
            return x;
        });
    }

    // Starts a read whose answer lands in `result`.
    static void startRead(QtPasteboard& pasteboard, std::optional<std::optional<QList<PasteboardItem>>>& result,
                          int* answers = nullptr) {
        pasteboard.readItems([&result, answers](std::optional<QList<PasteboardItem>> items) {
            result = std::move(items);
            if (answers) ++*answers;
        });
    }

    // The clipboard as an operation saves it.
    std::optional<QList<PasteboardItem>> capture(QtPasteboard& pasteboard) {
        std::optional<std::optional<QList<PasteboardItem>>> result;
        pasteboard.readItems([&](std::optional<QList<PasteboardItem>> items) { result = std::move(items); });
        EXPECT_TRUE(runUntil(queue, [&] { return result.has_value(); }));
        return result.value_or(std::nullopt);
    }

    // A tool's write, then the saved clipboard given back, as an operation does.
    static void writeThenGiveBack(QtPasteboard& pasteboard, const QList<PasteboardItem>& saved) {
        pasteboard.clearContents();
        ASSERT_TRUE(pasteboard.writeItems({{{PasteboardType::plainText, QByteArray("결과")}}}));
        pasteboard.clearContents();
        ASSERT_TRUE(pasteboard.writeItems(written(saved)));
    }

    ManualMainQueue queue;
};

}  // namespace

// What the program saves of another program's clipboard, and what the clipboard offers once the
// program has written its own and given the saved one back: exactly the data targets the owner
// offered, in its order, each with its bytes. The selection protocol's targets are never asked
// for, and nothing that Qt would make up beside them (image conversions, a URL's text forms, the
// other names of text) is saved or offered.
TEST_F(XPasteboardTest, GivesBackExactlyTheTargetsTheOwnerOffered) {
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1", 20);
    QStringList numberedTypes;
    for (const auto& [name, bytes] : numbered(200)) numberedTypes << QString::fromLatin1(name);
    const struct {
        const char* name;
        Offered offered;
        QStringList saved;  // as the program names the types
    } cases[] = {
        {"text as xclip puts it", {{"UTF8_STRING", "x   y"}}, {"UTF8_STRING"}},
        {"text and HTML among a browser's own targets",
         {{"TIMESTAMP", "t"},
          {"TARGETS", "a"},
          {"MULTIPLE", "m"},
          {"SAVE_TARGETS", "s"},
          {"text/html", "<b>굵게</b>"},
          {"text/_moz_htmlcontext", "<html>"},
          {"UTF8_STRING", "굵게"},
          {"COMPOUND_TEXT", "c"},
          {"TEXT", "t"},
          {"STRING", "b"},
          {"text/plain;charset=utf-8", "굵게"},
          {"DELETE", "d"},
          {"PIXMAP", "p"}},
         {"public.html", "text/_moz_htmlcontext", "UTF8_STRING", "COMPOUND_TEXT", "TEXT", "STRING",
          "text/plain;charset=utf-8"}},
        {"a picture alone", {{"image/png", png}}, {"public.png"}},
        {"a file list alone",
         {{"text/uri-list", "file:///tmp/a.txt\r\nfile:///tmp/b%20c.txt\r\n"}},
         {"public.file-url"}},
        {"a word processor's rich text",
         {{"text/rtf", "{\\rtf1 가}"}, {"application/rtf", "{\\rtf1 가}"}, {"text/plain", "가"}},
         {"public.rtf", "application/rtf", "public.utf8-plain-text"}},
        {"200 types", numbered(200), numberedTypes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FakeOwner source(c.offered, true);
        const auto pasteboard = this->pasteboard();
        const auto saved = capture(*pasteboard);
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(typesOf(*saved), c.saved);

        QList<QByteArray> data;
        for (const auto& [name, bytes] : c.offered)
            if (!kNotData.contains(name) && !data.contains(name)) data << name;
        // Each data target asked once, in the owner's order, after its list.
        EXPECT_EQ(source.asked(), QList<QByteArray>{"TARGETS"} + data);

        writeThenGiveBack(*pasteboard, *saved);
        EXPECT_EQ(offeredTargets(), QList<QByteArray>{"TARGETS"} + data);
        for (const auto& [name, bytes] : c.offered) {
            if (data.contains(name)) {
                EXPECT_EQ(offeredBytes(name), bytes) << name.constData();
            }
        }

        // Read again while it is given back, it is the same, so the next operation gives it back alike.
        EXPECT_EQ(capture(*pasteboard), saved);
    }
}

// A large clipboard travels in increments both ways: read from its owner, and given back to a
// program that asks for it (Qt here), byte for byte.
TEST_F(XPasteboardTest, ALargeClipboardComesBackByteForByte) {
    const QByteArray rtf = "{\\rtf1\\ansi " + QByteArray(20 * 1024 * 1024, 'x') + "}";
    auto source = XClipboard::open();
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->own({{"text/rtf", "text/rtf", 8, rtf}}));
    const auto pasteboard = this->pasteboard();
    const auto saved = capture(*pasteboard);
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(typesOf(*saved), QStringList{PasteboardType::rtf});
    EXPECT_TRUE(saved->first().types.first().second == rtf);

    source.reset();
    writeThenGiveBack(*pasteboard, *saved);
    EXPECT_EQ(offeredTargets(), (QList<QByteArray>{"TARGETS", "text/rtf"}));
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/rtf")) == rtf);
}

// Giving the clipboard back is one write of the program's own: the window system's news that the
// program's connection took the clipboard is no change, another program's copy after it is one.
TEST_F(XPasteboardTest, CountsGivingBackAsItsOwnWriteAndAnotherProgramsCopyAsAChange) {
    // A round trip of Qt's own to the clipboard: what the window system told Qt before it is
    // handled right after.
    const auto settled = [](const QString& text) {
        EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
        QCoreApplication::processEvents();
    };
    const FakeOwner source(Offered{{"UTF8_STRING", "사용자"}}, true);
    const auto pasteboard = this->pasteboard();
    const auto saved = capture(*pasteboard);
    ASSERT_TRUE(saved.has_value());
    const qint64 before = pasteboard->changeCount();
    writeThenGiveBack(*pasteboard, *saved);
    settled(QStringLiteral("사용자"));
    EXPECT_EQ(pasteboard->changeCount(), before + 4);

    const FakeOwner other(Offered{{"UTF8_STRING", "다른 프로그램"}}, true);
    ASSERT_TRUE(runUntil(queue, [&] { return pasteboard->changeCount() > before + 4; }));
    settled(QStringLiteral("다른 프로그램"));
    EXPECT_EQ(pasteboard->changeCount(), before + 5);
}

// An owner that answers its list of targets but never their data (a hung program that copied
// last) holds nothing of the window's thread: the read waits for it on the pasteboard's own
// connection while this thread goes on, asks it for the first target alone, and gives up once it
// has not answered for the owner's time, leaving the clipboard with it and the count as it was.
TEST_F(XPasteboardTest, AnOwnerThatNeverAnswersHoldsNothingOfTheWindowsThread) {
    const Offered offered = numbered(200);
    std::optional<FakeOwner> hung(std::in_place, offered, false);
    const auto pasteboard = this->pasteboard();
    // Qt has heard of the new owner (a round trip of its own, then what came before it).
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->formats().isEmpty());
    QCoreApplication::processEvents();
    const qint64 count = pasteboard->changeCount();
    std::optional<std::optional<QList<PasteboardItem>>> result;
    pasteboard->readItems([&](std::optional<QList<PasteboardItem>> items) { result = std::move(items); });
    const QByteArray first = offered.first().first;
    ASSERT_TRUE(runUntil(queue, [&] { return hung->asked().contains(first); }));
    bool answered = false;
    QMetaObject::invokeMethod(
        qApp, [&answered] { answered = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(runUntil(queue, [&] { return answered; }));
    EXPECT_FALSE(result.has_value());

    queue.advance(Pasteboard::kOwnerAnswerSeconds - 0.25);
    EXPECT_FALSE(result.has_value());
    queue.advance(0.5);
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->has_value());
    // Asked for its first type alone (Qt asked for the list of targets too).
    QList<QByteArray> data = hung->asked();
    data.removeAll("TARGETS");
    EXPECT_EQ(data, QList<QByteArray>{first});
    EXPECT_EQ(clipboardOwner(), hung->window());
    EXPECT_EQ(pasteboard->changeCount(), count);

    // The program that hung ends; the next program's clipboard is read as any other.
    hung.reset();
    const FakeOwner next(Offered{{"UTF8_STRING", "다음"}}, true);
    const auto saved = capture(*pasteboard);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(typesOf(*saved), QStringList{"UTF8_STRING"});
}

// At its end the program hands the clipboard it gave back to the desktop's clipboard manager, as
// any program that copied does: the manager is asked to save exactly the targets given back,
// reads them from the program (each alone or all in one request, large ones in increments), and
// holds them byte for byte once the pasteboard has ended.
TEST_F(XPasteboardTest, HandsTheClipboardItGaveBackToTheClipboardManagerAtTheEnd) {
    using Reads = FakeClipboardManager::Reads;
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1", 20);
    const QByteArray rtf = "{\\rtf1\\ansi " + QByteArray(3 * 1024 * 1024, 'x') + "}";
    const Offered browser = {{"TIMESTAMP", "t"},           {"TARGETS", "a"},        {"MULTIPLE", "m"},
                             {"text/html", "<b>굵게</b>"}, {"UTF8_STRING", "굵게"}, {"STRING", "b"}};
    const Offered richText = {{"text/rtf", rtf}, {"text/plain", "가"}};
    const struct {
        const char* name;
        Offered offered;
        Reads reads;
    } cases[] = {
        {"a picture alone, read alone", {{"image/png", png}}, Reads::EachAlone},
        {"a picture alone, in one request", {{"image/png", png}}, Reads::AllAtOnce},
        {"text and HTML among a browser's own targets, in one request", browser, Reads::AllAtOnce},
        {"a large rich text beside its text, read alone", richText, Reads::EachAlone},
        {"a large rich text beside its text, in one request", richText, Reads::AllAtOnce},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FakeOwner source(c.offered, true);
        auto pasteboard = this->pasteboard(kUnreachedLimit);
        const auto saved = capture(*pasteboard);
        ASSERT_TRUE(saved.has_value());
        writeThenGiveBack(*pasteboard, *saved);
        const FakeClipboardManager manager(c.reads);
        // Ends on the manager's word that it has them.
        EXPECT_LT(ending(pasteboard), kEndGuard);

        Offered data;
        QList<QByteArray> names;
        for (const auto& pair : c.offered) {
            if (kNotData.contains(pair.first)) continue;
            data << pair;
            names << pair.first;
        }
        EXPECT_EQ(manager.asked(), QList<QList<QByteArray>>{names});
        EXPECT_TRUE(manager.saved() == data);
        EXPECT_EQ(offeredTargets(), QList<QByteArray>{"TARGETS"} + names);
    }
}

// The end never waits long on the clipboard: it ends at once with no manager running, or when
// another program has copied since (the manager is asked nothing), and a manager that never
// answers holds it no longer than the limit.
TEST_F(XPasteboardTest, TheEndWaitsForTheClipboardManagerNoLongerThanItsLimit) {
    using Reads = FakeClipboardManager::Reads;
    using std::chrono::milliseconds;
    const struct {
        const char* name;
        std::optional<Reads> manager;
        bool copiedSince;
        milliseconds limit;
        QList<QList<QByteArray>> asked;
        bool waitsTheLimit;
    } cases[] = {
        {"no manager running", std::nullopt, false, kUnreachedLimit, {}, false},
        {"another program copied since", Reads::EachAlone, true, kUnreachedLimit, {}, false},
        {"a manager that never answers", Reads::Never, false, milliseconds(300), {{"UTF8_STRING"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FakeOwner source(Offered{{"UTF8_STRING", "사용자"}}, true);
        auto pasteboard = this->pasteboard(c.limit);
        const auto saved = capture(*pasteboard);
        ASSERT_TRUE(saved.has_value());
        writeThenGiveBack(*pasteboard, *saved);
        std::optional<FakeOwner> other;
        if (c.copiedSince) other.emplace(Offered{{"UTF8_STRING", "다른 프로그램"}}, true);
        std::optional<FakeClipboardManager> manager;
        if (c.manager) manager.emplace(*c.manager);

        const milliseconds took = ending(pasteboard);
        EXPECT_LT(took, kEndGuard);
        if (c.waitsTheLimit) {
            EXPECT_GE(took, c.limit);
        }
        if (manager) {
            EXPECT_EQ(manager->asked(), c.asked);
        }
    }
}

// Owners that bend the selection convention: what the program saves of their clipboard, what it
// asks them, and what it gives back. An owner whose list cannot be read is asked for the names of
// text directly and given back what it gave; an answer counts only for the target asked; a target
// refused or answered without its property is not read, never given back empty; and a read that
// gets nothing, or would take more than its limit, fails, leaving the clipboard with its owner.
TEST_F(XPasteboardTest, ReadsOwnersThatBendTheConventionAsTheyAnswerOrNotAtAll) {
    using List = OwnerQuirks::List;
    constexpr qint64 kMiB = 1024 * 1024;
    const QList<QByteArray> guessed = {"TARGETS", "UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING"};
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1", 20);
    // A list of 100,000 names, three of them data, two of those refused.
    QList<QByteArray> many;
    for (int i = 0; i < 99997; ++i) many << "VELLUMARK_TEST_NAME_" + QByteArray::number(i);
    many << "application/x-vellumark-refused-1" << "application/x-vellumark-refused-2";
    const struct {
        const char* name;
        Offered offered;
        OwnerQuirks quirks;
        qint64 readLimit;
        std::optional<Offered> givenBack;  // nothing: the read fails, the clipboard stays its owner's
        std::optional<QList<QByteArray>> asked;
    } cases[] = {
        {"a list refused, text given as older programs give it", {{"text/plain", "older"}}, {.list = List::refused},
         XClipboard::kReadLimit, Offered{{"text/plain", "older"}}, guessed},
        {"a list of 8-bit data", {{"text/plain", "eight"}}, {.list = List::eightBit}, XClipboard::kReadLimit,
         Offered{{"text/plain", "eight"}}, guessed},
        {"a list of 16-bit data", {{"UTF8_STRING", "열여섯"}, {"STRING", "sixteen"}}, {.list = List::sixteenBit},
         XClipboard::kReadLimit, Offered{{"UTF8_STRING", "열여섯"}, {"STRING", "sixteen"}}, guessed},
        {"a list refused, and no text", {{"image/png", png}}, {.list = List::refused}, XClipboard::kReadLimit,
         std::nullopt, guessed},
        {"every notice sent twice", {{"UTF8_STRING", "두 번"}, {"text/plain", "8 bytes!"}}, {.notifiesTwice = true},
         XClipboard::kReadLimit, Offered{{"UTF8_STRING", "두 번"}, {"text/plain", "8 bytes!"}},
         QList<QByteArray>{"TARGETS", "UTF8_STRING", "text/plain"}},
        {"one property deleted before it is read", {{"text/html", "<b>x</b>"}, {"text/plain", "kept"}},
         {.withoutProperty = {"text/html"}}, XClipboard::kReadLimit, Offered{{"text/plain", "kept"}}, std::nullopt},
        {"every property deleted before it is read", {{"text/plain", "gone"}}, {.withoutProperty = {"text/plain"}},
         XClipboard::kReadLimit, std::nullopt, std::nullopt},
        {"increments without end", {{"text/plain", "x"}}, {.endlessIncrements = 256 * 1024}, 4 * kMiB, std::nullopt,
         std::nullopt},
        {"one property larger than the limit", {{"text/rtf", QByteArray(3 * kMiB, 'r')}}, {}, 2 * kMiB,
         std::nullopt, std::nullopt},
        {"100,000 names, three of them data", {{"text/plain", "many"}}, {.alsoListed = many},
         XClipboard::kReadLimit, Offered{{"text/plain", "many"}},
         QList<QByteArray>{"TARGETS", "text/plain", "application/x-vellumark-refused-1",
                           "application/x-vellumark-refused-2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FakeOwner source(c.offered, c.quirks);
        const auto pasteboard = this->pasteboard(XClipboard::kHandOverLimit, c.readLimit);
        const auto saved = capture(*pasteboard);
        if (c.asked) {
            EXPECT_EQ(source.asked(), *c.asked);
        }
        if (!c.givenBack) {
            EXPECT_FALSE(saved.has_value()) << (saved ? typesOf(*saved).join(",").toStdString() : "");
            EXPECT_EQ(clipboardOwner(), source.window());
            continue;
        }
        ASSERT_TRUE(saved.has_value());
        writeThenGiveBack(*pasteboard, *saved);
        QList<QByteArray> names;
        for (const auto& [name, bytes] : *c.givenBack) names << name;
        EXPECT_EQ(offeredTargets(), QList<QByteArray>{"TARGETS"} + names);
        for (const auto& [name, bytes] : *c.givenBack) {
            EXPECT_EQ(offeredBytes(name), bytes) << name.constData();
        }
    }
}

// A list of 100,000 types is read, and its first type asked, as any other; an owner that then
// never answers is given up after its time.
TEST_F(XPasteboardTest, ReadsAListOf100000Types) {
    QList<QByteArray> many;
    for (int i = 1; i < 100000; ++i) many << "application/x-vellumark-many-" + QByteArray::number(i);
    const FakeOwner source({{"text/plain", "first"}}, {.answersData = false, .alsoListed = many});
    const auto pasteboard = this->pasteboard();
    std::optional<std::optional<QList<PasteboardItem>>> result;
    startRead(*pasteboard, result);
    ASSERT_TRUE(runUntil(queue, [&] { return source.asked().size() >= 2; }));
    EXPECT_EQ(source.asked(), (QList<QByteArray>{"TARGETS", "text/plain"}));
    EXPECT_FALSE(result.has_value());
    queue.advance(Pasteboard::kOwnerAnswerSeconds + 0.25);
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->has_value());
}

// A slow owner that keeps answering is waited for, however long it takes in all, up to the read's
// own limit; an owner that goes quiet is given up after its time.
TEST_F(XPasteboardTest, WaitsForAnOwnerThatKeepsAnsweringUpToTheReadsLimit) {
    const struct {
        const char* name;
        int targets;
        double between;  // seconds before each answer
        bool read;
    } cases[] = {
        {"four answers two seconds apart", 4, 2.0, true},
        {"an answer every two and a half seconds past the read's limit", 40, 2.5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FakeOwner source(numbered(c.targets), {.heldAnswers = true});
        const auto pasteboard = this->pasteboard();
        std::optional<std::optional<QList<PasteboardItem>>> result;
        startRead(*pasteboard, result);
        double waited = 0;
        for (int i = 0; i < c.targets && !result; ++i) {
            // Asked its next type: the read has taken the last answer.
            ASSERT_TRUE(runUntil(queue, [&] { return source.asked().size() >= i + 2 || result.has_value(); }))
                << i << " " << source.asked().size();
            if (result) break;
            queue.advance(c.between);
            waited += c.between;
            source.release();
        }
        ASSERT_TRUE(runUntil(queue, [&] { return result.has_value(); }));
        EXPECT_EQ(result->has_value(), c.read);
        if (c.read) {
            EXPECT_EQ(result->value().first().types.size(), c.targets);
            EXPECT_GT(waited, Pasteboard::kOwnerAnswerSeconds);
        } else {
            EXPECT_GE(waited, Pasteboard::kReadSeconds);
            EXPECT_LT(waited, Pasteboard::kReadSeconds + c.between + 0.25);
        }
    }
}

// The owner's last answer that crosses the end of the read's time on its way to the window's
// thread never ends the read a second time: the operation that gave up runs its failure once, and
// nothing else.
TEST_F(XPasteboardTest, AnAnswerAfterTheGiveUpNeverEndsTheReadAgain) {
    // Answers two and a half seconds apart, the last of them at the read's limit.
    constexpr double kBetween = 2.5;
    const int count = int(Pasteboard::kReadSeconds / kBetween);
    const FakeOwner source(numbered(count), {.heldAnswers = true});
    const auto pasteboard = this->pasteboard();
    std::optional<std::optional<QList<PasteboardItem>>> result;
    int answers = 0;
    startRead(*pasteboard, result, &answers);
    for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(runUntil(queue, [&] { return source.asked().size() >= i + 2; }));
        if (i + 1 < count) {
            queue.advance(kBetween);
            source.release();
        }
    }
    // The last answer is taken on the pasteboard's own thread, and the read's end is on its way
    // here, not yet handled, when the read's time runs out.
    source.release();
    ASSERT_TRUE(source.waitUntilTaken(count));
    queue.advance(kBetween);
    ASSERT_EQ(answers, 1);
    EXPECT_FALSE(result->has_value());
    bool handled = false;
    QMetaObject::invokeMethod(
        qApp, [&handled] { handled = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(runUntil(queue, [&] { return handled; }));
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(result->has_value());
}

// A notice that the clipboard went elsewhere, handled after the pasteboard took it back, never
// takes back what it offers now.
TEST_F(XPasteboardTest, ALateClearNeverWipesANewerOffer) {
    const FakeOwner source(Offered{{"UTF8_STRING", "사용자"}}, true);
    const auto pasteboard = this->pasteboard();
    const auto saved = capture(*pasteboard);
    ASSERT_TRUE(saved.has_value());
    writeThenGiveBack(*pasteboard, *saved);
    const xcb_window_t ours = clipboardOwner();
    ASSERT_NE(ours, source.window());

    // As a clear of an earlier change of owner arrives: the window system says another program took
    // the clipboard, while it is the pasteboard's.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_selection_clear_event_t clear{};
    clear.response_type = XCB_SELECTION_CLEAR;
    clear.owner = ours;
    xcb_intern_atom_reply_t* clipboard = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 9, "CLIPBOARD"), nullptr);
    clear.selection = clipboard->atom;
    std::free(clipboard);
    xcb_send_event(c, 0, ours, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&clear));
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);

    EXPECT_EQ(offeredTargets(), (QList<QByteArray>{"TARGETS", "UTF8_STRING"}));
    EXPECT_EQ(offeredBytes("UTF8_STRING"), QByteArray("사용자"));
}

// A connection of the pasteboard's that the X server has closed is opened anew for the next read,
// which reads the clipboard as any other.
TEST_F(XPasteboardTest, ReadsOnANewConnectionOnceItsOwnHasBroken) {
    QList<const XClipboard*> opened;
    const auto pasteboard = std::make_unique<QtPasteboard>(QGuiApplication::clipboard(), queue, [&opened] {
        auto x = XClipboard::open();
        opened << x.get();
        return x;
    });
    ASSERT_EQ(opened.size(), 1);
    const XClipboard* first = opened.first();
    std::optional<FakeOwner> source(std::in_place, Offered{{"UTF8_STRING", "처음"}}, true);
    const auto saved = capture(*pasteboard);
    ASSERT_TRUE(saved.has_value());
    writeThenGiveBack(*pasteboard, *saved);

    // The server ends the pasteboard's connection, as it ends any client's.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_kill_client(c, clipboardOwner());
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    ASSERT_TRUE(runUntil(queue, [&] { return first->broken(); }));

    source.emplace(Offered{{"UTF8_STRING", "다음"}}, true);
    const auto next = capture(*pasteboard);
    EXPECT_EQ(opened.size(), 2);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->first().types.value(0).second, QByteArray("다음"));
}

// The stand-in's Ctrl+V on a real X server, with a clipboard whose owner answers nothing at all:
// the key returns at once, the window's thread reads nothing through Qt, and once the owner's time
// has passed nothing is pasted and the line under the editor says so.
TEST_F(XPasteboardTest, TheStandInsPasteNeverWaitsForASilentOwner) {
    const auto pasteboard = this->pasteboard();
    SimulatedDesktop desktop(queue, 100);
    SimulatedPages pages(queue, *pasteboard);
    desktop.addApplication(&pages);
    SimulatedPages::Window document;
    document.initialText = QStringLiteral("abc");
    document.selection = {3, 0};
    pages.addWindow(document);
    SimulatedPagesWindow window(pages, desktop);
    window.show();
    const FakeOwner silent(Offered{{"UTF8_STRING", "never"}}, {.list = OwnerQuirks::List::never});
    ASSERT_EQ(clipboardOwner(), silent.window());

    QTest::keyClick(window.editor(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(runUntil(queue, [&] { return silent.asked().contains("TARGETS"); }));
    queue.advance(Pasteboard::kOwnerAnswerSeconds + 0.25);
    EXPECT_EQ(pages.text(), QStringLiteral("abc"));
    EXPECT_TRUE(window.statusLine()->isVisible());
    EXPECT_TRUE(window.statusLine()->text().startsWith(QStringLiteral("클립보드를 읽지 못해")));
    // The pasteboard's read without waiting has nothing to give of it.
    EXPECT_TRUE(pasteboard->items().isEmpty());
    EXPECT_FALSE(pasteboard->string().has_value());
    // Asked by the pasteboard's own read alone, never for its data through Qt.
    EXPECT_EQ(silent.asked(), QList<QByteArray>{"TARGETS"});
}
