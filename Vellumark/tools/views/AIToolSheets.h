#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <functional>

#include "Vellumark/ai/AIToolKind.h"

namespace vm {

class AIEditingState;
class AIPromptController;

// The prompt editor's content for one AI tool: its icon and shown name, the prompt (stored with
// every change) with the hint of the placeholder its option fills, and the three actions on the
// tool's settings. "닫기" is the only way out; nothing waits to be saved.
class AIPromptEditorView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 820;
    static constexpr int kHeight = 620;

    // `shownName` is the person's name for the tool, else its catalogue title.
    AIPromptEditorView(AIToolKind tool, const QString& shownName, AIEditingState& ai, AIPromptController& prompts,
                       std::function<void()> close, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    // Null for the tool without an option.
    QLabel* hintLabel() const { return m_hint; }
    QPlainTextEdit* editor() const { return m_editor; }
    QPushButton* loadDefaultButton() const { return m_loadDefault; }
    QPushButton* closeButton() const { return m_close; }

private:
    void showState(const QString& field);

    AIToolKind m_tool;
    AIEditingState& m_ai;
    AIPromptController& m_prompts;
    QLabel* m_title = nullptr;
    QLabel* m_hint = nullptr;
    QPlainTextEdit* m_editor = nullptr;
    QPushButton* m_loadDefault = nullptr;
    QPushButton* m_close = nullptr;
};

}  // namespace vm
