/*
 * Keeps the settings for showing Bible text and the default font and spacing of sermon material as
 * preference fields. Each VM_PREFERENCE_FIELD line gives a field its type, setter, key string and
 * default, and the constructor binds each key to its field's name once the base class has the
 * store. A new setting therefore takes two matching entries, a field line and a bindPreference
 * call.
 */
#pragma once

#include "Vellumark/common/StateSlice.h"

namespace vm {

// The Bible display settings and the default sermon style, edited in the settings sheet and
// read wherever Bible text and sermon material are rendered.
class BibleDisplayState : public StateSlice {
    Q_OBJECT
public:
    explicit BibleDisplayState(PreferenceStore* preferences, QObject* parent = nullptr)
        : StateSlice(preferences, parent) {
        // The text passed here is the field's C++ name, not the key string, and the two can
        // differ: bibleReferenceDisplayStyleRawValue goes with
        // "Vellumark.bibleReferenceDisplayStyle". Rename a field and its text here together, but
        // leave the key string alone, or values saved under it will no longer be found.
        bindPreference(bibleReferenceDisplayStyleRawValueKey, "bibleReferenceDisplayStyleRawValue");
        bindPreference(bibleReferenceIncludesTranslationKey, "bibleReferenceIncludesTranslation");
        bindPreference(bibleBodyDisplayStyleRawValueKey, "bibleBodyDisplayStyleRawValue");
        bindPreference(bibleContinuousTextShowsVerseNumbersKey, "bibleContinuousTextShowsVerseNumbers");
        bindPreference(bibleContinuousVerseNumberStyleRawValueKey, "bibleContinuousVerseNumberStyleRawValue");
        bindPreference(bibleContinuousVerseNumberFontSizeKey, "bibleContinuousVerseNumberFontSize");
        bindPreference(sermonDefaultFontNameKey, "sermonDefaultFontName");
        bindPreference(sermonDefaultFontSizeKey, "sermonDefaultFontSize");
        // These three match the fields of BibleDefaultStyleLayout, in points. Their defaults of 0,
        // 8 and 8 lie within its accepted ranges of 0–72, 2–36 and 0–48.
        bindPreference(sermonDefaultListLeadingIndentKey, "sermonDefaultListLeadingIndent");
        bindPreference(sermonDefaultNumberTextGapKey, "sermonDefaultNumberTextGap");
        bindPreference(sermonDefaultReferenceBodySpacingKey, "sermonDefaultReferenceBodySpacing");
    }

    // The RawValue settings are plain strings, so the compiler cannot check them. Their Korean
    // defaults are data, not just labels, and must stay spellings that the code reading them
    // recognises.
    VM_PREFERENCE_FIELD(QString, bibleReferenceDisplayStyleRawValue, setBibleReferenceDisplayStyleRawValue,
                        "Vellumark.bibleReferenceDisplayStyle", QStringLiteral("전체 이름"))
    VM_PREFERENCE_FIELD(bool, bibleReferenceIncludesTranslation, setBibleReferenceIncludesTranslation,
                        "Vellumark.bibleReferenceIncludesTranslation", true)
    VM_PREFERENCE_FIELD(QString, bibleBodyDisplayStyleRawValue, setBibleBodyDisplayStyleRawValue,
                        "Vellumark.bibleBodyDisplayStyle", QStringLiteral("절별 목록"))
    VM_PREFERENCE_FIELD(bool, bibleContinuousTextShowsVerseNumbers, setBibleContinuousTextShowsVerseNumbers,
                        "Vellumark.bibleContinuousTextShowsVerseNumbers", true)
    VM_PREFERENCE_FIELD(QString, bibleContinuousVerseNumberStyleRawValue,
                        setBibleContinuousVerseNumberStyleRawValue,
                        "Vellumark.bibleContinuousVerseNumberStyle", QStringLiteral("16절"))
    VM_PREFERENCE_FIELD(double, bibleContinuousVerseNumberFontSize, setBibleContinuousVerseNumberFontSize,
                        "Vellumark.bibleContinuousVerseNumberFontSize", 5.0)
    VM_PREFERENCE_FIELD(QString, sermonDefaultFontName, setSermonDefaultFontName,
                        "Vellumark.sermonDefaultFontName", QStringLiteral("Apple SD 산돌고딕 Neo"))
    VM_PREFERENCE_FIELD(double, sermonDefaultFontSize, setSermonDefaultFontSize,
                        "Vellumark.sermonDefaultFontSize", 11.0)
    VM_PREFERENCE_FIELD(double, sermonDefaultListLeadingIndent, setSermonDefaultListLeadingIndent,
                        "Vellumark.sermonDefaultListLeadingIndent", 0.0)
    VM_PREFERENCE_FIELD(double, sermonDefaultNumberTextGap, setSermonDefaultNumberTextGap,
                        "Vellumark.sermonDefaultNumberTextGap", 8.0)
    VM_PREFERENCE_FIELD(double, sermonDefaultReferenceBodySpacing, setSermonDefaultReferenceBodySpacing,
                        "Vellumark.sermonDefaultReferenceBodySpacing", 8.0)
};

}  // namespace vm
