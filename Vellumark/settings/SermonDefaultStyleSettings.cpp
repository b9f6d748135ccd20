/*
 * Edits the default style of sermon text, which lives in the shared display state, and reports
 * outcomes as a message in the settings state. Edited numbers pass through write, which rounds
 * them and holds them to the limits from range; restoring a saved copy uses the same limits but
 * sets the display directly. The font methods run the preparation hook, if there is one, before
 * they read the font index.
 */
#include "Vellumark/settings/SermonDefaultStyleSettings.h"

#include <QSet>
#include <algorithm>
#include <cmath>

#include "Vellumark/pages/PagesTemplateStyledText.h"
#include "Vellumark/sermon/SermonRecords.h"
#include "platform/core/PreferenceStore.h"
#include "platform/core/Unicode.h"
#include "platform/styledtext/FontIndex.h"

namespace vm {

namespace {

// The initial spacings, which the reset brings back.
constexpr double kInitialListLeadingIndent = 0;
// The reset hands these initial values to the display without going through write, so each must
// itself lie within its range, here 2 to 36 for the gap.
constexpr double kInitialNumberTextGap = 8;
constexpr double kInitialReferenceBodySpacing = 8;

}  // namespace

// Both the editors and the restore take their limits from here, so a changed bound also changes
// what an older saved copy comes back as.
SermonDefaultStyleSettings::Range SermonDefaultStyleSettings::range(Number number) {
    switch (number) {
        case Number::fontSize:
            return {8, 72};
        case Number::listLeadingIndent:
            return {0, 72};
        case Number::numberTextGap:
            return {2, 36};
        case Number::referenceBodySpacing:
            return {0, 48};
        case Number::verseNumberFontSize:
            return {4, 72};
    }
    // Reached only by a value outside the enum; write would then clamp to 0 and store nothing, as
    // its switch has no case for it either.
    return {0, 0};
}

// The verse number size is not part of the saved snapshot, so changing it leaves a message about
// the saved style standing.
bool SermonDefaultStyleSettings::clearsStyleMessage(Number number) {
    return number != Number::verseNumberFontSize;
}

SermonDefaultStyleSettings::SermonDefaultStyleSettings(BibleDisplayState& display, SettingsState& settings,
                                                       PreferenceStore& preferences, const FontIndex& fonts,
                                                       std::function<void()> prepareInstalledFonts)
    : m_display(display),
      m_settings(settings),
      m_preferences(preferences),
      m_fonts(fonts),
      m_prepareInstalledFonts(std::move(prepareInstalledFonts)) {}

// --- Fonts ---------------------------------------------------------------------------------------

QStringList SermonDefaultStyleSettings::availableSermonFontNames() const {
    if (m_prepareInstalledFonts) m_prepareInstalledFonts();
    // The families insertion can resolve: every face's family, once, in the index's order.
    QStringList families;
    QSet<QString> seen;
    for (const FontFace& face : m_fonts.faces()) {
        // The index holds faces, not families: a family with a regular and a bold face comes up
        // twice and is listed at its first.
        if (seen.contains(face.familyName)) continue;
        seen.insert(face.familyName);
        families.append(face.familyName);
    }
    return sermonFontNames(m_display.sermonDefaultFontName(), families);
}

QStringList SermonDefaultStyleSettings::sermonFontNames(const QString& storedName, const QStringList& families) {
    QStringList names = families;
    const QCollator collator = unicode::localizedStandardCollator();
    std::stable_sort(names.begin(), names.end(),
                     [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    // Canonical equality matches names that differ only in composition, such as 가 as one code
    // point or as two jamo, so the stored font does not appear a second time beside its installed
    // family.
    const bool installed = std::any_of(names.cbegin(), names.cend(), [&storedName](const QString& name) {
        return unicode::canonicallyEqual(name, storedName);
    });
    // Added after the sort, so a stored font that is not installed stands first, outside the
    // alphabetical order, and can still be shown as the current choice.
    if (!installed) names.prepend(storedName);
    // Must follow the prepend: with no font stored, the line above may just have put an empty name
    // at the front.
    names.removeAll(QString());
    return names;
}

// Resolves the font through the insertion's own function, so the sample shows the font that
// function picks for the stored default.
SermonMaterialInsertion::DefaultFont SermonDefaultStyleSettings::sampleFont() const {
    if (m_prepareInstalledFonts) m_prepareInstalledFonts();
    return SermonMaterialInsertion::resolvedDefaultFont(m_display, m_fonts);
}

std::optional<QString> SermonDefaultStyleSettings::sampleFallbackCaption() const {
    const QString stored = m_display.sermonDefaultFontName();
    const SermonMaterialInsertion::DefaultFont sample = sampleFont();
    if (sample.name == stored) return std::nullopt;
    // An empty stored name gets its own sentence, since the other one would quote nothing as the
    // missing font.
    if (stored.isEmpty())
        return QStringLiteral("글꼴이 정해지지 않아 ‘%1’ 글꼴로 보여 줍니다.").arg(sample.name);
    // Both names go into one arg call, which fills the places in a single pass; with chained
    // calls, a "%2" inside the stored name would be taken for a place to fill.
    return QStringLiteral("‘%1’ 글꼴이 이 컴퓨터에 없어 ‘%2’ 글꼴로 보여 줍니다.").arg(stored, sample.name);
}

// --- Number editors ------------------------------------------------------------------------------

double SermonDefaultStyleSettings::value(Number number) const {
    switch (number) {
        case Number::fontSize:
            return m_display.sermonDefaultFontSize();
        case Number::listLeadingIndent:
            return m_display.sermonDefaultListLeadingIndent();
        case Number::numberTextGap:
            return m_display.sermonDefaultNumberTextGap();
        case Number::referenceBodySpacing:
            return m_display.sermonDefaultReferenceBodySpacing();
        case Number::verseNumberFontSize:
            return m_display.bibleContinuousVerseNumberFontSize();
    }
    return 0;
}

void SermonDefaultStyleSettings::write(Number number, double value) {
    // The store cannot keep a value that is not a number, and the saved copy could not hold it.
    if (!std::isfinite(value)) return;
    const Range bounds = range(number);
    // Rounding comes first, then the limits: for the font size, 10.5 becomes 11, while 7.4 becomes
    // 7 and is raised to 8. As the bounds are whole numbers, the result is whole too.
    const double limited = std::clamp(std::round(value), bounds.lower, bounds.upper);
    switch (number) {
        case Number::fontSize:
            m_display.setSermonDefaultFontSize(limited);
            break;
        case Number::listLeadingIndent:
            m_display.setSermonDefaultListLeadingIndent(limited);
            break;
        case Number::numberTextGap:
            m_display.setSermonDefaultNumberTextGap(limited);
            break;
        case Number::referenceBodySpacing:
            m_display.setSermonDefaultReferenceBodySpacing(limited);
            break;
        case Number::verseNumberFontSize:
            m_display.setBibleContinuousVerseNumberFontSize(limited);
            break;
    }
    // A message about an earlier save, restore or reset no longer describes the style once one of
    // its numbers has been written.
    if (clearsStyleMessage(number)) m_settings.setSermonDefaultStyleSettingsMessage(std::nullopt);
}

// Stepping past an end stays there: a font size of 72 stepped by 1 gives 73, which write brings
// back to 72.
void SermonDefaultStyleSettings::step(Number number, int delta) {
    write(number, value(number) + delta);
}

// Reads the text by the locale's rules, so "12,5" is 12.5 where the comma is the decimal sign.
// Empty or unreadable text gives nullopt; the range is not checked here but in write.
std::optional<double> SermonDefaultStyleSettings::typedNumber(const QString& text, const QLocale& locale) {
    bool ok = false;
    const double number = locale.toDouble(text.trimmed(), &ok);
    // The locale also reads "nan" and "inf"; neither is a size.
    if (!ok || !std::isfinite(number)) return std::nullopt;
    return number;
}

// Shows no decimals, so a stored 12.4 reads as 12 while the stored value stays as it is.
QString SermonDefaultStyleSettings::shownNumber(double value, const QLocale& locale) {
    return locale.toString(value, 'f', 0);
}

// --- The saved copy ------------------------------------------------------------------------------

void SermonDefaultStyleSettings::saveCurrentSermonDefaultStyle() {
    // The values are matched by position, and four of them are doubles: two in the wrong order
    // would still compile and be saved under each other's meaning.
    const SermonDefaultStyleSnapshot snapshot{m_display.sermonDefaultFontName(), m_display.sermonDefaultFontSize(),
                                              m_display.sermonDefaultListLeadingIndent(),
                                              m_display.sermonDefaultNumberTextGap(),
                                              m_display.sermonDefaultReferenceBodySpacing()};
    if (!SermonDefaultStyleSnapshotStore::save(snapshot, m_preferences)) return setMessage(kSaveFailed);
    setMessage(kSaved);
    // The file is written off the main thread; a write that fails takes the message back.
    m_preferences.whenWritten(&m_settings, [&settings = m_settings](bool written) {
        // Captures the settings state instead of this object, so the answer does not need this
        // object to be alive. A successful write leaves the message set above.
        if (!written) settings.setSermonDefaultStyleSettingsMessage(kSaveFailed);
    });
}

void SermonDefaultStyleSettings::restoreSavedSermonDefaultStyle() {
    const std::optional<SermonDefaultStyleSnapshot> saved = SermonDefaultStyleSnapshotStore::load(m_preferences);
    // Without a saved copy the display keeps its current style and only the message changes.
    if (!saved) {
        setMessage(kNothingSaved);
        return;
    }
    // A saved number is not taken on trust: it is held to the bounds its editor uses, so a stored
    // copy cannot bring in a size the editor would refuse.
    const auto limited = [](double value, Number number) {
        const Range bounds = range(number);
        return PagesRichTextCodec::clampedNumber(value, bounds.lower, bounds.upper);
    };
    // The name is taken as saved even if that font is not installed; sampleFont then resolves
    // another, and the caption names both.
    m_display.setSermonDefaultFontName(saved->fontName);
    m_display.setSermonDefaultFontSize(limited(saved->fontSize, Number::fontSize));
    m_display.setSermonDefaultListLeadingIndent(limited(saved->listLeadingIndent, Number::listLeadingIndent));
    m_display.setSermonDefaultNumberTextGap(limited(saved->numberTextGap, Number::numberTextGap));
    m_display.setSermonDefaultReferenceBodySpacing(
        limited(saved->referenceBodySpacing, Number::referenceBodySpacing));
    setMessage(kRestored);
}

// Touches the three spacings only: font name and sizes stay, and so does the saved copy, which can
// still be restored afterwards.
void SermonDefaultStyleSettings::resetSermonDefaultSpacing() {
    m_display.setSermonDefaultListLeadingIndent(kInitialListLeadingIndent);
    m_display.setSermonDefaultNumberTextGap(kInitialNumberTextGap);
    m_display.setSermonDefaultReferenceBodySpacing(kInitialReferenceBodySpacing);
    setMessage(kSpacingReset);
}

}  // namespace vm
