#pragma once

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <optional>

#include "DoctrineDisciplineUI/DoctrineCitationFlow.h"
#include "Vellumark/common/views/PresentedDialogs.h"

namespace vm {

// The citation flow's strip in the reader: a progress line while the document is being looked
// at, the flow's last message, and the acknowledgement after a write that was not confirmed.
// Hidden while it has nothing to show.
class DoctrineCitationStatus : public QWidget {
    Q_OBJECT
public:
    static inline const QString kInspecting = QStringLiteral("현재 문서의 인용 위치를 확인하는 중");
    static inline const QString kAcknowledge = QStringLiteral("문서를 확인했습니다");

    explicit DoctrineCitationStatus(DoctrineCitationFlow& flow, QWidget* parent = nullptr);

    QWidget* progressRow() const { return m_progress; }
    QLabel* messageLabel() const { return m_message; }
    QPushButton* acknowledgeButton() const { return m_acknowledge; }

private:
    void refresh();

    DoctrineCitationFlow& m_flow;
    QWidget* m_progress;
    QLabel* m_message;
    QPushButton* m_acknowledge;
};

// Where a citation will go and what exactly will be written, with "닫기", "인용 복사" and
// "문서에 적용" (Return, only while it can apply). A sheet of its window; closing it asks the
// flow to dismiss, and the flow keeps it open while an insertion runs.
class DoctrineCitationSheet : public SheetDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("인용 미리보기");
    static inline const QString kCaret = QStringLiteral("커서 위치에 삽입");
    static inline const QString kReplaceSelection = QStringLiteral("선택한 내용 교체");
    static inline const QString kReplacedText = QStringLiteral("교체할 내용");
    static inline const QString kPreparing = QStringLiteral("문서의 적용 위치를 확인하는 중입니다.");
    static inline const QString kNotPrepared =
        QStringLiteral("문서 적용을 준비하지 못했습니다. 아래 내용은 직접 복사할 수 있습니다.");
    static constexpr int kIdealWidth = 620;
    static constexpr int kIdealHeight = 560;
    static constexpr int kReplacedTextMaximum = 100;

    explicit DoctrineCitationSheet(DoctrineCitationFlow& flow, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QWidget* targetBlock() const { return m_target; }
    QLabel* targetKind() const { return m_kind; }
    QLabel* documentName() const { return m_document; }
    QLabel* targetDescription() const { return m_description; }
    QWidget* replacedText() const { return m_replaced; }
    QPlainTextEdit* replacedTextView() const { return m_replacedText; }
    QLabel* fallbackLine() const { return m_fallback; }
    QPlainTextEdit* citationText() const { return m_citation; }
    QLabel* messageLabel() const { return m_message; }
    QPushButton* closeButton() const { return m_close; }
    QPushButton* copyButton() const { return m_copy; }
    QWidget* progress() const { return m_progress; }
    QPushButton* applyButton() const { return m_apply; }

    // Escape and the close box ask the flow; they do not close the sheet themselves.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void refresh();

    DoctrineCitationFlow& m_flow;
    // The payload as last shown, which "인용 복사" copies.
    std::optional<CitationPayload> m_shownPayload;
    QLabel* m_title;
    QWidget* m_body;
    QWidget* m_target;
    QLabel* m_kind;
    QLabel* m_document;
    QLabel* m_description;
    QWidget* m_replaced;
    QPlainTextEdit* m_replacedText;
    QLabel* m_fallback;
    QPlainTextEdit* m_citation;
    QLabel* m_message;
    QPushButton* m_close;
    QPushButton* m_copy;
    QWidget* m_progress;
    QPushButton* m_apply;
};

}  // namespace vm
