#pragma once

#include <QList>
#include <QUuid>
#include <memory>
#include <optional>

#include "Vellumark/common/StateSlice.h"
#include "Vellumark/templates/TemplateCapture.h"
#include "Vellumark/templates/TemplateLibraryEditor.h"
#include "Vellumark/templates/TemplateLibraryRecords.h"
#include "Vellumark/templates/TemplateLibraryStore.h"
#include "Vellumark/templates/TemplateProductivity.h"

namespace vm {

// The main view's template library fields.
class TemplateLibraryState : public StateSlice {
    Q_OBJECT
public:
    explicit TemplateLibraryState(QObject* parent = nullptr) : StateSlice(nullptr, parent) {}

    VM_STATE_FIELD(QList<TemplateFolder>, folders, setFolders, {})
    VM_STATE_FIELD(std::optional<QString>, libraryIssue, setLibraryIssue, std::nullopt)
    VM_STATE_FIELD(bool, libraryHasUnsavedChanges, setLibraryHasUnsavedChanges, false)
    VM_STATE_FIELD(std::optional<QUuid>, selectedFolderID, setSelectedFolderID, std::nullopt)
    VM_STATE_FIELD(TemplateLibraryScope, templateLibraryScope, setTemplateLibraryScope,
                   TemplateLibraryScope::all)
    VM_STATE_FIELD(QString, templateSearchText, setTemplateSearchText, {})
    VM_STATE_FIELD(TemplateProductivity, templateProductivity, setTemplateProductivity, {})
    VM_STATE_FIELD(bool, templateSearchIsFocused, setTemplateSearchIsFocused, false)
    VM_STATE_FIELD(bool, showNewFolder, setShowNewFolder, false)
    VM_STATE_FIELD(QString, newFolderName, setNewFolderName, {})
    VM_STATE_FIELD(bool, showNewTemplate, setShowNewTemplate, false)
    VM_STATE_FIELD(QString, newTemplateName, setNewTemplateName, {})
    VM_STATE_FIELD(std::optional<TemplateFolder>, editingFolder, setEditingFolder, std::nullopt)
    VM_STATE_FIELD(QString, editingFolderName, setEditingFolderName, {})
    VM_STATE_FIELD(std::optional<TemplateFolder>, deletingFolder, setDeletingFolder, std::nullopt)
    VM_STATE_FIELD(std::optional<SavedTemplate>, editingTemplate, setEditingTemplate, std::nullopt)
    VM_STATE_FIELD(QString, editingTemplateName, setEditingTemplateName, {})
    VM_STATE_FIELD(std::optional<SavedTemplate>, deletingTemplate, setDeletingTemplate, std::nullopt)
    VM_STATE_FIELD(ImportConflictPolicy, importPolicy, setImportPolicy, ImportConflictPolicy::rename)
    VM_STATE_FIELD(std::optional<TemplateImportPlan>, pendingTemplateImport, setPendingTemplateImport,
                   std::nullopt)
    VM_STATE_FIELD(std::optional<ImportConflictPolicy>, pendingTemplateImportPolicy,
                   setPendingTemplateImportPolicy, std::nullopt)
    VM_STATE_FIELD(std::optional<QString>, templateImportNotice, setTemplateImportNotice, std::nullopt)
    VM_STATE_FIELD(bool, templateImportHasBlockingError, setTemplateImportHasBlockingError, false)
    // From the moment the library file's read is asked for until the window holds what it read
    // (or its failure): the file's thread may have read it already.
    VM_STATE_FIELD(bool, readingLibrary, setReadingLibrary, false)

public:
    // Created by the main view's load, before anything reads the library. Shared with the file
    // jobs that use it, which may end after the window.
    std::shared_ptr<TemplateLibraryStore> libraryStore;
    // Allows one capture of the Pages selection at a time; the window cancels it when it goes.
    TemplateCaptureRequestGate templateCaptureRequests;
};

}  // namespace vm
