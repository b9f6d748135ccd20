/*
 * Guards the asynchronous copy behind a new template, then builds the folder list that contains
 * it. The gate holds at most one active token: perform takes it through begin, and the copy's
 * callback must consume it before the result is passed on. The save flow keeps no state: prepare
 * fixes the name and folder, and appendingCapturedTemplate later combines that request with the
 * copied text and items.
 */
#include "Vellumark/templates/TemplateCapture.h"

#include <QStringList>

#include "Vellumark/templates/TemplateLibraryCodec.h"
#include "Vellumark/templates/TemplateLibraryEditor.h"
#include "platform/core/Unicode.h"

namespace vm {

TemplateCaptureRequestGate::TemplateCaptureRequestGate() : m_core(std::make_shared<Core>()) {}

bool TemplateCaptureRequestGate::Core::consume(const Token& token) {
    // A stale token leaves the active one in place: if capture A is cancelled and B begins, A's
    // late result fails here and B stays in flight.
    if (!activeToken || *activeToken != token) return false;
    activeToken.reset();
    return true;
}

std::optional<TemplateCaptureRequestGate::Token> TemplateCaptureRequestGate::begin() {
    if (m_core->activeToken) return std::nullopt;
    m_core->activeToken = Token{QUuid::createUuid()};
    return m_core->activeToken;
}

bool TemplateCaptureRequestGate::consume(const Token& token) {
    return m_core->consume(token);
}

bool TemplateCaptureRequestGate::perform(const CopySelection& copySelection, CopyCompletion completion) {
    const auto token = begin();
    if (!token) return false;
    std::weak_ptr<Core> weak = m_core;
    copySelection([weak, token = *token, completion = std::move(completion)](Result<PagesBridge::CopyResult> r) {
        const auto core = weak.lock();
        // The token is consumed before the completion runs, so the completion may itself begin
        // another capture.
        if (!core || !core->consume(token)) return;
        completion(std::move(r));
    });
    // True means only that the copy was started; its failure arrives through the completion's
    // Result.
    return true;
}

void TemplateCaptureRequestGate::cancel() {
    m_core->activeToken.reset();
}

namespace TemplateCaptureSaveFlow {

std::optional<Request> prepare(const QString& rawName, const std::optional<QUuid>& selectedFolderID) {
    const QString name = rawName.trimmed();
    if (name.isEmpty() || !selectedFolderID) return std::nullopt;
    return Request{name, *selectedFolderID};
}

TemplateLibraryResult<QList<TemplateFolder>> appendingCapturedTemplate(const Request& request,
                                                                       const QString& text,
                                                                       const QList<StoredPasteboardItem>& items,
                                                                       const QList<TemplateFolder>& folders,
                                                                       const QDateTime& now) {
    const auto index = TemplateLibraryEditor::folderIndex(request.folderID, folders);
    if (!index) return std::unexpected(index.error());
    // Half a surrogate pair cannot be written to the file; it is kept as the file will hold it.
    QString preview = unicode::repairingUnpairedSurrogates(text.trimmed());
    // Only names in the target folder count as taken, so another folder may hold a template of the
    // same name.
    QStringList taken;
    for (const SavedTemplate& t : folders[*index].templates) taken.append(t.name);
    const QString name = TemplateLibraryEditor::uniqueName(request.name, taken);
    // A picture, a table or other content without text.
    if (preview.isEmpty()) preview = kPictureOnlyPreview;

    // The edit goes to a copy, so a failed validation below leaves the caller's folders as they
    // were.
    QList<TemplateFolder> changed = folders;
    changed[*index].templates.append(SavedTemplate{QUuid::createUuid(), name, preview, items, now});
    if (auto check = TemplateLibraryCodec::validate(changed); !check) return std::unexpected(check.error());
    return changed;
}

}  // namespace TemplateCaptureSaveFlow

}  // namespace vm
