#pragma once

#include <optional>

#include "DividaRazaderoRav/CCSettings.h"
#include "DividaRazaderoRav/PagesChurchCalendarVerse.h"
#include "Vellumark/sermon/SermonDataService.h"

namespace vm {

// A calendar reading's first verse, as the header shows it.
struct PagesChurchCalendarTopVerse {
    PagesChurchCalendarVerseIdentifier identifier;
    RenderedBibleText material;
    QString translationName;
};

// Outcomes of a lookup: the text, or a finished message. "Unavailable" means the reading
// cannot be shown in this form and nothing is broken; "failed" means something went wrong.
struct PagesChurchCalendarBibleLookup {
    enum class Kind { available, unavailable, failed };
    Kind kind = Kind::unavailable;
    RenderedBibleText material;  // available
    QString translationName;     // available
    QString message;             // unavailable and failed
};

struct PagesChurchCalendarTopVerseLookup {
    using Kind = PagesChurchCalendarBibleLookup::Kind;
    Kind kind = Kind::unavailable;
    std::optional<PagesChurchCalendarTopVerse> verse;  // available
    QString message;                                  // unavailable and failed
};

// Bible text of a calendar reading from the shared sermon data. Never fails: every outcome is a
// value. Assumes the translation's Bible was prepared; callers show "preparing" until then.
namespace PagesChurchCalendarBibleProvider {

inline const QString kUnknownTranslation = QStringLiteral("선택한 성경 번역본을 Vellumark에서 찾지 못했습니다.");
inline const QString kNoRanges = QStringLiteral("교회력 읽기 범위가 제공되지 않았습니다.");
inline const QString kServiceNotStarted = QStringLiteral("성경 자료 서비스를 시작하지 못했습니다: ");

// The whole reading, every range rendered and joined, with the translation's name.
PagesChurchCalendarBibleLookup resolve(const CCBibleRequest& request, const SharedSermonDataService& service);
// The first verse of the first range alone.
PagesChurchCalendarTopVerseLookup resolveTopVerse(const CCBibleRequest& request,
                                                  const SharedSermonDataService& service);
// The checks of a first verse's content-quality notices: a confirmed omission, then any notice
// that blocks export, make it unavailable; otherwise it is shown, its other notices riding along.
PagesChurchCalendarTopVerseLookup topVerseLookup(SermonDataService::ChurchCalendarFirstVerse verse,
                                                 const QString& translationName);

}  // namespace PagesChurchCalendarBibleProvider

}  // namespace vm
