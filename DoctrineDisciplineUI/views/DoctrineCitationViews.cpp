/*
 * Shows the state of a DoctrineCitationFlow in two places, a strip inside the reader and a preview
 * sheet, and passes button presses back to it. Neither widget decides what happens next: a click
 * calls the flow, the flow's signals run refresh, and refresh reads the whole state again and sets
 * texts, visibility and enabled buttons from it. Both keep a reference to the flow, which
 * therefore has to outlive them. The sheet also keeps a copy of the payload it last showed, for
 * copying.
 */
#include "DoctrineDisciplineUI/views/DoctrineCitationViews.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "DoctrineDisciplineUI/views/DoctrineReaderViewParts.h"
#include "Vellumark/common/views/ViewParts.h"
#include "suitekit/views/PlatformStyle.h"

namespace vm {

namespace {

using Phase = DoctrineCitationFlow::Phase;

// Creates the view without a parent; the layout it is added to gives it one. The interaction flags
// must follow setReadOnly, which replaces them with its own set and could drop selection by
// keyboard.
QPlainTextEdit* selectableText(const QString& objectName) {
    auto* text = new QPlainTextEdit;
    text->setObjectName(objectName);
    text->setReadOnly(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    showsVerticalBarOnlyToScroll(text);
    text->setFont(textStyleFont(TextStyle::body));
    return text;
}

// setPlainText resets the cursor, selection and scroll position. Refreshes also come from changes
// that leave the text alone, so equal text is not set again and a selection being made survives.
void setPlainText(QPlainTextEdit* view, const QString& text) {
    if (view->toPlainText() != text) view->setPlainText(text);
}

}  // namespace

// ---- Status strip ----------------------------------------------------------------------------

DoctrineCitationStatus::DoctrineCitationStatus(DoctrineCitationFlow& flow, QWidget* parent)
    : QWidget(parent), m_flow(flow) {
    setObjectName(QStringLiteral("doctrine.citationStatus"));
    auto* column = viewParts::column(5, this);
    m_progress = doctrineViews::progressRow(kInspecting, QStringLiteral("doctrine.citationProgress"));
    column->addWidget(m_progress);
    m_message = viewParts::label({}, textStyleFont(TextStyle::callout), {}, true);
    m_message->setObjectName(QStringLiteral("doctrine.citationMessage"));
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_message);
    m_acknowledge = doctrineViews::button(kAcknowledge, QStringLiteral("doctrine.acknowledgeInspection"));
    column->addWidget(m_acknowledge, 0, Qt::AlignLeading);
    connect(m_acknowledge, &QPushButton::clicked, this, [this] { m_flow.acknowledgeDocumentInspection(); });

    // The loop works because the signals have one common member-pointer type; a signal with other
    // parameters needs its own connect.
    for (auto signal : {&DoctrineCitationFlow::phaseChanged, &DoctrineCitationFlow::messageChanged,
                        &DoctrineCitationFlow::needsDocumentInspectionChanged})
        connect(&m_flow, signal, this, &DoctrineCitationStatus::refresh);
    // The flow may already be busy or hold a message when the strip is made, and no signal would
    // announce that.
    refresh();
}

void DoctrineCitationStatus::refresh() {
    const bool preparing = m_flow.phase() == Phase::preparing;
    const bool message = m_flow.message().has_value();
    const bool inspection = m_flow.needsDocumentInspection();
    m_progress->setVisible(preparing);
    m_message->setVisible(message);
    // Set only when there is a message, as dereferencing an empty optional is undefined; a hidden
    // label keeps its previous text.
    if (message) m_message->setText(*m_flow.message());
    m_acknowledge->setVisible(inspection);
    // Nothing to show leaves no gap in the reader's column.
    setVisible(preparing || message || inspection);
}

// ---- Sheet -----------------------------------------------------------------------------------

DoctrineCitationSheet::DoctrineCitationSheet(DoctrineCitationFlow& flow, QWidget* parent)
    : SheetDialog(parent), m_flow(flow) {
    setObjectName(QStringLiteral("doctrine.citationSheet"));
    setWindowTitle(kTitle);
    resize(kIdealWidth, kIdealHeight);

    auto* column = viewParts::column(12, this);
    column->setContentsMargins(20, 20, 20, 20);
    m_title = viewParts::label(kTitle, textStyleFont(TextStyle::title2, QFont::Bold));
    m_title->setObjectName(QStringLiteral("doctrine.citationTitle"));
    column->addWidget(m_title);

    // Everything below the title sits in this one widget, so refresh can hide it in a single step
    // when there is no payload.
    m_body = new QWidget;
    auto* body = viewParts::column(12, m_body);
    m_target = new QWidget;
    m_target->setObjectName(QStringLiteral("doctrine.citationTarget"));
    auto* target = viewParts::column(6, m_target);
    m_kind = viewParts::label({}, textStyleFont(TextStyle::headline));
    m_kind->setObjectName(QStringLiteral("doctrine.citationTargetKind"));
    m_document = viewParts::label({}, textStyleFont(TextStyle::body), {}, true);
    m_document->setObjectName(QStringLiteral("doctrine.citationDocument"));
    m_description = doctrineViews::secondaryLabel({}, textStyleFont(TextStyle::body),
                                                  QStringLiteral("doctrine.citationTargetDescription"));
    target->addWidget(m_kind);
    target->addWidget(m_document);
    target->addWidget(m_description);
    // Nested in the target block, so it disappears with it when there is no preview, whatever its
    // own visibility was last set to.
    m_replaced = new QWidget;
    auto* replaced = viewParts::column(4, m_replaced);
    replaced->addWidget(viewParts::label(kReplacedText, textStyleFont(TextStyle::caption, QFont::Bold)));
    m_replacedText = selectableText(QStringLiteral("doctrine.replacedText"));
    m_replacedText->setMaximumHeight(kReplacedTextMaximum);
    replaced->addWidget(m_replacedText);
    target->addWidget(m_replaced);
    body->addWidget(m_target);
    m_fallback = doctrineViews::secondaryLabel({}, textStyleFont(TextStyle::body),
                                               QStringLiteral("doctrine.citationFallback"));
    body->addWidget(m_fallback);
    body->addWidget(doctrineViews::horizontalDivider());
    m_citation = selectableText(QStringLiteral("doctrine.citationText"));
    // The citation text takes the spare height of the sheet, while the text to be replaced is
    // capped and scrolls.
    body->addWidget(m_citation, 1);
    m_message = doctrineViews::secondaryLabel({}, textStyleFont(TextStyle::body),
                                              QStringLiteral("doctrine.sheetMessage"));
    body->addWidget(m_message);

    auto* controls = viewParts::row(8);
    m_close = doctrineViews::button(QStringLiteral("닫기"), QStringLiteral("doctrine.closeCitation"));
    m_copy = doctrineViews::button(QStringLiteral("인용 복사"), QStringLiteral("doctrine.copyCitation"));
    m_progress = viewParts::spinner(16);
    m_apply =
        viewParts::prominentButton(QStringLiteral("문서에 적용"), QStringLiteral("doctrine.applyCitation"));
    controls->addWidget(m_close);
    controls->addWidget(m_copy);
    controls->addStretch(1);
    controls->addWidget(m_progress, 0, Qt::AlignVCenter);
    controls->addWidget(m_apply);
    body->addLayout(controls);
    column->addWidget(m_body, 1);
    // Return applies, and only while "문서에 적용" is enabled.
    m_apply->setDefault(true);

    connect(m_close, &QPushButton::clicked, this, [this] { m_flow.dismiss(); });
    // Copies what the sheet last showed rather than asking the flow at the moment of the click.
    // Without a payload the click does nothing.
    connect(m_copy, &QPushButton::clicked, this, [this] {
        if (m_shownPayload) m_flow.copy(*m_shownPayload);
    });
    connect(m_apply, &QPushButton::clicked, this, [this] { m_flow.apply(); });
    // One step of the flow may raise several of these signals in turn. Since refresh reads
    // everything each time, their order does not matter once the last has arrived.
    for (auto signal : {&DoctrineCitationFlow::phaseChanged, &DoctrineCitationFlow::previewChanged,
                        &DoctrineCitationFlow::payloadChanged, &DoctrineCitationFlow::messageChanged,
                        &DoctrineCitationFlow::needsDocumentInspectionChanged})
        connect(&m_flow, signal, this, &DoctrineCitationSheet::refresh);
    refresh();
}

// The base version is deliberately not called: QDialog::reject would hide the sheet at once, even
// while a write is running.
void DoctrineCitationSheet::reject() {
    m_flow.dismiss();
}

void DoctrineCitationSheet::closeEvent(QCloseEvent* event) {
    // A close event arrives accepted, so it must be ignored explicitly for the window to stay.
    // This is settled before the flow gets a chance to react.
    event->ignore();
    m_flow.dismiss();
}


void DoctrineCitationSheet::refresh() {
    const Phase phase = m_flow.phase();
    const auto& preview = m_flow.preview();
    // Copied on each refresh, so the copy button and the text below work from the same payload.
    // Without one only the title remains visible.
    m_shownPayload = m_flow.payload();
    m_body->setVisible(m_shownPayload.has_value());

    // Exactly one of the two shows: the target with a preview, the fallback line without.
    m_target->setVisible(preview.has_value());
    m_fallback->setVisible(!preview);
    if (preview) {
        const CitationTargetDescription& target = preview->target();
        m_kind->setText(target.kind == CitationTargetKind::caretInsertion ? kCaret : kReplaceSelection);
        m_document->setText(target.documentDisplayName);
        m_description->setText(target.displayDescription);
        // Depends on whether the preview carries selected text, not on the target's kind.
        m_replaced->setVisible(target.selectedTextPreview.has_value());
        if (target.selectedTextPreview) setPlainText(m_replacedText, *target.selectedTextPreview);
    } else {
        // Without a preview the phase tells waiting from failure: while preparing the line says
        // the position is being looked up, in any other phase that the document could not be
        // prepared and the text can be copied by hand.
        m_fallback->setText(phase == Phase::preparing ? kPreparing : kNotPrepared);
    }
    // The preview's own text where there is one: that is what the host will write.
    if (preview)
        setPlainText(m_citation, preview->payload().renderedText());
    else if (m_shownPayload)
        setPlainText(m_citation, m_shownPayload->renderedText());
    m_message->setVisible(m_flow.message().has_value());
    if (m_flow.message()) m_message->setText(*m_flow.message());

    // While committing, both Close and Copy are locked and the spinner runs. Escape and the close
    // box still reach the flow through dismiss, so the disabled button alone does not hold the
    // sheet open.
    const bool committing = phase == Phase::committing;
    const bool inspection = m_flow.needsDocumentInspection();
    m_close->setEnabled(!committing);
    // An outstanding inspection blocks copying and applying but leaves Close usable, so the person
    // can leave the sheet and look at the document.
    m_copy->setEnabled(!committing && !inspection);
    m_progress->setVisible(committing);
    // Needs the preview phase itself, not merely a preview object. While preparing, for example,
    // Copy can be enabled with a payload on show and this button is not.
    m_apply->setEnabled(phase == Phase::preview && !inspection);
}

}  // namespace vm
