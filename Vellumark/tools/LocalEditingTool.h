#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace vm {

// The groups of tools; the standard layout names its folders after the raw values.
enum class ToolCategory { text, paragraph, number, symbol, convert, sermon, ai };

QString rawValue(ToolCategory category);
// Exact match of one of the seven names; anything else gives no category.
std::optional<ToolCategory> toolCategoryFromRawValue(const QString& raw);
const QList<ToolCategory>& allToolCategories();
QJsonValue toJson(ToolCategory category);
size_t qHash(ToolCategory category, size_t seed = 0);

// The local text tools. The raw value of each case is its name; layouts, favorites,
// recents and drag payloads store it, so names must never change.
enum class LocalEditingTool {
    collapseSpaces,
    trimLines,
    removeAllSpaces,
    normalizeKoreanSpacing,
    lowercaseEnglish,
    uppercaseEnglish,
    capitalizeSentences,
    removeEmoji,
    applyParentheticalSuggestions,
    applyPurpleAIRevision,
    collapseBlankLines,
    removeBlankLines,
    joinLines,
    splitSentences,
    pdfCleanup,
    bulletList,
    squareList,
    circleList,
    dashList,
    referenceList,
    asteriskList,
    numberedList,
    quoteLines,
    indentLines,
    addThousandsSeparators,
    removeNumberSeparators,
    normalizePhoneNumbers,
    extractNumbers,
    arabicToCircled,
    circledToArabic,
    koreanMoney,
    fullAge,
    officialDate,
    todayDate,
    nextWeekRange,
    nextMonthRange,
    changeAnalysis,
    straightQuotes,
    smartQuotes,
    normalizeDashes,
    normalizeEllipsis,
    removeRepeatedPunctuation,
    normalizeBrackets,
    wrapParentheses,
    wrapCornerQuotes,
    removeSymbols,
    tabsToSpaces,
    spacesToTabs,
    fullWidthToHalfWidth,
    halfWidthToFullWidth,
    sortLines,
    sortLinesDescending,
    removeDuplicateLines,
    reverseLines,
    estimateSermonTime,
    normalizeBibleReferences,
    auditBibleReferences,
};

QString rawValue(LocalEditingTool tool);
// Exact match of a case name; anything else (another case, a title, "") gives no tool.
std::optional<LocalEditingTool> localEditingToolFromRawValue(const QString& raw);
// Every case, in declaration order.
const QList<LocalEditingTool>& allLocalEditingTools();
// The tools the palette offers: every case but the two AI follow-ups and the two quote tools.
QList<LocalEditingTool> availableLocalEditingTools();

// The fixed catalogue texts. The card may show a custom name or description instead; these never change.
QString title(LocalEditingTool tool);
QString detail(LocalEditingTool tool);
QString icon(LocalEditingTool tool);
ToolCategory category(LocalEditingTool tool);

QJsonValue toJson(LocalEditingTool tool);
size_t qHash(LocalEditingTool tool, size_t seed = 0);

}  // namespace vm
