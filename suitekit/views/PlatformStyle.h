#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QPainter>
#include <QWidget>
#include <optional>

// The desktop's visual vocabulary that every view of the program draws with: text styles,
// system fonts, the standard colours and symbol images. One "point" is one device-independent
// pixel here, the same unit as every length of the layouts, so type and layout keep the
// proportions they were designed in.

namespace vm {

enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    subheadline,
    body,
    callout,
    footnote,
    caption,
    caption2
};

struct TextStyleMetrics {
    qreal pointSize;
    QFont::Weight weight;
};

// The one table of text styles.
TextStyleMetrics textStyleMetrics(TextStyle style);

// The application font in a text style; `weight` overrides the style's own weight.
QFont textStyleFont(TextStyle style, std::optional<QFont::Weight> weight = std::nullopt);
// The application font at a size in points. A size that is not a positive number gives the
// body size rather than an unreadable font.
QFont systemFont(qreal pointSize, QFont::Weight weight = QFont::Normal);

// A monospaced font at a size in points, whatever fonts the machine has: the first installed
// face that really is fixed-pitch (not just the desktop's "monospace" alias, which may name a
// face with proportional glyphs), with the Korean face behind it for Hangul.
QFont monospacedFont(qreal pointSize, QFont::Weight weight = QFont::Normal);
// The fixed-pitch face `monospacedFont` draws in; empty when the machine has none.
QString monospacedFamily();

namespace standardColors {
// Whether the palette is a dark appearance.
bool isDark(const QPalette& palette);
QColor blue(const QPalette& palette);
QColor orange(const QPalette& palette);
QColor red(const QPalette& palette);
// The secondary foreground: the text colour at reduced strength.
QColor secondary(const QPalette& palette);
}  // namespace standardColors

// Gives a widget the secondary foreground; it follows palette changes.
void useSecondaryForeground(QWidget* widget);

// A scroll area whose vertical bar keeps its room, so its content is laid out at one width,
// but shows only while there is something to scroll: a bar whose handle fills its track, or
// that has none, says nothing.
void showsVerticalBarOnlyToScroll(QAbstractScrollArea* area);

// A symbol image by its system name, drawn by the program itself for a few symbols, else the
// icon the symbol table gives it from the icon theme. Its colour is resolved against the palette
// at every paint, so it follows the light or dark appearance. A screen reader is told nothing of
// it (a symbol's system name is no word to say) unless the view showing it names it.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    using Tint = std::function<QColor(const QPalette&)>;

    SymbolView(QString systemName, qreal pointSize, Tint tint, QWidget* parent = nullptr,
               QFont::Weight weight = QFont::Normal);

    const QString& systemName() const { return m_name; }
    QColor tintColor() const { return m_tint(palette()); }
    QSize sizeHint() const override;

    // Whether the program draws this symbol itself.
    static bool isDrawn(const QString& systemName);
    // Whether the symbol can be drawn at all: by the program or from the icon theme.
    static bool isAvailable(const QString& systemName);
    // Draws a symbol into `bounds` in `color`, as a view of it would.
    static void paint(QPainter& painter, const QRectF& bounds, const QString& systemName, const QColor& color,
                      qreal pointSize, QFont::Weight weight = QFont::Normal);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    qreal m_pointSize;
    Tint m_tint;
    QFont::Weight m_weight;
};

}  // namespace vm
