/*
 * Pins down the catalogue of local editing tools and their categories: raw values, shown texts,
 * order, and which tools are offered. Raw values are what gets stored, so reading one back must
 * give the same tool, and near misses must give nothing. Several tests rely on the order of the
 * enumerators, where the tools of a category stand side by side. The offered list keeps that order
 * and leaves some tools out.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include "Vellumark/tools/LocalEditingTool.h"
#include "tests/support/QtPrinters.h"

using namespace vm;
using T = LocalEditingTool;

// The match is exact: a capital first letter, the shown title, an empty string and a trailing
// space are all refused with nullopt. The loop then takes each tool to its raw value and back.
TEST(LocalEditingTool, RawValuesAreTheExactCaseNames) {
    EXPECT_EQ(localEditingToolFromRawValue(QStringLiteral("collapseSpaces")), T::collapseSpaces);
    EXPECT_EQ(localEditingToolFromRawValue(QStringLiteral("auditBibleReferences")), T::auditBibleReferences);
    for (const QString& notATool : {QStringLiteral("CollapseSpaces"), QStringLiteral("중복 공백 정리"),
                                    QString(), QStringLiteral("collapseSpaces ")}) {
        EXPECT_EQ(localEditingToolFromRawValue(notATool), std::nullopt) << notATool.toStdString();
    }
    QSet<QString> seen;
    for (T tool : allLocalEditingTools()) {
        EXPECT_EQ(localEditingToolFromRawValue(rawValue(tool)), tool);
        seen.insert(rawValue(tool));
    }
    // The set drops repeats, so equal sizes prove that no two tools share a raw value.
    EXPECT_EQ(seen.size(), allLocalEditingTools().size());
}

// Titles are stored keys and shown texts: a few spelled out, with their easily confused characters.
TEST(LocalEditingTool, CatalogueTextsCarryTheirExactCharacters) {
    struct Row {
        T tool;
        QString title;
        QString detail;
        QString icon;
        ToolCategory category;
    };
    // Characters that are easily mistaken are written as escapes, such as U+2013, the en dash,
    // which looks like a hyphen, and U+00B7, the middle dot. Typing a similar character into the
    // catalogue would look right on screen and still fail here.
    const Row rows[] = {
        {T::collapseSpaces, QStringLiteral("중복 공백 정리"),
         QStringLiteral("여러 칸의 공백과 탭을 한 칸으로 바꿉니다."), QStringLiteral("textformat"),
         ToolCategory::text},
        {T::squareList, QStringLiteral("\u25A1 주요 항목"),
         QStringLiteral("각 줄을 \u25A1 주요내용 형식으로 정리합니다."), QStringLiteral("list.bullet"),
         ToolCategory::paragraph},
        {T::arabicToCircled, QStringLiteral("1\u201320을 원문자 숫자로"),
         QStringLiteral("독립된 숫자 1\u201320을 \u2460\u2013\u2473으로 바꿉니다."),
         QStringLiteral("1.circle"), ToolCategory::number},
        {T::changeAnalysis, QStringLiteral("증감\u00B7퍼센트 분석"),
         QStringLiteral("30명 > 40명을 증감 수치와 증감률이 포함된 문장으로 바꿉니다."),
         QStringLiteral("chart.line.uptrend.xyaxis"), ToolCategory::number},
        {T::wrapCornerQuotes, QStringLiteral("홑낫표로 둘러싸기"),
         QStringLiteral("선택한 내용의 양쪽에 \u300C \u300D를 붙입니다."), QStringLiteral("curlybraces"),
         ToolCategory::symbol},
        {T::sortLines, QStringLiteral("가나다\u00B7ABC 순 정렬"),
         QStringLiteral("빈 줄을 제외하고 줄을 오름차순 정렬합니다."), QStringLiteral("arrow.up.arrow.down"),
         ToolCategory::convert},
        {T::auditBibleReferences, QStringLiteral("인용 성경구절 찾기\u00B7검사"),
         QStringLiteral("원고의 성경 인용을 모아 실제 장\u00B7절이 존재하는지 검사합니다."),
         QStringLiteral("checkmark.magnifyingglass"), ToolCategory::sermon},
        {T::referenceList, QStringLiteral("\u203B 참고 항목"),
         QStringLiteral("각 줄을 \u203B 참고내용 형식으로 정리합니다."), QStringLiteral("list.bullet"),
         ToolCategory::paragraph},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(rawValue(row.tool).toStdString());
        EXPECT_EQ(title(row.tool), row.title);
        EXPECT_EQ(detail(row.tool), row.detail);
        EXPECT_EQ(icon(row.tool), row.icon);
        EXPECT_EQ(category(row.tool), row.category);
    }
}

// Each block names the first and last tool of a category, both included, and membership is decided
// by the enumerator's number. A new tool therefore has to be placed inside the block of its own
// category; put between the tools of another one, it fails here.
TEST(LocalEditingTool, CategoriesFollowTheCatalogueBlocks) {
    const std::pair<ToolCategory, std::pair<T, T>> blocks[] = {
        {ToolCategory::text, {T::collapseSpaces, T::applyPurpleAIRevision}},
        {ToolCategory::paragraph, {T::collapseBlankLines, T::indentLines}},
        {ToolCategory::number, {T::addThousandsSeparators, T::changeAnalysis}},
        {ToolCategory::symbol, {T::straightQuotes, T::removeSymbols}},
        {ToolCategory::convert, {T::tabsToSpaces, T::reverseLines}},
        {ToolCategory::sermon, {T::estimateSermonTime, T::auditBibleReferences}},
    };
    for (T tool : allLocalEditingTools()) {
        const int index = int(tool);
        for (const auto& [expected, range] : blocks) {
            if (index >= int(range.first) && index <= int(range.second)) {
                EXPECT_EQ(category(tool), expected) << rawValue(tool).toStdString();
            }
        }
        // The AI category belongs to the AI kinds, so no local tool may claim it.
        EXPECT_NE(category(tool), ToolCategory::ai);
        EXPECT_FALSE(title(tool).isEmpty());
        EXPECT_FALSE(detail(tool).isEmpty());
        EXPECT_FALSE(icon(tool).isEmpty());
    }
    EXPECT_EQ(allLocalEditingTools().first(), T::collapseSpaces);
    EXPECT_EQ(allLocalEditingTools().last(), T::auditBibleReferences);
}

// Tools that are not offered still exist in the full catalogue, so their raw values stay readable.
// The neighbours below show where the gaps are: applyPurpleAIRevision closes the text block, so
// with it left out removeEmoji is followed directly by collapseBlankLines. In the same way
// straightQuotes, which opens the symbol block, is missing after changeAnalysis.
TEST(LocalEditingTool, OfferedToolsLeaveOutTheFollowUpsAndQuotes) {
    const QList<T> offered = availableLocalEditingTools();
    EXPECT_EQ(offered.size(), 53);
    EXPECT_EQ(offered.mid(0, 2), (QList<T>{T::collapseSpaces, T::trimLines}));
    const qsizetype emoji = offered.indexOf(T::removeEmoji);
    EXPECT_EQ(offered.at(emoji + 1), T::collapseBlankLines);
    const qsizetype change = offered.indexOf(T::changeAnalysis);
    EXPECT_EQ(offered.at(change + 1), T::normalizeDashes);

    // Counting starts from 0 because operator[] inserts a default value, while value() below gives
    // 0 for a missing category without inserting it.
    QHash<ToolCategory, int> perCategory;
    for (T tool : offered) ++perCategory[category(tool)];
    for (ToolCategory c : allToolCategories()) {
        if (c == ToolCategory::ai) {
            EXPECT_EQ(perCategory.value(c), 0);
        } else {
            EXPECT_GE(perCategory.value(c), 1) << rawValue(c).toStdString();
        }
    }
    EXPECT_EQ(perCategory.value(ToolCategory::symbol), 7);
}

// The raw value of a category is its Korean name, which is also the name of its standard folder.
// The space in "설교 보조" counts, and the English enumerator name is not accepted.
TEST(ToolCategory, RawValuesAndCoding) {
    const QStringList names{QStringLiteral("글자"),   QStringLiteral("문단"), QStringLiteral("숫자"),
                            QStringLiteral("기호"),   QStringLiteral("변환"), QStringLiteral("설교 보조"),
                            QStringLiteral("AI 도움")};
    // Equal sizes are required first, because the loop indexes both lists together.
    ASSERT_EQ(allToolCategories().size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        EXPECT_EQ(rawValue(allToolCategories()[i]), names[i]);
        EXPECT_EQ(toolCategoryFromRawValue(names[i]), allToolCategories()[i]);
    }
    EXPECT_EQ(toolCategoryFromRawValue(QStringLiteral("AI 도움")), ToolCategory::ai);
    EXPECT_EQ(toolCategoryFromRawValue(QStringLiteral("설교보조")), std::nullopt);
    EXPECT_EQ(toolCategoryFromRawValue(QStringLiteral("sermon")), std::nullopt);

    // A QJsonDocument holds an array or an object at its top level, so the single value is wrapped
    // in an array to see its text.
    EXPECT_EQ(QJsonDocument(QJsonArray{toJson(T::todayDate)}).toJson(QJsonDocument::Compact),
              R"(["todayDate"])");
    EXPECT_EQ(toJson(ToolCategory::sermon), QJsonValue(QStringLiteral("설교 보조")));
}
