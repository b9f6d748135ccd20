/*
 * Carries a chosen tool from the Pages selection to a status message. Tools part four ways: AI
 * follow-ups go to their hooks, report tools read the selection and store a report in the shared
 * tools state, date tools write ready text, and the rest copy a snapshot, transform it and paste
 * it back. The bridge answers through callbacks, and each bridge callback first checks that the
 * runner still exists. An error stops the chain at that step and reaches the status line through
 * fail().
 */
#include "Vellumark/tools/LocalToolRunner.h"

#include <QPointer>

#include "Vellumark/common/StatusLine.h"
#include "Vellumark/pages/PagesBridge.h"
#include "Vellumark/pages/PagesEditableRichText.h"
#include "Vellumark/pages/PagesRichTextCodec.h"
#include "platform/core/MainQueue.h"
#include "platform/core/Unicode.h"
#include "platform/desktop/Pasteboard.h"

namespace vm {

namespace {

QString succeeded(const QString& name) {
    return QStringLiteral("✅ ") + name + QStringLiteral(" 완료");
}

// Empty text counts as whitespace, because all_of holds for an empty range.
bool isWhitespace(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// Division rounded up, with a floor of one minute: at 330 a minute, 660 characters give 2, 661
// give 3, and 0 still gives 1.
qint64 minutesAt(qint64 characters, qint64 perMinute) {
    return std::max<qint64>(1, (characters + perMinute - 1) / perMinute);
}

}  // namespace

// Only the body is copied, not the report's name; the result is the pasteboard's own.
bool copyLocalToolReport(Pasteboard& pasteboard, const LocalToolReport& report) {
    return pasteboard.setString(report.body);
}

// The bridge, queue, rules, tools state and status line are kept as references, so they must
// outlive the runner. The lookup starts as an error, which makes the Bible report give a reason
// instead of an empty result.
LocalToolRunner::LocalToolRunner(PagesBridge& bridge, MainQueue& queue, const LocalToolRules& rules,
                                 EditingToolsState& tools, StatusLine& status, QObject* parent)
    : QObject(parent),
      m_bridge(bridge),
      m_queue(queue),
      m_rules(rules),
      m_tools(tools),
      m_status(status),
      m_bible(std::unexpected(Error(AppError(kNoBibleService)))) {}

void LocalToolRunner::fail(const Error& error) {
    m_status.setStatus(QStringLiteral("❌ ") + error.description());
}

void LocalToolRunner::runLocalTool(LocalEditingTool tool) {
    switch (tool) {
        case LocalEditingTool::applyParentheticalSuggestions:
            if (m_ai.applyKnownAISuggestions) m_ai.applyKnownAISuggestions();
            return;
        case LocalEditingTool::applyPurpleAIRevision:
            if (m_ai.applyKnownAIPurpleRevisions) m_ai.applyKnownAIPurpleRevisions();
            return;
        case LocalEditingTool::estimateSermonTime:
        case LocalEditingTool::auditBibleReferences:
            runSermonReportTool(tool);
            return;
        default:
            break;
    }
    // Date tools must be caught here: transform() returns their text unchanged, so on the text
    // road they would end in kNothingToChange.
    if (const auto text = m_rules.insertionText(tool)) {
        insertText(tool, *text);
        return;
    }
    m_status.setStatus(kReading);
    // The lambda captures the rules and not the runner, since it is kept until the copy has
    // arrived.
    const LocalToolRules& rules = m_rules;
    runLocalTool(title(tool), [&rules, tool](const QString& text) { return rules.transform(text, tool); });
}

void LocalToolRunner::runLocalTool(const QString& name, std::function<QString(const QString&)> transform) {
    // Becomes null when the runner is destroyed, so a late callback returns without touching freed
    // members.
    QPointer<LocalToolRunner> self(this);
    m_bridge.copySelectionSnapshot([self, name, transform](Result<PagesBridge::SnapshotCopyResult> copied) {
        if (!self) return;
        if (!copied) return self->fail(copied.error());
        const QString changed = transform(copied->text);
        // Canonical equality treats a composed Hangul syllable and its separate jamo as the same
        // text. A transform that changes nothing but this encoding is therefore not written back.
        if (unicode::canonicallyEqual(changed, copied->text)) {
            self->m_status.setStatus(kNothingToChange);
            return;
        }
        // The new wording carries the copied formatting over, or nothing is written.
        auto editable = PagesRichTextSafety::editableText(copied->items, copied->text);
        // The three conversions all come before the paste, so a failure in one of them leaves
        // nothing half written.
        if (!editable) return self->fail(editable.error());
        auto replaced = PagesRichTextSafety::replacingText(editable->attributedText, changed);
        if (!replaced) return self->fail(replaced.error());
        auto items = PagesRichTextCodec::storedTextItems(*replaced);
        if (!items) return self->fail(items.error());
        // The snapshot taken with the copy goes back with the write, so the bridge can relate the
        // paste to the selection that was read.
        self->m_bridge.pasteEditable(*items, copied->snapshot, [self, name](VoidResult written) {
            if (!self) return;
            if (!written) {
                self->invalidateAIHistoryIfPostWrite(written.error());
                return self->fail(written.error());
            }
            self->m_status.setStatus(succeeded(name));
        });
    });
}

// Needs no copy first, because the text does not depend on what is selected. The outcome is
// reported from a task posted to the queue, not from the bridge callback itself.
void LocalToolRunner::insertText(LocalEditingTool tool, const QString& text) {
    QPointer<LocalToolRunner> self(this);
    m_bridge.replaceSelection(text, std::nullopt, [self, tool](VoidResult written) {
        if (!self) return;
        self->m_queue.post(
            [self, tool, written] {
                if (!written) {
                    // Like the text road: an insertion that reached Pages unconfirmed
                    // leaves no AI undo state that could restore the wrong text. The plain
                    // replacement does not drop the bridge's records itself, so this does.
                    self->invalidateAIHistoryIfPostWrite(written.error());
                    self->m_bridge.invalidateAIHistoryAfterUncertainWrite(written.error());
                    return self->fail(written.error());
                }
                self->m_status.setStatus(succeeded(title(tool)));
            },
            self);
    });
}

// Reads only and writes nothing to Pages, so a failure here leaves the AI undo state alone.
void LocalToolRunner::runSermonReportTool(LocalEditingTool tool) {
    m_status.setStatus(kReadingSermon);
    QPointer<LocalToolRunner> self(this);
    m_bridge.copySelection([self, tool](Result<PagesBridge::CopyResult> copied) {
        if (!self) return;
        self->m_queue.post(
            [self, tool, copied] {
                if (!copied) return self->fail(copied.error());
                // Any tool other than the Bible audit gets the sermon time report, so a third
                // report tool would need its own branch.
                const QString body = tool == LocalEditingTool::auditBibleReferences
                                         ? self->bibleReferenceReport(copied->text)
                                         : self->sermonTimeReport(copied->text);
                // The name comes from the current layout, read when the copy arrives, while the
                // text and date tools report their title().
                const QString name = self->m_tools.editingToolLayout().name(tool);
                // A new ID each run keeps two reports with the same text distinct.
                self->m_tools.setLocalToolReport(LocalToolReport{QUuid::createUuid(), name, body});
                self->m_status.setStatus(succeeded(name));
            },
            self);
    });
}

QString LocalToolRunner::sermonTimeReport(const QString& text) const {
    qint64 characters = 0;
    // Counts what a reader sees as one character: an emoji of several code units, or a syllable
    // stored as separate jamo, adds one.
    for (const TextRange& cluster : unicode::graphemeClusters(text))
        if (!isWhitespace(QStringView(text).mid(cluster.location, cluster.length))) ++characters;
    qint64 words = 0;
    // A word is counted at its first non-space unit, so repeated, leading and trailing spaces add
    // nothing.
    bool inWord = false;
    for (QChar c : text) {
        if (!c.isSpace() && !inWord) ++words;
        inWord = !c.isSpace();
    }
    // The faster pace comes first so that the range runs from low to high: 3300 characters give 10
    // minutes at 330 and 13 at 260.
    return QStringLiteral("공백 제외 글자 수: ") + m_rules.formattedInteger(characters) +
           QStringLiteral("자\n단어·어절 수: ") + m_rules.formattedInteger(words) +
           QStringLiteral("개\n예상 설교 시간: 약 ") + QString::number(minutesAt(characters, 330)) +
           u'\u2013' + QString::number(minutesAt(characters, 260)) +
           QStringLiteral("분\n\n말의 속도와 중간 기도·예화·침묵 시간에 따라 달라질 수 있습니다.");
}

QString LocalToolRunner::bibleReferenceReport(const QString& text) const {
    if (!m_bible) return QStringLiteral("검사할 수 없습니다: ") + m_bible.error().description();
    // An unset search function gives an empty list and so the "none found" text, whereas an unset
    // canonical function below marks each reference with the missing-service error.
    const QStringList references = m_bible->bibleReferences ? m_bible->bibleReferences(text) : QStringList();
    if (references.isEmpty()) return QStringLiteral("원고에서 성경구절 표기를 찾지 못했습니다.");
    QStringList lines;
    // One line per reference found, repeats included; one that cannot be resolved does not stop
    // the others.
    for (const QString& reference : references) {
        const Result<QString> canonical =
            m_bible->canonicalBibleReference
                ? m_bible->canonicalBibleReference(reference)
                : Result<QString>(std::unexpected(Error(AppError(kNoBibleService))));
        if (canonical)
            lines << QStringLiteral("✅ ") + *canonical;
        else
            lines << QStringLiteral("⚠️ ") + reference + QStringLiteral(" — ") +
                         canonical.error().description();
    }
    return lines.join(u'\n');
}

void LocalToolRunner::invalidateAIHistoryIfPostWrite(const Error& error) {
    // The bridge drops its own records when its format-preserving write ends unconfirmed.
    if (error.is<PagesPostWriteVerificationError>() && m_ai.clearAIHistoryViewState)
        m_ai.clearAIHistoryViewState();
}

}  // namespace vm
