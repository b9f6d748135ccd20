/*
 * Answers church calendar Bible requests with either the rendered text of the whole range or just
 * its first verse. Both lookups pass the same checks first, then ask the sermon data service to
 * render. Errors come back as a lookup value with a kind and a message: unavailable for a request
 * or verse that cannot be served, failed for a service or rendering error. A first verse must also
 * pass its content quality notices before it counts as available.
 */
#include "Vellumark/calendar/PagesChurchCalendarBibleProvider.h"

namespace vm::PagesChurchCalendarBibleProvider {

namespace {

using Kind = PagesChurchCalendarBibleLookup::Kind;

// The checks both lookups start with: a known translation, some ranges, a started service.
struct Checked {
    BibleTranslation translation;
    // Borrowed from the service the caller passed in, so it is used only within that call.
    SermonDataService* service = nullptr;
};
// The request is judged before the service, so an unknown translation or empty ranges give
// unavailable even when the service never started.
std::expected<Checked, PagesChurchCalendarBibleLookup> check(const CCBibleRequest& request,
                                                              const SharedSermonDataService& service) {
    const auto translation = bibleTranslationFromRawValue(request.translationID);
    if (!translation) return std::unexpected(PagesChurchCalendarBibleLookup{Kind::unavailable, {}, {}, kUnknownTranslation});
    if (request.ranges.isEmpty()) return std::unexpected(PagesChurchCalendarBibleLookup{Kind::unavailable, {}, {}, kNoRanges});
    if (!service)
        return std::unexpected(
            PagesChurchCalendarBibleLookup{Kind::failed, {}, {}, kServiceNotStarted + service.error().description()});
    return Checked{*translation, service->get()};
}

PagesChurchCalendarTopVerseLookup topFailure(Kind kind, QString message) {
    return {kind, std::nullopt, std::move(message)};
}

}  // namespace

PagesChurchCalendarBibleLookup resolve(const CCBibleRequest& request, const SharedSermonDataService& service) {
    const auto checked = check(request, service);
    if (!checked) return checked.error();
    auto rendered = checked->service->renderedBibleText(request.ranges, checked->translation, true);
    if (!rendered) return {Kind::failed, {}, {}, rendered.error().description()};
    return {Kind::available, std::move(*rendered), rawValue(checked->translation), {}};
}

PagesChurchCalendarTopVerseLookup resolveTopVerse(const CCBibleRequest& request,
                                                  const SharedSermonDataService& service) {
    const auto checked = check(request, service);
    // The two lookups are different types, so only the kind and message carry over.
    if (!checked) return topFailure(checked.error().kind, checked.error().message);
    auto verse = checked->service->renderedFirstBibleVerse(request.ranges, checked->translation);
    if (!verse) {
        // A verse printed together with its neighbours is a refusal, not a fault.
        const Kind kind = verse.error().is<PagesChurchCalendarTopVerseError>() ? Kind::unavailable : Kind::failed;
        return topFailure(kind, verse.error().description());
    }
    return topVerseLookup(std::move(*verse), rawValue(checked->translation));
}

// A confirmed omission is looked for across all notices first, so its message wins even when an
// earlier notice blocks export.
PagesChurchCalendarTopVerseLookup topVerseLookup(SermonDataService::ChurchCalendarFirstVerse verse,
                                                 const QString& translationName) {
    // This refers into the verse, so the notices must be read before the material is moved out
    // below.
    const QList<BibleContentQualityNotice>& notices = verse.material.contentQualityNotices;
    for (const auto& notice : notices) {
        if (notice.state == BibleContentQualityState::confirmedOmission)
            return topFailure(Kind::unavailable,
                              notice.message() +
                                  QStringLiteral(". 상단에 표시할 실제 한 절 본문이 없습니다. 전체 읽기에서 원래 "
                                                 "범위를 확인해 주세요."));
    }
    const bool blocks = std::any_of(notices.cbegin(), notices.cend(),
                                    [](const BibleContentQualityNotice& notice) { return notice.blocksExport; });
    if (blocks) {
        // One blocking notice is enough to refuse, but the message lists all of them: with one
        // blocking and one harmless notice, both texts appear, joined by " · ".
        QStringList messages;
        for (const auto& notice : notices) messages << notice.message();
        return topFailure(Kind::unavailable,
                          QStringLiteral("본문 상태 확인이 필요합니다. ") + messages.join(QStringLiteral(" · ")));
    }
    // Notices that do not block stay in the material handed on.
    return {Kind::available,
            PagesChurchCalendarTopVerse{std::move(verse.identifier), std::move(verse.material), translationName},
            {}};
}

}  // namespace vm::PagesChurchCalendarBibleProvider
