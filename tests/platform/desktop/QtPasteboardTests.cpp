#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/desktop/QtPasteboard.h"

using namespace vm;

TEST(QtPasteboard, CountsOwnWritesOnceAndOutsideChangesOnce) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("before"));
    QtPasteboard pasteboard(clipboard);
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

TEST(QtPasteboard, TypeIdentifiersMapToMimeTypesAtTheEdge) {
    EXPECT_EQ(QtPasteboard::mimeTypeFor(QStringLiteral("public.html")), QStringLiteral("text/html"));
    EXPECT_EQ(QtPasteboard::typeIdentifierFor(QStringLiteral("application/rtf")),
              QStringLiteral("public.rtf"));
    EXPECT_EQ(QtPasteboard::typeIdentifierFor(QStringLiteral("text/plain;charset=utf-8")),
              QStringLiteral("public.utf8-plain-text"));
    EXPECT_EQ(QtPasteboard::typeIdentifierFor(QStringLiteral("application/x-other")),
              QStringLiteral("application/x-other"));
}
