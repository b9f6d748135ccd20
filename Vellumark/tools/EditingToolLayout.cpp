/*
 * Builds, reads, repairs and writes the arrangement of the tool palette. Loading takes the stored
 * bytes through decoded() and then repair(), and falls back to standard() when there is nothing
 * readable. Decoding is strict about the JSON's shape but skips tool names it does not know, and
 * repair() then brings the result in line with the tools on offer now. Folder names matter beyond
 * display: standard() names folders after categories, and repair() finds the home of a missing
 * tool by that name.
 */
#include "Vellumark/tools/EditingToolLayout.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <set>

#include "platform/core/Encoding.h"
#include "platform/core/Json.h"
#include "platform/core/PreferenceStore.h"

namespace vm {

// Covers the same fields as the folder's operator==, so equal folders get equal hashes. A field
// added to the struct that takes part in the comparison may be left out here at the cost of
// collisions, but nothing that the comparison ignores may be added. The order of the tools counts,
// as it does in the comparison.
size_t qHash(const EditingToolFolder& folder, size_t seed) {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, folder.id);
    seed = combine(seed, folder.name);
    seed = combine(seed, folder.icon);
    for (LocalEditingTool tool : folder.tools) seed = combine(seed, static_cast<int>(tool));
    seed = combine(seed, -1);  // keeps [a][] apart from [][a]
    for (AIToolKind tool : folder.aiTools) seed = combine(seed, static_cast<int>(tool));
    return combine(seed, folder.isAIFolder);
}

namespace {

const QString kDefaultFolderIcon = QStringLiteral("folder");

QString categoryIcon(ToolCategory category) {
    switch (category) {
        case ToolCategory::text:
            return QStringLiteral("character");
        case ToolCategory::paragraph:
            return QStringLiteral("paragraphsign");
        case ToolCategory::number:
            return QStringLiteral("number");
        case ToolCategory::symbol:
            return QStringLiteral("quote.opening");
        case ToolCategory::convert:
            return QStringLiteral("arrow.left.arrow.right");
        case ToolCategory::sermon:
            return QStringLiteral("text.book.closed");
        case ToolCategory::ai:
            return EditingToolLayout::kAIFolderIcon;
    }
    // Reached when the value is none of the categories above. Without a default label, compilers
    // can warn when a new category has no case here.
    return kDefaultFolderIcon;
}

// The folder has a fresh id and starts with the complete list of available AI tools. When repair()
// appends it to a layout whose ordinary folders already hold some of them, the later clean-up
// takes those out of this folder again, because the earlier place wins.
EditingToolFolder standardAIFolder() {
    return {QUuid::createUuid(),
            EditingToolLayout::kAIFolderName,
            EditingToolLayout::kAIFolderIcon,
            {},
            availableAIToolKinds(),
            true};
}

// Keeps each offered tool once, at its first place over all folders in order.
template <class Tool>
std::set<Tool> keepFirstOffered(QList<EditingToolFolder>& folders, QList<Tool> EditingToolFolder::*list,
                                const QList<Tool>& offered) {
    const std::set<Tool> offeredSet(offered.begin(), offered.end());
    // Shared by all folders, so a tool seen in one folder is dropped from the later ones as well
    // as from later places in the same list. With a, b and c offered, the folders [a, b] and [b,
    // x, c] become [a, b] and [c], and the result is {a, b, c}.
    std::set<Tool> kept;
    for (EditingToolFolder& folder : folders) {
        QList<Tool> cleaned;
        for (Tool tool : folder.*list) {
            if (!offeredSet.contains(tool) || kept.contains(tool)) continue;
            kept.insert(tool);
            cleaned.append(tool);
        }
        // Assigned even when nothing was dropped; the order of the tools that stay is unchanged.
        folder.*list = cleaned;
    }
    return kept;
}

// Stores names instead of enum numbers, so reordering the enum does not change what a stored
// layout means.
template <class Tool>
QJsonArray rawValues(const QList<Tool>& tools) {
    QJsonArray array;
    for (Tool tool : tools) array.append(rawValue(tool));
    return array;
}

// Writes each pair as two neighbouring strings: {a: "X", b: "Y"} becomes [a, "X", b, "Y"]. QMap
// iterates in key order, so the order in which texts were entered does not show in the output.
// decodedMap() reads this form back.
template <class Tool>
QJsonArray flatMap(const QMap<Tool, QString>& map) {
    QJsonArray array;
    for (auto it = map.begin(); it != map.end(); ++it) {
        array.append(rawValue(it.key()));
        array.append(it.value());
    }
    return array;
}

// The strings of an optional array; nothing when the key holds anything but strings.
std::optional<QStringList> optionalStrings(const json::ObjectReader& reader, const QString& key) {
    // Two levels of optional: an empty outer one means the value could not be read and fails the
    // caller, while an empty inner one means there is no array and counts as an empty list.
    auto array = reader.optionalArray(key);
    if (!array) return std::nullopt;
    QStringList strings;
    if (!*array) return strings;
    for (const QJsonValue& value : **array) {
        if (!value.isString()) return std::nullopt;
        strings.append(value.toString());
    }
    return strings;
}

// Fails when the strings themselves cannot be read, but a string that `fromRaw` does not know is
// skipped and the rest keep their order. Duplicates pass through here; repair() removes them.
template <class Tool>
std::optional<QList<Tool>> decodedTools(const json::ObjectReader& reader, const QString& key,
                                        std::optional<Tool> (*fromRaw)(const QString&)) {
    auto strings = optionalStrings(reader, key);
    if (!strings) return std::nullopt;
    QList<Tool> tools;
    for (const QString& raw : *strings)
        if (auto tool = fromRaw(raw)) tools.append(*tool);
    return tools;
}

template <class Tool>
std::optional<QMap<Tool, QString>> decodedMap(const json::ObjectReader& reader, const QString& key,
                                              std::optional<Tool> (*fromRaw)(const QString&)) {
    auto strings = optionalStrings(reader, key);
    // An odd count means that keys and texts no longer pair up, so the whole map is refused
    // instead of shifting texts onto the wrong tools.
    if (!strings || strings->size() % 2 != 0) return std::nullopt;
    QMap<Tool, QString> map;
    // An unknown tool is skipped together with its text, because the step is always two. If a tool
    // occurs twice, the later text replaces the earlier.
    for (qsizetype i = 0; i < strings->size(); i += 2)
        if (auto tool = fromRaw(strings->at(i))) map.insert(*tool, strings->at(i + 1));
    return map;
}

// Reads one entry of the "folders" array. Name must be there; the other keys have a fallback when
// absent, but a value that cannot be read in any of them rejects the folder.
std::optional<EditingToolFolder> decodedFolder(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const json::ObjectReader reader(value.toObject());
    EditingToolFolder folder;
    auto id = reader.optionalString(QStringLiteral("id"));
    auto name = reader.requiredString(QStringLiteral("name"));
    auto icon = reader.optionalString(QStringLiteral("icon"));
    auto isAIFolder = reader.optionalBool(QStringLiteral("isAIFolder"));
    auto tools =
        decodedTools<LocalEditingTool>(reader, QStringLiteral("tools"), localEditingToolFromRawValue);
    auto aiTools = decodedTools<AIToolKind>(reader, QStringLiteral("aiTools"), aiToolKindFromRawValue);
    if (!id || !name || !icon || !isAIFolder || !tools || !aiTools) return std::nullopt;
    // An absent id is replaced by a new one, while an id that is present but malformed fails.
    // Loading does not write, so a folder stored without an id gets a different one at each load
    // until the layout is saved.
    if (*id) {
        auto parsed = parseUuid(**id);
        if (!parsed) return std::nullopt;
        folder.id = *parsed;
    } else {
        folder.id = QUuid::createUuid();
    }
    folder.name = *name;
    folder.icon = icon->value_or(kDefaultFolderIcon);
    folder.tools = *tools;
    folder.aiTools = *aiTools;
    folder.isAIFolder = isAIFolder->value_or(false);
    return folder;
}

}  // namespace

// A category gets its folder even when no offered tool belongs to it. Within a folder the tools
// follow the order of availableLocalEditingTools().
EditingToolLayout EditingToolLayout::standard() {
    EditingToolLayout layout;
    const QList<LocalEditingTool> offered = availableLocalEditingTools();
    for (ToolCategory category : allToolCategories()) {
        if (category == ToolCategory::ai) continue;
        EditingToolFolder folder{
            QUuid::createUuid(), rawValue(category), categoryIcon(category), {}, {}, false};
        for (LocalEditingTool tool : offered)
            if (vm::category(tool) == category) folder.tools.append(tool);
        layout.folders.append(folder);
    }
    layout.folders.append(standardAIFolder());
    return layout;
}

// The order of the steps matters. The AI folder must exist before missing AI tools look for one,
// and missing tools are worked out from what the folders hold at that moment. Folder ids, names
// and the order of existing folders are left alone.
void EditingToolLayout::repair() {
    // 1. There is always a folder that receives AI tools.
    if (std::none_of(folders.begin(), folders.end(), [](const auto& f) { return f.isAIFolder; }))
        folders.append(standardAIFolder());

    // 2–3. Offered local tools missing everywhere go to their category's folder.
    QSet<LocalEditingTool> present;
    // Looks into AI folders too, so a local tool that was moved there counts as present and is not
    // added a second time.
    for (const EditingToolFolder& folder : folders)
        for (LocalEditingTool tool : folder.tools) present.insert(tool);
    const QList<LocalEditingTool> offered = availableLocalEditingTools();
    for (LocalEditingTool tool : offered) {
        if (present.contains(tool)) continue;
        const QString categoryName = rawValue(category(tool));
        // Points into `folders`, which must not grow or shrink while it is used; the loop changes
        // just the tool list of the folder found.
        EditingToolFolder* target = nullptr;
        // The first ordinary folder bearing the category's name wins. If that folder was renamed
        // or deleted, the search below takes the first ordinary folder instead.
        for (EditingToolFolder& folder : folders)
            if (!folder.isAIFolder && folder.name == categoryName) {
                target = &folder;
                break;
            }
        if (!target)
            for (EditingToolFolder& folder : folders)
                if (!folder.isAIFolder) {
                    target = &folder;
                    break;
                }
        if (target) target->tools.append(tool);
    }

    // 4. Each offered local tool once, at its first place; tools no longer offered go.
    keepFirstOffered(folders, &EditingToolFolder::tools, offered);

    // 5. Texts of tools that are no longer offered go with them; the AI texts stay.
    const QSet<LocalEditingTool> offeredSet(offered.begin(), offered.end());
    // erase() returns the entry after the erased one, so the iterator is advanced by either branch
    // and never by both.
    for (auto* map : {&customNames, &customDescriptions})
        for (auto it = map->begin(); it != map->end();)
            it = offeredSet.contains(it.key()) ? std::next(it) : map->erase(it);

    // 6–7. The same for AI tools; the missing ones join the first AI folder.
    const QList<AIToolKind> offeredAI = availableAIToolKinds();
    // Has to be taken after duplicates and withdrawn tools are gone, since the difference from
    // `offeredAI` is what is missing. With a, b and c offered and a and c kept, b is appended
    // below.
    const std::set<AIToolKind> keptAI = keepFirstOffered(folders, &EditingToolFolder::aiTools, offeredAI);
    for (EditingToolFolder& folder : folders) {
        if (!folder.isAIFolder) continue;
        for (AIToolKind tool : offeredAI)
            if (!keptAI.contains(tool)) folder.aiTools.append(tool);
        // Stops at the first AI folder; going on would add the missing tools to each further AI
        // folder as well.
        break;
    }
}

// The pointer leads into `folders` and becomes invalid when a folder is added, removed or the list
// is reallocated. The non-const loop also detaches a shared list, so the pointer belongs to this
// layout's own copy.
EditingToolFolder* EditingToolLayout::folder(const QUuid& id) {
    for (EditingToolFolder& f : folders)
        if (f.id == id) return &f;
    return nullptr;
}

const EditingToolFolder* EditingToolLayout::folder(const QUuid& id) const {
    return const_cast<EditingToolLayout*>(this)->folder(id);
}

// The fallback depends on the key being absent, not on the text being empty, so callers must
// remove an entry to get the catalogue text back.
QString EditingToolLayout::name(LocalEditingTool tool) const {
    return customNames.value(tool, title(tool));
}
QString EditingToolLayout::description(LocalEditingTool tool) const {
    return customDescriptions.value(tool, detail(tool));
}
// For AI tools the catalogue name is the raw value, the same string that encoded() stores as the
// tool's key.
QString EditingToolLayout::name(AIToolKind tool) const {
    return customAINames.value(tool, rawValue(tool));
}
QString EditingToolLayout::description(AIToolKind tool) const {
    return customAIDescriptions.value(tool, detail(tool));
}

// The key names here and in decoded() and decodedFolder() must stay the same; the stored form
// depends on both sides agreeing.
QByteArray EditingToolLayout::encoded() const {
    QJsonArray folderArray;
    for (const EditingToolFolder& folder : folders) {
        folderArray.append(QJsonObject{
            {QStringLiteral("id"), uuidString(folder.id)},
            {QStringLiteral("name"), folder.name},
            {QStringLiteral("icon"), folder.icon},
            {QStringLiteral("tools"), rawValues(folder.tools)},
            {QStringLiteral("aiTools"), rawValues(folder.aiTools)},
            {QStringLiteral("isAIFolder"), folder.isAIFolder},
        });
    }
    return json::compactSorted(QJsonObject{
        {QStringLiteral("folders"), folderArray},
        {QStringLiteral("customNames"), flatMap(customNames)},
        {QStringLiteral("customDescriptions"), flatMap(customDescriptions)},
        {QStringLiteral("customAINames"), flatMap(customAINames)},
        {QStringLiteral("customAIDescriptions"), flatMap(customAIDescriptions)},
    });
}

// The "folders" array is required, while an absent map reads as empty. The result is not yet
// reconciled with the catalogues; load() calls repair() for that.
std::optional<EditingToolLayout> EditingToolLayout::decoded(const QByteArray& bytes) {
    auto object = json::parseObject(bytes);
    if (!object) return std::nullopt;
    const json::ObjectReader reader(*object);
    auto folderArray = reader.requiredArray(QStringLiteral("folders"));
    if (!folderArray) return std::nullopt;
    EditingToolLayout layout;
    for (const QJsonValue& value : *folderArray) {
        auto folder = decodedFolder(value);
        // One unreadable folder rejects the whole layout, so the caller never gets an arrangement
        // with a folder silently left out.
        if (!folder) return std::nullopt;
        layout.folders.append(*folder);
    }
    auto names =
        decodedMap<LocalEditingTool>(reader, QStringLiteral("customNames"), localEditingToolFromRawValue);
    auto descriptions = decodedMap<LocalEditingTool>(reader, QStringLiteral("customDescriptions"),
                                                     localEditingToolFromRawValue);
    auto aiNames = decodedMap<AIToolKind>(reader, QStringLiteral("customAINames"), aiToolKindFromRawValue);
    auto aiDescriptions =
        decodedMap<AIToolKind>(reader, QStringLiteral("customAIDescriptions"), aiToolKindFromRawValue);
    // Checked before any map is copied into the layout; one malformed map is enough to reject
    // everything.
    if (!names || !descriptions || !aiNames || !aiDescriptions) return std::nullopt;
    layout.customNames = *names;
    layout.customDescriptions = *descriptions;
    layout.customAINames = *aiNames;
    layout.customAIDescriptions = *aiDescriptions;
    return layout;
}

namespace EditingToolLayoutStore {

EditingToolLayout load(PreferenceStore& preferences) {
    const auto bytes = preferences.dataValue(kKey);
    // The standard layout is not stored either, so its folders get new ids at each load until a
    // first save.
    if (!bytes) return EditingToolLayout::standard();
    auto layout = EditingToolLayout::decoded(*bytes);
    if (!layout) return EditingToolLayout::standard();
    // The repair stays in memory: the stored bytes may come from a newer version whose
    // entries this one cannot read, and only a change the person makes replaces them.
    layout->repair();
    return *layout;
}

// The bytes go in as a byte array, the type that load() asks for with dataValue().
bool save(PreferenceStore& preferences, const EditingToolLayout& layout) {
    return preferences.set(kKey, QVariant(layout.encoded()));
}

}  // namespace EditingToolLayoutStore

}  // namespace vm
