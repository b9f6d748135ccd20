#pragma once

#include <QAbstractButton>
#include <QLayout>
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

// The icon tile of every tool card: the symbol centred in 38 × 38 on a faint accent tile.
QWidget* editingToolIcon(const QString& systemName);

// A grid whose columns are at least `minimumColumnWidth` wide and share the width; cells are
// aligned to the top.
class AdaptiveGridLayout : public orvel::ItemListLayout {
public:
    AdaptiveGridLayout(int minimumColumnWidth, int spacing, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

    int columnCount(int width) const;

private:
    int arrange(const QRect& rect, bool apply) const;

    int m_minimumColumnWidth;
    int m_spacing;
};

// The star of a card: filled while the tool is a favorite. Membership is read when built.
class ToolFavoriteButton : public QToolButton {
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
