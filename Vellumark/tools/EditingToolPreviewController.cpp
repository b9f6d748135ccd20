/*
 * Runs the before-and-after example of a tool card through three fields of the shared
 * EditingToolsState. A toggle stamps a fresh token, flips the open target, returns to the before
 * pane and, on opening, queues the later switch to the after pane. The queued step compares its
 * token with the current one, so a newer toggle voids it without touching the queue.
 */
#include "Vellumark/tools/EditingToolPreviewController.h"

#include <QPointer>

#include "platform/core/MainQueue.h"

namespace vm {

EditingToolPreviewController::EditingToolPreviewController(EditingToolsState& tools, MainQueue& queue,
                                                           QObject* parent)
    : QObject(parent), m_tools(tools), m_queue(queue) {}

bool EditingToolPreviewController::isOpen(const EditingToolPreviewTarget& target) const {
    return m_tools.shownEditingToolPreview() == target;
}

void EditingToolPreviewController::toggleEditingToolPreview(const EditingToolPreviewTarget& target) {
    const QUuid token = QUuid::createUuid();
    m_tools.setEditingToolPreviewAnimationToken(token);
    // Must be read before the setter below, which changes what isOpen answers.
    const bool wasOpen = isOpen(target);
    m_tools.setShownEditingToolPreview(wasOpen ? std::nullopt : std::optional(target));
    m_tools.setEditingToolPreviewShowsAfter(false);
    if (!wasOpen) scheduleEditingToolExampleAnimation(target, token);
}

void EditingToolPreviewController::scheduleEditingToolExampleAnimation(const EditingToolPreviewTarget& target,
                                                                       const QUuid& token) {
    QPointer<EditingToolPreviewController> self(this);
    m_queue.postAfter(
        kHighlightDelay,
        [self, target, token] {
            // Open at 0, close at 0.2, reopen at 0.4: the first callback, due at 0.55, finds the
            // target open but the token replaced and does nothing; the second switches the pane at
            // 0.95.
            if (!self || self->m_tools.editingToolPreviewAnimationToken() != token || !self->isOpen(target))
                return;
            self->m_tools.setEditingToolPreviewShowsAfter(true);
        },
        this);
}

QString EditingToolPreviewController::whitespaceTokensText(const QString& text) {
    // Works on a copy. Five spaces become one spelled-out word and one plain space.
    QString spelled = text;
    spelled.replace(u'\t', QStringLiteral("〔탭 1개〕"));
    // QString::replace finds from the left without overlap: eight spaces give two words.
    spelled.replace(QStringLiteral("    "), QStringLiteral("〔공백 4칸〕"));
    return spelled;
}

}  // namespace vm
