#pragma once

#include <QObject>
#include <QString>
#include <optional>

#include "Vellumark/ai/AIToolKind.h"

namespace vm {

class AIEditingState;
class AIToolPromptStore;
class StatusLine;

// Each AI tool's option and prompt as the cards and the prompt editor bind them, and the
// editor's three actions on the tool's settings. Every write stores the whole map at once.
// Main thread only.
class AIPromptController : public QObject {
    Q_OBJECT
public:
    AIPromptController(AIEditingState& ai, StatusLine& status, AIToolPromptStore& store,
                       QObject* parent = nullptr);

    // The option binding: the chosen option, else the default; an empty text is kept as typed.
    QString option(AIToolKind tool) const;
    void setOption(AIToolKind tool, const QString& text);
    // The prompt binding: the person's template, else the built-in one.
    QString prompt(AIToolKind tool) const;
    void setPrompt(AIToolKind tool, const QString& text);

    // "처음 설정 복원": the built-in prompt and option; the proposal mode and the person's own
    // default stay.
    void resetPrompt(AIToolKind tool);
    // "현재 설정을 내 기본값으로 저장".
    void saveAIUserDefault(AIToolKind tool);
    // "내 기본값으로 복원".
    void loadAIUserDefault(AIToolKind tool);

    // The prompt editor's hint: which placeholder the card's option fills; nothing for the
    // tool without an option.
    static std::optional<QString> promptHint(AIToolKind tool);

private:
    void store(AIToolKind tool, const QString& prompt, const QString& option);

    AIEditingState& m_ai;
    StatusLine& m_status;
    AIToolPromptStore& m_store;
};

}  // namespace vm
