#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <functional>
#include <optional>

#include "Vellumark/tools/LocalEditingTool.h"

namespace vm {

class Clock;

// The Bible reference normalisation of the sermon data service: the text with every
// reference it can resolve in canonical form, or none while the service is unavailable.
using BibleReferenceNormalizer = std::function<std::optional<QString>(const QString& text)>;

// The text rule of every local tool: what replaces the selected text, and the texts the
// date tools insert. Rules never fail; one that cannot apply returns its input unchanged.
// The clock, the time zone and the locale are the person's, handed in so that results
// depend on nothing else.
class LocalToolRules {
public:
    // The program hands in the system's time zone and locale; tests fix both.
    explicit LocalToolRules(const Clock& clock, QTimeZone timeZone = QTimeZone::systemTimeZone(),
                            QLocale locale = QLocale::system());

    // Until the sermon data service is wired here, `normalizeBibleReferences` leaves its text unchanged.
    void setBibleReferenceNormalizer(BibleReferenceNormalizer normalizer) {
        m_normalizeBibleReferences = std::move(normalizer);
    }

    // The text that replaces the selection. Tools run by other roads (the AI follow-ups,
    // the date insertions, the two reports) return the text unchanged.
    QString transform(const QString& text, LocalEditingTool tool) const;

    // The text a date tool inserts at the cursor; none for every other tool.
    std::optional<QString> insertionText(LocalEditingTool tool) const;

    // The official date text of a moment, on its day in the person's time zone.
    QString officialDateString(const QDateTime& date) const;

    // The grouped decimal text of the person's locale ("12,340").
    QString formattedInteger(qint64 value) const;
    // The whole text followed by "(만 N세)" when it is a birth date of six or eight digits.
    QString appendFullAge(const QString& text) const;
    // Every stand-alone run of eight digits that is a real date, in the official date text.
    QString convertOfficialDates(const QString& text) const;
    // The first "a > b" of the text as a sentence of the change between them.
    QString analyzeChange(const QString& text) const;
    // The non-blank lines in the locale's file-name order (numbers by value, case ignored).
    QString sortedNonemptyLines(const QString& text, bool descending) const;

    // The matched texts of a pattern, in text order.
    static QStringList matches(const QString& text, const QString& pattern);
    // Sino-Korean number words: 12340 is "일만이천삼백사십"; 0 is "영"; negatives give "".
    static QString koreanNumber(qint64 value);
    // Straight quotes turned into typographic ones, alternating open and close over the text.
    static QString smartQuotes(const QString& text);
    // Printable ASCII and the space mapped to their full-width forms, or back.
    static QString widthConverted(const QString& text, bool toFullWidth);
    // Line breaks, large spaces and spaces before punctuation of text copied from a PDF.
    static QString cleanupPDFText(const QString& text);

private:
    QDate today() const;
    QString groupedDigits(const QString& digits) const;
    QString koreanMoneyText(const QString& text) const;
    static QString normalizedPhoneNumbers(const QString& text);
    static QString circledNumbers(const QString& text);

    const Clock& m_clock;
    QTimeZone m_timeZone;
    QLocale m_locale;
    BibleReferenceNormalizer m_normalizeBibleReferences;
};

}  // namespace vm
