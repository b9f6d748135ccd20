/*
 * Generates a synthetic two-edition corpus in memory and writes it to disk as a data pack for
 * benchmarks to load. The corpus is built first, may then pass through a step that swaps one
 * paragraph for a very long one, and is finally encoded together with a manifest giving the size
 * and digest of those exact bytes. The later steps rely on the order in which the corpus was
 * built: editions run from older to newer, and each edition's units are stored together in article
 * order.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include "doctrinecore/DataPackManifest.h"
#include "doctrinecore/DoctrineCorpus.h"
#include "platform/core/Encoding.h"

namespace vm::bench {

// A rule book of two editions shaped like the real one: parts, chapters and articles; each
// article a heading and a few paragraphs of Korean text, every eighth with a table; a table of
// contents entry per article and a reviewed crosswalk per article pair. `articles` per edition
// sets the size: 6,650 gives a corpus file of about 45 MB.
inline DoctrineCorpus ruleBook(int articles, const QString& packVersion) {
    static const QString syllables =
        QStringLiteral("교회의장정총회감독회원목사장로권사집사헌법조항규정위원선거재판연회지방구역"
                       "및또는그에관한사항을정하며한다다만이경우");
    // The fixed seed gives the same text on each run, so timings compare like with like. Both
    // editions draw from this one generator in turn, so their wording differs; an added or removed
    // draw changes the text that follows it.
    QRandomGenerator random(45);
    const auto sentence = [&](int words) {
        QString out;
        for (int w = 0; w < words; ++w) {
            if (w > 0) out += w % 13 == 0 ? QStringLiteral(", ") : QStringLiteral(" ");
            // Each word has 1 to 4 syllables. The count is used again as the paragraph number in
            // the reference added after words 7, 26, 45 and so on: word 7 with three syllables is
            // followed by article 8, paragraph 3.
            const int n = 1 + int(random.bounded(4));
            for (int i = 0; i < n; ++i) out += syllables[random.bounded(int(syllables.size()))];
            if (w % 19 == 7) out += QStringLiteral(" 제%1조 제%2항").arg(w + 1).arg(n);
        }
        return out + u'.';
    };

    DoctrineCorpus corpus;
    // Older year first. The crosswalks take index 0 as their source side and index 1 as their
    // target, and withLongParagraph treats the last edition as the newest.
    const QStringList years{QStringLiteral("2020"), QStringLiteral("2024")};
    for (const QString& year : years) {
        const QString e = QStringLiteral("kmc.") + year;
        const OfficialSource source{QStringLiteral("교리와 장정 ") + year,
                                    QStringLiteral("https://example.org/doctrine/") + year};
        corpus.editions.append(Edition{EditionID(e), QStringLiteral("교리와 장정 %1년판").arg(year), year.toInt(),
                                       year + QStringLiteral("-01-15"), QStringLiteral("r1"), packVersion});
        constexpr int regulations = 40;
        for (int r = 0; r < regulations; ++r) {
            corpus.regulations.append(Regulation{RegulationID(QStringLiteral("%1.r%2").arg(e).arg(r)), EditionID(e),
                                                 QStringLiteral("제%1편 ").arg(r + 1) + sentence(3),
                                                 {QStringLiteral("제%1편").arg(r + 1)}});
        }
        // Restarts for each edition and then rises in reading order: a unit takes its number
        // before its blocks do. Article 0 with two paragraphs uses 0 for the unit, 1 for the
        // heading, 2 and 3 for the paragraphs and 4 for its table.
        qint64 ordinal = 0;
        for (int a = 0; a < articles; ++a) {
            // Spreads the articles evenly over the 40 regulations and stays below 40. With 6,650
            // articles, article 166 gives 6640 / 6650 = 0 and article 167 gives 6680 / 6650 = 1.
            // With fewer than 40 articles some regulations get no unit.
            const int r = a * regulations / articles;
            const QString id = QStringLiteral("%1.r%2.a%3").arg(e).arg(r).arg(a);
            const QString locator = QStringLiteral("제%1편 / 제%2조").arg(r + 1).arg(a + 1);
            ContentUnit unit{ContentUnitID(id),
                             EditionID(e),
                             RegulationID(QStringLiteral("%1.r%2").arg(e).arg(r)),
                             {HierarchyComponent{QStringLiteral("part%1").arg(r), HierarchyKind::part,
                                                 QStringLiteral("제%1편").arg(r + 1)},
                              HierarchyComponent{QStringLiteral("chapter%1").arg(a / 25), HierarchyKind::chapter,
                                                 QStringLiteral("제%1장").arg(a / 25 + 1)},
                              HierarchyComponent{QStringLiteral("article%1").arg(a), HierarchyKind::article,
                                                 QStringLiteral("제%1조 ").arg(a + 1) + sentence(2)}},
                             {},
                             SourcePosition{source, locator, ordinal++}};
            unit.blocks.append(ContentBlock{ContentBlockID(id + QStringLiteral(".h")), ContentBlockKind::heading,
                                            unit.hierarchy.last().displayTitle, std::nullopt, std::nullopt,
                                            SourcePosition{source, locator, ordinal++}});
            // Two to five paragraphs, each of 20 to 59 words.
            const int paragraphs = 2 + int(random.bounded(4));
            for (int p = 0; p < paragraphs; ++p) {
                unit.blocks.append(ContentBlock{ContentBlockID(id + QStringLiteral(".p%1").arg(p)),
                                                ContentBlockKind::paragraph, sentence(20 + int(random.bounded(40))),
                                                std::nullopt, std::nullopt,
                                                SourcePosition{source, locator + QStringLiteral(" / %1").arg(p + 1),
                                                               ordinal++}});
            }
            if (a % 8 == 0) {
                TableContent table;
                for (int row = 0; row < 4; ++row) {
                    QList<TableCell> cells;
                    for (int col = 0; col < 3; ++col) cells.append(TableCell{sentence(2), 1, 1, row == 0});
                    table.rows.append(cells);
                }
                // A table block carries its cells in place of raw text, the reverse of the heading
                // and paragraph blocks.
                unit.blocks.append(ContentBlock{ContentBlockID(id + QStringLiteral(".t")), ContentBlockKind::table,
                                                std::nullopt, table, std::nullopt,
                                                SourcePosition{source, locator, ordinal++}});
            }
            // Must come before the move below, because it copies the title, ID and position out of
            // the unit.
            corpus.tableOfContents.append(TableOfContentsEntry{QStringLiteral("toc.") + id,
                                                               unit.hierarchy.last().displayTitle, 2, unit.id,
                                                               unit.sourcePosition});
            corpus.units.append(std::move(unit));
        }
    }
    for (int a = 0; a < articles; ++a) {
        const auto unitID = [&](const QString& year) {
            // Rebuilds the ID given to the unit above, so the format, the "kmc." prefix and the 40
            // must stay in step with that loop; otherwise the crosswalk would name units that do
            // not exist.
            return ContentUnitID(QStringLiteral("kmc.%1.r%2.a%3").arg(year).arg(a * 40 / articles).arg(a));
        };
        corpus.crosswalks.append(EditionCrosswalk{
            CrosswalkID(QStringLiteral("cw.%1").arg(a)),
            EditionID(QStringLiteral("kmc.2020")),
            EditionID(QStringLiteral("kmc.2024")),
            {unitID(years[0])},
            {unitID(years[1])},
            {ComparisonChange::modified},
            CrosswalkReviewStatus::reviewed,
            {CrosswalkEvidence{corpus.units[a].sourcePosition, QStringLiteral("대조함")}}});
    }
    return corpus;
}

// The text of a paragraph of `length` characters without a line break, as a long appendix of the
// rule book may carry.
inline QString longParagraph(qsizetype length) {
    QString text = QStringLiteral("제12조 ");
    while (text.size() < length)
        text += QStringLiteral("교회는 총회와 연회의 규정에 따라 예배와 선교와 봉사의 직무를 차례로 수행한다. ");
    // The loop overshoots by up to one sentence; the cut brings the text to exactly `length`
    // UTF-16 units, possibly in mid-sentence.
    text.truncate(length);
    return text;
}

// The rule book with the first paragraph of the second article of its newest edition set to
// `length` characters: the article a person opens second from the reader's table of contents.
inline DoctrineCorpus withLongParagraph(DoctrineCorpus corpus, qsizetype length) {
    // The corpus must have at least one edition. It was taken by value, so the caller's own copy
    // keeps its text.
    const EditionID newest = corpus.editions.last().id;
    int articles = 0;
    for (ContentUnit& unit : corpus.units) {
        // The count rises only for units of the newest edition, because the first test
        // short-circuits for the others. Its first unit makes the count 1 and is passed over, the
        // second makes it 2 and is edited. With fewer than two such units the corpus comes back
        // unchanged.
        if (!(unit.editionID == newest) || ++articles < 2) continue;
        for (ContentBlock& block : unit.blocks) {
            if (block.kind != ContentBlockKind::paragraph) continue;
            block.rawText = longParagraph(length);
            break;
        }
        break;
    }
    return corpus;
}

// Writes the pack of `corpus` into `directory`: "corpus.json" and the manifest that declares
// it. Answers the corpus file's size in bytes.
inline qint64 writePack(const QString& directory, const DoctrineCorpus& corpus, const QString& packVersion) {
    QDir().mkpath(directory);
    // Encoded once, so the size and digest in the manifest describe the very bytes written to the
    // file.
    const QByteArray corpusBytes = corpus.encode();
    DataPackManifest manifest;
    manifest.schemaVersion = DataPackManifest::supportedSchemaVersion;
    manifest.packVersion = packVersion;
    manifest.createdAt = QStringLiteral("2026-01-20T09:00:00Z");
    manifest.validationStatus = DataPackValidationStatus::validated;
    manifest.distributionRights = DistributionRightsStatus::approved;
    manifest.coreCompatibility = CoreVersionCompatibility{QStringLiteral("0.1"), std::nullopt};
    for (const Edition& edition : corpus.editions) {
        DataPackEditionEntry entry{edition.id, edition.displayName, edition.editionYear,
                                   edition.officialWebPublicationDate, edition.materialRevision,
                                   QStringLiteral("c1"), {}};
        for (const ContentUnit& unit : corpus.units) {
            if (unit.editionID == edition.id) {
                // Only the first unit of each edition is listed as a root; an edition without
                // units keeps an empty list.
                entry.rootUnitIDs.append(unit.id);
                break;
            }
        }
        manifest.editions.append(entry);
    }
    // Set before the manifest is encoded in the loop below. The manifest does not list itself, as
    // it could not contain its own digest.
    manifest.files = {DataPackFileEntry{QStringLiteral("corpus.json"), corpusBytes.size(), sha256Hex(corpusBytes),
                                        QStringLiteral("application/json"), DataPackFileRole::corpus}};
    for (const auto& [name, bytes] : {std::pair{QStringLiteral("corpus.json"), corpusBytes},
                                      std::pair{QStringLiteral("manifest.json"), manifest.encode()}}) {
        QFile file(directory + QLatin1Char('/') + name);
        // Truncating lets a pack be written over an earlier, longer one. A failed open or a short
        // write ends the program, which also catches a directory that could not be created above.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
    }
    return corpusBytes.size();
}

}  // namespace vm::bench
