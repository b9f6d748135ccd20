#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>
#include <variant>

#include "Vellumark/tools/EditingToolLayout.h"

namespace vm {

// The palette's rules that need no widget: tool IDs, the favorites and recents lists, which
// tools a scope and a search let through, and the drag texts.
namespace ToolPalette {

inline const QString kScopeAll = QStringLiteral("all");
inline const QString kScopeFavorites = QStringLiteral("favorites");
inline const QString kScopeRecent = QStringLiteral("recent");
inline const QString kScopeFolder = QStringLiteral("folder");
inline constexpr qsizetype kRecentLimit = 30;

// "local|collapseSpaces", "ai|" + the AI tool's Korean title.
QString toolID(LocalEditingTool tool);
QString toolID(AIToolKind tool);

// A JSON array of strings; anything else reads as an empty list.
QStringList decodeToolIDs(const QString& text);
// A compact JSON array, non-ASCII written as is.
QString encodeToolIDs(const QStringList& ids);

// The recents with `id` moved (or put) in front, at most 30 kept.
QStringList remembered(const QStringList& recents, const QString& id);
// The favorites with `id` removed when it was one when the star was built, else added;
// sorted by code points, each once.
QStringList toggledFavorite(const QStringList& favorites, const QString& id, bool wasFavorite);

// What decides which tools show.
struct Filter {
    QString searchText;
    QString scope = kScopeFavorites;
    std::optional<QUuid> selectedFolderID;
    QStringList favorites;
    QStringList recents;
};
// Copies of the folders holding only their visible tools, in the order they show.
QList<EditingToolFolder> visibleFolders(const EditingToolLayout& layout, const Filter& filter);
// The main area's title; the search plays no part.
QString libraryTitle(const EditingToolLayout& layout, const QString& scope,
                     const std::optional<QUuid>& selectedFolderID);
// The texts of the empty main area. Any typed search, even of spaces only, counts as a search.
QString emptyStateTitle(const QString& searchText);
QString emptyStateDetail(const QString& scope);

}  // namespace ToolPalette

// The one text every drag of the workspace carries: pieces joined by "|".
namespace ToolDragPayload {

inline const QString kFolderWord = QStringLiteral("editingFolder");
inline const QString kLocalToolWord = QStringLiteral("editingTool");
inline const QString kAIToolWord = QStringLiteral("editingAITool");

QString folder(const QUuid& folderID);
QString localTool(const QUuid& folderID, LocalEditingTool tool);
QString aiTool(const QUuid& folderID, AIToolKind tool);

struct Folder {
    QUuid id;
};
struct Local {
    QUuid sourceFolderID;
    LocalEditingTool tool;
};
struct AI {
    QUuid sourceFolderID;
    AIToolKind tool;
};
using Parsed = std::variant<Folder, Local, AI>;

// Splits at every "|", empty pieces skipped. A folder needs exactly two pieces, a tool
// exactly three; the kind word is matched exactly, the id must be a UUID and the tool a
// raw value of its catalogue. Anything else is nothing.
std::optional<Parsed> parse(const std::optional<QString>& payload);
// The AI card's reading: empty pieces skipped, and after two pieces the whole rest of the
// text, further "|" included, is the third. So a tool name with a "|" before it names no tool.
std::optional<AI> parseAITool(const std::optional<QString>& payload);

}  // namespace ToolDragPayload

}  // namespace vm
