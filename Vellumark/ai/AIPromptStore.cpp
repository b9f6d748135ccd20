/*
 * Converts between the preference store's dictionaries and maps from tool to text, reading afresh
 * on each call. Loading walks the catalogue, not the stored dictionary, so entries for unknown
 * tools are ignored and gaps are filled from the tool's own defaults. The plain save methods
 * replace a whole dictionary, while saveUserDefault reads first and changes one tool's entry. A
 * personal default is split over two keys, and its prompt entry decides whether it exists.
 */
#include "Vellumark/ai/AIPromptStore.h"

#include "platform/core/PreferenceStore.h"

namespace vm {

AIPromptStore::AIPromptStore(PreferenceStore& defaults, QList<Tool> catalogue)
    : m_defaults(defaults), m_catalogue(std::move(catalogue)) {}

// A dictionary whose values are all text; anything else reads as empty as a whole.
AIPromptStore::TextByTool AIPromptStore::textDictionary(const QString& key) const {
    const auto stored = m_defaults.dictionaryValue(key);
    if (!stored)
        return {};
    TextByTool out;
    for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
        // One value that is not text empties the whole result: {"a": "x", "b": 3} reads as {}, not
        // {"a": "x"}, and the loaders then use the default of every tool.
        if (it.value().typeId() != QMetaType::QString)
            return {};
        out.emplace(it.key(), it.value().toString());
    }
    return out;
}

void AIPromptStore::writeDictionary(const QString& key, const TextByTool& entries) {
    QVariantMap dictionary;
    for (const auto& [tool, text] : entries) dictionary.insert(tool, text);
    m_defaults.setDictionary(key, dictionary);
}

// `fallback` is a pointer to a member that picks which field of Tool fills a gap, so prompts and
// options share one loop. Presence decides, not content: a stored "" stays "".
AIPromptStore::TextByTool AIPromptStore::loadForEveryTool(const QString& key, QString Tool::*fallback) const {
    const TextByTool stored = textDictionary(key);
    TextByTool out;
    for (const auto& tool : m_catalogue) {
        auto found = stored.find(tool.rawValue);
        out.emplace(tool.rawValue, found != stored.end() ? found->second : tool.*fallback);
    }
    return out;
}

AIPromptStore::TextByTool AIPromptStore::loadPrompts() const {
    return loadForEveryTool(kPromptsKey, &Tool::defaultPrompt);
}

AIPromptStore::TextByTool AIPromptStore::loadOptions() const {
    return loadForEveryTool(kOptionsKey, &Tool::defaultOption);
}

AIPromptStore::TextByTool AIPromptStore::loadProposalModes() const {
    const TextByTool stored = textDictionary(kProposalModesKey);
    TextByTool out;
    for (const auto& tool : m_catalogue) {
        if (!tool.isAvailable)
            continue;
        auto found = stored.find(tool.rawValue);
        // A mode is a fixed choice, so stored text other than the two raw values is treated like a
        // missing entry.
        const bool known =
            found != stored.end() && (found->second == kWholeMode || found->second == kInlineMode);
        out.emplace(tool.rawValue, known ? found->second : tool.defaultProposalMode);
    }
    return out;
}

QSet<QString> AIPromptStore::userDefaultTools() const {
    // Looking at the prompts alone agrees with userDefault(), which returns nothing without a
    // prompt entry.
    const TextByTool prompts = textDictionary(kUserDefaultPromptsKey);
    QSet<QString> out;
    for (const auto& tool : m_catalogue) {
        if (prompts.contains(tool.rawValue))
            out.insert(tool.rawValue);
    }
    return out;
}

std::optional<AIPromptStore::UserDefault> AIPromptStore::userDefault(const QString& tool) const {
    const auto entry = std::find_if(m_catalogue.cbegin(), m_catalogue.cend(),
                                    [&](const Tool& candidate) { return candidate.rawValue == tool; });
    // A tool outside the catalogue has no personal default even if text is stored for it, since
    // its entry supplies the fallback option below.
    if (entry == m_catalogue.cend())
        return std::nullopt;
    const TextByTool prompts = textDictionary(kUserDefaultPromptsKey);
    const TextByTool options = textDictionary(kUserDefaultOptionsKey);
    auto prompt = prompts.find(tool);
    if (prompt == prompts.end())
        return std::nullopt;
    auto option = options.find(tool);
    return UserDefault{prompt->second, option != options.end() ? option->second : entry->defaultOption};
}

void AIPromptStore::savePrompts(const TextByTool& prompts) {
    writeDictionary(kPromptsKey, prompts);
}
void AIPromptStore::saveOptions(const TextByTool& options) {
    writeDictionary(kOptionsKey, options);
}
void AIPromptStore::saveProposalModes(const TextByTool& modes) {
    writeDictionary(kProposalModesKey, modes);
}

void AIPromptStore::saveUserDefault(const QString& tool, const QString& prompt, const QString& option) {
    // Both dictionaries are read before the write because writeDictionary replaces them whole;
    // this carries over the other tools' defaults that textDictionary could read.
    TextByTool prompts = textDictionary(kUserDefaultPromptsKey);
    TextByTool options = textDictionary(kUserDefaultOptionsKey);
    prompts[tool] = prompt;
    options[tool] = option;
    writeDictionary(kUserDefaultPromptsKey, prompts);
    writeDictionary(kUserDefaultOptionsKey, options);
}

QString AIPromptStore::executionMode() const {
    // The result is one of the two constants, whatever text is stored, so callers have no third
    // case to handle.
    return m_defaults.stringValue(kExecutionModeKey) == kChatGPTExecutionMode ? kChatGPTExecutionMode
                                                                              : kAPIExecutionMode;
}

}  // namespace vm
