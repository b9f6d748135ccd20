#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <optional>

#include "Vellumark/ai/AIPromptStore.h"
#include "Vellumark/ai/AIToolKind.h"

namespace vm {

using AIToolTexts = QMap<AIToolKind, QString>;
using AIProposalModes = QMap<AIToolKind, AIProposalMode>;
using AIToolSet = QSet<AIToolKind>;

// The prompt and option store seen through the AI tool catalogue: every map is keyed by the
// tool itself. Entries of names the catalogue does not know are left out when reading.
class AIToolPromptStore {
public:
    explicit AIToolPromptStore(PreferenceStore& defaults);

    AIToolTexts loadPrompts() const;
    AIToolTexts loadOptions() const;
    AIProposalModes loadProposalModes() const;
    AIToolSet userDefaultTools() const;
    std::optional<AIPromptStore::UserDefault> userDefault(AIToolKind tool) const;

    void savePrompts(const AIToolTexts& prompts);
    void saveOptions(const AIToolTexts& options);
    void saveProposalModes(const AIProposalModes& modes);
    void saveUserDefault(AIToolKind tool, const QString& prompt, const QString& option);

private:
    AIPromptStore m_store;
};

}  // namespace vm
