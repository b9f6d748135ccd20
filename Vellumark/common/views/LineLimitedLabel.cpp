/*
 * Lays out and paints a text in a limited number of lines. linesFor() does the wrapping and
 * cutting for painting, for shownLines() and for heightForWidth(), so the measured height and the
 * drawn lines follow the same rules. Nothing is cached: each call lays the text out again from the
 * current font and size.
 */
#include "Vellumark/common/views/LineLimitedLabel.h"

#include <QPainter>
#include <QTextLayout>

namespace vm {

LineLimitedLabel::LineLimitedLabel(const QFont& font, int maximumLines, QWidget* parent)
    : QWidget(parent), m_maximumLines(std::max(1, maximumLines)) {
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void LineLimitedLabel::setText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    setToolTip(text);
    setAccessibleName(text);
    // The size hint depends on the text, so the layout has to ask again.
    updateGeometry();
    update();
}

QStringList LineLimitedLabel::linesFor(int width, int height) const {
    const QFontMetrics metrics(font());
    // With a line spacing of 16 and a limit of 3, a height of 40 gives 2 lines and 100 gives 3; a
    // height under 16 still gives one.
    const int fitting = std::clamp(height / std::max(1, metrics.lineSpacing()), 1, m_maximumLines);
    QTextLayout layout(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With room for two lines, the first is stored as wrapped and the second takes this
        // branch. A text that ends sooner never reaches it and yields fewer lines.
        if (lines.size() + 1 == fitting) {
            // The last line that fits holds the rest of the text, cut at the tail.
            lines << metrics.elidedText(m_text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        lines << m_text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QStringList LineLimitedLabel::shownLines() const {
    return linesFor(width(), height());
}

void LineLimitedLabel::setHeightFollowsWidth(bool follows) {
    if (follows == m_followsWidth) return;
    m_followsWidth = follows;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(follows);
    setSizePolicy(policy);
    updateGeometry();
}

int LineLimitedLabel::heightForWidth(int width) const {
    if (!m_followsWidth) return QWidget::heightForWidth(width);
    const int spacing = QFontMetrics(font()).lineSpacing();
    // Offering the height of the full limit leaves only the text and the width to decide the
    // count: two lines at a spacing of 16 give 32.
    return int(linesFor(width, spacing * m_maximumLines).size()) * spacing;
}

QSize LineLimitedLabel::sizeHint() const {
    // Ideally the whole text on one line.
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_text) + 1, metrics.lineSpacing()};
}

QSize LineLimitedLabel::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    // One ellipsis wide and one line high, so a layout may squeeze the label far below its text.
    return {metrics.horizontalAdvance(QStringLiteral("…")), metrics.lineSpacing()};
}

void LineLimitedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    const int spacing = QFontMetrics(font()).lineSpacing();
    int y = 0;
    for (const QString& line : shownLines()) {
        p.drawText(QRect(0, y, width(), spacing), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += spacing;
    }
}

}  // namespace vm
