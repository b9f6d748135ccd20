// The number, date and amount rules of the local tools.
#include <QRegularExpression>
#include <array>
#include <cmath>

#include "Vellumark/tools/LocalTextSupport.h"
#include "Vellumark/tools/LocalTextTransforms.h"
#include "Vellumark/tools/LocalToolRules.h"
#include "Vellumark/tools/OfficialDates.h"

namespace vm {

using namespace localtext;

namespace {

// The integer reading of characters [from, from + count) of a list of number characters.
std::optional<qint64> readingOf(const QStringList& characters, qsizetype from, qsizetype count) {
    // The items may be number characters other than ASCII digits, such as "½"; integerReading then
    // refuses the joined run and the result is none.
    return integerReading(characters.mid(from, count).join(QString()));
}

// A real number of ASCII digits, an optional sign and an optional decimal point.
std::optional<double> realReading(const QString& text) {
    for (QChar c : text) {
        if (!(c.isDigit() && c.unicode() < 0x80) && c != u'.' && c != u'+' && c != u'-')
            return std::nullopt;
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// Code points, not UTF-16 units, are counted here; the caller must keep [from, from + count)
// inside the list, since nothing is checked.
QString fromScalars(const QList<uint>& scalars, qsizetype from, qsizetype count) {
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(scalars.constData() + from), count);
}

}  // namespace

QString LocalToolRules::formattedInteger(qint64 value) const {
    return m_locale.toString(value);
}

// Drops leading zeros and groups the rest by the rules of m_locale. Within 64 bits
// formattedInteger does the work; longer runs are built by hand below.
QString LocalToolRules::groupedDigits(const QString& digits) const {
    // The caller's "\d" matches digits of any script; a run holding one that is not ASCII goes
    // back unchanged.
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return digits;
    }
    // The bound of size - 1 keeps the last digit even when it is zero: "0000" gives "0", and
    // "0012345" gives "12345" before grouping.
    qsizetype firstSignificant = 0;
    while (firstSignificant < digits.size() - 1 && digits.at(firstSignificant) == u'0') ++firstSignificant;
    const QString value = digits.mid(firstSignificant);
    if (const std::optional<qint64> v = integerReading(value))
        return formattedInteger(*v);

    // Past 64 bits: grouped by thousands digit by digit, so that no digit is rounded away.
    const bool grouping = !(m_locale.numberOptions() & QLocale::OmitGroupSeparator);
    QString out;
    // The separator is placed by the digits still to come, and i > 0 prevents one at the very
    // front. With 20 digits, i = 2 leaves 18, so "12345678901234567890" starts "12,345," in a
    // locale that groups with commas.
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (grouping && i > 0 && (value.size() - i) % 3 == 0)
            out += m_locale.groupSeparator();
        // Going through the locale digit by digit gives long numbers the same numerals as
        // formattedInteger gives short ones.
        out += m_locale.toString(value.at(i).unicode() - u'0');
    }
    return out;
}

// Finds 9 to 11 digits, each followed by at most one space or hyphen, and rewrites them with
// hyphens in three parts. The look-arounds keep an unbroken run of 12 or more digits from being
// matched in part.
QString LocalToolRules::normalizedPhoneNumbers(const QString& text) {
    return replaceMatches(
        text, QStringLiteral("(?<!\\d)(?:\\d[ -]?){9,11}(?!\\d)"), [](const QString& match) {
            QList<uint> scalars = match.toUcs4();
            // A space or hyphen after the last digit belongs to the text around the number: keep it.
            QString trailing;
            // The optional separator in the pattern also applies to the last digit, so a match can
            // end in one. Without this step "01012345678 call" would lose its space.
            if (!scalars.isEmpty() && (scalars.last() == ' ' || scalars.last() == '-')) {
                trailing = QChar(char16_t(scalars.takeLast()));
            }
            QList<uint> d;
            for (uint c : scalars) {
                if (c != ' ' && c != '-')
                    d.append(c);
            }
            const qsizetype n = d.size();
            // Numbers starting with "02" have a two-digit first part; the others that are
            // rewritten get three digits.
            const bool seoul = n >= 2 && d[0] == '0' && d[1] == '2';
            qsizetype first = 0;
            // Nine digits make "02-123-4567" and ten make "02-1234-5678". An 11-digit number
            // starting with "02" falls through to the three-digit branch.
            if (seoul && (n == 9 || n == 10)) {
                first = 2;
            } else if (n == 10 || n == 11) {
                first = 3;
            } else {
                // Nine digits without "02" fit neither form, so the match goes back with its own
                // separators.
                return match;
            }
            // The last part has four digits and the middle takes what is left: 10 - 4 - 3 = 3
            // gives "031-123-4567", 11 - 4 - 3 = 4 gives "010-1234-5678".
            const qsizetype second = n - 4 - first;
            return fromScalars(d, 0, first) + QLatin1Char('-') + fromScalars(d, first, second) +
                   QLatin1Char('-') + fromScalars(d, n - 4, 4) + trailing;
        });
}

QString LocalToolRules::circledNumbers(const QString& text) {
    // On "12" the single-digit branch matches "1" first, fails the look-ahead and gives way to
    // "1\d". "21" and "100" match nothing, because no part of a longer run may match.
    return replaceMatches(text, QStringLiteral("(?<!\\d)(?:[1-9]|1\\d|20)(?!\\d)"), [](const QString& match) {
        const std::optional<qint64> value = integerReading(match);
        // "1\d" also accepts a second digit of another script; integerReading gives none for it
        // and the match stays.
        if (!value || *value < 1 || *value > 20)
            return match;
        // The circled numbers are consecutive code points: 1 gives U+2460 and 20 gives U+2473.
        return QString(QChar(char16_t(0x2460 + *value - 1)));
    });
}

// The number characters of the whole text are joined into one amount and the other characters are
// dropped, sign and separators included. With comma grouping, "1,234,000원" becomes
// "금1,234,000원(금백이십삼만사천원)".
QString LocalToolRules::koreanMoneyText(const QString& text) const {
    const QStringList digits = numberCharacters(text);
    if (digits.isEmpty())
        return text;
    // None when the amount passes 64 bits or a number character is no ASCII digit, such as "①";
    // the text then stays as it was.
    const std::optional<qint64> value = integerReading(digits.join(QString()));
    if (!value)
        return text;
    return QStringLiteral("금") + formattedInteger(*value) + QStringLiteral("원(금") + koreanNumber(*value) +
           QStringLiteral("원)");
}

// Spells the value in groups of four digits, highest group first, each followed by its large unit.
// Zero has its own word because the loop below would write nothing for it; a negative value gives
// an empty string.
QString LocalToolRules::koreanNumber(qint64 value) {
    if (value == 0)
        return QStringLiteral("영");
    if (value < 0)
        return QString();
    static const std::array<QString, 10> digitWords{
        QString(),
        QStringLiteral("일"),
        QStringLiteral("이"),
        QStringLiteral("삼"),
        QStringLiteral("사"),
        QStringLiteral("오"),
        QStringLiteral("육"),
        QStringLiteral("칠"),
        QStringLiteral("팔"),
        QStringLiteral("구"),
    };
    static const std::array<QString, 4> smallUnits{QString(), QStringLiteral("십"), QStringLiteral("백"),
                                                   QStringLiteral("천")};
    static const std::array<QString, 5> largeUnits{QString(), QStringLiteral("만"), QStringLiteral("억"),
                                                   QStringLiteral("조"), QStringLiteral("경")};
    QList<int> groups;  // groups of four digits, lowest first
    // A positive qint64 has at most 19 digits, so at most five groups arise, which is just what
    // largeUnits can index.
    for (qint64 rest = value; rest > 0; rest /= 10000) groups.append(int(rest % 10000));

    QString out;
    for (qsizetype index = groups.size() - 1; index >= 0; --index) {
        const int group = groups[index];
        // An empty group writes no unit either: 100000000 has the groups 1, 0, 0 and reads "일억",
        // without "만".
        if (group == 0)
            continue;
        static constexpr std::array<int, 4> powers{1, 10, 100, 1000};
        for (int position = 3; position >= 0; --position) {
            const int digit = group / powers[position] % 10;
            if (digit == 0)
                continue;
            // A one is silent before 십, 백 and 천 but spoken in the last place of a group: 11 reads
            // "십일", 10000 reads "일만".
            if (!(digit == 1 && position > 0))
                out += digitWords[digit];
            out += smallUnits[position];
        }
        out += largeUnits[index];
    }
    return out;
}

// Counts the number characters of the whole text, so "1990.05.12" qualifies with eight while
// "1990.5.12" has seven and stays unchanged. The age is appended at the end of the text, which is
// otherwise kept.
QString LocalToolRules::appendFullAge(const QString& text) const {
    const QStringList digits = numberCharacters(text);
    const qsizetype n = digits.size();
    if (n != 6 && n != 8)
        return text;
    // Taken once, so that the choice of century and the age rest on the same day.
    const QDate now = today();
    int year = 0;
    if (n == 8) {
        year = int(readingOf(digits, 0, 4).value_or(0));
    } else {
        const int yy = int(readingOf(digits, 0, 2).value_or(0));
        // Two digits above the current year's last two mean the 1900s: in 2025, "26" gives 1926
        // and "25" gives 2025.
        year = yy > now.year() % 100 ? 1900 + yy : 2000 + yy;
    }
    // Counting from the end serves both lengths: the month starts at index 4 of "19900512" and at
    // index 2 of "900512".
    const std::optional<qint64> month = readingOf(digits, n - 4, 2);
    const std::optional<qint64> day = readingOf(digits, n - 2, 2);
    if (!month || !day)
        return text;
    // An impossible date (month 13, day 32) is no birth date; it is not rolled into another one.
    const QDate birth(year, static_cast<int>(*month), static_cast<int>(*day));
    if (!birth.isValid())
        return text;
    return text + QStringLiteral("(만 ") + QString::number(officialdates::wholeYears(birth, now)) +
           QStringLiteral("세)");
}

QString LocalToolRules::convertOfficialDates(const QString& text) const {
    // The look-arounds demand exactly eight digits in a row, so longer numbers and dates written
    // with separators are not touched.
    return replaceMatches(text, QStringLiteral("(?<!\\d)\\d{8}(?!\\d)"), [](const QString& match) {
        const std::optional<qint64> year = integerReading(QStringView(match).mid(0, 4));
        const std::optional<qint64> month = integerReading(QStringView(match).mid(4, 2));
        const std::optional<qint64> day = integerReading(QStringView(match).mid(6, 2));
        if (!year || !month || !day)
            return match;
        // An impossible date ("20261332") stays as written rather than rolling into another date.
        const QDate date(static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day));
        if (!date.isValid())
            return match;
        return officialdates::officialDateText(date);
    });
}

// Reports on the first "number > number" in the text, and the report replaces the whole text.
// "100명 -> 150명" gives "100명 → 150명으로 50.0% 증가(50명 ↑)".
QString LocalToolRules::analyzeChange(const QString& text) const {
    // The text after the first number may not contain ">", "<", "→" or "-", so it cannot swallow
    // the arrow that has to follow.
    static const QRegularExpression pattern(
        QStringLiteral(
            "([-+]?\\d+(?:\\.\\d+)?)\\s*([^\\d><→-]*)\\s*(?:>|→|->)\\s*([-+]?\\d+(?:\\.\\d+)?)\\s*([^\\d]*)"),
        QRegularExpression::UseUnicodePropertiesOption);
    if (!pattern.isValid())
        return text;
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return text;
    const std::optional<double> a = realReading(match.captured(1));
    const std::optional<double> b = realReading(match.captured(3));
    if (!a || !b)
        return text;
    // The unit is what follows the second number on its own line; words on later lines are no unit.
    QString unit = match.captured(4);
    for (qsizetype i = 0; i < unit.size(); ++i) {
        if (isLineBreak(unit.at(i).unicode())) {
            unit.truncate(i);
            break;
        }
    }
    unit = trimmed(unit);

    const std::optional<LocalTextTransforms::FiniteChange> change = LocalTextTransforms::finiteChange(*a, *b);
    if (!change)
        return text;
    const double d = change->difference;
    const QString word = d > 0   ? QStringLiteral("증가")
                         : d < 0 ? QStringLiteral("감소")
                                 : QStringLiteral("변동 없음");
    const QString arrow = d > 0 ? QStringLiteral("↑") : d < 0 ? QStringLiteral("↓") : QStringLiteral("-");
    // The rate is printed without its sign because the word and the arrow show the direction. From
    // 0 there is no rate, so "0 > 5명" gives "0명 → 5명으로 증가(5명 ↑)".
    const QString rate = change->rate ? QString::asprintf("%.1f%% ", std::fabs(*change->rate)) : QString();
    using LocalTextTransforms::compactNumber;
    return compactNumber(*a) + unit + QStringLiteral(" → ") + compactNumber(*b) + unit +
           QStringLiteral("으로 ") + rate + word + QLatin1Char('(') + compactNumber(std::fabs(d)) + unit +
           QLatin1Char(' ') + arrow + QLatin1Char(')');
}

}  // namespace vm
