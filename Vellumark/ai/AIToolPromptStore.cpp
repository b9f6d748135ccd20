/*
 * Translates between the name-keyed maps of the wrapped prompt store and maps keyed by the tool
 * itself. The constructor gives the store one catalogue row per tool; afterwards loaded prompts,
 * options and proposal modes pass through byTool, and their saves pass through byName. Nothing is
 * cached here, so each load asks the wrapped store again.
 */
#include "Vellumark/ai/AIToolPromptStore.h"

namespace vm {

namespace {

QList<AIPromptStore::Tool> catalogue() {
    QList<AIPromptStore::Tool> tools;
    const QList<AIToolKind> available = availableAIToolKinds();
    // A tool that is not available still gets a row, with its fourth value false. The values are
    // positional, so their order must follow the fields of AIPromptStore::Tool.
    for (const AIToolKind tool : allAIToolKinds())
        tools.append({rawValue(tool), defaultPrompt(tool), defaultOption(tool), available.contains(tool),
                      rawValue(defaultProposalMode(tool))});
    return tools;
}

// Three stored names with one unknown give two entries, and saving that result hands on just those
// two.
AIToolTexts byTool(const AIPromptStore::TextByTool& texts) {
    AIToolTexts out;
    for (const auto& [name, text] : texts)
        if (const auto tool = aiToolKindFromRawValue(name)) out.insert(*tool, text);
    return out;
}

AIPromptStore::TextByTool byName(const AIToolTexts& texts) {
    AIPromptStore::TextByTool out;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) out.emplace(rawValue(it.key()), it.value());
    return out;
}

}  // namespace

AIToolPromptStore::AIToolPromptStore(PreferenceStore& defaults) : m_store(defaults, catalogue()) {}

AIToolTexts AIToolPromptStore::loadPrompts() const {
    return byTool(m_store.loadPrompts());
}

AIToolTexts AIToolPromptStore::loadOptions() const {
    return byTool(m_store.loadOptions());
}

AIProposalModes AIToolPromptStore::loadProposalModes() const {
    AIProposalModes out;
    // Filtered twice: byTool drops unknown tool names, then the loop drops known tools whose
    // stored mode text does not parse.
    const AIToolTexts modes = byTool(m_store.loadProposalModes());
    for (auto it = modes.cbegin(); it != modes.cend(); ++it)
        if (const auto mode = aiProposalModeFromRawValue(it.value())) out.insert(it.key(), *mode);
    return out;
}

AIToolSet AIToolPromptStore::userDefaultTools() const {
    AIToolSet out;
    for (const QString& name : m_store.userDefaultTools())
        if (const auto tool = aiToolKindFromRawValue(name)) out.insert(*tool);
    return out;
}

std::optional<AIPromptStore::UserDefault> AIToolPromptStore::userDefault(AIToolKind tool) const {
    return m_store.userDefault(rawValue(tool));
}

void AIToolPromptStore::savePrompts(const AIToolTexts& prompts) {
    m_store.savePrompts(byName(prompts));
}

void AIToolPromptStore::saveOptions(const AIToolTexts& options) {
    m_store.saveOptions(byName(options));
}

void AIToolPromptStore::saveProposalModes(const AIProposalModes& modes) {
    AIToolTexts texts;
    for (auto it = modes.cbegin(); it != modes.cend(); ++it) texts.insert(it.key(), rawValue(it.value()));
    m_store.saveProposalModes(byName(texts));
}

void AIToolPromptStore::saveUserDefault(AIToolKind tool, const QString& prompt, const QString& option) {
    m_store.saveUserDefault(rawValue(tool), prompt, option);
}

}  // namespace vm
