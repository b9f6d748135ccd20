/*
 * Turns a typed Bible reference into a heading with body text, and lists the chapters and verses
 * of a translation's books. renderPassage does the shared work: it resolves the book name, parses
 * the rest, checks that the passage exists, gathers its verse units and lays them out.
 * renderedBibleText hands on the whole result, while bibleVerseText keeps only the first verse
 * line. The first step that fails ends the work with an error. bibleQuickBooks takes a separate
 * path and reads the loaded index directly.
 */
#include <QRegularExpression>

#include "Vellumark/sermon/BibleTextLayout.h"
#include "Vellumark/sermon/SermonDataService.h"

namespace vm {

namespace {

using bibletext::VerseUnit;

// Also makes the lookup keys of book.chapters, which are decimal strings.
QString number(qint64 value) {
    return QString::number(value);
}

// The reference form inside the heading's brackets.
QString referenceForm(const BibleBook& book, const SermonDataService::BibleSelection& selection, qint64 low,
                      qint64 high, BibleReferenceDisplayStyle style, BibleTranslation translation) {
    using Kind = SermonDataService::BibleSelection::Kind;
    // Compact wins over the translation: Latin forms are considered only for the full style. With
    // the short name 창 the compact form is 창11:1-2, without a space, while the full Korean form is
    // 창세기 11장 1절 ~ 2절.
    const bool compact = style == BibleReferenceDisplayStyle::compact;
    const bool latin = !compact && usesLatinReferenceForms(translation);
    const QString name = compact ? book.short_ : book.name + QLatin1Char(' ');
    // A chapter selection does not read low and high, so its caller may pass zeros. Chapters 1 to
    // 3 give 창세기 1장 ~ 3장 in the full Korean form.
    if (selection.kind == Kind::chapters) {
        const qint64 a = selection.firstChapter;
        const qint64 b = selection.lastChapter;
        if (compact || latin)
            return a == b ? name + number(a) : name + number(a) + QLatin1Char('-') + number(b);
        return a == b ? name + number(a) + QStringLiteral("장")
                      : name + number(a) + QStringLiteral("장 ~ ") + number(b) + QStringLiteral("장");
    }
    // The verses come from low and high, not from the selection, because a merged verse can make
    // the shown range wider than the one asked for.
    const qint64 c = selection.firstChapter;
    if (compact || latin) {
        const QString verses = low == high ? number(low) : number(low) + QLatin1Char('-') + number(high);
        return name + number(c) + QLatin1Char(':') + verses;
    }
    const QString verses = low == high
                               ? number(low) + QStringLiteral("절")
                               : number(low) + QStringLiteral("절 ~ ") + number(high) + QStringLiteral("절");
    return name + number(c) + QStringLiteral("장 ") + verses;
}

// The two number settings matter only for prose; the verse list is built without looking at them.
struct BodySettings {
    BibleBodyDisplayStyle body = BibleBodyDisplayStyle::verseList;
    bool numbers = false;
    BibleContinuousVerseNumberStyle numberStyle = BibleContinuousVerseNumberStyle::verseSuffix;
};

// Appends the units as verse lines or as prose; prose labels get their UTF-16 ranges.
void appendBody(QString& text, QList<TextRange>& ranges, const QList<VerseUnit>& units,
                const BodySettings& settings) {
    if (settings.body == BibleBodyDisplayStyle::verseList) {
        text += bibletext::verseList(units);
        return;
    }
    for (qsizetype i = 0; i < units.size(); ++i) {
        const VerseUnit& unit = units[i];
        if (i > 0) text += QLatin1Char(' ');
        if (settings.numbers) {
            // A unit that covers several verses gets one label for all of them, such as 4-5절.
            QString label = number(unit.startVerse);
            if (unit.endVerse != unit.startVerse) label += QLatin1Char('-') + number(unit.endVerse);
            switch (settings.numberStyle) {
                case BibleContinuousVerseNumberStyle::verseSuffix:
                    label += QStringLiteral("절");
                    break;
                case BibleContinuousVerseNumberStyle::period:
                    label += QLatin1Char('.');
                    break;
                case BibleContinuousVerseNumberStyle::numberOnly:
                    break;
            }
            // The range must be recorded before the label is appended, while text.size() is still
            // the label's start. At size 10 the label 4-5절 gives {10, 4}; the space after it is
            // left out. Offsets count from the start of the whole text, so the heading has to be
            // in place already, and putting anything in front later would shift them.
            ranges.append(TextRange{text.size(), label.size()});
            text += label + QLatin1Char(' ');
        }
        text += unit.text;
    }
}

struct Passage {
    RenderedBibleText rendered;
    QString firstVerseLine;  // of the first unit, in the verse-list layout
};

// Returns the whole passage or an error: when a later chapter fails, the text already built for
// earlier chapters is dropped.
Result<Passage> renderPassage(SermonDataService& service, const QString& reference,
                              BibleTranslation translation, BibleReferenceDisplayStyle referenceStyle,
                              bool includesTranslationName, const BodySettings& settings) {
    auto loaded = service.bibleIndex(translation);
    if (!loaded) return std::unexpected(loaded.error());
    const BibleIndex& index = **loaded;
    const QString displayName = rawValue(translation);
    QString rest;
    // The patterns that later read rest allow no white space, so the reference is compacted before
    // the name is split off. 창세기 11장 1-2절 leaves 11장1-2절 in rest.
    const BibleIndex::Alias* alias =
        bibletext::bookAlias(index, SermonDataService::compact(reference), &rest);
    if (!alias) {
        return std::unexpected(sermonLookupError(
            displayName +
            QStringLiteral("에서 성경 이름을 찾지 못했습니다. 예: 창세기 11장 1-2절 또는 Gen 11:1-2")));
    }
    const QString selectionFormat = QStringLiteral(
        "성경 형식을 확인해 주세요. 예: 창세기 1장, 창세기 1장~3장, 창세기 11장 1-2절 또는 창 11:1-2");
    // "1:1,3" would otherwise read as verse 13, "1,3장" as chapter 13.
    if (bibletext::hasCommaBetweenDigits(reference))
        return std::unexpected(sermonLookupError(selectionFormat));
    const auto selection = SermonDataService::parseBibleSelection(rest);
    if (!selection) return std::unexpected(selection.error());
    const BibleBook& book = alias->book;
    const auto unitsOf = [&](qint64 chapter, const QList<qint64>& verses) {
        return SermonDataService::verseUnits(book, chapter, verses, translation, index.rawGaps,
                                             index.contentQuality);
    };
    // The ending is joined directly to the chapter number, so it has to begin with 장.
    const auto noBody = [&](qint64 chapter, const QString& ending) {
        return std::unexpected(sermonLookupError(displayName + QStringLiteral(" 원본에는 ") + book.name +
                                                 QLatin1Char(' ') + number(chapter) + ending));
    };

    Passage passage;
    RenderedBibleText& rendered = passage.rendered;
    QList<VerseUnit> allUnits;
    if (selection->kind == SermonDataService::BibleSelection::Kind::chapters) {
        const qint64 a = selection->firstChapter;
        const qint64 b = selection->lastChapter;
        if (a < 1 || b < a)
            return std::unexpected(
                sermonLookupError(QStringLiteral("끝 장은 시작 장보다 크거나 같아야 합니다.")));
        const auto highest = bibletext::highestChapterNumber(book);
        // A book with fewer chapters than the range asks for cannot hold them all, which also
        // bounds the loop below by the size of the book. With chapters 1, 2 and 5 stored, 1 to 5
        // is refused here, as 5 - 1 >= 3. The subtraction cannot overflow, since a is at least 1
        // and b is not below a.
        if (!highest || *highest < b || b - a >= qint64(book.chapters.size())) {
            return std::unexpected(sermonLookupError(
                QStringLiteral("존재하지 않는 장 범위입니다. 해당 성경의 마지막 장을 확인해 주세요.")));
        }
        rendered.text = bibletext::heading(referenceForm(book, *selection, 0, 0, referenceStyle, translation),
                                           translation, includesTranslationName);
        // A single chapter follows the heading on the next line. Several are set apart by a blank
        // line, and each gets its own bracketed title.
        const QString separator = a == b ? QStringLiteral("\n") : QStringLiteral("\n\n");
        for (qint64 c = a; c <= b; ++c) {
            // The highest chapter number does not prove that there are no gaps. With chapters 1,
            // 2, 4 and 5 stored, the range 2 to 4 passes the test above and stops here at 3.
            if (!book.chapters.contains(number(c))) {
                return std::unexpected(sermonLookupError(displayName + QLatin1Char(' ') + book.name +
                                                         QStringLiteral("에는 ") + number(c) +
                                                         QStringLiteral("장이 없습니다.")));
            }
            const QList<qint64> verses = SermonDataService::availableVerseNumbers(book, c);
            // A chapter that exists but holds no verses gets its own message, apart from a chapter
            // that is absent.
            if (verses.isEmpty()) return noBody(c, QStringLiteral("장의 본문이 없습니다."));
            const auto units = unitsOf(c, verses);
            if (!units) return std::unexpected(units.error());
            rendered.text += separator;
            if (a != b)
                rendered.text +=
                    QLatin1Char('[') + book.name + QLatin1Char(' ') + number(c) + QStringLiteral("장]\n");
            appendBody(rendered.text, rendered.continuousVerseNumberRanges, *units, settings);
            allUnits += *units;
            if (c == b) break;  // no step past the largest integer
        }
    } else {
        const qint64 c = selection->firstChapter;
        const qint64 first = selection->firstVerse;
        const qint64 last = selection->lastVerse;
        if (first < 1 || last < first)
            return std::unexpected(
                sermonLookupError(QStringLiteral("끝 절은 시작 절보다 크거나 같아야 합니다.")));
        // The range is tested before numbersFrom is called, so an absurdly long one fails without
        // being expanded into a list.
        if (!bibletext::coversAll(SermonDataService::availableVerseNumbers(book, c), first, last)) {
            return std::unexpected(sermonLookupError(
                QStringLiteral("존재하지 않는 장·절 범위입니다. 해당 장의 마지막 절을 확인해 주세요.")));
        }
        const auto units = unitsOf(c, bibletext::numbersFrom(first, last));
        if (!units) return std::unexpected(units.error());
        // Must come before the first() calls below, which need at least one unit.
        if (units->isEmpty()) return noBody(c, QStringLiteral("장의 선택한 본문이 없습니다."));
        // The heading names what the units really cover. If the unit returned for verse 5 spans
        // 4-5, low becomes 4 and high 5. All units are scanned, so their order does not matter.
        qint64 low = units->first().startVerse;
        qint64 high = units->first().endVerse;
        for (const VerseUnit& unit : *units) {
            low = std::min(low, unit.startVerse);
            high = std::max(high, unit.endVerse);
        }
        rendered.text =
            bibletext::heading(referenceForm(book, *selection, low, high, referenceStyle, translation),
                               translation, includesTranslationName) +
            QLatin1Char('\n');
        appendBody(rendered.text, rendered.continuousVerseNumberRanges, *units, settings);
        allUnits = *units;
    }
    // Notices are taken over the units of all chapters together, so one whose ID occurs in several
    // chapters is listed once.
    rendered.contentQualityNotices = bibletext::firstNoticeOfEachID(allUnits);
    rendered.hasActualBibleBody = bibletext::anyOriginalBody(allUnits);
    // Set whatever body style was asked for, because bibleVerseText depends on it. It stays empty
    // when there are no units.
    if (!allUnits.isEmpty()) passage.firstVerseLine = bibletext::verseLine(allUnits.first());
    return passage;
}

}  // namespace

Result<RenderedBibleText> SermonDataService::renderedBibleText(
    const QString& reference, BibleTranslation translation, BibleReferenceDisplayStyle referenceStyle,
    bool includesTranslationName, BibleBodyDisplayStyle bodyStyle, bool includesVerseNumbersInContinuousText,
    BibleContinuousVerseNumberStyle continuousVerseNumberStyle) {
    // Not const, so that the rendered text can be moved out below instead of copied.
    auto passage =
        renderPassage(*this, reference, translation, referenceStyle, includesTranslationName,
                      {bodyStyle, includesVerseNumbersInContinuousText, continuousVerseNumberStyle});
    if (!passage) return std::unexpected(passage.error());
    return std::move(passage->rendered);
}

// Only firstVerseLine is used; the heading and body are built and dropped, so the style arguments
// do not affect the result. The reference is still checked in full, and a range with a missing
// verse fails even though one line is wanted.
Result<QString> SermonDataService::bibleVerseText(const QString& reference, BibleTranslation translation) {
    const auto passage =
        renderPassage(*this, reference, translation, BibleReferenceDisplayStyle::full, true,
                      {BibleBodyDisplayStyle::verseList, true, BibleContinuousVerseNumberStyle::verseSuffix});
    if (!passage) return std::unexpected(passage.error());
    // The first verse line, read up to its first newline as the header shows one line. For a
    // range of chapters that is the line after the first chapter's title, not the blank line
    // that follows the heading.
    if (passage->firstVerseLine.isEmpty()) {
        return std::unexpected(sermonLookupError(rawValue(translation) +
                                                 QStringLiteral("에서 해당 구절의 본문을 찾지 못했습니다.")));
    }
    static const QRegularExpression leadingNumber(QStringLiteral("^[0-9]+\\.\\s*"),
                                                  QRegularExpression::UseUnicodePropertiesOption);
    // The line is cut before the number is removed. In the other order, the \s* of the pattern
    // could run over a newline after the number and pull up the second line. A line such as "16.
    // text" becomes "text".
    return passage->firstVerseLine.section(QLatin1Char('\n'), 0, 0).remove(leadingNumber);
}

Result<QList<BibleQuickBook>> SermonDataService::bibleQuickBooks(BibleTranslation translation) {
    const auto loaded = bibleIndex(translation);
    if (!loaded) return std::unexpected(loaded.error());
    const bool separateApocrypha = hasSeparateApocryphaSection(translation);
    QList<BibleQuickBook> books;
    const QList<BibleBook>& library = (*loaded)->library.books;
    for (qsizetype i = 0; i < library.size(); ++i) {
        const BibleBook& book = library[i];
        BibleQuickBook quick;
        quick.name = book.name;
        quick.short_ = book.short_;
        // The testament follows from the position in the library, so the books must be stored in
        // canon order: indexes 0 to 38 are old and 39 to 65 new. Index 66 and above are apocrypha
        // where the translation keeps them apart, and otherwise count as old.
        if (separateApocrypha && i > 65)
            quick.testament = BibleTestament::apocrypha;
        else if (i >= 39 && i <= 65)
            quick.testament = BibleTestament::new_;
        else
            quick.testament = BibleTestament::old;
        // Chapters whose key is not a number, or that hold no verses, are left out. The book
        // itself is still listed, even if no chapter remains.
        for (auto chapter = book.chapters.constBegin(); chapter != book.chapters.constEnd(); ++chapter) {
            const auto chapterNumber = bibleNumberKey(chapter.key());
            if (!chapterNumber) continue;
            const QList<qint64> verses = availableVerseNumbers(book, *chapterNumber);
            if (!verses.isEmpty()) quick.versesByChapter.insert(*chapterNumber, verses);
        }
        books.append(std::move(quick));
    }
    return books;
}

}  // namespace vm
