#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>

#include "platform/core/MainQueue.h"
#include "platform/desktop/QtPasteboard.h"

using namespace vm;

TEST(QtPasteboard, CountsOwnWritesOnceAndOutsideChangesOnce) {
    ManualMainQueue queue;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("before"));
    QtPasteboard pasteboard(clipboard, queue);
    const qint64 start = pasteboard.changeCount();

    pasteboard.clearContents();
    EXPECT_TRUE(pasteboard.items().isEmpty());
    ASSERT_TRUE(pasteboard.writeItems({{{QStringLiteral("public.utf8-plain-text"), QByteArray("가나")},
                                        {QStringLiteral("public.rtf"), QByteArray("{\\rtf1 x}")}},
                                       {{QStringLiteral("public.tiff"), QByteArray("II*")}}}));
    QCoreApplication::processEvents();
    EXPECT_EQ(pasteboard.changeCount(), start + 2);

    // Every item survives, and other programs are offered exactly the first item's formats.
    const auto items = pasteboard.items();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[1].types.first().first, QStringLiteral("public.tiff"));
    EXPECT_EQ(clipboard->text(), QStringLiteral("가나"));
    const QStringList formats = clipboard->mimeData()->formats();
    EXPECT_TRUE(formats.contains(QStringLiteral("text/rtf")));
    EXPECT_FALSE(formats.contains(QStringLiteral("image/tiff")));
    EXPECT_EQ(pasteboard.string(), QStringLiteral("가나"));

    clipboard->setText(QStringLiteral("elsewhere"));
    QCoreApplication::processEvents();
    EXPECT_EQ(pasteboard.changeCount(), start + 3);
    ASSERT_EQ(pasteboard.items().size(), 1);
    EXPECT_EQ(pasteboard.string(), QStringLiteral("elsewhere"));
}

// One to one, so that a saved clipboard comes back under the MIME types it was read under.
TEST(QtPasteboard, TypeIdentifiersMapToMimeTypesAtTheEdge) {
    EXPECT_EQ(QtPasteboard::mimeTypeFor(QStringLiteral("public.html")), QStringLiteral("text/html"));
    EXPECT_EQ(QtPasteboard::typeIdentifierFor(QStringLiteral("text/rtf")), QStringLiteral("public.rtf"));
    for (const char* mime : {"text/plain", "text/plain;charset=utf-8", "application/rtf", "text/richtext", "image/png",
                             "text/uri-list", "application/x-other"}) {
        EXPECT_EQ(QtPasteboard::mimeTypeFor(QtPasteboard::typeIdentifierFor(QLatin1String(mime))), QLatin1String(mime));
    }
}

namespace {

// Another program's clipboard as Qt lists it: data formats among the window system's own
// selection targets, each format's bytes, and every format asked for.
class OfferedData final : public QMimeData {
public:
    explicit OfferedData(QList<QPair<QString, QByteArray>> offered) : m_offered(std::move(offered)) {}
    QStringList formats() const override {
        QStringList out;
        for (const auto& [format, bytes] : m_offered) out << format;
        return out;
    }
    bool hasFormat(const QString& format) const override { return formats().contains(format); }
    mutable QStringList asked;

protected:
    QVariant retrieveData(const QString& format, QMetaType) const override {
        asked << format;
        for (const auto& [offered, bytes] : m_offered)
            if (offered == format) return bytes;
        return {};
    }

private:
    QList<QPair<QString, QByteArray>> m_offered;
};

const QStringList kSelectionTargets = {QStringLiteral("TARGETS"),      QStringLiteral("MULTIPLE"),
                                       QStringLiteral("TIMESTAMP"),    QStringLiteral("SAVE_TARGETS"),
                                       QStringLiteral("DELETE"),       QStringLiteral("INSERT_SELECTION"),
                                       QStringLiteral("INSERT_PROPERTY"), QStringLiteral("LENGTH")};

}  // namespace

// What the program saves of another program's clipboard before a write, and gives back after
// it: every data type the source offered with its bytes, under the MIME type it came under,
// none of the window system's selection targets (which are never even asked for), and no
// private format where the types alone carry the content.
TEST(QtPasteboard, SavesAndGivesBackExactlyTheDataTypesASourceOffered) {
    const QByteArray bigRtf = "{\\rtf1\\ansi " + QByteArray(50 * 1024 * 1024, 'x') + "}";
    struct Case {
        const char* name;
        QList<QPair<QString, QByteArray>> offered;
        QStringList types;  // what the program reads, in the source's order
    } cases[] = {
        {"text put on by xclip as UTF8_STRING alone",
         {{QStringLiteral("TARGETS"), QByteArray("\x1f\x01\0\0", 4)}, {QStringLiteral("text/plain"), "hello"}},
         {QStringLiteral("public.utf8-plain-text")}},
        {"a web page's copy, among every target a browser lists",
         {{QStringLiteral("TIMESTAMP"), "t"},
          {QStringLiteral("TARGETS"), "a"},
          {QStringLiteral("MULTIPLE"), "m"},
          {QStringLiteral("SAVE_TARGETS"), "s"},
          {QStringLiteral("text/html"), "<b>굵게</b>"},
          {QStringLiteral("text/_moz_htmlcontext"), "<html>"},
          {QStringLiteral("text/plain"), "굵게"},
          {QStringLiteral("COMPOUND_TEXT"), "c"},
          {QStringLiteral("text/plain;charset=utf-8"), "굵게"},
          {QStringLiteral("DELETE"), "d"},
          {QStringLiteral("INSERT_SELECTION"), "i"}},
         {QStringLiteral("public.html"), QStringLiteral("text/_moz_htmlcontext"), QStringLiteral("public.utf8-plain-text"),
          QStringLiteral("text/plain;charset=utf-8")}},
        {"a word processor's rich text under two names, and a picture",
         {{QStringLiteral("application/rtf"), "{\\rtf1 a}"},
          {QStringLiteral("text/rtf"), "{\\rtf1 a}"},
          {QStringLiteral("image/png"), QByteArray("\x89PNG\0\1", 6)},
          {QStringLiteral("LENGTH"), "9"}},
         {QStringLiteral("application/rtf"), QStringLiteral("public.rtf"), QStringLiteral("public.png")}},
        {"a 50 MB rich text", {{QStringLiteral("text/rtf"), bigRtf}, {QStringLiteral("TARGETS"), "a"}},
         {QStringLiteral("public.rtf")}},
        {"nothing but targets", {{QStringLiteral("TARGETS"), "a"}, {QStringLiteral("TIMESTAMP"), "t"}}, {}},
    };
    QClipboard* clipboard = QGuiApplication::clipboard();
    ManualMainQueue queue;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* source = new OfferedData(c.offered);
        clipboard->setMimeData(source);
        QtPasteboard pasteboard(clipboard, queue);

        // Saved as the transport saves it.
        QList<QMap<QString, QByteArray>> saved;
        QStringList types;
        for (const PasteboardItem& item : pasteboard.items()) {
            QMap<QString, QByteArray> map;
            for (const auto& [type, bytes] : item.types) {
                types << type;
                map.insert(type, bytes.value_or(QByteArray()));
            }
            saved << map;
        }
        EXPECT_EQ(types, c.types);
        for (const QString& target : kSelectionTargets) EXPECT_FALSE(source->asked.contains(target)) << target.toStdString();

        // A write of the program's own, then the saved clipboard given back.
        pasteboard.clearContents();
        ASSERT_TRUE(pasteboard.writeItems({{{QStringLiteral("public.utf8-plain-text"), QByteArray("결과")}}}));
        pasteboard.clearContents();
        if (!saved.isEmpty()) {
            ASSERT_TRUE(pasteboard.writeItems(saved));
        }

        QStringList expected;
        for (const auto& [format, bytes] : c.offered)
            if (!kSelectionTargets.contains(format) && format != QLatin1String("COMPOUND_TEXT")) expected << format;
        const QMimeData* back = clipboard->mimeData();
        QStringList formats = back->formats();
        std::ranges::sort(formats);
        std::ranges::sort(expected);
        EXPECT_EQ(formats, expected);
        for (const auto& [format, bytes] : c.offered)
            if (expected.contains(format)) {
                EXPECT_TRUE(back->data(format) == bytes) << format.toStdString();
            }
    }
}

// Where the types alone cannot carry the content (several items, a type without a MIME form,
// an item without types), the whole list travels in the private format too, and another copy of
// the program reads it from there.
TEST(QtPasteboard, AddsItsPrivateFormatOnlyWhereTheContentNeedsIt) {
    const QMap<QString, QByteArray> text{{QStringLiteral("public.utf8-plain-text"), "가"}};
    const struct {
        const char* name;
        QList<QMap<QString, QByteArray>> items;
        bool needsPrivate;
    } cases[] = {
        {"one item of text and rich text",
         {{{QStringLiteral("public.utf8-plain-text"), "가"}, {QStringLiteral("public.rtf"), "{\\rtf1 가}"}}},
         false},
        {"a type of its own MIME name", {{{QStringLiteral("application/x-custom"), "c"}}}, false},
        {"two items", {text, {{QStringLiteral("public.tiff"), "II*"}}}, true},
        {"a type without a MIME form", {{{QStringLiteral("com.apple.flat-rtfd"), "rtfd"}}}, true},
        {"an item without types", {{}}, true},
    };
    QClipboard* clipboard = QGuiApplication::clipboard();
    ManualMainQueue queue;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QtPasteboard pasteboard(clipboard, queue);
        pasteboard.clearContents();
        ASSERT_TRUE(pasteboard.writeItems(c.items));
        EXPECT_EQ(clipboard->mimeData()->hasFormat(QtPasteboard::kItemsMimeType), c.needsPrivate);

        // Another copy of the program, over a copy of the clipboard as it stands.
        auto* copy = new QMimeData;
        for (const QString& format : clipboard->mimeData()->formats())
            copy->setData(format, clipboard->mimeData()->data(format));
        clipboard->setMimeData(copy);
        QtPasteboard other(clipboard, queue);
        QList<QMap<QString, QByteArray>> read;
        for (const PasteboardItem& item : other.items()) {
            QMap<QString, QByteArray> map;
            for (const auto& [type, bytes] : item.types) map.insert(type, bytes.value_or(QByteArray()));
            read << map;
        }
        EXPECT_EQ(read, c.items);
    }
}

namespace {

// A pasteboard with nothing of its own, to watch a read's owner as the platform's reads do.
class OwnerWatch final : public Pasteboard {
public:
    using Pasteboard::OwnerProgress;
    using Pasteboard::watchAnswers;
    qint64 changeCount() const override { return 0; }
    QList<PasteboardItem> items() const override { return {}; }
    void readItems(ItemsRead) override {}
    void clearContents() override {}
    bool writeItems(const QList<QMap<QString, QByteArray>>&) override { return false; }
    bool replaceItems(const QList<QMap<QString, QByteArray>>&) override { return false; }
};

}  // namespace

// The owner of what is read is given its time to answer only while it owes an answer: time the
// program spends on an answer (a long list of types) is never counted against it, an owner that
// keeps answering is waited for, and a read ends at its own limit however the owner answers.
TEST(PasteboardRead, GivesTheOwnerItsTimeOnlyWhileItOwesAnAnswer) {
    const struct {
        const char* name;
        // What the owner has done by a time: its answers so far, and whether it owes one.
        std::function<OwnerWatch::OwnerProgress(double)> progress;
        std::optional<double> givenUpAt;
    } cases[] = {
        {"owes an answer from the start", [](double) { return OwnerWatch::OwnerProgress{0, true}; },
         Pasteboard::kOwnerAnswerSeconds},
        {"answers every two seconds", [](double t) { return OwnerWatch::OwnerProgress{quint64(t / 2), true}; },
         Pasteboard::kReadSeconds},
        {"answered at once, the program working on its answer for ten seconds",
         [](double t) { return OwnerWatch::OwnerProgress{1, t >= 10}; }, 10 + Pasteboard::kOwnerAnswerSeconds},
        {"answers every four seconds", [](double t) { return OwnerWatch::OwnerProgress{quint64(t / 4), true}; },
         Pasteboard::kOwnerAnswerSeconds},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualMainQueue queue;
        OwnerWatch watch;
        double now = 0;
        std::optional<double> givenUp;
        OwnerWatch::watchAnswers(
            queue, [&] { return c.progress(now); }, std::make_shared<bool>(false), [&] { givenUp = now; },
            &watch);
        while (!givenUp && now < 60) {
            now += 0.25;
            queue.advance(0.25);
        }
        // Within one look of the owner's time: the looks come a quarter of a second apart.
        ASSERT_TRUE(givenUp.has_value());
        EXPECT_NEAR(*givenUp, *c.givenUpAt, 0.25);
    }
}
