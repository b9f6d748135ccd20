#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "doctrinecore/DoctrineCorpus.h"
#include "doctrinecore/DoctrineIdentifiers.h"
#include "doctrinecore/SearchResults.h"

namespace vm {

// A text as the search compares it: every character lower-cased on its own, every run of
// white space one space. Each UTF-16 code unit of `text` maps back to the stretch of the
// stored text it stands for, so hits report ranges of the stored text.
struct NormalizedText {
    QString text;
    QList<qint64> originalOffsets;  // per code unit of `text`: where its stored stretch starts
    QList<qint64> originalLengths;  // per code unit of `text`: how long that stretch is

    NormalizedText() = default;
    explicit NormalizedText(const QString& stored);

    // The stored range behind `length` code units of `text` from `location`, widened to whole
    // stored characters and white-space runs; nothing for an empty or out-of-bounds range.
    std::optional<TextOffsetRange> originalRange(qint64 location, qint64 length) const;
};

// Finds every occurrence of a query in one edition of a corpus, without an index: regulation
// names, hierarchy titles, block texts and table cells, unit by unit in corpus order.
class DoctrineSearchEngine {
public:
    explicit DoctrineSearchEngine(DoctrineCorpus corpus) : m_corpus(std::move(corpus)) {}

    const DoctrineCorpus& corpus() const { return m_corpus; }

    // At most `limit` results. Case is ignored, white-space runs match any white-space run,
    // and canonically equivalent text matches, but never inside a character (so "하" is not
    // found inside "한"). Never fails.
    QList<SearchResult> search(const QString& query, const EditionID& editionID, qint64 limit) const;

private:
    DoctrineCorpus m_corpus;
};

}  // namespace vm
