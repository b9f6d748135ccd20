#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

#include "Vellumark/templates/TemplateLibraryEditor.h"
#include "Vellumark/templates/TemplateLibraryRecords.h"
#include "Vellumark/templates/TemplateProductivity.h"

namespace vm {

class TemplateLibraryState;

// Keeps the folded search text of every template and folder name, so a search over a large
// library folds only what changed since the last one. An entry is reused only while its
// name, preview and folder name are the ones it was folded from.
class TemplateSearchIndex {
public:
    // One template's texts and their folds.
    struct FoldedTemplate {
        QString name;
        QString preview;
        QString foldedName;
        QString foldedPreview;

        // Folds the template's texts; safe on any thread.
        static FoldedTemplate of(const SavedTemplate& t);
        // Whether these folds are those of the template's present texts.
        bool isFoldOf(const SavedTemplate& t) const;
    };

    bool matches(const TemplateSearchEntry& entry, const QStringList& foldedTerms);
    // Whether the entry's template texts are folded as they are now.
    bool holdsFoldOf(const TemplateSearchEntry& entry) const;
    // Keeps a fold made elsewhere (on a worker thread) for the template `id`.
    void adopt(const QUuid& id, FoldedTemplate folded);
    // Forgets templates that are no longer in the library.
    void retainOnly(const QList<TemplateSearchEntry>& entries);
    qsizetype size() const { return m_templates.size(); }

private:
    const FoldedTemplate& fold(const TemplateSearchEntry& entry);
    const QString& foldedFolderName(const QString& name);

    QHash<QUuid, FoldedTemplate> m_templates;
    QHash<QString, QString> m_folderNames;
};

// What the empty list of the screen says.
struct TemplateEmptyState {
    QString title;
    QString detail;
    QString icon;  // symbol name
    QString accessibilityIdentifier;
    bool offersSearchReset = false;  // "검색 초기화"
    bool operator==(const TemplateEmptyState& other) const = default;
};

// The banner shown while the library has an issue.
struct LibraryRecoveryBanner {
    QString heading;
    QString issue;
    bool offersRetrySave = false;
    bool offersRestore = false;
    bool operator==(const LibraryRecoveryBanner& other) const = default;
};

// The numbers beside the sidebar's three scopes; over the whole library, whatever the search.
struct TemplateSidebarBadges {
    qsizetype all = 0;
    qsizetype favorites = 0;
    qsizetype recent = 0;
    bool operator==(const TemplateSidebarBadges& other) const = default;
};

// What the templates screen shows, computed afresh from the window's state on every call.
// Favorites and recents that name no template of the library are neither listed nor counted.
namespace TemplateLibraryRules {

inline const QString kSubtitle = QStringLiteral("자주 쓰는 서식을 모아두고 Pages에서 바로 사용하세요.");
inline const QString kCountSuffix = QStringLiteral("개의 템플릿");
inline const QString kSearchResultsMark = QStringLiteral("· 검색 결과");
inline const QString kClearRecents = QStringLiteral("기록 지우기");
// The key that moves the focus to the search field here (the menu command's shortcut).
inline const QString kSearchShortcutLabel = QStringLiteral("Ctrl+F");
inline const QString kSearchFocusStatus = QStringLiteral("템플릿 검색 입력 준비");
inline const QString kSearchReset = QStringLiteral("검색 초기화");
inline const QString kRetrySave = QStringLiteral("저장 다시 시도");
inline const QString kRetrySaveSucceeded = QStringLiteral("✅ 변경 내용을 저장했습니다.");
inline const QString kUnknownFolderName = QStringLiteral("내 템플릿");
inline const QString kWholeLibraryExportName = QStringLiteral("Vellumark-Backup.json");
inline const QString kSidebarAll = QStringLiteral("all");
inline const QString kSidebarFavorites = QStringLiteral("favorites");
inline const QString kSidebarRecent = QStringLiteral("recent");

// The position of the selected folder, if it exists.
std::optional<qsizetype> currentFolderIndex(const TemplateLibraryState& state);
// Every template, in folder order and then template order.
QList<TemplateSearchEntry> allTemplateEntries(const QList<TemplateFolder>& folders);
// The entries of the scope that match the search text, in display order. With an index the
// folded texts are reused between calls; with `all`, the library's entries made before.
QList<TemplateSearchEntry> visibleTemplateEntries(const TemplateLibraryState& state,
                                                  TemplateSearchIndex* index = nullptr,
                                                  const QList<TemplateSearchEntry>* all = nullptr);
QString templateLibraryTitle(const TemplateLibraryState& state);
// Whether the count row offers "기록 지우기".
bool offersClearingRecents(const TemplateLibraryState& state);

// Cards.
bool isFavorite(const TemplateLibraryState& state, const QUuid& templateID);
// The name of the card's folder, or "내 템플릿" when it is gone.
QString cardFolderName(const QList<TemplateFolder>& folders, const QUuid& folderID);
// The folders a card's template can move to, in library order.
QList<TemplateFolder> moveTargets(const QList<TemplateFolder>& folders, const QUuid& folderID);

// Drag payloads: "folder|" and the folder's UUID; "template|", the holding folder's UUID, "|"
// and the template's UUID. UUIDs in their upper-case 36-character form.
QString folderDragPayload(const QUuid& folderID);
QString templateDragPayload(const QUuid& folderID, const QUuid& templateID);

// Sidebar.
std::optional<QString> templateSidebarSelection(const TemplateLibraryState& state);
TemplateSidebarBadges templateSidebarBadges(const TemplateLibraryState& state);
// A folder row is selected only in the folder scope.
bool isFolderRowSelected(const TemplateLibraryState& state, const QUuid& folderID);

// Search bar, empty state and banner.
// Whether the library file is still being read for the first time: nothing is known of it yet.
bool libraryIsBeingRead(const TemplateLibraryState& state);
// Whether the window holds the library, so that its counts are the library's: not while it is
// being read, nor after a read that failed left the window without it.
bool libraryCountsAreKnown(const TemplateLibraryState& state);
TemplateEmptyState templateEmptyState(const TemplateLibraryState& state);
std::optional<LibraryRecoveryBanner> libraryRecoveryBanner(const TemplateLibraryState& state,
                                                           bool hasLibraryBackup);

// The import preview.
// The policy the preview shows as chosen: the one asked for, else the plan's, else rename.
ImportConflictPolicy shownImportPolicy(const TemplateLibraryState& state);
// Whether "이대로 가져오기" may be pressed: the plan adds, renames or replaces a folder, no
// blocking error stands, and the chosen policy is the one the plan was made with.
bool canConfirmTemplateImport(const TemplateLibraryState& state);
// The line under the outcomes: the templates a replace removes, else those the import brings.
struct TemplateImportEffect {
    QString text;
    bool removesTemplates = false;
    bool operator==(const TemplateImportEffect& other) const = default;
};
TemplateImportEffect templateImportEffect(const TemplateImportPlan& plan);

// The file name proposed for exporting `name`: "/" and control characters become "-", and
// the name is cut at a character boundary so that it fits 255 bytes with ".json".
QString exportFileName(const QString& name);

}  // namespace TemplateLibraryRules

}  // namespace vm
