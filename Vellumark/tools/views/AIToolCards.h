#pragma once

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>
#include <functional>

#include "Vellumark/tools/views/ToolPaletteActions.h"

namespace vm {

class AdaptiveGridLayout;

// One AI tool card: the main area (opens the option area, or runs "수정제안 적용" at once), the
// favorite star, the expand button and the menu; the run row of two proposal buttons or one
// "실행" button; the option area while the card is open. The whole card drags its tool and takes
// drops. It follows the AI state in place: nothing is rebuilt while the person types an option.
class AIToolCard : public QWidget {
    Q_OBJECT
public:
    AIToolCard(AIToolKind tool, const QUuid& folderID, const EditingToolLayout& layout,
               const ToolPaletteActions& actions, QWidget* parent = nullptr);

    AIToolKind tool() const { return m_tool; }
    const QUuid& folderID() const { return m_folderID; }
    QAbstractButton* mainButton() const { return m_main; }
    // Null for the tool without options.
    QToolButton* expandButton() const { return m_expand; }
    QToolButton* menuButton() const { return m_menu; }
    // The "실행" button (no mode) or one proposal button; null where the card has none.
    QPushButton* runButton(std::optional<AIProposalMode> mode = std::nullopt) const;
    // The option area and its picker or field; null while the card is closed.
    QWidget* optionArea() const { return m_optionArea; }
    QWidget* optionControl() const { return m_optionControl; }
    // The mark shown while the person's own default is stored.
    QWidget* userDefaultMark() const { return m_userDefaultMark; }
    // What dragging the card carries.
    QString dragPayload() const;

    // What a drop of this text does; true when it was taken.
    bool dropText(const std::optional<QString>& text);
    // Gives the focus back to the run button the person used, else to the main area.
    void takeFocusBack();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* addRunButton(std::optional<AIProposalMode> mode);
    void watchForDrag(QWidget* widget);
    void startDrag();
    void showBusy();
    void showOptions();
    void showOption();

    AIToolKind m_tool;
    QUuid m_folderID;
    const ToolPaletteActions& m_actions;
    QWidget* m_column = nullptr;
    QAbstractButton* m_main = nullptr;
    QToolButton* m_expand = nullptr;
    QToolButton* m_menu = nullptr;
    QWidget* m_userDefaultMark = nullptr;
    QList<std::pair<std::optional<AIProposalMode>, QPushButton*>> m_runButtons;
    QWidget* m_optionArea = nullptr;
    QWidget* m_optionControl = nullptr;
    QPointer<QPushButton> m_heldRunButton;
    QPoint m_pressed;
    bool m_dragArmed = false;
};

// A folder's AI section: the connection panel, the hint, the grid of AI cards and, while a
// request runs, the bar that cancels it. Every change of the AI state shows in place.
class AIToolsSection : public QWidget {
    Q_OBJECT
public:
    // `firstShown` runs when the section is first shown (the stored key is read then).
    AIToolsSection(const EditingToolFolder& folder, const EditingToolLayout& layout,
                   const ToolPaletteActions& actions, std::function<void()> firstShown = {},
                   QWidget* parent = nullptr);

    QLabel* keyLabel() const { return m_keyText; }
    QPushButton* testButton() const { return m_test; }
    QPushButton* settingsButton() const { return m_settings; }
    QWidget* testingRow() const { return m_testing; }
    QLabel* messageLabel() const { return m_messageText; }
    QWidget* runningBar() const { return m_running; }
    QPushButton* cancelButton() const { return m_cancel; }
    QList<AIToolCard*> cards() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showState();

    const ToolPaletteActions& m_actions;
    std::function<void()> m_firstShown;
    QLabel* m_keyIcon = nullptr;
    QLabel* m_keyText = nullptr;
    QPushButton* m_test = nullptr;
    QPushButton* m_settings = nullptr;
    QWidget* m_testing = nullptr;
    QWidget* m_message = nullptr;
    QLabel* m_messageIcon = nullptr;
    QLabel* m_messageText = nullptr;
    QWidget* m_running = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The follow-up bar above the tools: apply the last purple revision, apply the last red
// brackets, and undo or redo the last AI application.
class AIFollowUpBar : public QWidget {
    Q_OBJECT
public:
    explicit AIFollowUpBar(const ToolPaletteActions& actions, QWidget* parent = nullptr);

    QPushButton* purpleButton() const { return m_purple; }
    QPushButton* redButton() const { return m_red; }
    // Hidden while there is nothing to undo or redo.
    QPushButton* historyButton() const { return m_history; }

private:
    void showState();

    const ToolPaletteActions& m_actions;
    QPushButton* m_purple = nullptr;
    QPushButton* m_red = nullptr;
    QPushButton* m_history = nullptr;
};

}  // namespace vm
