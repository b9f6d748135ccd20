#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "Vellumark/sermon/BibleDisplayState.h"
#include "Vellumark/sermon/SermonMaterialInsertion.h"
#include "Vellumark/settings/SettingsState.h"

namespace vm {

class FontIndex;
class PreferenceStore;

// The default sermon style card: the font list and sample, the number editors (shared with the
// verse-number size of the Bible body card), and the one saved copy of the five values with its
// save, restore and spacing reset. Main thread only.
class SermonDefaultStyleSettings {
public:
    static inline const QString kSaved = QStringLiteral("내 설정으로 저장했습니다.");
    static inline const QString kSaveFailed = QStringLiteral("❌ 설정을 저장하지 못했습니다.");
    static inline const QString kNothingSaved = QStringLiteral("저장된 설정이 없습니다.");
    static inline const QString kRestored = QStringLiteral("저장한 설정을 복원했습니다.");
    static inline const QString kSpacingReset = QStringLiteral("간격을 처음 값으로 초기화했습니다.");
    static inline const QString kEditorHint = QStringLiteral("숫자 칸을 눌러 직접 입력할 수도 있습니다.");

    // The numbers an editor of the settings sheet writes, each with its closed range.
    enum class Number { fontSize, listLeadingIndent, numberTextGap, referenceBodySpacing, verseNumberFontSize };
    struct Range {
        double lower;
        double upper;
    };
    static Range range(Number number);
    // Whether a write through the number's editor removes the card's message: only the four
    // numbers of the default style card do.
    static bool clearsStyleMessage(Number number);

    // `prepareInstalledFonts` registers the person's font files once per process (never in test
    // mode); `preferences` is where the saved copy is kept: the store the five values live in.
    SermonDefaultStyleSettings(BibleDisplayState& display, SettingsState& settings, PreferenceStore& preferences,
                               const FontIndex& fonts, std::function<void()> prepareInstalledFonts);

    // The picker's rows, afresh: the installed families in the localized standard order, with
    // the stored name first when no family is canonically equal to it. Empty names are dropped.
    QStringList availableSermonFontNames() const;
    static QStringList sermonFontNames(const QString& storedName, const QStringList& families);
    // The sample's font, resolved as insertion resolves it (family, font name, system font).
    SermonMaterialInsertion::DefaultFont sampleFont() const;
    // The caption under the sample when the stored font is not installed; none when it is.
    std::optional<QString> sampleFallbackCaption() const;
    static bool isFailureMessage(const QString& message) { return message == kSaveFailed; }

    // The number an editor shows: the stored value, unchanged.
    double value(Number number) const;
    // An editor's write: rounded to a whole number, limited to the range, stored; then the
    // card's message goes when the editor clears it. A value that is not finite writes nothing.
    void write(Number number, double value);
    // The stepper: one up or down from the stored value, written as above.
    void step(Number number, int delta);
    // Text typed into an editor, read in `locale` (group separators allowed); nothing when it is
    // no finite number, and the field then shows the stored value again.
    static std::optional<double> typedNumber(const QString& text, const QLocale& locale = QLocale());
    // How an editor shows a number: no fractional digits, in `locale`.
    static QString shownNumber(double value, const QLocale& locale = QLocale());

    // Saves the five values exactly as stored over the one saved copy.
    void saveCurrentSermonDefaultStyle();
    // Writes back the saved copy, each number limited to its range; the font name as saved.
    void restoreSavedSermonDefaultStyle();
    // The three spacings to 0, 8 and 8; the font name and size stay.
    void resetSermonDefaultSpacing();

private:
    void setMessage(const QString& message) { m_settings.setSermonDefaultStyleSettingsMessage(message); }

    BibleDisplayState& m_display;
    SettingsState& m_settings;
    PreferenceStore& m_preferences;
    const FontIndex& m_fonts;
    std::function<void()> m_prepareInstalledFonts;
};

}  // namespace vm
