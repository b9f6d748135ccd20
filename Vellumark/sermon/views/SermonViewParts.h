#pragma once

#include <QAbstractButton>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <optional>

#include "Vellumark/common/views/ViewParts.h"
#include "Vellumark/sermon/SermonMaterialInsertion.h"
#include "Vellumark/sermon/SermonMaterialsController.h"
#include "Vellumark/sermon/SermonRecentQueries.h"

namespace vm {

class UrlOpener;

// What the worship-materials screens read and call: the controller with its state, the
// preparation and the template library, the insertion, the recent queries, and the desktop's
// browser for links (none in a session without a desktop).
struct SermonViewContext {
    SermonMaterialsController& controller;
    SermonMaterialInsertion& insertion;
    SermonRecentQueries& recentQueries;
    UrlOpener* urlOpener = nullptr;

    SermonMaterialsState& state() const { return controller.state(); }
    SermonResourcePreparation& preparation() const { return controller.context().preparation; }
    const TemplateLibraryState& templates() const { return controller.context().templates; }
    BusyFlags& busy() const { return controller.context().busy; }
    MainQueue& queue() const { return controller.context().queue; }
};

namespace sermonViews {

// The label and symbol of a kind, as the sidebar, the header and the recent queries show it.
QString kindLabel(SermonMaterialKind kind);
QString kindSymbol(SermonMaterialKind kind);

// The name of a resource in the preparation view's identifiers: "bible-" and the translation's
// display name, "responsive-readings", "hymns".
QString sermonResourceIdentifier(const SermonDataResource& resource);

// Whether an input holds more than white space and line breaks.
bool hasQuery(const QString& input);

// A row or a column of a widget, without margins.
QHBoxLayout* rowLayout(QWidget* host, int spacing);
QVBoxLayout* columnLayout(QWidget* host, int spacing);

// A symbol and a text side by side (spacing 6), both in the text's colour.
QWidget* symbolLabel(const QString& text, const QString& symbolName, const QFont& font,
                     viewParts::Tint tint = {}, bool wraps = false);
// A card's title: the text with its symbol, in headline font.
QWidget* cardTitle(const QString& text, const QString& symbolName);
// A capsule badge: the text in caption2, semibold and blue, on blue at 0.12.
QWidget* blueBadge(const QString& text, const QString& objectName);
// A push button with a symbol before its title; `prominent` fills it with the accent.
QPushButton* symbolButton(const QString& text, const QString& symbolName, bool prominent = false);
// The preview cards' close button: "xmark.circle.fill" in title3 size, secondary.
QToolButton* closePreviewButton(std::function<void()> action);
// A read-only, selectable editor over a fixed copy of the text, in body font, padded 5 inside
// a rounded border (radius 6, 1 wide, quaternary): typing is refused, so the text never changes.
QWidget* readOnlyTextEditor(const QString& text, const QString& objectName);
// A horizontal divider: one line in the separator colour.
QWidget* separatorLine();
// The quaternary foreground: the text colour at a fifth of its strength.
QColor quaternary(const QPalette& palette, qreal opacity = 1.0);

// A plain widget that paints a rounded rectangle behind its children, filled and outlined in
// colours resolved against its palette at every paint.
class RoundedPanel : public QWidget {
    Q_OBJECT
public:
    RoundedPanel(qreal radius, viewParts::Tint fill, viewParts::Tint stroke = {}, qreal lineWidth = 1,
                 QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius;
    viewParts::Tint m_fill;
    viewParts::Tint m_stroke;
    qreal m_lineWidth;
};

// The painted choice of the pickers and the sidebar: a text (with an optional leading symbol)
// on a rounded rectangle that is filled by whether it is selected. The text may shrink to fit.
// Accessibility sees a button named by its text or accessible name, with "선택됨" as its value
// or the selected state, as the style asks.
class SermonChoiceButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Style {
        QFont font;
        int lines = 1;
        qreal horizontalPadding = 0;
        qreal verticalPadding = 0;
        int minimumWidth = 0;
        int minimumHeight = 30;
        std::optional<int> fixedWidth;
        qreal minimumScale = 1;  // the smallest share of its size the text may shrink to
        qreal radius = 6;
        viewParts::Tint selectedFill;
        viewParts::Tint idleFill;
        bool whiteWhenSelected = true;
        bool leading = false;  // the content aligned leading rather than centred
        QString symbolName;
        enum class Selection { value, state } announces = Selection::value;
    };

    // The number tile: centred, at least 30 high, on accent or secondary at 0.12.
    static Style tile(const QFont& font, qreal minimumScale);
    // The Bible picker's choice: one line in callout (12 of space each side, ≥ 30 high) or two
    // lines in caption (8 each side, ≥ 36 high), at least 42 wide, shrinking to 82 %.
    static Style choice(bool allowsTwoLines, std::optional<int> fixedWidth);

    SermonChoiceButton(const QString& text, Style style, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    const Style& style() const { return m_style; }
    // What accessibility reads as the value: "선택됨" when selected and the style says so.
    QString accessibilityValue() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Style m_style;
    bool m_selected = false;
};

// A row that scrolls sideways without scroll bars. Where it cuts its content, that edge fades
// out and shows an arrow that turns a page that way (a click target, no Tab stop); the wheel
// scrolls it sideways whichever way it turns, and a tile that takes the focus, however it came,
// is scrolled into view clear of the fades.
class HorizontalStrip : public QScrollArea {
    Q_OBJECT
public:
    // How wide the fade at a cut edge is; a focused tile is kept this far inside the row.
    static constexpr int kFadeWidth = 36;

    // Takes ownership of `content`.
    explicit HorizontalStrip(QWidget* content = nullptr, QWidget* parent = nullptr);

    // Puts new content in, with a focus ring's room on every side of what its layout holds (the
    // strip cuts off whatever lies outside it); the old goes later, since it may hold the sender
    // of the change.
    void replaceContent(QWidget* content);

    // Whether the content goes on past the left or the right edge.
    bool isCutAt(Qt::Edge edge) const;
    // The arrow at the left or the right edge, shown while the content is cut there.
    QAbstractButton* arrow(Qt::Edge edge) const;
    // Scrolls toward an edge by a page: the row's width less the fades, so that what stood
    // faded at the far edge stands clear.
    void scrollPage(Qt::Edge edge);

    // As high as its content; as wide as the row gives it.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateEdges();
    void reveal(QWidget* focused);

    QWidget* m_leftFade = nullptr;
    QWidget* m_rightFade = nullptr;
    QAbstractButton* m_leftArrow = nullptr;
    QAbstractButton* m_rightArrow = nullptr;
};

// Return (or Enter) on a focused button presses it, as Space does; true when it was handled.
bool pressOnReturn(QAbstractButton* button, const QKeyEvent* event);

// A group of tiles, laid out in lines, that is one Tab stop: Tab reaches the group at one tile
// (the first chosen one as `refresh` found it, else the one the focus was last on, else the
// first), and the arrow keys
// move among the tiles: left and right along a line, up and down to the tile in the same place
// of the line above or below. The tiles may be rebuilt at any time; `refresh` takes up the new
// ones and the choice.
class TileGroup : public QObject {
    Q_OBJECT
public:
    using Lines = std::function<QList<QList<SermonChoiceButton*>>()>;

    explicit TileGroup(Lines lines, QObject* parent = nullptr);

    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeStop(const QList<QList<SermonChoiceButton*>>& lines, SermonChoiceButton* stop);

    Lines m_lines;
    QPointer<SermonChoiceButton> m_last;
};

// Shows or hides a widget that may not be placed yet: an unplaced one is never shown as a
// window of its own, and shows with the parent it is given later.
void showWhen(QWidget* widget, bool shown);

// Adds a widget built after its parent was shown and shows it now, so the layout counts it at
// once (Qt would show it on a later turn).
void addBuilt(QBoxLayout* layout, QWidget* widget, int index = -1);

// Replaces a child widget of a layout: the old one is hidden and removed at once and deleted
// later, since it may be the sender of the change that replaces it.
void retire(QWidget* widget);

}  // namespace sermonViews

}  // namespace vm
