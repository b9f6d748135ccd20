// The bridge's font registration, picture items and its copies to the general pasteboard.
#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QScopeGuard>
#include <QThread>
#include <QUrl>

#include "Vellumark/pages/PagesBridge.h"
#include "platform/core/Files.h"

namespace vm {

namespace {

// Far above any hymn picture; the bound only keeps a wrong path from being read without end.
constexpr qint64 kMaximumPictureBytes = qint64(1) << 30;

const QString kPictureUnreadable = QStringLiteral("찬송가 사진 파일을 이미지로 열지 못했습니다.");
const QString kCopyInTestMode = QStringLiteral("테스트 실행에서는 클립보드에 접근하지 않습니다.");
const QString kCopyBusy = QStringLiteral("다른 Pages 작업이 진행 중입니다. 완료된 뒤 다시 복사하세요.");
const QString kCopyFailed = QStringLiteral("이미지를 클립보드에 복사하지 못했습니다.");
const QString kTextCopyFailed = QStringLiteral("내용을 클립보드에 복사하지 못했습니다.");

// A file read failure as the platform reports one: its file-reading error codes.
Error fileReadError(const FileError& error) {
    long long code = 256;  // unknown read error
    switch (error.kind) {
        case FileError::Kind::NotFound:
            code = 260;
            break;
        case FileError::Kind::PermissionDenied:
            code = 257;
            break;
        case FileError::Kind::TooLarge:
            code = 263;
            break;
        default:
            break;
    }
    return PlatformError(QStringLiteral("NSCocoaErrorDomain"), code, error.description());
}

bool onMainThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return !application || QThread::currentThread() == application->thread();
}

}  // namespace

void PagesBridge::prepareInstalledFonts() {
    if (m_environment.isTesting()) return;
    m_fontRegistration.prepareInstalledFonts();
}

void PagesBridge::registerFontsReferenced(const QByteArray& rtf) {
    m_fontRegistration.registerFontsReferenced(rtf);
}

Result<QList<StoredPasteboardItem>> PagesBridge::imagePasteboardItems(const QString& path) {
    const auto bytes = Files::readRegularFile(path, kMaximumPictureBytes);
    if (!bytes) return std::unexpected(fileReadError(bytes.error()));
    QImage picture;
    QByteArray tiff;
    QBuffer buffer(&tiff);
    if (!picture.loadFromData(*bytes) || !buffer.open(QIODevice::WriteOnly) ||
        !QImageWriter(&buffer, "tiff").write(picture)) {
        return std::unexpected(Error(AppError(kPictureUnreadable)));
    }
    StoredPasteboardItem item;
    item.dataByType.insert(PasteboardType::jpeg, *bytes);
    item.dataByType.insert(PasteboardType::tiff, tiff);
    item.dataByType.insert(PasteboardType::fileURL,
                           QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded());
    return QList<StoredPasteboardItem>{item};
}

VoidResult PagesBridge::copyImage(const QString& path) {
    if (m_environment.isTesting()) return std::unexpected(Error(AppError(kCopyInTestMode)));
    return copyUnderGate([&path] { return imagePasteboardItems(path); }, kCopyFailed);
}

VoidResult PagesBridge::copyPlainText(const QString& text, const QString& writeFailure) {
    return copyUnderGate(
        [&text] {
            StoredPasteboardItem item;
            item.dataByType.insert(PasteboardType::plainText, text.toUtf8());
            return Result<QList<StoredPasteboardItem>>(QList<StoredPasteboardItem>{item});
        },
        writeFailure.isEmpty() ? kTextCopyFailed : writeFailure);
}

VoidResult PagesBridge::copyUnderGate(const std::function<Result<QList<StoredPasteboardItem>>()>& build,
                                      const QString& writeFailure) {
    const std::optional<QUuid> token = onMainThread() ? m_gate.begin() : std::nullopt;
    if (!token) return std::unexpected(Error(AppError(kCopyBusy)));
    const auto release = qScopeGuard([this, &token] { m_gate.finish(*token); });

    auto items = build();
    if (!items) return std::unexpected(items.error());
    // One write in place of the clipboard, which leaves it as it was when it fails: another
    // program's clipboard is not read to be put back, so a program that does not answer holds
    // nothing here.
    QList<QMap<QString, QByteArray>> maps;
    for (const StoredPasteboardItem& item : *items) maps.append(item.dataByType);
    if (!m_desktop.pasteboard->replaceItems(maps)) return std::unexpected(Error(AppError(writeFailure)));
    return {};
}

}  // namespace vm
