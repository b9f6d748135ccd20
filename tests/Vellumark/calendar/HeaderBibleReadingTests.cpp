/*
 * These tests cover what the calendar header restores from preferences, a test-only environment
 * variable and the built-in list of verse references. Stored values are written raw into an
 * in-memory store and read back through the production readers, which are expected to answer
 * unusable input with a default instead of an error. Each preference case gets its own store, so a
 * value from one row can't satisfy the next.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <cmath>

#include "Vellumark/calendar/CalendarHeaderState.h"
#include "Vellumark/calendar/HeaderBibleReading.h"
#include "Vellumark/pages/AppEnvironment.h"
#include "platform/core/PreferenceStore.h"
#include "tests/Vellumark/calendar/HeaderReadingPrinters.h"

using namespace Qt::StringLiterals;

namespace vm {
namespace {

using T = BibleTranslation;

// Builds the stored form by hand instead of through save(), so rows can hold values that a real
// reading could not, such as an unknown translation name.
QByteArray readingJson(const QString& reference, const QString& text, const QString& translation) {
    return QJsonDocument(QJsonObject{{u"verse"_s, QJsonObject{{u"reference"_s, reference}, {u"text"_s, text}}},
                                     {u"translation"_s, translation}})
        .toJson(QJsonDocument::Compact);
}

// A stored reading of exactly `size` bytes: its text padded with spaces at the end.
QByteArray readingOfSize(qsizetype size) {
    // Size is counted in encoded bytes, where a Hangul syllable takes three and a space takes one.
    // The bare reading is 84 bytes, so a target of 16384 adds 16300 spaces. The target must not be
    // smaller than the bare reading, since padding can only lengthen it.
    const QByteArray bare = readingJson(u"시편 121:2"_s, u"나의 도움이"_s, u"NIV"_s);
    const QByteArray padded =
        readingJson(u"시편 121:2"_s, u"나의 도움이"_s + QString(size - bare.size(), u' '), u"NIV"_s);
    // The boundary rows mean something only if the length is exact, so it is checked here and not
    // assumed.
    EXPECT_EQ(padded.size(), size);
    return padded;
}

TEST(HeaderBibleReading, TheStoredReadingIsUsedOnlyWhenItQualifies) {
    const HeaderBibleReading niv{{u"시편 121:2"_s, u"나의 도움이"_s}, T::niv};
    struct Case {
        const char* name;
        std::optional<QVariant> stored;  // none: nothing stored
        QList<BibleTranslation> available;
        bool kept;
    };
    const QList<T> both{T::koreanRevised, T::niv};
    // The size limit is inclusive: 16384 bytes is kept and 16385 is not. The blank text includes
    // U+3000, the ideographic space, so a check for ASCII whitespace alone would not be enough.
    // The last row holds valid JSON but as a string variant, which shows that the stored type
    // matters as well as the content.
    const Case cases[] = {
        {"nothing stored", std::nullopt, both, false},
        {"a qualifying reading", QVariant(readingJson(u"시편 121:2"_s, u"나의 도움이"_s, u"NIV"_s)), both, true},
        {"exactly 16,384 bytes", QVariant(readingOfSize(16384)), both, true},
        {"16,385 bytes", QVariant(readingOfSize(16385)), both, false},
        {"not JSON", QVariant(QByteArray("{\"verse\":")), both, false},
        {"no translation", QVariant(QByteArray(R"({"verse":{"reference":"시편 121:2","text":"나의 도움이"}})")),
         both, false},
        {"a translation name no Bible has", QVariant(readingJson(u"시편 121:2"_s, u"나의 도움이"_s, u"KRV"_s)), both,
         false},
        {"a translation the pack no longer holds", QVariant(readingJson(u"시편 121:2"_s, u"나의 도움이"_s, u"NIV"_s)),
         {T::koreanRevised}, false},
        {"no translation installed at all", QVariant(readingJson(u"시편 121:2"_s, u"나의 도움이"_s, u"NIV"_s)), {},
         false},
        {"an empty reference", QVariant(readingJson(QString(), u"나의 도움이"_s, u"NIV"_s)), both, false},
        {"a blank text", QVariant(readingJson(u"시편 121:2"_s, u" \n\t\u3000"_s, u"NIV"_s)), both, false},
        {"stored as text, not data", QVariant(QString::fromUtf8(readingJson(u"시편 121:2"_s, u"나의 도움이"_s, u"NIV"_s))),
         both, false},
    };
    for (const Case& c : cases) {
        auto store = PreferenceStore::inMemory();
        if (c.stored) store->set(HeaderBibleReading::kStorageKey, *c.stored);
        const HeaderBibleReading initial = HeaderBibleReading::initial(*store, c.available);
        if (c.kept) {
            EXPECT_EQ(initial.verse.reference, niv.verse.reference) << c.name;
            // The 16384-byte row comes back with its padding, so the text is trimmed before
            // comparing.
            EXPECT_EQ(initial.verse.text.trimmed(), niv.verse.text) << c.name;
            EXPECT_EQ(initial.translation, T::niv) << c.name;
        } else {
            // A rejected reading is replaced as a whole; no valid part of it is mixed into the
            // fallback.
            EXPECT_EQ(initial, HeaderBibleReading::fallback()) << c.name;
        }
    }
    // The loop compares against fallback() itself and would not notice if its content changed, so
    // the literal values are pinned here.
    const HeaderBibleReading fallback = HeaderBibleReading::fallback();
    EXPECT_EQ(fallback.verse.reference, u"시편 23:1"_s);
    EXPECT_EQ(fallback.verse.text, u"여호와는 나의 목자시니 내게 부족함이 없으리로다"_s);
    EXPECT_EQ(fallback.translation, T::koreanRevised);
}

TEST(HeaderBibleReading, ASavedReadingComesBackAtTheNextStart) {
    auto store = PreferenceStore::inMemory();
    const HeaderBibleReading reading{{u"빌립보서 4:13"_s, u"내게 능력 주시는 자 안에서"_s}, T::newKorean};
    reading.save(*store);
    // The raw JSON is inspected as well as the round trip. If save and initial both changed a key
    // or a translation name, the round trip would still pass while readings already stored on disk
    // stopped loading.
    const auto stored = json::parseObject(store->dataValue(HeaderBibleReading::kStorageKey).value_or(QByteArray()));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->value(u"translation"_s).toString(), u"새번역"_s);
    EXPECT_EQ(stored->value(u"verse"_s).toObject().value(u"reference"_s).toString(), u"빌립보서 4:13"_s);
    // The available list has to include the saved translation, otherwise initial would return the
    // fallback.
    EXPECT_EQ(HeaderBibleReading::initial(*store, {T::koreanRevised, T::newKorean}), reading);
}

TEST(HeaderTopReadingSize, AStoredSizeIsRoundedAndKeptWithinItsRange) {
    struct Case {
        const char* name;
        std::optional<QVariant> stored;
        double size;
    };
    // The range is 13 to 24 and the default 15. Halves round away from zero, so 18.5 gives 19
    // where rounding to even would give 18. NaN needs its own check because every ordering
    // comparison with it is false, so clamping alone would not catch it. The text "18" is in range
    // but is not converted.
    const Case cases[] = {
        {"nothing stored", std::nullopt, 15},
        {"12.5 rounds up, into the range", QVariant(12.5), 13},
        {"18.5 rounds away from zero", QVariant(18.5), 19},
        {"-18.5 is clamped", QVariant(-18.5), 13},
        {"30 is clamped", QVariant(30.0), 24},
        {"a whole number", QVariant(qlonglong(20)), 20},
        {"text is no size", QVariant(u"18"_s), 15},
        {"not a finite number", QVariant(std::nan("")), 15},
    };
    for (const Case& c : cases) {
        auto store = PreferenceStore::inMemory();
        if (c.stored) store->set(CalendarHeaderState::kTopReadingFontSizeKey, *c.stored);
        EXPECT_EQ(HeaderTopReadingSize::read(*store), c.size) << c.name;
    }
}

TEST(HeaderBibleTopReadingUITestFixture, OnlyTestModeReadsTheVariable) {
    using F = HeaderBibleTopReadingUITestFixture;
    struct Case {
        const char* name;
        QHash<QString, QString> variables;
        std::optional<F> fixture;
    };
    const QString variable = headerBibleTopReadingUITestFixture::kVariable;
    // Names match by exact case, so "Ready" selects nothing. The last row sets the variable
    // without the testing flag, and it has no effect.
    const Case cases[] = {
        {"test mode, ready", {{u"VELLUMARK_TESTING"_s, u"1"_s}, {variable, u"ready"_s}}, F::ready},
        {"test mode, long", {{u"VELLUMARK_TESTING"_s, u"1"_s}, {variable, u"long"_s}}, F::long_},
        {"test mode, failed", {{u"VELLUMARK_TESTING"_s, u"1"_s}, {variable, u"failed"_s}}, F::failed},
        {"test mode, a name of no fixture", {{u"VELLUMARK_TESTING"_s, u"1"_s}, {variable, u"Ready"_s}}, std::nullopt},
        {"test mode without the variable", {{u"VELLUMARK_TESTING"_s, u"1"_s}}, std::nullopt},
        {"a person's run ignores the variable", {{variable, u"ready"_s}}, std::nullopt},
    };
    for (const Case& c : cases) {
        // The fixed context supplies the variables, so those set on the machine running the tests
        // don't decide the outcome.
        const AppEnvironment environment(ProcessContext::fixed(c.variables, {u"vellumark"_s}, u"/tmp"_s), nullptr);
        EXPECT_EQ(headerBibleTopReadingUITestFixture::current(environment), c.fixture) << c.name;
    }
    // Every repeated copy keeps its trailing space, so the expected text ends with one too.
    EXPECT_EQ(headerBibleTopReadingUITestFixture::text(F::long_),
              u"UI 검증용 긴 상단 말씀 본문입니다. "_s.repeated(48));
    EXPECT_EQ(headerBibleTopReadingUITestFixture::state(F::failed),
              HeaderBibleTopReadingState::failed(u"UI 검증용 상단 자료 준비 실패"_s));
    EXPECT_TRUE(headerBibleTopReadingUITestFixture::text(F::empty).isEmpty());
}

TEST(HeaderBibleVerses, FiftyReferencesOnceEach) {
    const QStringList& references = headerBibleVerseReferences();
    EXPECT_EQ(references.size(), 50);
    // A repeated reference would leave the list at 50 but shrink the set to 49.
    EXPECT_EQ(QSet<QString>(references.cbegin(), references.cend()).size(), 50);
    EXPECT_EQ(references.first(), u"창세기 1:1"_s);
    EXPECT_EQ(references.last(), u"유다서 1:2"_s);
    // The fallback reading's reference must also be in the list.
    EXPECT_TRUE(references.contains(u"시편 23:1"_s));
}

}  // namespace
}  // namespace vm
