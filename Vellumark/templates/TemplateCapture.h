#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

#include "Vellumark/pages/PagesBridge.h"
#include "Vellumark/templates/TemplateLibraryRecords.h"

namespace vm {

// Lets one capture of the Pages selection run per window and drops the result of a capture
// that was abandoned: cancelled, superseded, or outlived by the window. Main thread only.
class TemplateCaptureRequestGate final {
public:
    struct Token {
        QUuid id;
        bool operator==(const Token& other) const = default;
    };
    using CopyCompletion = std::function<void(Result<PagesBridge::CopyResult>)>;
    // An operation that later calls its completion once with the copied text and items.
    using CopySelection = std::function<void(CopyCompletion)>;

    TemplateCaptureRequestGate();
    TemplateCaptureRequestGate(const TemplateCaptureRequestGate&) = delete;
    TemplateCaptureRequestGate& operator=(const TemplateCaptureRequestGate&) = delete;

    // A new token when no capture is in flight, otherwise nothing.
    std::optional<Token> begin();
    // Ends the capture `token` started, if it is still the active one.
    bool consume(const Token& token);
    // Starts `copySelection` unless a capture is in flight. Its result reaches `completion`
    // only while the gate exists and the capture is still the active one.
    bool perform(const CopySelection& copySelection, CopyCompletion completion);
    // Forgets the capture in flight; its copy, when it ends, changes nothing.
    void cancel();
    bool isCapturing() const { return m_core->activeToken.has_value(); }

private:
    // Held strongly by the gate only; a pending copy keeps a weak reference, so it never
    // keeps the gate (and the window's state behind it) alive.
    struct Core {
        std::optional<Token> activeToken;
        bool consume(const Token& token);
    };
    std::shared_ptr<Core> m_core;
};

// The pure steps of turning a copied selection into a new template.
namespace TemplateCaptureSaveFlow {

inline const QString kPictureOnlyPreview = QStringLiteral("서식 / 표 / 이미지 템플릿");

struct Request {
    QString name;   // trimmed, never empty
    QUuid folderID; // the folder selected when the capture began
    bool operator==(const Request& other) const = default;
};

// Nothing when the trimmed name is empty or no folder is selected. Name lengths are left to
// the library check that follows the copy.
std::optional<Request> prepare(const QString& rawName, const std::optional<QUuid>& selectedFolderID);

// The folders with the new template appended to the request's folder; checked against every
// library rule before it is returned (the size of the written file is the encoder's to check,
// as the edit that saves it does). Changes nothing it is given.
TemplateLibraryResult<QList<TemplateFolder>> appendingCapturedTemplate(
    const Request& request, const QString& text, const QList<StoredPasteboardItem>& items,
    const QList<TemplateFolder>& folders, const QDateTime& now = QDateTime::currentDateTimeUtc());

}  // namespace TemplateCaptureSaveFlow

}  // namespace vm
