/*
 * Supplies the fonts, palette-dependent colours and symbol images that views draw with. Fonts are
 * built by systemFont(), which text styles reach through a table of sizes and weights and which
 * the monospaced font extends with one more family in front. A symbol goes from
 * SymbolView::paintEvent(), where its tint is resolved against the current palette, to
 * SymbolView::paint(), which tries the built-in painters first and asks the symbol table for a
 * theme icon second. The painters share one signature and hand pen and brush state to their
 * helpers and callers through the QPainter. Font family lookups are cached for the life of the
 * process.
 */
#include "suitekit/views/PlatformStyle.h"

#include "suitekit/views/SymbolTable.h"

#include "platform/styledtext/FontIndex.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <array>
#include <cmath>

namespace vm {

namespace {

struct StyleRow {
    TextStyle style;
    TextStyleMetrics metrics;
};

// Sizes and weights of the desktop text styles the views were designed with.
constexpr std::array<StyleRow, 11> kTextStyles{{
    {TextStyle::largeTitle, {26, QFont::Normal}},
    {TextStyle::title, {22, QFont::Normal}},
    {TextStyle::title2, {17, QFont::Normal}},
    {TextStyle::title3, {15, QFont::Normal}},
    {TextStyle::headline, {13, QFont::Bold}},
    {TextStyle::subheadline, {11, QFont::Normal}},
    {TextStyle::body, {13, QFont::Normal}},
    {TextStyle::callout, {12, QFont::Normal}},
    {TextStyle::footnote, {10, QFont::Normal}},
    {TextStyle::caption, {10, QFont::Normal}},
    {TextStyle::caption2, {10, QFont::Normal}},
}};

// The colours are written as 0xRRGGBB with no alpha byte. QColor::fromRgb ignores alpha and gives
// an opaque colour; fromRgba would read the same numbers as fully transparent.
QColor byAppearance(const QPalette& palette, QRgb light, QRgb dark) {
    return QColor::fromRgb(standardColors::isDark(palette) ? dark : light);
}

}  // namespace

TextStyleMetrics textStyleMetrics(TextStyle style) {
    for (const auto& row : kTextStyles) {
        if (row.style == style) return row.metrics;
    }
    // A style without a row takes the body metrics. The recursion ends because the table holds a
    // body row, so that row must stay.
    return textStyleMetrics(TextStyle::body);
}

QFont textStyleFont(TextStyle style, std::optional<QFont::Weight> weight) {
    const auto metrics = textStyleMetrics(style);
    return systemFont(metrics.pointSize, weight.value_or(metrics.weight));
}

QFont systemFont(qreal pointSize, QFont::Weight weight) {
    QFont font = QApplication::font();
    // Korean and Latin text of one style draw from one face, the one the machine has for Korean,
    // so a line keeps that face's ascent and descent whatever its script, and a title never
    // changes height with its words.
    static const QString koreanFamily = [] {
        // Looked up once, on the first call. A face that is not installed becomes an empty name,
        // which leaves the application font's families as they are.
        const QString family = FontIndex::koreanSystemFace().familyName;
        return QFontDatabase::hasFamily(family) ? family : QString();
    }();
    // The application's own family stays second in the list, so characters the Korean face lacks
    // still have a font to come from.
    if (!koreanFamily.isEmpty()) font.setFamilies({koreanFamily, font.family()});
    // NaN fails the first test and infinity the second, so both give the body size, 13, as do zero
    // and negative sizes.
    const qreal size =
        pointSize > 0 && std::isfinite(pointSize) ? pointSize : textStyleMetrics(TextStyle::body).pointSize;
    // A size past any screen (a hand-edited preference, say) draws at the largest that fits one,
    // rather than overflowing into a speck.
    constexpr qreal kLargestSize = 1000;
    // Sizes are set in pixels, which makes one point one device-independent pixel whatever the
    // screen's DPI. The lower bound matters for small fractions: 0.3 rounds to 0, which Qt rejects
    // as a pixel size, so it becomes 1.
    font.setPixelSize(std::max(1, qRound(std::min(size, kLargestSize))));
    font.setWeight(weight);
    return font;
}

QString monospacedFamily() {
    static const QString family = [] {
        // DejaVu Sans Mono comes with the program's own dependencies; the others are common
        // fixed-pitch faces. The desktop's fixed font is asked last and checked like the rest.
        const QStringList preferred = {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                                       QStringLiteral("Noto Mono"), QStringLiteral("Ubuntu Mono"),
                                       QFontDatabase::systemFont(QFontDatabase::FixedFont).family()};
        for (const QString& name : preferred) {
            // Both tests are needed: a preferred name may not be installed, and the desktop's
            // fixed font may turn out to be proportional.
            if (QFontDatabase::hasFamily(name) && QFontDatabase::isFixedPitch(name)) return name;
        }
        // With no preferred face usable, the first public fixed-pitch family that supports Latin
        // is taken. Private families are skipped because they are meant for the system's own
        // interface and not for selection by name.
        for (const QString& name : QFontDatabase::families(QFontDatabase::Latin)) {
            if (!QFontDatabase::isPrivateFamily(name) && QFontDatabase::isFixedPitch(name)) return name;
        }
        return QString();
    }();
    return family;
}

QFont monospacedFont(qreal pointSize, QFont::Weight weight) {
    QFont font = systemFont(pointSize, weight);
    const QString mono = monospacedFamily();
    // The fixed-pitch family goes in front of the families systemFont() chose, so Latin text takes
    // its glyphs there and Hangul falls through to the Korean face. The generic "monospace" alias
    // stands in when no fixed-pitch face was found.
    font.setFamilies(QStringList{mono.isEmpty() ? QStringLiteral("monospace") : mono} + font.families());
    font.setStyleHint(QFont::Monospace);
    return font;
}

namespace standardColors {
bool isDark(const QPalette& palette) {
    // Lightness runs from 0 to 255, so the split is at the middle. A window of 0x232629 has
    // lightness (41 + 35) / 2 = 38 and counts as dark.
    return palette.color(QPalette::Window).lightness() < 128;
}
QColor blue(const QPalette& palette) {
    return byAppearance(palette, 0x007AFF, 0x0A84FF);
}
QColor orange(const QPalette& palette) {
    return byAppearance(palette, 0xFF9500, 0xFF9F0A);
}
QColor red(const QPalette& palette) {
    return byAppearance(palette, 0xFF3B30, 0xFF453A);
}
QColor secondary(const QPalette& palette) {
    return palette.color(QPalette::PlaceholderText);
}
}  // namespace standardColors

void useSecondaryForeground(QWidget* widget) {
    // Sets a palette role and not a fixed colour, so the widget picks up the new value when its
    // palette changes. It is the same role that standardColors::secondary() reads.
    widget->setForegroundRole(QPalette::PlaceholderText);
}

void showsVerticalBarOnlyToScroll(QAbstractScrollArea* area) {
    // The always-on policy is what reserves the bar's width. Hiding the bar itself below leaves
    // that policy alone, so content does not reflow when scrolling becomes necessary.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QScrollBar* bar = area->verticalScrollBar();
    const auto follow = [bar] { bar->setVisible(bar->maximum() > bar->minimum()); };
    // The bar is also the context object, so the connection ends when the bar is destroyed and the
    // captured pointer is not used after that.
    QObject::connect(bar, &QScrollBar::rangeChanged, bar, follow);
    // rangeChanged fires on a change only, so the present range has to be applied once by hand.
    follow();
}

// --- Symbols -----------------------------------------------------------------------------

namespace {

using Painter = void (*)(QPainter&, const QRectF&, const QColor&, qreal stroke);

// The outlined circle of the circled symbols; gives its bounds.
QRectF paintRing(QPainter& p, const QRectF& r, const QColor& c, qreal stroke) {
    p.setPen(QPen(c, stroke, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // A pen is centred on the outline it draws, so the inset keeps the ring's outer edge inside
    // the box. With a box of 16 and a stroke of 1.5 the ellipse is 13 across and its ink reaches
    // 14.5. The pen stays set on return, and callers draw their marks with it.
    const QRectF face = r.adjusted(stroke, stroke, -stroke, -stroke);
    p.drawEllipse(face);
    return face;
}

void paintClock(QPainter& p, const QRectF& r, const QColor& c, qreal stroke) {
    const QRectF face = paintRing(p, r, c, stroke);
    const QPointF centre = face.center();
    // The hands stand at three o'clock in the ring's pen: y grows downward, so subtracting from
    // the centre points up.
    p.drawLine(centre, centre - QPointF(0, face.height() * 0.3));
    p.drawLine(centre, centre + QPointF(face.width() * 0.22, 0));
}

void paintInfoCircle(QPainter& p, const QRectF& r, const QColor& c, qreal stroke) {
    const QRectF face = paintRing(p, r, c, stroke);
    const QPointF centre = face.center();
    p.drawLine(centre - QPointF(0, face.height() * 0.05), centre + QPointF(0, face.height() * 0.25));
    p.setBrush(c);
    // The dot is a plain fill without an outline, so its radius is exactly 0.8 of the stroke; a
    // pen would add half its width all round.
    p.setPen(Qt::NoPen);
    p.drawEllipse(centre - QPointF(0, face.height() * 0.22), stroke * 0.8, stroke * 0.8);
}

QPainterPath trianglePath(const QRectF& r) {
    QPainterPath path;
    // The apex sits 8% below the top and the base 6% above the bottom. Closing the subpath gives
    // the last corner a proper join, which lines ending at the same point would not have.
    path.moveTo(r.center().x(), r.top() + r.height() * 0.08);
    path.lineTo(r.right(), r.bottom() - r.height() * 0.06);
    path.lineTo(r.left(), r.bottom() - r.height() * 0.06);
    path.closeSubpath();
    return path;
}

void paintTriangleMark(QPainter& p, const QRectF& r, const QColor& mark, qreal stroke) {
    // The bar runs from 38% to 62% of the height and the dot sits at 80%, low in the triangle
    // where it is wide enough to hold them.
    const QPointF top(r.center().x(), r.top() + r.height() * 0.38);
    p.setPen(QPen(mark, stroke, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(top, top + QPointF(0, r.height() * 0.24));
    p.setPen(Qt::NoPen);
    p.setBrush(mark);
    p.drawEllipse(QPointF(r.center().x(), r.bottom() - r.height() * 0.2), stroke * 0.7, stroke * 0.7);
}

void paintTriangle(QPainter& p, const QRectF& r, const QColor& c, qreal stroke) {
    p.setPen(QPen(c, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(trianglePath(r.adjusted(stroke, stroke, -stroke, -stroke)));
    paintTriangleMark(p, r, c, stroke);
}

void paintTriangleFill(QPainter& p, const QRectF& r, const QColor& c, qreal stroke) {
    p.setPen(QPen(c, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(c);
    // The outline is stroked in the fill colour too, so the filled triangle has the same rounded
    // corners and outer size as the outlined one.
    p.drawPath(trianglePath(r.adjusted(stroke, stroke, -stroke, -stroke)));
    paintTriangleMark(p, r, Qt::white, stroke);
}

void paintBookClosed(QPainter& p, const QRectF& r, const QColor& c, qreal stroke) {
    p.setPen(QPen(c, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The cover is 64% of the width with 18% left on either side. The upright line is the spine,
    // and the line near the bottom runs from the spine to the right edge.
    const QRectF cover(r.left() + r.width() * 0.18, r.top() + stroke, r.width() * 0.64,
                       r.height() - 2 * stroke);
    p.drawRoundedRect(cover, stroke * 1.5, stroke * 1.5);
    p.drawLine(QPointF(cover.left() + cover.width() * 0.22, cover.top()),
               QPointF(cover.left() + cover.width() * 0.22, cover.bottom()));
    p.drawLine(QPointF(cover.left() + cover.width() * 0.22, cover.bottom() - cover.height() * 0.16),
               QPointF(cover.right(), cover.bottom() - cover.height() * 0.16));
}

// A filled disc with a white mark inside.
QRectF paintDisc(QPainter& p, const QRectF& r, const QColor& c, qreal stroke) {
    // The shorter side is used and centred, so an oblong box still gives a round disc, where
    // paintRing() follows the box and gives an ellipse. Filled without a pen, the disc needs no
    // inset.
    const qreal side = std::min(r.width(), r.height());
    const QRectF face(r.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(face);
    // Set for the caller: marks drawn after this call come out in white strokes.
    p.setPen(QPen(Qt::white, stroke, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    return face;
}

void paintExclamationDisc(QPainter& p, const QRectF& r, const QColor& c, qreal stroke) {
    const QRectF face = paintDisc(p, r, c, stroke);
    const QPointF centre = face.center();
    p.drawLine(centre - QPointF(0, face.height() * 0.25), centre + QPointF(0, face.height() * 0.05));
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(centre + QPointF(0, face.height() * 0.22), stroke * 0.8, stroke * 0.8);
}

// A cross across the middle of a face, in the pen already set.
void paintCross(QPainter& p, const QRectF& face) {
    const qreal arm = face.width() * 0.18;
    const QPointF centre = face.center();
    p.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
    p.drawLine(centre + QPointF(-arm, arm), centre + QPointF(arm, -arm));
}

void paintCrossDisc(QPainter& p, const QRectF& r, const QColor& c, qreal stroke) {
    // The disc is drawn while the argument is evaluated, so it lies under the cross and has
    // already left the white pen that paintCross() relies on.
    paintCross(p, paintDisc(p, r, c, stroke));
}

// A cross in a ring, all in the tint (the theme's closing icon is a red disc of its own colour).
void paintCrossCircle(QPainter& p, const QRectF& r, const QColor& c, qreal stroke) {
    paintCross(p, paintRing(p, r, c, stroke));
}

// A filled disc with the check mark cut out of it, so the ground shows through the mark.
void paintCheckDisc(QPainter& p, const QRectF& r, const QColor& c, qreal stroke) {
    const qreal side = std::min(r.width(), r.height());
    const QRectF face(r.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    QPainterPath disc;
    disc.addEllipse(face);
    const QPointF centre = face.center();
    QPainterPath check;
    // Points are offsets from the centre in fractions of the side: for a side of 20 the check runs
    // from (-4.4, 0.2) down to (-1.2, 3.2) and up to (4.6, -3).
    check.moveTo(centre + QPointF(-side * 0.22, side * 0.01));
    check.lineTo(centre + QPointF(-side * 0.06, side * 0.16));
    check.lineTo(centre + QPointF(side * 0.23, -side * 0.15));
    QPainterPathStroker mark;
    // The mark keeps at least 11% of the side so the gap stays readable at large sizes with thin
    // strokes. A side of 20 with a stroke of 1.2 gives max(1.44, 2.2) = 2.2.
    mark.setWidth(std::max(stroke * 1.2, side * 0.11));
    mark.setCapStyle(Qt::RoundCap);
    mark.setJoinStyle(Qt::RoundJoin);
    // The stroker turns the open check line into a closed outline, which can then be subtracted
    // from the disc. fillPath uses neither the painter's pen nor its brush.
    p.fillPath(disc.subtracted(mark.createStroke(check)), c);
}

void paintMagnifyingGlass(QPainter& p, const QRectF& r, const QColor& c, qreal stroke) {
    p.setPen(QPen(c, stroke, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const qreal side = std::min(r.width(), r.height());
    const QRectF lens(r.topLeft() + QPointF(stroke, stroke), QSizeF(side * 0.62, side * 0.62));
    p.drawEllipse(lens);
    // 0.7071 is the cosine of 45 degrees, so the handle starts on the lens's rim and not at its
    // centre. For a side of 20 and a stroke of 1, the lens is 12.4 across, the offset 4.38, and
    // the handle runs from 11.58 to 19 on both axes.
    const qreal offset = lens.width() / 2 * 0.7071;
    p.drawLine(lens.center() + QPointF(offset, offset), r.topLeft() + QPointF(side - stroke, side - stroke));
}

void paintBriefcase(QPainter& p, const QRectF& r, const QColor& c, qreal stroke) {
    p.setPen(QPen(c, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QRectF body(r.left() + stroke, r.top() + r.height() * 0.3, r.width() - 2 * stroke,
                      r.height() * 0.62);
    p.drawRoundedRect(body, stroke * 1.5, stroke * 1.5);
    // The handle spans 12% to 30% of the height, ending where the body begins. Only three of its
    // sides are drawn, since the body's top edge closes it.
    const QRectF handle(r.center().x() - r.width() * 0.18, r.top() + r.height() * 0.12, r.width() * 0.36,
                        r.height() * 0.18);
    p.drawLine(handle.bottomLeft(), handle.topLeft());
    p.drawLine(handle.topLeft(), handle.topRight());
    p.drawLine(handle.topRight(), handle.bottomRight());
    p.drawLine(QPointF(body.left(), body.center().y()), QPointF(body.right(), body.center().y()));
}

// The digit one in a ring, drawn as strokes so it needs no font.
void paintOneCircle(QPainter& p, const QRectF& r, const QColor& c, qreal stroke) {
    const QRectF face = paintRing(p, r, c, stroke);
    const QPointF centre = face.center();
    const qreal h = face.height() * 0.26;
    p.setPen(QPen(c, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(centre + QPointF(0, -h), centre + QPointF(0, h));
    p.drawLine(centre + QPointF(0, -h), centre + QPointF(-h * 0.45, -h * 0.55));
}

// The won sign in a ring, drawn as strokes so it needs no font.
void paintWonSignCircle(QPainter& p, const QRectF& r, const QColor& c, qreal stroke) {
    const QRectF face = paintRing(p, r, c, stroke);
    // The letter's corners lie sqrt(0.3² + 0.26²), about 0.4 of the diameter, from the centre.
    // That is inside the ring's radius of 0.5, and widening the letter uses up this margin.
    const qreal w = face.width() * 0.3, h = face.height() * 0.26;
    const QPointF centre = face.center();
    p.setPen(QPen(c, stroke * 0.85, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath w_;
    w_.moveTo(centre + QPointF(-w, -h));
    w_.lineTo(centre + QPointF(-w / 2, h));
    w_.lineTo(centre + QPointF(0, -h * 0.2));
    w_.lineTo(centre + QPointF(w / 2, h));
    w_.lineTo(centre + QPointF(w, -h));
    p.drawPath(w_);
    p.drawLine(centre + QPointF(-w * 1.1, -h * 0.15), centre + QPointF(w * 1.1, -h * 0.15));
}

// A filled sheet with a folded corner and text lines cut out of it.
void paintDocTextFill(QPainter& p, const QRectF& r, const QColor& c, qreal stroke) {
    const QRectF sheet(r.left() + r.width() * 0.2, r.top() + stroke * 0.5, r.width() * 0.6,
                       r.height() - stroke);
    const qreal fold = sheet.width() * 0.32;
    QPainterPath page;
    page.moveTo(sheet.topLeft());
    page.lineTo(sheet.right() - fold, sheet.top());
    page.lineTo(sheet.right(), sheet.top() + fold);
    page.lineTo(sheet.bottomRight());
    page.lineTo(sheet.bottomLeft());
    page.closeSubpath();
    p.setPen(QPen(c, stroke * 0.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(c);
    p.drawPath(page);
    // The text lines are painted in white over the sheet, so they stay white on any ground, unlike
    // the check in paintCheckDisc(), which is a real hole.
    p.setPen(QPen(Qt::white, stroke * 0.8, Qt::SolidLine, Qt::RoundCap));
    const qreal left = sheet.left() + sheet.width() * 0.2;
    for (int line = 0; line < 3; ++line) {
        // The lines lie at 45%, 61% and 77% of the sheet's height, below the cut corner. The last
        // one stops shorter, like the end of a paragraph.
        const qreal y = sheet.top() + sheet.height() * (0.45 + 0.16 * line);
        const qreal right = sheet.right() - sheet.width() * (line == 2 ? 0.4 : 0.2);
        p.drawLine(QPointF(left, y), QPointF(right, y));
    }
}

// Two links of a chain, slanted, each a stroked capsule through the other: a link to a page.
void paintLink(QPainter& p, const QRectF& r, const QColor& c, qreal stroke) {
    const qreal side = std::min(r.width(), r.height());
    p.save();
    p.translate(r.center());
    // A negative angle turns anticlockwise on screen, so the chain rises to the right. Drawing
    // around the translated origin lets both links be laid out as if they were horizontal.
    p.rotate(-45);
    p.setPen(QPen(c, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const qreal length = side * 0.62, thickness = side * 0.34;
    // For a side of 20 the links span -10.2 to 2.2 and -2.2 to 10.2, so they overlap by 4.4 around
    // the centre.
    const qreal shift = side * 0.2;
    for (const qreal x : {-shift, shift}) {
        const QRectF capsule(x - length / 2, -thickness / 2, length, thickness);
        p.drawRoundedRect(capsule, thickness / 2, thickness / 2);
    }
    p.restore();
}

struct SymbolRow {
    QStringView name;
    Painter paint;
};

// A name listed here takes precedence over the icon theme. Its row in the symbol table has no icon
// name, so a row removed here leaves the symbol with nothing to draw until the table names an icon
// for it.
constexpr std::array<SymbolRow, 15> kDrawnSymbols{{
    {u"checkmark.circle.fill", paintCheckDisc},
    {u"1.circle", paintOneCircle},
    {u"briefcase", paintBriefcase},
    {u"wonsign.circle", paintWonSignCircle},
    {u"clock", paintClock},
    {u"info.circle", paintInfoCircle},
    {u"exclamationmark.circle.fill", paintExclamationDisc},
    {u"xmark.circle", paintCrossCircle},
    {u"xmark.circle.fill", paintCrossDisc},
    {u"magnifyingglass", paintMagnifyingGlass},
    {u"exclamationmark.triangle", paintTriangle},
    {u"exclamationmark.triangle.fill", paintTriangleFill},
    {u"book.closed", paintBookClosed},
    {u"doc.text.fill", paintDocTextFill},
    {u"link", paintLink},
}};

Painter drawnSymbol(const QString& name) {
    for (const auto& row : kDrawnSymbols) {
        if (row.name == name) return row.paint;
    }
    return nullptr;
}

}  // namespace

SymbolView::SymbolView(QString systemName, qreal pointSize, Tint tint, QWidget* parent, QFont::Weight weight)
    : QWidget(parent),
      m_name(std::move(systemName)),
      m_pointSize(pointSize),
      m_tint(std::move(tint)),
      m_weight(weight) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

bool SymbolView::isDrawn(const QString& systemName) {
    return drawnSymbol(systemName) != nullptr;
}

QSize SymbolView::sizeHint() const {
    // The side is a little larger than the type size: 13 gives 14.95, rounded to 15. paint() then
    // takes one unit off each edge for drawn symbols, leaving a box of 13.
    const int side = qRound(m_pointSize * 1.15);
    return {side, side};
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The tint is called on each paint, so a palette change needs no stored colour to be updated.
    // It must hold a callable, since calling an empty std::function throws.
    paint(p, QRectF(rect()), m_name, m_tint(palette()), m_pointSize, m_weight);
}

bool SymbolView::isAvailable(const QString& systemName) {
    return isDrawn(systemName) || !symbols::themeIcon(systemName).isNull();
}

namespace {

// The theme draws its line icons in one text colour (and some accents in the highlight colour),
// as the desktop recolours them for its appearance. That text colour takes the symbol's tint, so
// a symbol follows the light or dark window; every other colour of an icon stays its own.
constexpr QRgb kThemeTextColor = 0x232629;

// Expects a 32-bit premultiplied image, because it reads and writes pixels as QRgb in that form,
// and changes it in place.
void tintThemeText(QImage& image, const QColor& tint) {
    // The tolerance admits slightly different shades of the text colour, for instance reds from 11
    // to 59 around 35.
    const auto near = [](int a, int b) { return std::abs(a - b) <= 24; };
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            if (alpha == 0) continue;
            // Unpremultiplied colour of the pixel, compared with the theme's text colour.
            const QRgb plain = qUnpremultiply(line[x]);
            if (!near(qRed(plain), qRed(kThemeTextColor)) || !near(qGreen(plain), qGreen(kThemeTextColor)) ||
                !near(qBlue(plain), qBlue(kThemeTextColor)))
                continue;
            // The pixel's coverage is scaled by the tint's own alpha, which keeps edges smooth
            // under a translucent tint: 128 with a tint alpha of 128 gives 64.
            const int a = alpha * tint.alpha() / 255;
            line[x] = qPremultiply(qRgba(tint.red(), tint.green(), tint.blue(), a));
        }
    }
}

}  // namespace

void SymbolView::paint(QPainter& p, const QRectF& bounds, const QString& systemName, const QColor& color,
                       qreal pointSize, QFont::Weight weight) {
    // The painters change pen and brush freely and do not put them back. The save and the restore
    // at the end keep that from reaching the caller's painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = bounds.adjusted(1, 1, -1, -1);
    // Lighter weights draw thinner strokes, as the symbol faces do.
    const qreal stroke = std::max<qreal>(1.0, pointSize / (weight <= QFont::Light ? 16.0 : 11.0));
    if (const Painter painter = drawnSymbol(systemName)) {
        painter(p, box, color, stroke);
    } else if (const QIcon themed = symbols::themeIcon(systemName); !themed.isNull()) {
        const qreal side = std::min(bounds.width(), bounds.height());
        // The icon is requested in device pixels and drawn into a target in logical units, so it
        // stays sharp on dense screens: a side of 15 at a ratio of 2 asks for 30 pixels. A name
        // found in neither place draws nothing.
        const qreal ratio = p.device() ? std::max<qreal>(1.0, p.device()->devicePixelRatioF()) : 1.0;
        const int pixels = std::max(1, qRound(side * ratio));
        QImage image =
            themed.pixmap(QSize(pixels, pixels)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        tintThemeText(image, color);
        const QRectF target(bounds.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        p.drawImage(target, image);
    }
    p.restore();
}

}  // namespace vm
