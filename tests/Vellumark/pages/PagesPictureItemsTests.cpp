/*
 * Tests copying a picture or plain text to the clipboard through PagesBridge. imagePasteboardItems
 * turns a file into one item holding its URL, its JPEG bytes and a TIFF, and copyImage puts that
 * item on the pasteboard. Both copy calls need the operation gate: they are refused while another
 * operation holds it, and leave it free once they have run, even after an error. When a write
 * fails, the earlier pasteboard items are put back.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QUrl>

#include "tests/Vellumark/pages/PagesBridgeFixture.h"

namespace vm::test {
namespace {

class PagesPictureItemsTest : public PagesBridgeFixture {
public:
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = QDir(t.root()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // A small JPEG hymn picture whose name needs escaping in a URL.
    QString writePicture() {
        // Six by four is checked again after the TIFF is decoded; the unequal sides would show a
        // swapped width and height.
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(QColor(200, 30, 30));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(image.save(&buffer, "JPEG"));
        return writeFile(QStringLiteral("찬송가 28장.jpg"), jpeg);
    }
    QList<PasteboardItem> pasteboardItems() { return t.pasteboard().items(); }
};

TEST_F(PagesPictureItemsTest, PictureItemCarriesTheFileTiffAndUrl) {
    const QString path = writePicture();
    const auto items = PagesBridge::imagePasteboardItems(path);
    ASSERT_TRUE(items.has_value()) << items.error().description().toStdString();
    ASSERT_EQ(items->size(), 1);
    const QMap<QString, QByteArray>& data = items->front().dataByType;
    // QMap gives its keys sorted, so the list follows the order of the type names, not the order
    // of insertion.
    EXPECT_EQ(data.keys(),
              (QStringList{PasteboardType::fileURL, PasteboardType::jpeg, PasteboardType::tiff}));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The JPEG must be the file's own bytes, not a second encoding of the decoded image.
    EXPECT_EQ(data.value(PasteboardType::jpeg), file.readAll());
    const QImage tiff = QImage::fromData(data.value(PasteboardType::tiff), "TIFF");
    EXPECT_EQ(tiff.size(), QSize(6, 4));
    // A TIFF begins with its byte order, II for little-endian or MM for big-endian, and either is
    // accepted.
    EXPECT_TRUE(data.value(PasteboardType::tiff).startsWith("II*") ||
                data.value(PasteboardType::tiff).startsWith("MM"));

    const QByteArray url = data.value(PasteboardType::fileURL);
    EXPECT_TRUE(url.startsWith("file:///"));
    // The space becomes %20 and 장 its three UTF-8 bytes, EC 9E A5. The two literals join to %2028,
    // which is the space followed by the number 28.
    EXPECT_TRUE(
        url.endsWith("%20"
                     "28%EC%9E%A5.jpg"));
    EXPECT_EQ(QUrl::fromEncoded(url).toLocalFile(), path);
}

TEST_F(PagesPictureItemsTest, FilesThatAreNoPictures) {
    const auto notPicture =
        PagesBridge::imagePasteboardItems(writeFile(QStringLiteral("악보.jpg"), "not a jpeg"));
    ASSERT_FALSE(notPicture.has_value());
    EXPECT_EQ(notPicture.error().description(),
              QStringLiteral("찬송가 사진 파일을 이미지로 열지 못했습니다."));

    const auto missing =
        PagesBridge::imagePasteboardItems(QDir(t.root()).filePath(QStringLiteral("없음.jpg")));
    ASSERT_FALSE(missing.has_value());
    // A file that cannot be read keeps its platform error, while one that is read but is no image
    // gets the message above.
    ASSERT_TRUE(missing.error().is<PlatformError>());
    EXPECT_EQ(missing.error().as<PlatformError>()->code, 260);

    // A folder is not read as a file.
    EXPECT_TRUE(PagesBridge::imagePasteboardItems(t.root()).error().is<PlatformError>());
}

TEST_F(PagesPictureItemsTest, CopyImagePutsThePictureOnThePasteboardAndFreesTheGate) {
    const QString path = writePicture();
    ASSERT_TRUE(bridge().copyImage(path).has_value());
    const QList<PasteboardItem> items = pasteboardItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].types.size(), 3);
    // Entry 1 is the JPEG, as the types stand in key order. value(1) gives an empty pair when the
    // list is shorter, so the test fails instead of crashing.
    EXPECT_EQ(items[0].types.value(1).second,
              PagesBridge::imagePasteboardItems(path)->front().dataByType.value(PasteboardType::jpeg));
    EXPECT_FALSE(bridge().operationGate().isBusy());
}

TEST_F(PagesPictureItemsTest, CopyImageFailuresLeaveThePasteboardAsItWas) {
    const QString picture = writePicture();
    const QList<PasteboardItem> before = pasteboardItems();

    // Another Pages operation holds the gate: refused at once.
    const auto token = bridge().operationGate().begin();
    ASSERT_TRUE(token);
    // An unchanged count shows that the refusal came before anything touched the pasteboard, even
    // to clear it.
    const qint64 changes = t.pasteboard().changeCount();
    EXPECT_EQ(bridge().copyImage(picture).error().description(),
              QStringLiteral("다른 Pages 작업이 진행 중입니다. 완료된 뒤 다시 복사하세요."));
    EXPECT_EQ(t.pasteboard().changeCount(), changes);
    // Needed before the next step, which would otherwise be refused for a busy gate and never
    // reach the file.
    bridge().operationGate().finish(*token);

    // Not a picture: the error is passed on and the gate released.
    EXPECT_EQ(bridge().copyImage(writeFile(QStringLiteral("x.jpg"), "x")).error().description(),
              QStringLiteral("찬송가 사진 파일을 이미지로 열지 못했습니다."));
    EXPECT_FALSE(bridge().operationGate().isBusy());
    EXPECT_EQ(t.pasteboard().changeCount(), changes);

    // The write fails: the saved items go back.
    t.pasteboard().failNextWrites(1);
    // Only one write fails, the picture's own, so the write that restores the saved items gets
    // through.
    EXPECT_EQ(bridge().copyImage(picture).error().description(),
              QStringLiteral("이미지를 클립보드에 복사하지 못했습니다."));
    EXPECT_EQ(pasteboardItems(), before);
    EXPECT_EQ(clipboard(), kUserClipboard);
    EXPECT_FALSE(bridge().operationGate().isBusy());
}

// The plain-text copy waits for no Pages operation: while one runs it is refused, so it can
// never be what that operation's paste keystroke finds on the pasteboard.
TEST_F(PagesPictureItemsTest, CopyPlainTextIsGatedAndPutsBackTheClipboardOnFailure) {
    ASSERT_TRUE(bridge().copyPlainText(QStringLiteral("[창세기 1:1]\n1. 태초에")).has_value());
    ASSERT_EQ(pasteboardItems().size(), 1);
    EXPECT_EQ(pasteboardItems()[0].types.size(), 1);
    EXPECT_EQ(clipboard(), QStringLiteral("[창세기 1:1]\n1. 태초에"));
    EXPECT_FALSE(bridge().operationGate().isBusy());

    // The copy above replaced the clipboard, so a known content is set again before the failures
    // are tried.
    t.pasteboard().setStringFromElsewhere(kUserClipboard);
    const QList<PasteboardItem> before = pasteboardItems();
    const auto token = bridge().operationGate().begin();
    const qint64 changes = t.pasteboard().changeCount();
    EXPECT_EQ(bridge().copyPlainText(QStringLiteral("x")).error().description(),
              QStringLiteral("다른 Pages 작업이 진행 중입니다. 완료된 뒤 다시 복사하세요."));
    EXPECT_EQ(t.pasteboard().changeCount(), changes);
    bridge().operationGate().finish(*token);

    t.pasteboard().failNextWrites(1);
    EXPECT_EQ(bridge().copyPlainText(QStringLiteral("x")).error().description(),
              QStringLiteral("내용을 클립보드에 복사하지 못했습니다."));
    EXPECT_EQ(pasteboardItems(), before);
    EXPECT_FALSE(bridge().operationGate().isBusy());
}

TEST(PagesPictureItemsTestMode, CopyImageIsRefusedInTestMode) {
    TestServices t(TestServices::Options{true, {{QStringLiteral("VELLUMARK_TESTING"), QStringLiteral("1")}}});
    // The path does not exist, so a file error here would show that reading came before the
    // test-mode check.
    const auto copied = t.services().pagesBridge->copyImage(QStringLiteral("/nonexistent.jpg"));
    ASSERT_FALSE(copied.has_value());
    EXPECT_EQ(copied.error().description(),
              QStringLiteral("테스트 실행에서는 클립보드에 접근하지 않습니다."));
    EXPECT_EQ(t.pasteboard().writeCount(), 0);
}

}  // namespace
}  // namespace vm::test
