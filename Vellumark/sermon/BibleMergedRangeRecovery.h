#pragma once

#include <QList>
#include <QString>

#include "Vellumark/sermon/SermonRecords.h"

namespace vm {

enum class BibleEvidenceConfidence { confirmed, provisional, unknown };
QString rawValue(BibleEvidenceConfidence confidence);

// Splits the verse records of the revised Korean Bible that also carry the following verses.
// Each rule is applied only once the file is proven to be the audited text at that place;
// any disagreement stops the load with a message.
namespace BibleMergedRangeRecovery {

struct Rule {
    QString book;
    qint64 sourceChapter = 0;
    qint64 sourceVerse = 0;
    qint64 targetChapter = 0;
    qint64 startVerse = 0;
    qint64 endVerse = 0;
    QString marker;
    qint64 markerUTF16Offset = 0;
    QString sourceRecordSHA256;
    QString beforeMarkerSHA256;
    QString afterMarkerSHA256;
    BibleEvidenceConfidence structuralEvidence = BibleEvidenceConfidence::unknown;
    // Recorded with the rule; the recovery does not consult it.
    BibleEvidenceConfidence officialClassificationEvidence = BibleEvidenceConfidence::unknown;
};

// The eleven audited places, in the order they are applied. Their digests belong to the
// audited Bible text; they stay empty until that file ships, and the loader applies the
// rules only to a file whose whole digest is pinned.
const QList<Rule>& rules();

// The repaired library, or the error of the first rule that does not hold; nothing partial.
Result<BibleLibrary> applyingVerifiedRules(const QList<Rule>& rules, const BibleLibrary& library);

// The message of a refused rule; it always names the rule's target range.
SermonLookupError recoveryError(const Rule& rule, const QString& reason);

}  // namespace BibleMergedRangeRecovery

}  // namespace vm
