#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "Vellumark/calendar/CalendarHeaderState.h"
#include "Vellumark/calendar/ChurchCalendarHeaderContent.h"
#include "Vellumark/common/views/LineLimitedLabel.h"

namespace vm {

class PagesChurchCalendar;

// How the badge's colour capsule is painted for a liturgical colour.
struct ChurchCalendarBadgeFill {
    QColor fill;
    QColor text;
    std::optional<QColor> border;  // a 1-point stroke; white alone has one
};
ChurchCalendarBadgeFill churchCalendarBadgeBackground(CCLiturgicalColor color, const QPalette& palette);

// The liturgical colour's name on a capsule of that colour.
class LiturgicalColorCapsule : public QWidget {
    Q_OBJECT
public:
    explicit LiturgicalColorCapsule(QWidget* parent = nullptr);

    void setColor(CCLiturgicalColor color);
    CCLiturgicalColor color() const { return m_color; }
    QString text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CCLiturgicalColor m_color = CCLiturgicalColor::notProvided;
};

// The header's badge for the coming Sunday: its date, the season line and the colour capsule;
// with only a load error, that the Sunday is being prepared and the error. Hidden while the
// calendar is off or has nothing to show; follows the settings and every new snapshot.
class UpcomingSundayBadge : public QWidget {
    Q_OBJECT
public:
    static inline const QString kIdentifier = QStringLiteral("vellumark.header.upcomingSunday");

    UpcomingSundayBadge(CalendarHeaderState& header, PagesChurchCalendar* calendar, QWidget* parent = nullptr);

    const std::optional<UpcomingSundayBadgeContent>& content() const { return m_content; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* dateLabel() const { return m_date; }
    LineLimitedLabel* seasonLabel() const { return m_season; }
    LiturgicalColorCapsule* capsule() const { return m_capsule; }

    // 44 points high with a one-line season line; a longer line wraps to a second line and
    // the badge grows to hold it.
    static constexpr int kSingleLineHeight = 44;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {250, kSingleLineHeight}; }

    void refresh();

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyVisibility();

    CalendarHeaderState& m_header;
    QPointer<PagesChurchCalendar> m_calendar;
    std::optional<UpcomingSundayBadgeContent> m_content;
    QLabel* m_title = nullptr;
    QLabel* m_date = nullptr;
    LineLimitedLabel* m_season = nullptr;
    LiturgicalColorCapsule* m_capsule = nullptr;
};

}  // namespace vm
