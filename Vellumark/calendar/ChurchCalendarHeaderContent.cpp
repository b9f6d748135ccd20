/*
 * Builds the calendar texts of the header from a snapshot, the settings and a load error, keeping
 * no state. The badge function decides whether there is a badge at all and takes its season line
 * from the primary-line function, or from the error when there is no snapshot.
 */
#include "Vellumark/calendar/ChurchCalendarHeaderContent.h"

#include <QStringList>

#include "platform/core/Unicode.h"

namespace vm {

QString churchCalendarPrimaryLine(const CCSnapshot& snapshot) {
    QStringList noticeNames;
    for (const auto& notice : snapshot.auxiliaryNotices) noticeNames << notice.observance.name;

    QString base = snapshot.baseSeason;
    if (base.isEmpty()) {
        // A notice name promoted here comes up again among the extras, where the taken list drops
        // it.
        const auto firstNamed = std::find_if(noticeNames.cbegin(), noticeNames.cend(),
                                             [](const QString& name) { return !name.isEmpty(); });
        base = firstNamed != noticeNames.cend() ? *firstNamed : QStringLiteral("날짜별 절기명 없음");
    }

    QStringList parts{snapshot.dataStatusLabel(), base};
    // Names are compared as text, under canonical equivalence.
    QStringList taken{unicode::nfc(base)};
    // Commemorations go ahead of notices, so a name found in both keeps its earlier place.
    QStringList extras;
    for (const auto& observance : snapshot.commemorations) extras << observance.name;
    extras += noticeNames;
    for (const QString& name : std::as_const(extras)) {
        const QString key = unicode::nfc(name);
        if (name.isEmpty() || taken.contains(key)) continue;
        taken << key;
        parts << name;
    }
    // Removes an empty status label, which would otherwise leave a leading separator; the other
    // parts are non-empty by now.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" · "));
}

std::optional<UpcomingSundayBadgeContent> upcomingSundayBadgeContent(const CCSettings& settings,
                                                                     const std::optional<CCSnapshot>& snapshot,
                                                                     const std::optional<QString>& loadError) {
    if (!settings.isEnabled) return std::nullopt;
    if (snapshot) {
        // On the Sunday itself the badge says so rather than calling today "coming".
        return UpcomingSundayBadgeContent{snapshot->sundayLabel(), snapshot->sunday.displayString(),
                                          churchCalendarPrimaryLine(*snapshot), snapshot->color};
    }
    // Reached only without a snapshot: when both exist, the snapshot wins and the error stays
    // hidden.
    if (loadError)
        return UpcomingSundayBadgeContent{QStringLiteral("다가오는 주일"), QStringLiteral("주일 정보를 준비하고 있습니다"),
                                          *loadError, std::nullopt};
    return std::nullopt;
}

}  // namespace vm
