#pragma once

#include <QBoxLayout>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include "Vellumark/tools/EditingToolsState.h"
#include "Vellumark/tools/ToolPreviewExample.h"

namespace vm {

class EditingToolPreviewController;

// The texts and sizes the example views are drawn with.
namespace toolExample {

// Every space shown as the letter "v".
QString visibleSpacesText(const QString& text);
// What a screen reader says for the visible-spaces form: every space read as " 공백 ".
QString visibleSpacesAccessibleText(const QString& text);
// The lines of a sample at every line feed; empty lines are kept.
QStringList lines(const QString& text);
// The least height of a pane's column for a presentation.
int minimumPaneHeight(ToolPreviewPresentation presentation);
// The small label at the right of the box's heading; empty for plain samples.
QString legendText(ToolPreviewPresentation presentation);

// The least width at which the two panes stand side by side.
inline constexpr int kSideBySideWidth = 700;

}  // namespace toolExample

// The compact sample line of a card: "작업 전" and "작업 후" side by side.
QWidget* toolBeforeAfterExample(const ToolPreviewExample& example);
// The legend at the right of the box's heading; null for plain samples.
QWidget* toolPreviewLegend(ToolPreviewPresentation presentation);
// The body of one pane.
QWidget* toolExampleContent(const QString& text, ToolPreviewPresentation presentation, bool isAfter);
// Numbered lines; empty ones drawn as "빈 줄".
QWidget* toolLineBlock(const QString& text, bool indented);
// Check results, green for the lines that begin with "✅", orange otherwise.
QWidget* validationPreviewRows(const QString& text);
// The lines of an AI request with their badges.
QWidget* aiRequestPreview(const QString& text, bool isAfter);

// One pane of the open example: its title and body on a rounded rectangle that is tinted
// while highlighted.
class ToolExamplePane : public QWidget {
    Q_OBJECT
public:
    ToolExamplePane(const QString& title, const QString& systemImage, const QString& value,
                    const ToolPreviewExample& example, bool isAfter, bool highlighted,
                    QWidget* parent = nullptr);

    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_title;
    bool m_highlighted;
};

// The open example box: heading with legend, the note, and the two panes, side by side when
// the width allows and stacked otherwise. Follows `editingToolPreviewShowsAfter`.
class AnimatedToolExample : public QWidget {
    Q_OBJECT
public:
    AnimatedToolExample(const ToolPreviewExample& example, EditingToolsState& state,
                        QWidget* parent = nullptr);

    ToolExamplePane* beforePane() const { return m_before; }
    ToolExamplePane* afterPane() const { return m_after; }
    bool isSideBySide() const { return m_panes->direction() == QBoxLayout::LeftToRight; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showHighlight();
    void arrange(int width);

    EditingToolsState& m_state;
    QBoxLayout* m_panes;
    ToolExamplePane* m_before;
    ToolExamplePane* m_after;
    QWidget* m_rightArrow;
    QWidget* m_downArrow;
};

// A card's example button: "예시 보기" or, while its example is open, "예시 닫기".
class EditingToolPreviewButton : public QPushButton {
    Q_OBJECT
public:
    EditingToolPreviewButton(EditingToolPreviewTarget target, EditingToolsState& state,
                             EditingToolPreviewController& controller, QWidget* parent = nullptr);

private:
    void refresh();

    EditingToolPreviewTarget m_target;
    EditingToolPreviewController& m_controller;
};

}  // namespace vm
