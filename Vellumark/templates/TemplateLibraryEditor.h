#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

#include "Vellumark/templates/TemplateLibraryRecords.h"

namespace vm {
class TemplateLibraryEncoder;
}

namespace vm {

// How an import treats a folder of the file that collides with the library.
enum class ImportConflictPolicy { rename, replace, skip };

namespace ImportConflictPolicies {
inline constexpr ImportConflictPolicy kAllCases[] = {
    ImportConflictPolicy::rename, ImportConflictPolicy::replace, ImportConflictPolicy::skip};
QString rawValue(ImportConflictPolicy policy);
std::optional<ImportConflictPolicy> fromRawValue(const QString& raw);
}  // namespace ImportConflictPolicies

// What happens to one folder of the file.
enum class TemplateImportAction { add, rename, replace, skip };

namespace TemplateImportActions {
QString rawValue(TemplateImportAction action);
std::optional<TemplateImportAction> fromRawValue(const QString& raw);
}  // namespace TemplateImportActions

struct TemplateImportOutcome {
    QUuid incomingFolderID;  // as read from the file, also when the folder gets a new one
    QString originalName;
    QString finalName;
    TemplateImportAction action = TemplateImportAction::add;
    QString reason;
    qsizetype incomingTemplateCount = 0;
    qsizetype removedExistingTemplateCount = 0;

    const QUuid& id() const { return incomingFolderID; }
    bool operator==(const TemplateImportOutcome& other) const = default;
};

// A previewed import; confirming it makes `proposedFolders` the library.
struct TemplateImportPlan {
    QUuid id;  // kept when the same import is planned again
    QList<TemplateFolder> incoming;
    QList<TemplateFolder> base;
    ImportConflictPolicy policy = ImportConflictPolicy::rename;
    QList<TemplateFolder> proposedFolders;
    QList<TemplateImportOutcome> outcomes;

    qsizetype addedFolderCount() const { return count(TemplateImportAction::add); }
    qsizetype renamedFolderCount() const { return count(TemplateImportAction::rename); }
    qsizetype replacedFolderCount() const { return count(TemplateImportAction::replace); }
    qsizetype skippedFolderCount() const { return count(TemplateImportAction::skip); }
    // Templates of every folder that is not skipped.
    qsizetype appliedTemplateCount() const;

    bool operator==(const TemplateImportPlan& other) const = default;

private:
    qsizetype count(TemplateImportAction action) const;
};

struct TemplateLocation {
    qsizetype folder = 0;
    qsizetype template_ = 0;
    bool operator==(const TemplateLocation& other) const = default;
};

// Pure operations over a folder list; they read only their arguments. Names compare as exact
// text under canonical equivalence: case and spaces count, nothing is trimmed.
namespace TemplateLibraryEditor {

// With `encoder`, the plan's library is checked through it: only folders it keeps no text for
// are written, and it keeps the texts written for the save that confirms the plan.
TemplateLibraryResult<TemplateImportPlan> planImport(const QList<TemplateFolder>& incoming,
                                                     const QList<TemplateFolder>& base,
                                                     ImportConflictPolicy policy, const QUuid& id,
                                                     TemplateLibraryEncoder* encoder = nullptr);
// `name`, or `name (n)` for the first n from 2 that no entry equals. Never shortened.
QString uniqueName(const QString& name, const QStringList& existing);
// The position of the one folder with `id`; none or several fail.
TemplateLibraryResult<qsizetype> folderIndex(const QUuid& id, const QList<TemplateFolder>& folders);
// The positions of the one template with `id`; none or several fail.
TemplateLibraryResult<TemplateLocation> templateLocation(const QUuid& id,
                                                         const QList<TemplateFolder>& folders);
// What an edit changed, for a person told what is not yet saved: each folder it added or changed
// ("‘이름’ 폴더"), each it removed ("‘이름’ 폴더 삭제"), else a new order ("폴더 순서").
QStringList describeChanges(const QList<TemplateFolder>& before, const QList<TemplateFolder>& after);

}  // namespace TemplateLibraryEditor

}  // namespace vm
