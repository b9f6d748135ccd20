/*
 * Passes each tool's prompt and option between the editing state, which is what gets read back,
 * and the prompt store, which is told of every change. A write copies the state's whole map,
 * replaces one tool's entry and hands the same map first to the state and then to the store.
 * Resetting and loading the personal default both end in the private store(), while saving that
 * default leaves the current prompt and option alone.
 */
#include "Vellumark/ai/AIPromptController.h"

#include "Vellumark/ai/AIEditingState.h"
#include "Vellumark/ai/AIToolPromptStore.h"
#include "Vellumark/common/StatusLine.h"

namespace vm {

AIPromptController::AIPromptController(AIEditingState& ai, StatusLine& status, AIToolPromptStore& store,
                                       QObject* parent)
    : QObject(parent), m_ai(ai), m_status(status), m_store(store) {}

QString AIPromptController::option(AIToolKind tool) const {
    return m_ai.selectedAIOption(tool);
}

void AIPromptController::setOption(AIToolKind tool, const QString& text) {
    // The copy starts from the state's current map because the store is given a full map; starting
    // from an empty one would drop the other tools' options.
    AIToolTexts options = m_ai.aiOptionSelections();
    options.insert(tool, text);
    m_ai.setAiOptionSelections(options);
    m_store.saveOptions(options);
}

QString AIPromptController::prompt(AIToolKind tool) const {
    return m_ai.selectedAIPrompt(tool);
}

void AIPromptController::setPrompt(AIToolKind tool, const QString& text) {
    AIToolTexts prompts = m_ai.aiPrompts();
    prompts.insert(tool, text);
    m_ai.setAiPrompts(prompts);
    m_store.savePrompts(prompts);
}

void AIPromptController::store(AIToolKind tool, const QString& prompt, const QString& option) {
    // Both maps are copied before either setter runs, so the options written are the ones that
    // stood before the prompts changed.
    AIToolTexts prompts = m_ai.aiPrompts();
    AIToolTexts options = m_ai.aiOptionSelections();
    prompts.insert(tool, prompt);
    options.insert(tool, option);
    m_ai.setAiPrompts(prompts);
    m_ai.setAiOptionSelections(options);
    m_store.savePrompts(prompts);
    m_store.saveOptions(options);
}

void AIPromptController::resetPrompt(AIToolKind tool) {
    store(tool, defaultPrompt(tool), defaultOption(tool));
    m_status.setStatus(QStringLiteral("✅ ") + rawValue(tool) +
                       QStringLiteral("을 처음 설정으로 복원했습니다."));
}

void AIPromptController::saveAIUserDefault(AIToolKind tool) {
    m_store.saveUserDefault(tool, prompt(tool), option(tool));
    // The state keeps its own set of tools that have a saved default, so it is extended here
    // beside the store's write.
    AIToolSet tools = m_ai.aiUserDefaultTools();
    tools.insert(tool);
    m_ai.setAiUserDefaultTools(tools);
    m_status.setStatus(QStringLiteral("✅ ") + rawValue(tool) +
                       QStringLiteral("의 현재 옵션과 프롬프트를 내 기본값으로 저장했습니다."));
}

void AIPromptController::loadAIUserDefault(AIToolKind tool) {
    const auto saved = m_store.userDefault(tool);
    // Without a saved default the method leaves before store(), so the current prompt and option
    // stay untouched.
    if (!saved) {
        m_status.setStatus(QStringLiteral("❌ 아직 저장한 내 기본값이 없습니다."));
        return;
    }
    store(tool, saved->prompt, saved->option);
    m_status.setStatus(QStringLiteral("✅ ") + rawValue(tool) +
                       QStringLiteral("의 내 기본값을 불러왔습니다."));
}

std::optional<QString> AIPromptController::promptHint(AIToolKind tool) {
    // The general placeholder stands unless a later line swaps it: translate gives "{language}",
    // custom gives "{request}".
    QString placeholder = QStringLiteral("{option}");
    if (tool == AIToolKind::applySuggestions) return std::nullopt;
    if (tool == AIToolKind::translate) placeholder = QStringLiteral("{language}");
    if (tool == AIToolKind::custom) placeholder = QStringLiteral("{request}");
    return placeholder + QStringLiteral(" 자리에 카드에서 선택한 ‘") + optionTitle(tool) +
           QStringLiteral("’ 옵션이 들어갑니다.");
}

}  // namespace vm
