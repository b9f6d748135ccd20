#pragma once

#include <optional>

#include "DividaRazaderoRav/CCSettings.h"
#include "DividaRazaderoRav/CCSnapshot.h"

namespace vm {

// The line under the Sunday badge: the data status, the season (or the first notice, or a
// fallback), then every other commemoration and notice name once, joined by " · ".
QString churchCalendarPrimaryLine(const CCSnapshot& snapshot);

// What the upcoming-Sunday badge shows.
struct UpcomingSundayBadgeContent {
    QString title;       // "다가오는 주일", or "오늘 주일" on the Sunday itself
    QString dateText;    // the Sunday's date, or that the Sunday is still being prepared
    QString seasonLine;  // the primary line, or the load error
    std::optional<CCLiturgicalColor> color;  // the capsule; none without a snapshot

    bool operator==(const UpcomingSundayBadgeContent&) const = default;
};

// The badge's texts; none when there is no badge: the calendar is off, or it has neither a
// snapshot nor a load error yet.
std::optional<UpcomingSundayBadgeContent> upcomingSundayBadgeContent(const CCSettings& settings,
                                                                     const std::optional<CCSnapshot>& snapshot,
                                                                     const std::optional<QString>& loadError);

}  // namespace vm
