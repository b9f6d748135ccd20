#pragma once

#include <QByteArray>
#include <QString>

#include "DividaRazaderoRav/CCRecords.h"
#include "platform/core/Error.h"

// Makes the shipped calendar file and its integrity record from the authored table of one
// church year. The table is the calendar's source: every row becomes one day record or one
// period, its provenance (address, review date, SHA-256 of the table's own bytes, row number,
// date and calendar entry as written) comes from the table, and every reading's alternatives
// are the project parser's reading of its notation. A table the engine would refuse is refused.
//
// The table is JSON:
//   {"sourceURL": text, "checkedAt": text, "dataVersion": text, "year": 2026,
//    "observances": [{"id", "name"}, …]   names of observances that are not built in,
//    "rows": [ day or period, … ]}
//   day:    {"date": "2026-01-04", "calendar": text, "season": text, "observance": id?,
//            "commemorations": [id, …]?, "color": "white" …,
//            "bundles": [{"id", "name", "dedicated": bool,
//                         "first"?, "psalm"?, "epistle"?, "gospel"?: notation}, …]?}
//   period: {"date": "2026-02-18–2026-04-04", "calendar": text, "period": id, "observance": id}
// Built-in observances take their built-in names; keys not listed are ignored.

namespace vm {

struct CalendarTableError final : ErrorBase {
    QString message;
    explicit CalendarTableError(QString m) : message(std::move(m)) {}
    QString description() const override { return message; }
};

namespace CalendarTableGenerator {

// The decoded calendar the table describes, checked by the engine.
Result<CCCalendarData> calendarData(const QByteArray& table);

struct Output {
    qint64 year = 0;       // the year covered; the pair's file names follow it
    QByteArray calendar;   // the calendar file
    QByteArray integrity;  // its integrity record
};
// The two files, byte for byte as shipped.
Result<Output> generate(const QByteArray& table);

}  // namespace CalendarTableGenerator

}  // namespace vm
