/*
 * Assembles the palette and its sheets on test services, so that a click can be followed through
 * the controllers to the state, the store or a held request. The constructor prepares the document
 * and the key, loads stored values into the state and only then builds the views; the destructor
 * drops the views first. Tests change something, call settle() and then look widgets up again
 * through the finders.
 */
#pragma once

#include <QCoreApplication>
#include <QWidget>
#include <memory>

#include "Vellumark/ai/AIApplicationController.h"
#include "Vellumark/ai/AIEditingState.h"
#include "Vellumark/ai/AIPromptController.h"
#include "Vellumark/ai/AIRequestController.h"
#include "Vellumark/ai/AIReviewController.h"
#include "Vellumark/ai/AIServiceAccess.h"
#include "Vellumark/ai/AISettingsController.h"
#include "Vellumark/ai/AIToolPromptStore.h"
#include "Vellumark/common/PresentationCoordinator.h"
#include "Vellumark/common/StatusLine.h"
#include "Vellumark/tools/AIToolCardActions.h"
#include "Vellumark/tools/EditingToolLayoutController.h"
#include "Vellumark/tools/EditingToolPreviewController.h"
#include "Vellumark/tools/ToolPalette.h"
#include "Vellumark/tools/views/AIToolCards.h"
#include "Vellumark/tools/views/EditingToolPresentations.h"
#include "Vellumark/tools/views/ToolPaletteView.h"
#include "platform/styledtext/StyledDocument.h"
#include "tests/Vellumark/ai/AITestSupport.h"
#include "tests/support/TestServices.h"

namespace vm::test {

// The AI screens over the real controllers: the palette showing every tool and the sheets bound
// to their fields, beside a simulated Pages whose sermon is all selected, with a stored key and
// a network that holds each request until the test answers it. Everything runs in virtual time.
class AIViewScene {
public:
    static inline const QString kSermon = QStringLiteral("믿음과 소망과 사랑");

    // Members are built in the order of their declaration, so the queue passed here already
    // exists.
    AIViewScene() : held(t.queue()) {
        t.pages().addWindow({QStringLiteral("설교.pages"), QStringLiteral("file:///tmp/설교.pages"), kSermon, {0, 0}});
        t.pages().setContent(AttributedString(kSermon, {{attr::font, styled::defaultRTFFont()}}));
        // The sermon has 10 UTF-16 units, spaces included, so the selection is {0, 10}, the whole
        // text.
        t.pages().setSelection({0, static_cast<qsizetype>(kSermon.size())});
        t.keychain().setItem(KeychainStore::kService, KeychainStore::kAccount, kAPIKey.toUtf8());
        // The state takes over what the store holds before any view exists, so the cards first
        // appear with these values.
        ai.setAiPrompts(store.loadPrompts());
        ai.setAiOptionSelections(store.loadOptions());
        ai.setAiProposalModes(store.loadProposalModes());
        // The layout is loaded first, because the first folder can be selected only once there are
        // folders.
        layout.loadEditingToolLayout();
        layout.selectFirstToolFolder();

        // The handler for local tools does nothing; in this scene only the AI tools lead on to
        // controllers.
        actions = paletteActions(layout, [](LocalEditingTool) {});
        // Has to be filled in before the palette receives the actions on the next line.
        actions.ai = aiToolActions(layout, controllers);
        palette = std::make_unique<ToolPaletteView>(tools, actions, examples, t.clock());
        palette->resize(1100, 800);
        EditingToolPresentations::Actions sheetActions;
        // The callbacks capture this, so the scene must stay at its address and outlive the
        // sheets.
        sheetActions.saveAIToolEdits = [this](AIToolKind tool) { layout.saveAIToolEdits(tool); };
        sheetActions.restoreAIToolCatalogueTexts = [this](AIToolKind tool) { layout.restoreAIToolCatalogueTexts(tool); };
        sheetActions.ai.emplace(controllers);
        sheets = std::make_unique<EditingToolPresentations>(coordinator, tools, t.pasteboard(), &host, sheetActions);
        // Every tool has to be in scope, and settled, for card() to find any of them once the
        // constructor returns.
        layout.setToolSidebarSelection(ToolPalette::kScopeAll);
        settle();
    }
    // Both views go while the state, the controllers and the host that they refer to still exist.
    ~AIViewScene() {
        sheets.reset();
        palette.reset();
    }

    // Runs what is due and the deletions of rebuilt widgets.
    void settle() {
        // The queue runs first, since its work may schedule deletions. No event loop is running to
        // deliver those, so without the second step the finders could still return widgets that
        // were already replaced.
        t.queue().runUntilIdle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Matches the object name, the prefix followed by the tool's raw value. The result is null
    // when the current scope does not show the tool.
    AIToolCard* card(AIToolKind tool) const {
        return palette->mainContent()->findChild<AIToolCard*>(QStringLiteral("aiToolCard:") + rawValue(tool));
    }
    AIToolsSection* section() const { return palette->mainContent()->findChild<AIToolsSection*>(); }
    AIFollowUpBar* followUp() const { return palette->aiFollowUpPlace()->findChild<AIFollowUpBar*>(); }
    QDialog* dialog(const QString& field) const { return sheets->dialog(field); }
    // Opens the review for `result` as a finished request does.
    void openReview(const AIResult& result) {
        requests.presentAIReview(result);
        settle();
    }
    // Each pair is an original and its replacement, and becomes one suggestion in the same order.
    // Nothing here checks that an original occurs in kSermon.
    AIResult inlineResult(AIToolKind tool, const QList<std::pair<QString, QString>>& edits) const {
        AIResult result;
        result.tool = tool;
        result.original = kSermon;
        result.proposalMode = AIProposalMode::inline_;
        for (const auto& [original, replacement] : edits) {
            AIEditSuggestion suggestion;
            suggestion.original = original;
            suggestion.replacement = replacement;
            result.suggestions.append(suggestion);
        }
        return result;
    }

    TestServices t;
    HeldHttpTransport held;
    StatusLine status;
    BusyFlags busy;
    // From here on the order of declaration matters: each controller takes references to members
    // above it. For example, cards needs requests and store, so it has to follow both.
    AIEditingState ai{&t.preferences()};
    EditingToolsState tools{&t.preferences()};
    EditingToolLayoutController layout{tools, ai, status, t.preferences()};
    EditingToolPreviewController examples{tools, t.queue()};
    AIToolPromptStore store{t.preferences()};
    AIServiceAccess service{*t.services().environment, t.keychain(), held, t.queue(), t.diagnostics()};
    AIApplicationController application{ai, busy, status, *t.services().pagesBridge, t.queue(), t.preferences()};
    AIRequestController requests{ai, busy, status, *t.services().pagesBridge, service, application};
    AIReviewController review{ai, busy, status, t.pasteboard(), application};
    AISettingsController settings{ai, busy, status, service, application, t.urlOpener(), t.alerts()};
    AIPromptController prompts{ai, status, store};
    AIToolCardActions cards{layout, tools, ai, busy, requests, store};
    const AIControllers controllers{ai, busy, cards, requests, application, settings, prompts, review};
    // What the palette's cards call; cards a test builds itself use it too.
    ToolPaletteActions actions;
    // Passed to the sheets by address, so it is declared before them and destroyed after them.
    QWidget host;
    PresentationCoordinator coordinator;
    std::unique_ptr<ToolPaletteView> palette;
    std::unique_ptr<EditingToolPresentations> sheets;
};

}  // namespace vm::test
