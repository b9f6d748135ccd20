#pragma once

#include <QString>

#include "platform/core/Error.h"

// Records of a calendar reading's first verse. The calendar's header names them and the sermon
// data fills and throws them, so they live here, below both.

namespace vm {

// One verse of a calendar reading.
struct PagesChurchCalendarVerseIdentifier {
    QString bookID;    // OSIS identifier, as in the reading range
    QString bookName;  // Korean name
    qint64 chapter = 0;
    qint64 verse = 0;

    bool operator==(const PagesChurchCalendarVerseIdentifier& other) const;

    // "마태복음 5장 3절".
    QString reference() const;
    // "개역한글|MAT|5|3".
    QString previewID(const QString& translationID) const;
};

// The first verse of a reading lies inside a merged span of the source text and cannot be shown alone.
struct PagesChurchCalendarTopVerseError final : ErrorBase {
    enum class Kind { combinedVerseSpan };
    Kind kind = Kind::combinedVerseSpan;
    QString bookName;
    qint64 chapter = 0;
    qint64 startVerse = 0;
    qint64 endVerse = 0;

    PagesChurchCalendarTopVerseError() = default;
    PagesChurchCalendarTopVerseError(QString book, qint64 c, qint64 start, qint64 end)
        : bookName(std::move(book)), chapter(c), startVerse(start), endVerse(end) {}
    static PagesChurchCalendarTopVerseError combinedVerseSpan(QString book, qint64 c, qint64 start,
                                                              qint64 end) {
        return {std::move(book), c, start, end};
    }

    QString description() const override;
};

}  // namespace vm
