#pragma once

#include <gtest/gtest.h>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimeZone>
#include <initializer_list>

#include "Vellumark/tools/EditingToolLayout.h"
#include "Vellumark/tools/LocalToolRules.h"
#include "platform/core/MainQueue.h"
#include "tests/support/QtPrinters.h"

namespace vm::test {

// Korea's time zone as a fixed offset, so no test depends on the machine's zone database.
inline QTimeZone seoul() {
    return QTimeZone(9 * 3600);
}
inline QLocale korean() {
    return QLocale(QLocale::Korean, QLocale::SouthKorea);
}

// A given local time of day in Seoul.
inline QDateTime seoulTime(int year, int month, int day, int hour = 12, int minute = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), seoul());
}

// The rules with a clock standing at noon of 1 September 2026 in Seoul, a Korean locale and no Bible service.
struct RulesFixture {
    ManualClock clock{seoulTime(2026, 9, 1)};
    LocalToolRules rules{clock, seoul(), korean()};
};

// One row of a table of rule cases.
struct RuleCase {
    LocalEditingTool tool;
    QString input;
    QString expected;
};

inline void expectRules(const LocalToolRules& rules, std::initializer_list<RuleCase> cases) {
    for (const RuleCase& c : cases) {
        EXPECT_EQ(rules.transform(c.input, c.tool), c.expected)
            << rawValue(c.tool).toStdString() << " on \"" << c.input.toStdString() << '"';
    }
}

// A preference file whose folder is a regular file, so that no write of it can succeed.
inline QString unwritablePreferenceFile(const QTemporaryDir& dir) {
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
    return dir.filePath(QStringLiteral("blocker/prefs.json"));
}

// A folder with a new id and the plain folder icon.
inline EditingToolFolder makeFolder(const QString& name, QList<LocalEditingTool> tools = {},
                                    QList<AIToolKind> aiTools = {}, bool isAIFolder = false) {
    return {QUuid::createUuid(), name, QStringLiteral("folder"), tools, aiTools, isAIFolder};
}

}  // namespace vm::test
