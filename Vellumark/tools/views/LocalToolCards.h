#pragma once

#include <QAbstractButton>
#include <QLayout>
#include <QMenu>
#include <QToolButton>
#include <QWidget>

#include "Vellumark/common/views/DragAndDrop.h"
#include "Vellumark/tools/EditingToolsState.h"
#include "Vellumark/tools/views/ToolPaletteActions.h"
#include "suitekit/views/OrvelViewParts.h"

namespace vm {

class Clock;
class EditingToolPreviewController;
class AnimatedToolExample;

// The cards' submenu "다른 폴더로 이동": one item per other folder of the layout, in its order;
// `move` gets the chosen folder's id.
QMenu* addMoveToFolderMenu(QMenu* menu, const EditingToolLayout& layout, const QUuid& folderID,
                           std::function<void(const QUuid& to)> move);

// The icon tile of every tool card: the symbol centred in 38 × 38 on a faint accent tile.
QWidget* editingToolIcon(const QString& systemName);

// The clickable main area of a tool card: the icon tile, the title (with an optional mark
// beside it) and the description of at most two lines, drawn without a bezel.
class ToolCardMainButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Shape {
        int padding;
        int minimumHeight;
        int textSpacing;
        // The least room kept after the texts.
        int trailingSpace;
    };
    // Takes ownership of `titleAccessory`.
    ToolCardMainButton(const QString& icon, const QString& title, const QString& description,
                       const Shape& shape, QWidget* titleAccessory = nullptr, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

// A borderless tool button (a card's star, an AI card's chevron) whose focus shows as the
// program's ring.
class RingedToolButton : public QToolButton {
    Q_OBJECT
public:
    explicit RingedToolButton(QWidget* parent = nullptr);
};

// The star of a card: filled while the tool is a favorite. Membership is read when built.
class ToolFavoriteButton : public RingedToolButton {
    Q_OBJECT
public:
    ToolFavoriteButton(const QString& toolID, const ToolPaletteActions& actions, QWidget* parent = nullptr);

    bool wasFavorite() const { return m_wasFavorite; }

private:
    bool m_wasFavorite;
};

// The drag handle of a card or a folder row: dragging it carries its text.
using ToolDragHandle = DragHandle;

// One local tool card: runs the tool when its main area is clicked; star, example, menu,
// drag handle; accepts dropped tool cards.
class LocalToolCard : public QWidget {
    Q_OBJECT
public:
    LocalToolCard(LocalEditingTool tool, const QUuid& folderID, const EditingToolLayout& layout,
                  const ToolPreviewExample& example, const ToolPaletteActions& actions,
                  EditingToolsState& state, EditingToolPreviewController& examples,
                  QWidget* parent = nullptr);

    LocalEditingTool tool() const { return m_tool; }
    const QUuid& folderID() const { return m_folderID; }
    QAbstractButton* mainButton() const { return m_main; }
    QToolButton* menuButton() const { return m_menu; }
    AnimatedToolExample* animatedExample() const { return m_animated; }

    // What a drop of this text does; true when it was taken.
    bool dropText(const std::optional<QString>& text);

private:
    void showExample();

    LocalEditingTool m_tool;
    QUuid m_folderID;
    ToolPreviewExample m_example;
    const ToolPaletteActions& m_actions;
    EditingToolsState& m_state;
    QWidget* m_column = nullptr;
    QAbstractButton* m_main = nullptr;
    QToolButton* m_menu = nullptr;
    AnimatedToolExample* m_animated = nullptr;
};

// The grid of a folder's local tool cards, in the folder's order.
QWidget* localToolsView(const EditingToolFolder& folder, const EditingToolLayout& layout,
                        const ToolPaletteActions& actions, EditingToolsState& state,
                        EditingToolPreviewController& examples, const Clock& clock);

}  // namespace vm
