/*
 * Draws the coming Sunday's badge and its colour capsule. A change of the calendar settings or a
 * new calendar snapshot leads to refresh, which derives the content anew, decides visibility and
 * only then fills the labels, the capsule and the spoken name. The capsule takes its fill, text
 * and border colours from one function of liturgical colour and palette.
 */
#include "Vellumark/calendar/views/UpcomingSundayBadge.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "Vellumark/calendar/PagesChurchCalendar.h"
#include "Vellumark/common/views/ViewParts.h"

namespace vm {

namespace {

// Scales the alpha the colour already has rather than setting it: a colour at 0.5 with opacity
// 0.75 ends at 0.375.
QColor withOpacity(QColor color, qreal opacity) {
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

// The desktop's purple, which the shared colours do not name.
QColor systemPurple(const QPalette& palette) {
    // The hex values carry no alpha; fromRgb ignores that and yields an opaque colour.
    return QColor::fromRgb(standardColors::isDark(palette) ? 0xBF5AF2 : 0xAF52DE);
}

}  // namespace

// White and black name their text colour outright, since their fills do not follow the palette;
// the others use the palette's primary text. A colour that was not provided, or a value outside
// the enum, gets the faint neutral fill.
ChurchCalendarBadgeFill churchCalendarBadgeBackground(CCLiturgicalColor color, const QPalette& palette) {
    const QColor primary = viewParts::primary(palette);
    switch (color) {
    case CCLiturgicalColor::white:
        return {Qt::white, Qt::black, viewParts::secondary(palette, 0.45)};
    case CCLiturgicalColor::green:
        return {withOpacity(viewParts::green(palette), 0.75), primary, std::nullopt};
    case CCLiturgicalColor::purple:
        return {withOpacity(systemPurple(palette), 0.75), primary, std::nullopt};
    case CCLiturgicalColor::red:
        return {withOpacity(standardColors::red(palette), 0.75), primary, std::nullopt};
    case CCLiturgicalColor::black:
        return {withOpacity(Qt::black, 0.8), Qt::white, std::nullopt};
    case CCLiturgicalColor::notProvided:
        break;
    }
    return {viewParts::secondary(palette, 0.12), primary, std::nullopt};
}

// ---- LiturgicalColorCapsule

namespace {
constexpr int kCapsuleHorizontalPadding = 7;
constexpr int kCapsuleVerticalPadding = 2;
QFont capsuleFont() {
    return systemFont(10, QFont::DemiBold);
}
}  // namespace

LiturgicalColorCapsule::LiturgicalColorCapsule(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("liturgicalColorCapsule"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(capsuleFont());
}

// The name sets the width, so a new colour needs a new layout as well as a repaint.
void LiturgicalColorCapsule::setColor(CCLiturgicalColor color) {
    m_color = color;
    setAccessibleName(text());
    updateGeometry();
    update();
}

QString LiturgicalColorCapsule::text() const {
    return displayName(m_color);
}

QSize LiturgicalColorCapsule::sizeHint() const {
    const QFontMetrics metrics(font());
    // Padding counts on both sides: a name 20 pixels wide asks for 20 + 2 × 7 = 34.
    return {metrics.horizontalAdvance(text()) + 2 * kCapsuleHorizontalPadding,
            metrics.height() + 2 * kCapsuleVerticalPadding};
}

void LiturgicalColorCapsule::paintEvent(QPaintEvent*) {
    const ChurchCalendarBadgeFill look = churchCalendarBadgeBackground(m_color, palette());
    // Half the height makes the ends full semicircles.
    const qreal radius = height() / 2.0;
    viewParts::paintRoundedRect(this, rect(), radius, look.fill, look.border.value_or(Qt::transparent), 1.0);
    // Begun only after the rounded rectangle is painted: a widget takes one active painter at a
    // time.
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(look.text);
    p.drawText(rect(), Qt::AlignCenter, text());
}

// ---- UpcomingSundayBadge

UpcomingSundayBadge::UpcomingSundayBadge(CalendarHeaderState& header, PagesChurchCalendar* calendar,
                                         QWidget* parent)
    : QWidget(parent), m_header(header), m_calendar(calendar) {
    setObjectName(kIdentifier);
    setMinimumWidth(250);
    setMaximumWidth(380);
    setMinimumHeight(kSingleLineHeight);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The season line may wrap, so the height depends on the width; without this flag the layout
    // would not ask for it.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    m_title = viewParts::label(QString(), systemFont(12, QFont::DemiBold));
    m_title->setObjectName(QStringLiteral("upcomingSundayTitle"));
    // The system face's digits are already of one width, so the date does not jitter.
    m_date = viewParts::label(QString(), systemFont(12));
    m_date->setObjectName(QStringLiteral("upcomingSundayDate"));
    top->addWidget(m_title, 0, Qt::AlignVCenter);
    top->addWidget(m_date, 0, Qt::AlignVCenter);
    top->addStretch(1);
    column->addLayout(top);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    m_season = new LineLimitedLabel(systemFont(13, QFont::Medium), 2);
    m_season->setObjectName(QStringLiteral("upcomingSundaySeason"));
    m_season->setHeightFollowsWidth(true);
    m_capsule = new LiturgicalColorCapsule;
    bottom->addWidget(m_season, 0, Qt::AlignVCenter);
    bottom->addWidget(m_capsule, 0, Qt::AlignVCenter);
    bottom->addStretch(1);
    column->addLayout(bottom, 1);

    connect(&header, &StateSlice::changed, this, [this](const QString& field) {
        if (field == QLatin1String("churchCalendarSettings")) refresh();
    });
    if (calendar) connect(calendar, &PagesChurchCalendar::snapshotChanged, this, &UpcomingSundayBadge::refresh);
    refresh();
}

QSize UpcomingSundayBadge::sizeHint() const {
    const int ideal = 310;
    // The height is worked out at a width of 310, where a layout needing 40 is raised to 44 and
    // one needing 58 stays 58.
    return {ideal, std::max(kSingleLineHeight, layout()->totalHeightForWidth(ideal))};
}

void UpcomingSundayBadge::refresh() {
    // The calendar is held by a QPointer and may be null or already gone, in which case snapshot
    // and error are both empty.
    m_content = upcomingSundayBadgeContent(m_header.churchCalendarSettings(),
                                           m_calendar ? m_calendar->snapshot() : std::nullopt,
                                           m_calendar ? m_calendar->loadError() : std::nullopt);
    applyVisibility();
    // Empty content leaves the old texts in the hidden labels.
    if (!m_content) return;
    m_title->setText(m_content->title);
    m_date->setText(m_content->dateText);
    m_season->setText(m_content->seasonLine);
    m_capsule->setVisible(m_content->color.has_value());
    if (m_content->color) m_capsule->setColor(*m_content->color);
    // One element for assistive technology: everything the badge says, in reading order.
    QStringList spoken{m_content->title, m_content->dateText, m_content->seasonLine};
    if (m_content->color) spoken << displayName(*m_content->color);
    setAccessibleName(spoken.join(QLatin1Char(' ')));
}

void UpcomingSundayBadge::applyVisibility() {
    // No badge leaves the header's Sunday place empty. A badge not yet in the header is left
    // alone: showing it would open it as a window of its own.
    if (parentWidget()) setVisible(m_content.has_value());
}

void UpcomingSundayBadge::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A badge built without a parent had its visibility skipped; it is applied once a parent is
    // set.
    if (event->type() == QEvent::ParentChange) applyVisibility();
}

}  // namespace vm
