/*
 * Decides which tools the palette shows and in what order, updates the favorites and recents
 * lists, and writes and reads the text a drag carries. The functions keep no state: lists come in
 * as arguments and go out as new values. The ID from toolID() ties the parts together, since
 * favorites, recents and the filter all compare tools by it. Drag texts use their own kind words
 * and also name the source folder, so a tool ID is not a drag payload.
 */
#include "Vellumark/tools/ToolPalette.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>
#include <limits>
#include <numeric>

#include "Vellumark/templates/TemplateProductivity.h"
#include "platform/core/Encoding.h"
#include "platform/core/Json.h"

namespace vm {

namespace ToolPalette {

// The prefix keeps the two catalogues apart even if a local and an AI tool share a raw value.
// Saved lists match by this exact text, so a changed prefix would orphan their entries.
QString toolID(LocalEditingTool tool) {
    return QStringLiteral("local|") + rawValue(tool);
}
QString toolID(AIToolKind tool) {
    return QStringLiteral("ai|") + rawValue(tool);
}

QStringList decodeToolIDs(const QString& text) {
    QJsonParseError error;
    const QJsonDocument document = json::document(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) return {};
    QStringList ids;
    for (const QJsonValue& value : document.array()) {
        // One element that is not a string discards the whole list, not just that element.
        if (!value.isString()) return {};
        ids.append(value.toString());
    }
    return ids;
}

QString encodeToolIDs(const QStringList& ids) {
    const QByteArray bytes = QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(bytes);
}

QStringList remembered(const QStringList& recents, const QString& id) {
    QStringList list = recents;
    // Removing before prepending keeps the ID unique, and a tool already listed does not push
    // another one out. A new ID on a full list makes 31 entries, and the oldest is cut.
    list.removeAll(id);
    list.prepend(id);
    if (list.size() > kRecentLimit) list.resize(kRecentLimit);
    return list;
}

// The caller's wasFavorite decides, not the list itself. If the two disagree, adding an ID already
// there or removing an absent one changes no membership. The sort is needed because QSet has no
// defined order.
QStringList toggledFavorite(const QStringList& favorites, const QString& id, bool wasFavorite) {
    QSet<QString> set(favorites.begin(), favorites.end());
    if (wasFavorite)
        set.remove(id);
    else
        set.insert(id);
    QStringList sorted(set.begin(), set.end());
    // Code-point order, which UTF-16 order is not outside the Basic Multilingual Plane.
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    return sorted;
}

namespace {

// The largest value, so a tool without a place in the recents sorts after those that have one.
constexpr qsizetype kUnranked = std::numeric_limits<qsizetype>::max();

// Whether the query (already folded) is in the tool's name, description and folder name.
bool searchMatches(const QString& foldedQuery, const QString& name, const QString& description,
                   const QString& folderName) {
    // The query must appear as one unbroken piece of the joined text, and may span the space
    // between two fields. A match on the folder name lets through all of that folder's tools.
    return TemplateSearch::folded(name + u' ' + description + u' ' + folderName).contains(foldedQuery);
}

// A search overrides the scope: with a query, favorites and recents are not consulted. The all and
// folder scopes keep every tool here, as the folder choice is made in visibleFolders().
template <class Tool>
QList<Tool> visibleTools(const QList<Tool>& tools, const EditingToolLayout& layout,
                         const EditingToolFolder& folder, const Filter& filter, const QString& foldedQuery,
                         const QSet<QString>& favorites, const QHash<QString, qsizetype>& rank) {
    QList<Tool> kept;
    for (Tool tool : tools) {
        const QString id = ToolPalette::toolID(tool);
        bool keep = true;
        if (!foldedQuery.isEmpty())
            keep = searchMatches(foldedQuery, layout.name(tool), layout.description(tool), folder.name);
        else if (filter.scope == kScopeFavorites)
            keep = favorites.contains(id);
        else if (filter.scope == kScopeRecent)
            keep = rank.contains(id);
        if (keep) kept.append(tool);
    }
    if (foldedQuery.isEmpty() && filter.scope == kScopeRecent)
        std::stable_sort(kept.begin(), kept.end(), [&](Tool a, Tool b) {
            return rank.value(ToolPalette::toolID(a), kUnranked) <
                   rank.value(ToolPalette::toolID(b), kUnranked);
        });
    return kept;
}

}  // namespace

QList<EditingToolFolder> visibleFolders(const EditingToolLayout& layout, const Filter& filter) {
    // A search of only spaces trims to nothing and leaves the scope in force, although
    // emptyStateTitle() still treats it as a search.
    const QString query = filter.searchText.trimmed();
    const QString foldedQuery = query.isEmpty() ? QString() : TemplateSearch::folded(query);
    const QSet<QString> favorites(filter.favorites.begin(), filter.favorites.end());
    // Filled from the back so that earlier places overwrite later ones: for a, b, a the final
    // ranks are a = 0 and b = 1.
    QHash<QString, qsizetype> rank;
    // A list that names an ID twice ranks it by its first place.
    for (qsizetype i = filter.recents.size() - 1; i >= 0; --i) rank.insert(filter.recents[i], i);
    const bool byRecency = query.isEmpty() && filter.scope == kScopeRecent;

    QList<EditingToolFolder> result;
    // Runs parallel to result, holding each kept folder's best recents rank; both must be appended
    // together.
    QList<qsizetype> newest;
    for (const EditingToolFolder& folder : layout.folders) {
        // Without a selected folder no ID matches, so the folder scope shows nothing. A search
        // looks through all folders instead.
        if (query.isEmpty() && filter.scope == kScopeFolder && folder.id != filter.selectedFolderID) continue;
        EditingToolFolder visible = folder;
        visible.tools = visibleTools(folder.tools, layout, folder, filter, foldedQuery, favorites, rank);
        visible.aiTools = visibleTools(folder.aiTools, layout, folder, filter, foldedQuery, favorites, rank);
        // Folders left without a tool are dropped, those that were empty to begin with included.
        if (visible.tools.isEmpty() && visible.aiTools.isEmpty()) continue;
        qsizetype best = kUnranked;
        for (LocalEditingTool t : visible.tools) best = std::min(best, rank.value(toolID(t), kUnranked));
        for (AIToolKind t : visible.aiTools) best = std::min(best, rank.value(toolID(t), kUnranked));
        result.append(visible);
        newest.append(best);
    }
    if (byRecency) {
        // Sorts indexes so that the folders and their ranks stay paired: ranks 4, 0, 2 give the
        // order 1, 2, 0. Ties keep the layout's order.
        QList<qsizetype> order(result.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](qsizetype a, qsizetype b) { return newest[a] < newest[b]; });
        QList<EditingToolFolder> sorted;
        for (qsizetype i : order) sorted.append(result[i]);
        return sorted;
    }
    return result;
}

QString libraryTitle(const EditingToolLayout& layout, const QString& scope,
                     const std::optional<QUuid>& selectedFolderID) {
    if (scope == kScopeFavorites) return QStringLiteral("즐겨찾기");
    if (scope == kScopeRecent) return QStringLiteral("최근 사용");
    if (scope == kScopeFolder) {
        // A selected ID that the layout no longer holds gets the same general title as no
        // selection.
        const EditingToolFolder* folder = selectedFolderID ? layout.folder(*selectedFolderID) : nullptr;
        return folder ? folder->name : QStringLiteral("수정 도구");
    }
    return QStringLiteral("전체 도구");
}

QString emptyStateTitle(const QString& searchText) {
    return searchText.isEmpty() ? QStringLiteral("도구가 없습니다") : QStringLiteral("검색 결과가 없습니다");
}

QString emptyStateDetail(const QString& scope) {
    return scope == kScopeFavorites ? QStringLiteral("도구의 별을 누르면 이곳에 모아둘 수 있습니다.")
                                    : QStringLiteral("다른 폴더를 선택하거나 검색어를 바꿔 보세요.");
}

}  // namespace ToolPalette

namespace ToolDragPayload {

QString folder(const QUuid& folderID) {
    return kFolderWord + u'|' + uuidString(folderID);
}
QString localTool(const QUuid& folderID, LocalEditingTool tool) {
    return kLocalToolWord + u'|' + uuidString(folderID) + u'|' + rawValue(tool);
}
QString aiTool(const QUuid& folderID, AIToolKind tool) {
    return kAIToolWord + u'|' + uuidString(folderID) + u'|' + rawValue(tool);
}

// Since every "|" splits, a raw value containing one makes more than three pieces and is refused;
// parseAITool() accepts such a value. An unknown raw value falls through to the final nullopt.
std::optional<Parsed> parse(const std::optional<QString>& payload) {
    if (!payload) return std::nullopt;
    const QStringList pieces = payload->split(u'|', Qt::SkipEmptyParts);
    if (pieces.size() < 2) return std::nullopt;
    const auto id = parseUuid(pieces[1]);
    if (!id) return std::nullopt;
    if (pieces.size() == 2 && pieces[0] == kFolderWord) return Folder{*id};
    if (pieces.size() != 3) return std::nullopt;
    if (pieces[0] == kLocalToolWord)
        if (auto tool = localEditingToolFromRawValue(pieces[2])) return Local{*id, *tool};
    if (pieces[0] == kAIToolWord)
        if (auto tool = aiToolKindFromRawValue(pieces[2])) return AI{*id, *tool};
    return std::nullopt;
}

std::optional<AI> parseAITool(const std::optional<QString>& payload) {
    if (!payload) return std::nullopt;
    QStringList pieces;
    qsizetype start = 0;
    // Stops after two non-empty pieces so that the rest stays whole: "editingAITool|id|a|b" gives
    // "a|b" as the third piece.
    while (pieces.size() < 2) {
        const qsizetype bar = payload->indexOf(u'|', start);
        if (bar < 0) break;
        if (bar > start) pieces << payload->mid(start, bar - start);
        start = bar + 1;
    }
    // Adds no piece after a closing "|", so a payload without a tool name has only two pieces and
    // is refused.
    if (start < payload->size()) pieces << payload->mid(start);
    if (pieces.size() != 3 || pieces[0] != kAIToolWord) return std::nullopt;
    const auto id = parseUuid(pieces[1]);
    const auto tool = aiToolKindFromRawValue(pieces[2]);
    if (!id || !tool) return std::nullopt;
    return AI{*id, *tool};
}

}  // namespace ToolDragPayload

}  // namespace vm
