#pragma once

#include <QString>
#include <QTimeZone>
#include <optional>
#include <variant>

#include "Vellumark/ai/AIToolKind.h"
#include "Vellumark/tools/LocalEditingTool.h"

namespace vm {

class Clock;

// How the two sample texts of an example are drawn. The order is kept: the example view
// keys its minimum heights by it.
enum class ToolPreviewPresentation {
    plain,
    visibleSpaces,
    lineBlocks,
    indentation,
    whitespaceTokens,
    metric,
    validation,
    aiRequest,
};

// A tool's usage example: a sample before and after the tool, and for some tools a sentence about it.
struct ToolPreviewExample {
    QString before;
    QString after;
    ToolPreviewPresentation presentation = ToolPreviewPresentation::plain;
    std::optional<QString> note;

    bool operator==(const ToolPreviewExample&) const = default;
};

// The tool whose animated example is open.
struct EditingToolPreviewTarget {
    std::variant<LocalEditingTool, AIToolKind> tool;

    static EditingToolPreviewTarget local(LocalEditingTool t) { return {t}; }
    static EditingToolPreviewTarget ai(AIToolKind t) { return {t}; }
    bool operator==(const EditingToolPreviewTarget&) const = default;
};

// The example of any of the 57 tools. The four date samples are built from the clock at
// every call, in the given time zone; nothing is cached.
ToolPreviewExample previewExample(LocalEditingTool tool, const Clock& clock, const QTimeZone& timeZone);

// The date texts of the examples.
namespace ToolPreviewDateText {

// Whole years from 5 July 1993 to now.
int fullAge(const Clock& clock, const QTimeZone& timeZone);
// The official date form of a moment, on its day in the time zone.
QString officialDate(const QDateTime& date, const QTimeZone& timeZone);
// Next week's Monday to Sunday, or "다음 주 월요일 ~ 일요일" when it cannot be computed.
QString nextWeekRange(const Clock& clock, const QTimeZone& timeZone);
// The first to the last day of next month, or "다음 달 1일 ~ 마지막 날" when it cannot be computed.
QString nextMonthRange(const Clock& clock, const QTimeZone& timeZone);

}  // namespace ToolPreviewDateText

}  // namespace vm
