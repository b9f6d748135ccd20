// The example of the pack document is a pack: its two files, taken from the page exactly as a
// person would save them, install and are read by the reader's data source.

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "doctrinecore/DataPackStore.h"
#include "doctrinecore/DoctrineDataSources.h"

namespace vm {
namespace {

// The fenced JSON block under the heading "### `name`", line feed at its end included.
QByteArray exampleFile(const QString& page, const QString& name) {
    // Lines between heading and fence are skipped only while they hold no fence themselves, so a
    // heading without its own JSON block cannot pick up the block of a later one. The name is
    // escaped because its dot would otherwise match any character.
    const QRegularExpression block(QStringLiteral("### `") + QRegularExpression::escape(name) +
                                   QStringLiteral("`\\n(?:(?!```)[^\\n]*\\n)*?```json\\n([\\s\\S]*?\\n)```\\n"));
    // Without a match the capture is empty, which the caller checks for.
    return block.match(page).captured(1).toUtf8();
}

TEST(DataPackDocument, TheExamplePackInstallsAndIsRead) {
    // The environment variable must name the source root, or the page is not found.
    QFile document(qEnvironmentVariable("VELLUMARK_SOURCE_DIR") + QStringLiteral("/docs/doctrine-data-pack.md"));
    ASSERT_TRUE(document.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(document.readAll());

    QTemporaryDir folder;
    const QString pack = folder.filePath(QStringLiteral("example-pack"));
    ASSERT_TRUE(QDir().mkpath(pack));
    for (const QString& name : {QStringLiteral("corpus.json"), QStringLiteral("manifest.json")}) {
        const QByteArray bytes = exampleFile(page, name);
        ASSERT_FALSE(bytes.isEmpty()) << name.toStdString();
        // The file object ends with each pass of the loop, which closes it and flushes its bytes
        // before the pack is installed.
        QFile file(pack + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // The store is shared because the data source below reads from the same one that installed the
    // pack.
    auto store = std::make_shared<DataPackStore>(folder.filePath(QStringLiteral("store")),
                                                 DataPackValidator(DataPackValidator::coreVersion));
    const auto installed = store->installValidatedPack(pack);
    ASSERT_TRUE(installed.has_value()) << installed.error().description().toStdString();
    EXPECT_EQ(installed->manifest.packVersion, QStringLiteral("2026.1-example"));

    ValidatedPackDoctrineDataSource source(store);
    const DoctrineDataLoadState state = source.loadNow();
    ASSERT_EQ(state.kind, DoctrineDataLoadState::Kind::ready);
    const EditionID edition(QStringLiteral("example.2026"));
    EXPECT_EQ(state.summary.editionIDs, QList<EditionID>{edition});
    EXPECT_EQ(source.tableOfContents(edition)->size(), 2);
    const auto unit = source.unit(ContentUnitID(QStringLiteral("example.2026.rule1.article1")));
    // Two layers: the outer value says that the lookup worked, the inner one that the unit exists.
    ASSERT_TRUE(unit.has_value() && unit->has_value());
    const QList<ContentBlock>& blocks = (*unit)->blocks;
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(blocks[1].kind, ContentBlockKind::paragraph);
    ASSERT_TRUE(blocks[2].table.has_value());
    EXPECT_EQ(blocks[2].table->rows.size(), 2);
    EXPECT_EQ(source.search(QStringLiteral("예시 문장"), edition, 10)->size(), 1);
}

}  // namespace
}  // namespace vm
