#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace vm {

// How an AI result is placed in Pages.
// `inline` is a C++ keyword, hence the trailing underscore of the second case.
enum class AIProposalMode { whole, inline_ };

QString rawValue(AIProposalMode mode);
std::optional<AIProposalMode> aiProposalModeFromRawValue(const QString& raw);
const QList<AIProposalMode>& allAIProposalModes();

// The stored choice between the API and the ChatGPT hand-off; every request still goes
// through the API client.
enum class AIExecutionMode { api, chatGPT };

QString rawValue(AIExecutionMode mode);
std::optional<AIExecutionMode> aiExecutionModeFromRawValue(const QString& raw);
const QList<AIExecutionMode>& allAIExecutionModes();

// The AI tools. The Korean title is the raw value and the identity wherever a tool is
// stored or named, so it must never change.
enum class AIToolKind {
    polish,
    proofread,
    shorten,
    expand,
    summarize,
    changeTone,
    removeRepetition,
    improveFlow,
    simplify,
    professional,
    titles,
    subtitles,
    translate,
    restructure,
    custom,
    applySuggestions,
};

QString rawValue(AIToolKind tool);
// Exact match of a title; every case is accepted, `applySuggestions` included.
std::optional<AIToolKind> aiToolKindFromRawValue(const QString& raw);
// Every case, in declaration order.
const QList<AIToolKind>& allAIToolKinds();
// Hashing follows the raw value.
size_t qHash(AIToolKind tool, size_t seed = 0);
// The tools the palette offers: every case but `applySuggestions`.
QList<AIToolKind> availableAIToolKinds();

QString title(AIToolKind tool);
QString detail(AIToolKind tool);
QString icon(AIToolKind tool);
QString optionTitle(AIToolKind tool);
// Empty when the option is typed freely.
QStringList optionChoices(AIToolKind tool);
QString defaultOption(AIToolKind tool);
// The built-in prompt template, with at most one of "{option}", "{language}", "{request}".
QString defaultPrompt(AIToolKind tool);
bool supportsProposalMode(AIToolKind tool);
// The mode that applies while the person has chosen none for the tool.
AIProposalMode defaultProposalMode(AIToolKind tool);

// Coded as the raw value, a plain JSON string.
QJsonValue toJson(AIToolKind tool);
QJsonValue toJson(AIProposalMode mode);
QJsonValue toJson(AIExecutionMode mode);

// Appended to the prompt in inline mode: `deletionOutputFormat` for `removeRepetition`,
// `suggestionOutputFormat` for every other tool. Each starts with a line feed.
const QString& suggestionOutputFormat();
const QString& deletionOutputFormat();

}  // namespace vm
