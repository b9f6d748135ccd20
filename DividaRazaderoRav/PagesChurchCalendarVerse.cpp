/*
 * Compares verse identifiers and builds the Korean reference, the preview key and the merged-verse
 * message from their stored fields, using the numbers as given.
 */
#include "DividaRazaderoRav/PagesChurchCalendarVerse.h"

#include "DividaRazaderoRav/CCCanonical.h"

using namespace Qt::StringLiterals;

namespace vm {

bool PagesChurchCalendarVerseIdentifier::operator==(const PagesChurchCalendarVerseIdentifier& o) const {
    return cc::sameText(bookID, o.bookID) && cc::sameText(bookName, o.bookName) && chapter == o.chapter &&
           verse == o.verse;
}

QString PagesChurchCalendarVerseIdentifier::reference() const {
    return u"%1 %2장 %3절"_s.arg(bookName).arg(chapter).arg(verse);
}

QString PagesChurchCalendarVerseIdentifier::previewID(const QString& translationID) const {
    // Both texts go in through one arg call, so a "%2" inside translationID is not replaced by
    // bookID.
    return u"%1|%2|%3|%4"_s.arg(translationID, bookID).arg(chapter).arg(verse);
}

QString PagesChurchCalendarTopVerseError::description() const {
    return u"%1 %2장 %3-%4절은 원본에서 합절 본문이므로 한 절로 분리해 표시할 수 없습니다. 전체 읽기에서 원래 범위를 확인해 주세요."_s
        .arg(bookName)
        .arg(chapter)
        .arg(startVerse)
        .arg(endVerse);
}

}  // namespace vm
