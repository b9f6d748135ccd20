/*
 * Tests the top reading's values and the policy that decides which actions a snapshot offers. A
 * snapshot is ready with content, unavailable or failed with a reason, or preparing; the policy
 * allows an action when the snapshot is ready, that action's flag is set and the preview holds
 * more than white space. The other tests cover equality, where texts compare canonically and
 * numbers as floating point, and the reading size settings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "suitekit/OrvelTopReading.h"

using namespace vm;
namespace policy = OrvelTopReadingActionPolicy;

namespace {
// Builds complete content that permits both actions, so a test changes just the part it is about.
// The braces fill the fields by position, and several neighbours are strings, so swapping two of
// them would still compile.
OrvelTopReadingContent content(QString preview = QStringLiteral("태초에 하나님이 천지를 창조하시니라"),
                               bool choose = true, bool open = true) {
    return {QStringLiteral("krv"),
            QStringLiteral("오늘의 말씀"),
            QStringLiteral("gen-1-1"),
            QStringLiteral("gen-1"),
            choose,
            open,
            std::move(preview),
            QStringLiteral("창세기 1:1"),
            QStringLiteral("개역한글"),
            18};
}
}  // namespace

TEST(OrvelTopReadingActionPolicy, ActionsByStateFlagsAndPreview) {
    // The second row sets the choose flag but passes {} as preview, a null QString, so both
    // actions are refused; the third row has the same flags with real text and allows choosing.
    // U+200B counts as text because Unicode does not class it as white space, unlike U+3000 or
    // U+00A0.
    struct Case {
        const char* name;
        OrvelTopReadingSnapshot snapshot;
        bool choose, open;
    } cases[] = {
        {"ready, both flags", OrvelTopReadingSnapshot::ready(content()), true, true},
        {"ready, choose only", OrvelTopReadingSnapshot::ready(content({}, true, false)), false, false},
        {"ready, choose flag only",
         OrvelTopReadingSnapshot::ready(content(QStringLiteral("말씀"), true, false)), true, false},
        {"ready, open flag only",
         OrvelTopReadingSnapshot::ready(content(QStringLiteral("말씀"), false, true)), false, true},
        {"ready, no flags", OrvelTopReadingSnapshot::ready(content(QStringLiteral("말씀"), false, false)),
         false, false},
        {"empty preview", OrvelTopReadingSnapshot::ready(content(QString())), false, false},
        {"spaces, tabs and breaks", OrvelTopReadingSnapshot::ready(content(QStringLiteral(" \t\r\n \n"))),
         false, false},
        {"Unicode white space only",
         OrvelTopReadingSnapshot::ready(content(QStringLiteral("\u3000\u00A0\u2028\u2029\u0085\u2003"))),
         false, false},
        {"padded text counts", OrvelTopReadingSnapshot::ready(content(QStringLiteral("\n  빛이 있으라 \t"))),
         true, true},
        {"zero-width space is not white space",
         OrvelTopReadingSnapshot::ready(content(QStringLiteral("\u200B"))), true, true},
        {"unavailable", OrvelTopReadingSnapshot::unavailable(QStringLiteral("자료 없음")), false, false},
        {"failed", OrvelTopReadingSnapshot::failed(QStringLiteral("실패")), false, false},
        {"preparing", OrvelTopReadingSnapshot::preparing(), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(policy::canChooseAnother(c.snapshot), c.choose) << c.name;
        EXPECT_EQ(policy::canOpenFullReading(c.snapshot), c.open) << c.name;
    }
}

TEST(OrvelTopReadingSnapshot, EqualityByCaseAndPayload) {
    const auto reason = QStringLiteral("같은 글");
    // The same reason text on both sides, so the state alone has to make them unequal.
    EXPECT_NE(OrvelTopReadingSnapshot::unavailable(reason), OrvelTopReadingSnapshot::failed(reason));
    EXPECT_EQ(OrvelTopReadingSnapshot::failed(reason), OrvelTopReadingSnapshot::failed(reason));
    EXPECT_NE(OrvelTopReadingSnapshot::failed(reason),
              OrvelTopReadingSnapshot::failed(QStringLiteral("다른 글")));
    EXPECT_EQ(OrvelTopReadingSnapshot::preparing(), OrvelTopReadingSnapshot::preparing());
    // Texts compare canonically: a decomposed reason equals the composed one.
    EXPECT_EQ(OrvelTopReadingSnapshot::unavailable(reason.normalized(QString::NormalizationForm_D)),
              OrvelTopReadingSnapshot::unavailable(reason));
    EXPECT_EQ(OrvelTopReadingSnapshot::ready(content()), OrvelTopReadingSnapshot::ready(content()));
    EXPECT_NE(OrvelTopReadingSnapshot::ready(content()), OrvelTopReadingSnapshot::preparing());
}

TEST(OrvelTopReadingContent, EveryFieldTakesPartInEquality) {
    const auto base = content();
    EXPECT_EQ(base, content());
    auto decomposed = base;
    decomposed.previewText = decomposed.previewText.normalized(QString::NormalizationForm_D);
    EXPECT_EQ(decomposed, base);

    // One change per field, and two for reference: removing it and replacing it with a present but
    // empty string must both count as different from the original. A field added to the content
    // needs its own entry here, or leaving it out of the comparison goes unnoticed.
    const std::function<void(OrvelTopReadingContent&)> changes[] = {
        [](auto& c) { c.translationID += 'x'; },
        [](auto& c) { c.title += 'x'; },
        [](auto& c) { c.previewID += 'x'; },
        [](auto& c) { c.fullReadingID += 'x'; },
        [](auto& c) { c.canChooseAnother = !c.canChooseAnother; },
        [](auto& c) { c.canOpenFullReading = !c.canOpenFullReading; },
        [](auto& c) { c.previewText += 'x'; },
        [](auto& c) { c.reference.reset(); },
        [](auto& c) { c.reference = QString(); },
        [](auto& c) { c.translationName.reset(); },
        [](auto& c) { c.readingSize = 18.5; },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        // Starts from a new copy each time, so a difference comes from this one change and not
        // from an earlier one.
        auto changed = base;
        changes[i](changed);
        EXPECT_NE(changed, base) << "change " << i;
    }

    auto nan = base;
    nan.readingSize = std::numeric_limits<double>::quiet_NaN();
    // NaN is unequal even to itself, so content holding it differs from the very same object. A
    // comparison that took a shortcut on equal addresses would fail here.
    EXPECT_NE(nan, nan);
}

TEST(OrvelReadingSettingsAdapter, StoresAndResolvesWithoutClamping) {
    EXPECT_EQ(OrvelReadingSettingsAdapter::newInstallation,
              (OrvelReadingSettingsAdapter{OrvelReadingSizeMode::points(18), 12, 40}));
    // The size of 100 lies far outside the 12 and 40 stored beside it and still comes back as 100:
    // resolving does not apply them as limits, so a caller that needs a bounded size must bound it
    // itself.
    const OrvelReadingSettingsAdapter large{OrvelReadingSizeMode::points(100), 12, 40};
    EXPECT_EQ(large.resolvedDisplaySize(), OrvelReadingSizeMode::points(100));
    EXPECT_EQ(large.resolvedDisplaySize().pointSize(), 100);

    EXPECT_EQ(OrvelReadingSizeMode::system(), OrvelReadingSizeMode::system());
    EXPECT_NE(OrvelReadingSizeMode::system(), OrvelReadingSizeMode::points(18));
    EXPECT_NE(OrvelReadingSizeMode::points(18), OrvelReadingSizeMode::system());
    const auto nan = OrvelReadingSizeMode::points(std::nan(""));
    EXPECT_NE(nan, nan);
    // The NaN inside the mode carries through to the adapter's own equality.
    EXPECT_NE((OrvelReadingSettingsAdapter{nan, 12, 40}), (OrvelReadingSettingsAdapter{nan, 12, 40}));
    EXPECT_NE((OrvelReadingSettingsAdapter{OrvelReadingSizeMode::points(18), 12, 41}),
              OrvelReadingSettingsAdapter::newInstallation);
}
