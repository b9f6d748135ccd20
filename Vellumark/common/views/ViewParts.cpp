#include "Vellumark/common/views/ViewParts.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>

#include "Vellumark/common/views/VellumarkDesign.h"

namespace vm::viewParts {

namespace {

QColor withOpacity(QColor color, qreal opacity) {
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

struct GlyphRow {
    QStringView name;
    QStringView glyph;
};

// Close text forms of the symbols the screens name, for desktops whose icon theme lacks them.
constexpr std::array<GlyphRow, 28> kGlyphs{{
    {u"star", u"☆"},
    {u"star.fill", u"★"},
    {u"eye", u"◉"},
    {u"eye.fill", u"◉"},
    {u"eye.slash", u"⊘"},
    {u"arrow.right", u"→"},
    {u"arrow.down", u"↓"},
    {u"ellipsis.circle", u"⋯"},
    {u"line.3.horizontal", u"≡"},
    {u"folder.badge.plus", u"⊕"},
    {u"plus", u"+"},
    {u"pencil", u"✎"},
    {u"trash", u"✕"},
    {u"doc.plaintext", u"▤"},
    {u"checkmark.circle.fill", u"✔"},
    {u"doc.on.doc", u"❐"},
    {u"arrow.counterclockwise", u"↺"},
    {u"square.grid.2x2", u"▦"},
    {u"folder", u"▭"},
    {u"tray", u"▭"},
    {u"wand.and.stars", u"✦"},
    {u"arrow.uturn.backward.circle.fill", u"↶"},
    {u"arrow.uturn.forward.circle.fill", u"↷"},
    {u"text.alignleft", u"☰"},
    {u"list.bullet", u"•"},
    {u"number", u"#"},
    {u"calendar", u"▦"},
    {u"textformat", u"Aa"},
}};

}  // namespace

QColor accent(const QPalette& palette, qreal opacity) {
    return withOpacity(VellumarkDesign::accent(palette), opacity);
}
QColor primary(const QPalette& palette, qreal opacity) {
    return withOpacity(palette.color(QPalette::WindowText), opacity);
}
QColor secondary(const QPalette& palette, qreal opacity) {
    return withOpacity(standardColors::secondary(palette), opacity);
}
QColor tertiary(const QPalette& palette) {
    return withOpacity(palette.color(QPalette::WindowText), 0.3);
}
QColor green(const QPalette& palette) {
    return QColor::fromRgb(standardColors::isDark(palette) ? 0x30D158 : 0x28A745);
}
QColor yellow(const QPalette& palette) {
    return QColor::fromRgb(standardColors::isDark(palette) ? 0xFFD60A : 0xE6B800);
}

Tint secondaryTint() {
    return [](const QPalette& p) { return secondary(p); };
}

QString symbolGlyph(const QString& systemName) {
    for (const auto& row : kGlyphs) {
        if (row.name == systemName) return row.glyph.toString();
    }
    return {};
}

namespace {

// A symbol drawn as its text glyph, coloured at every paint.
class GlyphSymbol : public QWidget {
public:
    GlyphSymbol(QString name, QString glyph, qreal pointSize, Tint tint, QFont::Weight weight)
        : m_glyph(std::move(glyph)), m_pointSize(pointSize), m_tint(std::move(tint)), m_weight(weight) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAccessibleName(name);
        setObjectName(QStringLiteral("symbol:") + name);
    }
    QSize sizeHint() const override {
        const int side = qRound(m_pointSize * 1.3);
        return {std::max(side, QFontMetrics(font()).horizontalAdvance(m_glyph) + 2), side};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(systemFont(m_pointSize, m_weight));
        p.setPen(m_tint ? m_tint(palette()) : palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignCenter, m_glyph);
    }

private:
    QString m_glyph;
    qreal m_pointSize;
    Tint m_tint;
    QFont::Weight m_weight;
};

}  // namespace

QWidget* symbol(const QString& systemName, qreal pointSize, Tint tint, QFont::Weight weight) {
    if (!tint) tint = [](const QPalette& p) { return primary(p); };
    if (SymbolView::isDrawn(systemName) || !QIcon::fromTheme(systemName).isNull()) {
        auto* view = new SymbolView(systemName, pointSize, std::move(tint), nullptr, weight);
        view->setObjectName(QStringLiteral("symbol:") + systemName);
        return view;
    }
    QString glyph = symbolGlyph(systemName);
    if (glyph.isEmpty()) glyph = QStringLiteral("◆");
    return new GlyphSymbol(systemName, glyph, pointSize, std::move(tint), weight);
}

QIcon symbolIcon(const QString& systemName, const QColor& color, int side) {
    const QIcon themed = QIcon::fromTheme(systemName);
    if (!themed.isNull()) return themed;
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(systemFont(side * 0.85));
    p.setPen(color);
    const QString glyph = symbolGlyph(systemName);
    p.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, glyph.isEmpty() ? QStringLiteral("◆") : glyph);
    return QIcon(pixmap);
}

QToolButton* ellipsisMenuButton(const QString& objectName, QMenu** menu) {
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setText(QStringLiteral("⋯"));
    button->setAccessibleName(QStringLiteral("ellipsis.circle"));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    *menu = new QMenu(button);
    button->setMenu(*menu);
    return button;
}

QLabel* label(const QString& text, const QFont& font, Tint tint, bool wraps) {
    auto* view = new QLabel(text);
    view->setFont(font);
    view->setTextFormat(Qt::PlainText);
    view->setWordWrap(wraps);
    if (tint) {
        QPalette palette = view->palette();
        palette.setColor(QPalette::WindowText, tint(palette));
        view->setPalette(palette);
    }
    return view;
}

void paintRoundedRect(QWidget* widget, const QRectF& rect, qreal radius, const QColor& fill,
                      const QColor& stroke, qreal lineWidth, Qt::PenStyle style) {
    QPainter p(widget);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal inset = lineWidth / 2;
    const QRectF shape = rect.adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(shape, radius, radius);
    if (fill.alpha() > 0) p.fillPath(path, fill);
    if (stroke.alpha() > 0) {
        QPen pen(stroke, lineWidth, style);
        if (style == Qt::CustomDashLine) pen.setDashPattern({3.0 / lineWidth, 3.0 / lineWidth});
        p.setPen(pen);
        p.drawPath(path);
    }
}

}  // namespace vm::viewParts
