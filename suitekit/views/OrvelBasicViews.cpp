/*
 * Builds four small display widgets: a card, a section header, an empty state and a status line.
 * Each constructor creates its child views and layout once from the given texts, and the accessors
 * return the stored arguments without any way to change them. The card and the status line also
 * paint a rounded panel behind their children, taking colours from the current palette at each
 * paint.
 */
#include "suitekit/views/OrvelBasicViews.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "suitekit/views/OrvelViewParts.h"
#include "suitekit/views/PlatformStyle.h"

namespace vm {

using orvel::KitLabel;

OrvelCard::OrvelCard(qreal padding, QWidget* content, QWidget* parent)
    : QWidget(parent), m_padding(padding), m_content(content) {
    auto* layout = new QVBoxLayout(this);
    // Layout margins are whole numbers, so a padding of 12.5 gives margins of 13 while padding()
    // still returns 12.5.
    const int p = qRound(padding);
    layout->setContentsMargins(p, p, p, p);
    // Adding the widget to the layout makes it a child of this card, which then owns it.
    layout->addWidget(content);
}

void OrvelCard::paintEvent(QPaintEvent*) {
    orvel::paintRoundedPanel(this, OrvelStyleTokens::cardRadius, OrvelStyleTokens::surface(palette()),
                             OrvelStyleTokens::separator(palette()), 0.5);
}

OrvelSectionHeader::OrvelSectionHeader(const QString& title, std::optional<QString> subtitle, QWidget* parent)
    : QWidget(parent), m_title(title), m_subtitle(std::move(subtitle)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(
        new KitLabel(title, systemFont(24, QFont::Bold), KitLabel::Lines::wrap, KitLabel::Role::heading));
    // Reads the member, since the parameter was moved from in the initializer list.
    if (m_subtitle)
        layout->addWidget(orvel::secondaryLabel(*m_subtitle, TextStyle::callout));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // One element for assistive technology: the title names it, the subtitle describes it.
    setAccessibleName(title);
    if (m_subtitle)
        setAccessibleDescription(*m_subtitle);
}

OrvelEmptyState::OrvelEmptyState(const QString& title, const QString& detail, const QString& systemImage,
                                 QWidget* parent)
    : QWidget(parent), m_title(title), m_detail(detail), m_systemImage(systemImage) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(12);
    // Together with the stretch at the end, this keeps the column vertically centred when there is
    // height to spare.
    layout->addStretch();
    auto* symbol = new SymbolView(
        systemImage, 30, [](const QPalette& p) { return OrvelStyleTokens::accent(p); }, nullptr,
        QFont::Light);
    layout->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* titleLabel = new KitLabel(title, textStyleFont(TextStyle::title3, QFont::DemiBold));
    titleLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(titleLabel, 0, Qt::AlignHCenter);
    auto* detailLabel = orvel::secondaryLabel(detail, TextStyle::callout);
    detailLabel->setAlignment(Qt::AlignCenter);
    // Wraps within its maximum width, as a column centred in the space beside it.
    detailLabel->setMaximumWidth(kDetailMaximumWidth);
    // Lets the label grow to its maximum instead of staying at its preferred width. In a widget
    // 456 wide the margins leave 400: the label takes 380 and the two stretches share the other
    // 20.
    detailLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* detailRow = new QHBoxLayout;
    detailRow->addStretch();
    detailRow->addWidget(detailLabel, 1);
    detailRow->addStretch();
    layout->addLayout(detailRow);
    layout->addStretch();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // accessibilityLabel() reads this name back, so setting another accessible name later changes
    // its result too.
    setAccessibleName(title + QStringLiteral(". ") + detail);
}

OrvelStatusText::OrvelStatusText(const QString& message, Kind kind, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_message(message) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    // Sizes the symbol from the same text style as the message, so the two match.
    const auto callout = textStyleMetrics(TextStyle::callout).pointSize;
    // The colour is given as a function of the palette, not as a fixed value; `kind` is captured
    // by copy, so the function does not depend on the constructor's parameter staying alive.
    layout->addWidget(
        new SymbolView(symbolName(kind), callout, [kind](const QPalette& p) { return color(kind, p); }), 0,
        Qt::AlignVCenter);
    // The stretch of 1 gives the message the width the symbol leaves.
    layout->addWidget(orvel::secondaryLabel(message, TextStyle::callout), 1, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QString OrvelStatusText::symbolName(Kind kind) {
    switch (kind) {
        case Kind::progress:
            return QStringLiteral("clock");
        case Kind::error:
            return QStringLiteral("exclamationmark.triangle.fill");
        // Leaves the switch for the shared return below, which also covers a value outside the
        // enumeration.
        case Kind::info:
            break;
    }
    return QStringLiteral("info.circle");
}

QColor OrvelStatusText::color(Kind kind, const QPalette& palette) {
    switch (kind) {
        case Kind::progress:
            return standardColors::orange(palette);
        case Kind::error:
            return standardColors::red(palette);
        case Kind::info:
            break;
    }
    return standardColors::secondary(palette);
}

void OrvelStatusText::paintEvent(QPaintEvent*) {
    QColor tint = color(m_kind, palette());
    // Scales the existing alpha instead of replacing it, so a translucent colour stays
    // proportionally fainter: 1.0 becomes 0.09 and 0.5 becomes 0.045.
    tint.setAlphaF(tint.alphaF() * 0.09f);
    // Qt paints a parent before its children, so the symbol and message appear on top of the
    // panel.
    orvel::paintRoundedPanel(this, 9, tint);
}

}  // namespace vm
