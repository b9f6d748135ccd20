/*
 * Pins down the primary destinations and the navigation contract built on them. A destination's
 * Korean title is also its raw value and id, and its digit follows its place in allCases; the
 * contract then finds a destination's shortcut entry by searching its list. The last test covers
 * equality of those entries.
 */
#include <gtest/gtest.h>

#include "suitekit/OrvelPrimaryNavigation.h"

using namespace vm;
using D = OrvelPrimaryDestination;

TEST(OrvelPrimaryDestination, RawValuesDigitsAndOrder) {
    const QString titles[] = {QStringLiteral("템플릿"), QStringLiteral("수정 도구"),
                              QStringLiteral("설교 작성 도우미")};
    // Digits count from 1 while titles is indexed from 0, hence the - 1. The increment sits in the
    // digit check, so any check that needs the current digit must come before it. Reordering
    // allCases breaks both the titles and the digits here.
    int expectedDigit = 1;
    for (const auto destination : orvelPrimaryDestination::allCases) {
        EXPECT_EQ(rawValue(destination), titles[expectedDigit - 1]);
        EXPECT_EQ(id(destination), rawValue(destination));
        EXPECT_EQ(digit(destination), expectedDigit++);
        EXPECT_EQ(orvelPrimaryDestination::fromRawValue(rawValue(destination)), destination);
    }
    EXPECT_EQ(orvelPrimaryDestination::fromRawValue(QStringLiteral("수정 도구")), D::editingTools);
    // Decomposed Hangul is the same string; anything else is not.
    EXPECT_EQ(orvelPrimaryDestination::fromRawValue(titles[2].normalized(QString::NormalizationForm_D)),
              D::sermonAssistant);
    // Outer spaces are not trimmed, the inner space is required, and the enumerator's own name is
    // not a raw value.
    for (const auto& bad : {QStringLiteral("수정 도구 "), QStringLiteral(" 템플릿"),
                            QStringLiteral("수정도구"), QStringLiteral("editingTools"), QString()}) {
        EXPECT_FALSE(orvelPrimaryDestination::fromRawValue(bad)) << bad.toStdString();
    }
}

TEST(OrvelPrimaryNavigationContract, ShortcutForReturnsTheFirstEntryInListOrder) {
    // The disabled entry comes first and must win over the enabled one after it: the lookup
    // neither prefers usable shortcuts nor merges duplicates. A destination without an entry gives
    // std::nullopt.
    const OrvelShortcutAvailability disabledTools{D::editingTools, 2, false,
                                                  QStringLiteral("다른 명령이 사용 중")};
    const OrvelShortcutAvailability laterTools{D::editingTools, 7, true, std::nullopt};
    const OrvelShortcutAvailability templates{D::templates, 1, true, std::nullopt};
    const OrvelPrimaryNavigationContract contract{QStringLiteral("Vellumark"),
                                                  {disabledTools, templates, laterTools}};

    EXPECT_EQ(contract.shortcut(D::editingTools), disabledTools);
    EXPECT_EQ(contract.shortcut(D::templates), templates);
    EXPECT_EQ(contract.shortcut(D::sermonAssistant), std::nullopt);

    const OrvelPrimaryNavigationContract empty{QStringLiteral("Vellumark"), {}};
    for (const auto destination : orvelPrimaryDestination::allCases) {
        EXPECT_EQ(empty.shortcut(destination), std::nullopt);
    }
}

TEST(OrvelShortcutAvailability, EqualityIncludesTheConflictDescription) {
    const OrvelShortcutAvailability base{D::templates, 1, false, std::nullopt};
    auto described = base;
    // A missing description and a present one must differ, as must two different texts, even when
    // destination, digit and enabled flag agree.
    described.conflictDescription = QStringLiteral("사용 중");
    auto otherText = base;
    otherText.conflictDescription = QStringLiteral("다른 이유");
    EXPECT_EQ(base, (OrvelShortcutAvailability{D::templates, 1, false, std::nullopt}));
    EXPECT_NE(base, described);
    EXPECT_NE(described, otherText);
    EXPECT_NE(base, (OrvelShortcutAvailability{D::templates, 2, false, std::nullopt}));
    EXPECT_NE(base, (OrvelShortcutAvailability{D::templates, 1, true, std::nullopt}));
    EXPECT_NE(base, (OrvelShortcutAvailability{D::editingTools, 1, false, std::nullopt}));
}
