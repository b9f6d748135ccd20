#pragma once

#include <QListWidget>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include "Vellumark/tools/EditingToolsState.h"
#include "Vellumark/tools/views/ToolFocus.h"
#include "Vellumark/tools/views/ToolPaletteActions.h"

namespace vm {

class Clock;
class EditingToolPreviewController;
class VLSearchField;

// A folder row of the sidebar: name and symbol, the folder menu and the drag handle; takes
// dropped tools and folders.
class ToolFolderRow : public QWidget {
    Q_OBJECT
public:
    ToolFolderRow(const EditingToolFolder& folder, const ToolPaletteActions& actions,
                  QWidget* parent = nullptr);

    const QUuid& folderID() const { return m_id; }
    bool dropText(const std::optional<QString>& text);

private:
    QUuid m_id;
    const ToolPaletteActions& m_actions;
};

// The screen of the editing tools mode: the sidebar of scopes and folders, and the tools the
// scope and search let through, grouped by folder.
class ToolPaletteView : public QWidget {
    Q_OBJECT
public:
    ToolPaletteView(EditingToolsState& state, ToolPaletteActions actions,
                    EditingToolPreviewController& examples, const Clock& clock, QWidget* parent = nullptr);

    QListWidget* sidebarList() const { return m_list; }
    VLSearchField* searchField() const { return m_search; }
    QWidget* mainContent() const { return m_content; }
    // The place of the AI follow-up bar, shown while the visible folders hold AI tools.
    QWidget* aiFollowUpPlace() const { return m_aiFollowUp; }

    // Builds the main area and the sidebar again from the state.
    void refresh();

private:
    void refreshSidebar();
    void refreshContent();
    void showSidebarSelection();
    // The first AI section shown reads whether a key is stored; later changes come by themselves.
    void readStoredKeyOnce();
    // The place of the focus inside `part`, which is about to be built anew; the focus leaves it.
    std::optional<toolFocus::Place> releaseFocus(QWidget* part);

    EditingToolsState& m_state;
    ToolPaletteActions m_actions;
    EditingToolPreviewController& m_examples;
    const Clock& m_clock;
    QListWidget* m_list = nullptr;
    VLSearchField* m_search = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    QWidget* m_aiFollowUp = nullptr;
    QPointer<QWidget> m_header;
    QPointer<QWidget> m_content;
    QString m_shownPlace;  // the scope and folder the content was built for
    bool m_showingSelection = false;
    bool m_storedKeyRead = false;
};

}  // namespace vm
