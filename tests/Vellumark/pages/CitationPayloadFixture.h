/*
 * Builds one fixed citation for tests to share, in which only the cited text can be chosen, so
 * that expected output can be written out in full.
 */
#pragma once

#include "doctrinecore/CitationPayload.h"

namespace vm::test {

// A small citation of one regulation, with the given cited text.
inline CitationPayload citationPayload(const QString& text = QStringLiteral("인용할 조문")) {
    CitationPayload payload;
    payload.unitID = ContentUnitID(QStringLiteral("u1"));
    payload.exactRawText = text;
    payload.edition = Edition{EditionID(QStringLiteral("2024")),
                              QStringLiteral("교리와 장정 2024"),
                              2024,
                              QStringLiteral("2024-03-01"),
                              QStringLiteral("rev-1"),
                              QStringLiteral("1.0.0")};
    // The edition id repeats the one given to the edition above; change both together, or the
    // regulation would belong to an edition the payload doesn't carry.
    payload.regulation = Regulation{RegulationID(QStringLiteral("r1")),
                                    EditionID(QStringLiteral("2024")),
                                    QStringLiteral("규정"),
                                    {QStringLiteral("1")}};
    payload.officialSource = OfficialSource{QStringLiteral("출처"), QStringLiteral("https://example.org/a")};
    return payload;
}

}  // namespace vm::test
