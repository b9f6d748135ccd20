#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "Vellumark/tools/EditingToolsState.h"
#include "Vellumark/tools/LocalToolRules.h"
#include "platform/core/Error.h"

namespace vm {

class MainQueue;
class PagesBridge;
class StatusLine;

// What the Bible report needs of the sermon data service.
struct BibleReferenceLookup {
    // The reference notations of a text, as found, in text order.
    std::function<QStringList(const QString& text)> bibleReferences;
    // The canonical form of one reference, or why it has none.
    std::function<Result<QString>(const QString& reference)> canonicalBibleReference;
};

// The AI follow-ups a local tool hands over to, and the AI view state an unconfirmed write
// makes stale. Hooks left unset do nothing.
struct LocalToolAIHooks {
    std::function<void()> applyKnownAISuggestions;
    std::function<void()> applyKnownAIPurpleRevisions;
    // Empties the AI undo mode and the pending suggestion and revision lists of the view.
    std::function<void()> clearAIHistoryViewState;
};

// Runs a local tool on the Pages selection: the text tools read, transform and write back
// with the formatting kept; the date tools insert their text; the report tools read and
// report. Every outcome ends in the status line. Main thread only.
class LocalToolRunner : public QObject {
    Q_OBJECT
public:
    static inline const QString kReading = QStringLiteral("Pages 선택 영역을 가져오는 중…");
    static inline const QString kReadingSermon = QStringLiteral("Pages에서 설교문을 읽는 중…");
    static inline const QString kNothingToChange = QStringLiteral("변경할 내용이 없습니다.");
    // Until the sermon data service is handed in, the Bible report says it cannot check.
    static inline const QString kNoBibleService = QStringLiteral("성경 데이터 서비스를 사용할 수 없습니다.");

    LocalToolRunner(PagesBridge& bridge, MainQueue& queue, const LocalToolRules& rules,
                    EditingToolsState& tools, StatusLine& status, QObject* parent = nullptr);

    // The sermon data service, or the error that creating it gave.
    void setBibleReferenceLookup(Result<BibleReferenceLookup> lookup) { m_bible = std::move(lookup); }
    void setAIHooks(LocalToolAIHooks hooks) { m_ai = std::move(hooks); }

    // Starts the tool on the current selection; returns before any Pages work is done.
    void runLocalTool(LocalEditingTool tool);
    // The read–transform–write road for any transformation; `name` goes into the success text.
    void runLocalTool(const QString& name, std::function<QString(const QString&)> transform);
    // The road of the two report tools.
    void runSermonReportTool(LocalEditingTool tool);

    // The report texts, from the copied plain text.
    QString sermonTimeReport(const QString& text) const;
    QString bibleReferenceReport(const QString& text) const;

    // A write that reached Pages but was not confirmed drops the AI undo state of the view.
    void invalidateAIHistoryIfPostWrite(const Error& error);

private:
    void insertText(LocalEditingTool tool, const QString& text);
    void fail(const Error& error);

    PagesBridge& m_bridge;
    MainQueue& m_queue;
    const LocalToolRules& m_rules;
    EditingToolsState& m_tools;
    StatusLine& m_status;
    Result<BibleReferenceLookup> m_bible;
    LocalToolAIHooks m_ai;
};

}  // namespace vm
