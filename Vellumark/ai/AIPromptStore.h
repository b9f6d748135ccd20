#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <map>
#include <optional>

namespace vm {

class PreferenceStore;

// Each AI tool's prompt, option and proposal mode, and the personal default prompt and option
// the user saved per tool, kept in the preference store as dictionaries from the tool's raw
// value (its title) to text. Holds nothing in memory; reads and writes cannot fail.
//
// Tools are named by their raw values; the tool catalogue hands in what this store needs to
// know of each tool, so the store does not depend on the catalogue's types.
class AIPromptStore {
public:
    struct Tool {
        QString rawValue;
        QString defaultPrompt;
        QString defaultOption;
        bool isAvailable = true;      // offered in the palette
        QString defaultProposalMode;  // kWholeMode or kInlineMode
    };
    struct UserDefault {
        QString prompt;
        QString option;
        bool operator==(const UserDefault&) const = default;
    };
    using TextByTool = std::map<QString, QString>;

    static inline const QString kPromptsKey = QStringLiteral("Vellumark.ai-prompts.v1");
    static inline const QString kOptionsKey = QStringLiteral("Vellumark.ai-options.v1");
    static inline const QString kProposalModesKey = QStringLiteral("Vellumark.ai-proposal-modes.v1");
    static inline const QString kUserDefaultPromptsKey =
        QStringLiteral("Vellumark.ai-user-default-prompts.v1");
    static inline const QString kUserDefaultOptionsKey =
        QStringLiteral("Vellumark.ai-user-default-options.v1");
    static inline const QString kExecutionModeKey = QStringLiteral("Vellumark.ai-execution-mode.v1");
    // Raw values of the proposal and execution modes.
    static inline const QString kWholeMode = QStringLiteral("전체 수정 제안");
    static inline const QString kInlineMode = QStringLiteral("괄호로 수정사항 제안");
    static inline const QString kAPIExecutionMode = QStringLiteral("API 자동");
    static inline const QString kChatGPTExecutionMode = QStringLiteral("ChatGPT 연동");

    AIPromptStore(PreferenceStore& defaults, QList<Tool> catalogue);

    // Every tool: the stored text exactly as stored (an empty one too), else the built-in one.
    TextByTool loadPrompts() const;
    TextByTool loadOptions() const;
    // Every available tool: its stored mode when that is one of the two raw values, else its default.
    TextByTool loadProposalModes() const;
    QSet<QString> userDefaultTools() const;
    std::optional<UserDefault> userDefault(const QString& tool) const;

    // Each replaces what was stored under its key with exactly the given entries.
    void savePrompts(const TextByTool& prompts);
    void saveOptions(const TextByTool& options);
    void saveProposalModes(const TextByTool& modes);
    void saveUserDefault(const QString& tool, const QString& prompt, const QString& option);

    // Only read: kChatGPTExecutionMode when exactly that is stored, kAPIExecutionMode otherwise.
    QString executionMode() const;

private:
    TextByTool textDictionary(const QString& key) const;
    void writeDictionary(const QString& key, const TextByTool& entries);
    TextByTool loadForEveryTool(const QString& key, QString Tool::*fallback) const;

    PreferenceStore& m_defaults;
    QList<Tool> m_catalogue;
};

}  // namespace vm
