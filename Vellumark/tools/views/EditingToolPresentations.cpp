/*
 * Ties the sheets and alerts of the editing tools to fields of the state. Each binding gives
 * PresentedDialogs an identity, a builder and a clearing step: an identity means that the sheet is
 * wanted, and nullopt that it is not. Code that wants a sheet therefore sets the state, and
 * closing one comes down to emptying that state again. The builders read the same field the
 * identity was made from, so they may run only while it holds a value. Sheets that need the AI
 * controllers are bound only when the actions carry them.
 */
#include "Vellumark/tools/views/EditingToolPresentations.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "Vellumark/ai/AIEditingState.h"
#include "Vellumark/ai/AIReviewController.h"
#include "Vellumark/ai/AISettingsController.h"
#include "Vellumark/ai/views/AIReviewView.h"
#include "Vellumark/ai/views/AISettingsView.h"
#include "Vellumark/common/views/PresentedDialogs.h"
#include "Vellumark/tools/views/AIToolSheets.h"
#include "Vellumark/tools/views/LocalToolSheets.h"
#include "Vellumark/tools/views/ToolFocus.h"

namespace vm {

namespace {

// Gives the dialog its outer margins and spacing. A layout with an alignment keeps to its size
// hint in that corner, so builders whose view should fill the dialog clear the alignment
// afterwards.
QVBoxLayout* padded(QDialog* dialog, int spacing, int padding) {
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    column->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return column;
}

}  // namespace

// The coordinator, the state and the pasteboard are kept by reference and must outlive the host,
// which owns this object as its parent. The dialogs helper is in turn a child of this object.
EditingToolPresentations::EditingToolPresentations(PresentationCoordinator& coordinator,
                                                   EditingToolsState& state, Pasteboard& pasteboard,
                                                   QWidget* host, Actions actions)
    : QObject(host),
      m_coordinator(coordinator),
      m_state(state),
      m_pasteboard(pasteboard),
      m_actions(std::move(actions)),
      m_dialogs(new PresentedDialogs(coordinator, host, this)) {
    // A sheet's opener made anew meanwhile (a renamed folder, a tool just used): its
    // counterpart in the new build.
    m_dialogs->setFocusFallback([](QWidget* window) -> std::function<void()> {
        // The place is noted when this function is called, while the old opener can still be
        // found. Restoring happens later, through the function returned.
        const std::optional<toolFocus::Place> place = toolFocus::focusPlace(window);
        if (!place) return nullptr;
        // The window may be destroyed before the focus is given back, so it is held by a guarded
        // pointer and checked. The place is copied for the same reason of time.
        return [window = QPointer<QWidget>(window), place = *place] {
            if (window) toolFocus::restore(window, place);
        };
    });
    // Read from the member, since the parameter has been moved from by now.
    if (m_actions.ai) bindAISheets(*m_actions.ai);
    // The report's own id is the identity, so two reports with the same title still count as
    // different ones.
    bindSheet(
        &m_state, kReport,
        [this]() -> std::optional<QString> {
            if (!m_state.localToolReport()) return std::nullopt;
            return m_state.localToolReport()->id.toString(QUuid::WithoutBraces);
        },
        [this] { return buildReport(); }, [this] { m_state.setLocalToolReport(std::nullopt); });
    // The tool's raw value is the identity: changing from one tool to another changes it, while
    // editing the name or description of the same tool does not.
    bindSheet(
        &m_state, kEditor,
        [this]() -> std::optional<QString> {
            if (!m_state.editingLocalTool()) return std::nullopt;
            return rawValue(*m_state.editingLocalTool());
        },
        [this] { return buildEditor(); }, [this] { m_state.setEditingLocalTool(std::nullopt); });
    // Both AI tool sheets depend on the controllers being there, though the name editor works on
    // the tools state alone and only the prompt editor receives them.
    if (m_actions.ai) {
        bindSheet(
            &m_state, kAIEditor,
            [this]() -> std::optional<QString> {
                if (!m_state.editingAITool()) return std::nullopt;
                return rawValue(*m_state.editingAITool());
            },
            [this] { return buildAIEditor(); }, [this] { m_state.setEditingAITool(std::nullopt); });
        // The builder runs long after this constructor, so it carries its own copy of the
        // controllers struct. The struct holds references, so the copy still reaches the same
        // state and controllers.
        bindSheet(
            &m_state, kPromptEditor,
            [this]() -> std::optional<QString> {
                if (!m_state.promptEditingAITool()) return std::nullopt;
                return rawValue(*m_state.promptEditingAITool());
            },
            [this, ai = *m_actions.ai] { return buildPromptEditor(ai); },
            [this] { m_state.setPromptEditingAITool(std::nullopt); });
    }
    // A plain flag has nothing to tell one showing from another, so a constant text serves as the
    // identity.
    bindSheet(
        &m_state, kNewFolder,
        [this]() -> std::optional<QString> {
            if (!m_state.showNewToolFolder()) return std::nullopt;
            return QStringLiteral("shown");
        },
        [this] {
            // The name field reads and writes the state through the two member functions. The
            // typed name thus lives in the state, not in the alert.
            return m_dialogs->makeAlert({.field = kNewFolder,
                                         .title = QStringLiteral("새 도구 폴더"),
                                         .confirm = QStringLiteral("만들기"),
                                         .action = m_actions.createEditingToolFolder},
                                        AlertNameField::of(QStringLiteral("폴더 이름"), m_state,
                                                           &EditingToolsState::newToolFolderName,
                                                           &EditingToolsState::setNewToolFolderName));
        },
        [this] { m_state.setShowNewToolFolder(false); });
    // The folder's id both opens the alert and identifies it. Clearing empties the id alone and
    // leaves the name text in the state as it is.
    bindSheet(
        &m_state, kRenameFolder,
        [this]() -> std::optional<QString> {
            if (!m_state.editingToolFolderID()) return std::nullopt;
            return m_state.editingToolFolderID()->toString(QUuid::WithoutBraces);
        },
        [this] {
            return m_dialogs->makeAlert({.field = kRenameFolder,
                                         .title = QStringLiteral("도구 폴더 이름 변경"),
                                         .confirm = QStringLiteral("변경"),
                                         .action = m_actions.renameEditingToolFolder},
                                        AlertNameField::of(QStringLiteral("폴더 이름"), m_state,
                                                           &EditingToolsState::editingToolFolderName,
                                                           &EditingToolsState::setEditingToolFolderName));
        },
        [this] { m_state.setEditingToolFolderID(std::nullopt); });
}

// The dialogs helper needs no delete here, as QObject destroys its children.
EditingToolPresentations::~EditingToolPresentations() = default;

QDialog* EditingToolPresentations::dialog(const QString& field) const {
    return m_dialogs->dialog(field);
}

// The slice is dereferenced at once and must not be null. It is the object whose field is watched:
// the tools state for the tool sheets, the AI state for the settings and the review.
void EditingToolPresentations::bindSheet(StateSlice* slice, const QString& field,
                                         std::function<std::optional<QString>()> identity,
                                         std::function<QDialog*()> build, std::function<void()> clear,
                                         std::function<bool()> keepsOpen) {
    m_dialogs->bind(*slice, field, std::move(identity), std::move(build), std::move(clear),
                    std::move(keepsOpen));
}

QDialog* EditingToolPresentations::makeDialog(const QString& field, const QString& title,
                                              std::function<void()> escape) {
    return m_dialogs->makeDialog(field, title, std::move(escape));
}

void EditingToolPresentations::bindAISheets(const AIControllers& ai) {
    // The lambdas below stay bound after this call returns, so they take these pointers or a copy
    // of the struct, not the reference parameter.
    AIEditingState* state = &ai.state;
    AISettingsController* settings = &ai.settings;
    AIReviewController* review = &ai.review;
    // Escape, "닫기" and the close box all run "닫기", which also stops a running test.
    bindSheet(
        state, kAISettings,
        [state]() -> std::optional<QString> {
            if (!state->showAISettings()) return std::nullopt;
            return QStringLiteral("shown");
        },
        [this, ai] { return buildAISettings(ai); }, [settings] { settings->closeAISettings(); });
    // The close box takes the result alone; nothing closes the sheet while the result is placed.
    bindSheet(
        state, kAIReview,
        [state]() -> std::optional<QString> {
            if (!state->aiResult()) return std::nullopt;
            return state->aiResult()->id.toString(QUuid::WithoutBraces);
        },
        [this, ai] { return buildAIReview(ai); }, [review] { review->dismissReview(); },
        [review] { return review->isLocked(); });
}

QDialog* EditingToolPresentations::buildAISettings(const AIControllers& ai) {
    QDialog* dialog = makeDialog(kAISettings, QStringLiteral("AI 설정"));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 0, 0, 0);
    // As tall as its content, which grows by the message line.
    column->setSizeConstraint(QLayout::SetFixedSize);
    AISettingsController* settings = &ai.settings;
    // The button's closing runs through the coordinator under the sheet's own field, with the same
    // closeAISettings that the binding uses to clear. Both ways out therefore end in the same
    // state.
    column->addWidget(new AISettingsView(ai.state, ai.busy, ai.settings, [this, settings] {
        m_coordinator.runAction(kAISettings, [settings] { settings->closeAISettings(); });
    }));
    return dialog;
}

QDialog* EditingToolPresentations::buildAIReview(const AIControllers& ai) {
    AIReviewController* review = &ai.review;
    // Escape is "취소", which does nothing while the result is being placed.
    QDialog* dialog = makeDialog(kAIReview, QStringLiteral("AI 결과 검토"), [review] { review->cancelReview(); });
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 0, 0, 0);
    // The view gets no closing callback. It works with the review controller, and the sheet's
    // identity goes away once the state holds no AI result.
    column->addWidget(new AIReviewView(ai.state, ai.busy, ai.review));
    dialog->setMinimumSize(AIReviewView::kMinimumWidth, AIReviewView::kMinimumHeight);
    dialog->resize(AIReviewView::kIdealWidth, AIReviewView::kIdealHeight);
    return dialog;
}

// Requires a tool in editingAITool, which the binding's identity has checked. The tool is copied
// so that the callbacks keep acting on the one the sheet was opened for, even after the state is
// cleared.
QDialog* EditingToolPresentations::buildAIEditor() {
    const AIToolKind tool = *m_state.editingAITool();
    QDialog* dialog = makeDialog(kAIEditor, QStringLiteral("AI 도구 이름·설명 변경"));
    QVBoxLayout* column = padded(dialog, 14, 22);
    column->setAlignment(Qt::Alignment());
    // A failed save keeps the sheet open, so saving is not a closing action here.
    column->addWidget(new AIToolEditorView(
        m_state,
        [this, tool] {
            // Either action may be left empty by the creator of this object; the button then does
            // nothing.
            if (m_actions.restoreAIToolCatalogueTexts) m_actions.restoreAIToolCatalogueTexts(tool);
        },
        [this, tool] {
            if (m_actions.saveAIToolEdits) m_actions.saveAIToolEdits(tool);
        },
        [this] { m_coordinator.runAction(kAIEditor, {}); }));
    // Only the width is fixed, so the height can follow the content.
    dialog->setFixedWidth(520);
    return dialog;
}

// Requires a tool in promptEditingAITool. The shown name is read once and used for both the window
// title and the heading, so the two agree.
QDialog* EditingToolPresentations::buildPromptEditor(const AIControllers& ai) {
    const AIToolKind tool = *m_state.promptEditingAITool();
    const QString shownName = m_state.editingToolLayout().name(tool);
    QDialog* dialog = makeDialog(kPromptEditor, shownName + QStringLiteral(" 프롬프트 수정"));
    QVBoxLayout* column = padded(dialog, 18, 24);
    column->setAlignment(Qt::Alignment());
    auto* view = new AIPromptEditorView(tool, shownName, ai.state, ai.prompts,
                                        [this] { m_coordinator.runAction(kPromptEditor, {}); });
    column->addWidget(view);
    // Its size, kept except where the window has no room: then shorter, the prompt scrolling.
    dialog->setFixedWidth(AIPromptEditorView::kWidth);
    // The limits apply to the dialog with its padding. At 820 by 620 with 24 on each side, the
    // view gets 772 by 572.
    dialog->setMaximumHeight(AIPromptEditorView::kHeight);
    dialog->resize(AIPromptEditorView::kWidth, AIPromptEditorView::kHeight);
    // Return closes the editor, as its one primary action (in the prompt it breaks the line).
    view->closeButton()->setDefault(true);
    return dialog;
}

// The report is copied out of the state before use, since closing the sheet empties that field.
// Requires localToolReport to hold a value.
QDialog* EditingToolPresentations::buildReport() {
    const LocalToolReport report = *m_state.localToolReport();
    QDialog* dialog = makeDialog(kReport, report.title);
    QVBoxLayout* column = padded(dialog, 16, 22);
    column->setAlignment(Qt::Alignment());
    column->addWidget(new LocalToolReportView(report.title, report.body, m_pasteboard,
                                              [this] { m_coordinator.runAction(kReport, {}); }));
    // A minimum and no maximum: a long report can be given more room by enlarging the window.
    dialog->setMinimumSize(560, 360);
    return dialog;
}

// Counterpart of buildAIEditor for local tools, with the same need for a value in its field, here
// editingLocalTool. The view is given the tool itself, and there is no action to restore catalogue
// texts.
QDialog* EditingToolPresentations::buildEditor() {
    const LocalEditingTool tool = *m_state.editingLocalTool();
    QDialog* dialog = makeDialog(kEditor, QStringLiteral("도구 이름·설명 변경"));
    QVBoxLayout* column = padded(dialog, 14, 22);
    column->setAlignment(Qt::Alignment());
    // A failed save keeps the sheet open, so saving is not a closing action here.
    column->addWidget(new LocalToolEditorView(
        tool, m_state,
        [this, tool] {
            if (m_actions.saveLocalToolEdits) m_actions.saveLocalToolEdits(tool);
        },
        [this] { m_coordinator.runAction(kEditor, {}); }));
    dialog->setFixedWidth(520);
    return dialog;
}

}  // namespace vm
