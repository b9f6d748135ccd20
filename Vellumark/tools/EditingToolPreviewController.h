#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

#include "Vellumark/tools/EditingToolsState.h"

namespace vm {

class MainQueue;

// Opens and closes the animated usage example of a tool card, and moves its highlight from
// the before pane to the after pane once per opening. Main thread only.
class EditingToolPreviewController : public QObject {
    Q_OBJECT
public:
    // How long the before pane stays highlighted after an opening.
    static constexpr double kHighlightDelay = 0.55;

    EditingToolPreviewController(EditingToolsState& tools, MainQueue& queue, QObject* parent = nullptr);

    bool isOpen(const EditingToolPreviewTarget& target) const;
    // Opens the target's example, or closes it when it is the one open.
    void toggleEditingToolPreview(const EditingToolPreviewTarget& target);
    // The highlight change of a newly opened example; void once any later open or close happened.
    void scheduleEditingToolExampleAnimation(const EditingToolPreviewTarget& target, const QUuid& token);

    // Tabs and runs of four spaces spelled out in words, as the spacing examples show them.
    static QString whitespaceTokensText(const QString& text);

private:
    EditingToolsState& m_tools;
    MainQueue& m_queue;
};

}  // namespace vm
