#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QWidget>

#include "Vellumark/ai/AIResult.h"

namespace vm {

class AIEditingState;
class AIReviewController;
class BusyFlags;

// One inline edit of the review: its checkbox beside the original text, then an editor of its
// replacement, or the notice that the text will be deleted.
class AISuggestionReviewRow : public QWidget {
    Q_OBJECT
public:
    AISuggestionReviewRow(const AIResult& sheet, qsizetype index, AIEditingState& ai, AIReviewController& review,
                          QWidget* parent = nullptr);

    QCheckBox* checkBox() const { return m_check; }
    // Null for a deletion.
    QPlainTextEdit* editor() const { return m_editor; }
    void showState(const QString& field);

private:
    QUuid m_id;
    qsizetype m_index;
    AIEditingState& m_ai;
    AIReviewController& m_review;
    QCheckBox* m_check;
    QPlainTextEdit* m_editor = nullptr;
};

// The review sheet's content for one result: the original beside the AI's answer (its inline
// edits to tick and edit, or the whole text to edit), the error of the last placement, and
// "취소", "결과 복사" and the button that places the result in Pages (Ctrl+Return). Everything is
// locked while the placement runs.
class AIReviewView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 820;
    static constexpr int kMinimumHeight = 560;
    static constexpr int kIdealWidth = 960;
    static constexpr int kIdealHeight = 660;

    AIReviewView(AIEditingState& ai, BusyFlags& busy, AIReviewController& review, QWidget* parent = nullptr);

    QSplitter* splitter() const { return m_splitter; }
    QLabel* countLabel() const { return m_count; }
    QList<AISuggestionReviewRow*> rows() const { return m_rows; }
    // The whole answer's editor; null in inline mode.
    QPlainTextEdit* revisedEditor() const { return m_revised; }
    QWidget* errorLine() const { return m_error; }
    QWidget* progress() const { return m_progress; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* primaryButton() const { return m_primary; }

private:
    QWidget* inlinePane(const AIResult& sheet);
    QWidget* wholePane();
    void showState(const QString& field);

    AIEditingState& m_ai;
    AIReviewController& m_review;
    QSplitter* m_splitter = nullptr;
    QLabel* m_count = nullptr;
    QList<AISuggestionReviewRow*> m_rows;
    QPlainTextEdit* m_revised = nullptr;
    QWidget* m_error = nullptr;
    QLabel* m_errorText = nullptr;
    QWidget* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_primary = nullptr;
};

}  // namespace vm
