/*
 * Lets GoogleTest show header readings and panel snapshots as text when a comparison fails. It
 * finds the PrintTo overloads through the types of their arguments, so a test file that compares
 * these values has to include them.
 */
#pragma once

#include <ostream>

#include "Vellumark/calendar/HeaderBibleReading.h"
#include "suitekit/OrvelTopReading.h"

// Readable failure messages for the header reading's values.
namespace vm {

inline void PrintTo(const HeaderBibleReading& reading, std::ostream* os) {
    *os << rawValue(reading.translation).toStdString() << " \"" << reading.verse.reference.toStdString()
        << "\" \"" << reading.verse.text.toStdString() << '"';
}

inline void PrintTo(const OrvelTopReadingSnapshot& snapshot, std::ostream* os) {
    // The two flags are printed side by side as digits, so "01" means that no other verse can be
    // chosen but the full reading can be opened. The last branch takes whatever is not ready,
    // failed or unavailable.
    if (const auto* content = snapshot.content()) {
        *os << "ready{" << content->translationID.toStdString() << ", " << content->title.toStdString() << ", "
            << content->previewID.toStdString() << ", " << content->fullReadingID.toStdString() << ", "
            << content->canChooseAnother << content->canOpenFullReading << ", \""
            << content->previewText.toStdString() << "\", " << content->reference.value_or("-").toStdString()
            << ", " << content->translationName.value_or("-").toStdString() << ", " << content->readingSize
            << '}';
    } else if (const auto* failed = std::get_if<OrvelTopReadingSnapshot::Failed>(&snapshot.value())) {
        *os << "failed \"" << failed->message.toStdString() << '"';
    } else if (const auto* unavailable = std::get_if<OrvelTopReadingSnapshot::Unavailable>(&snapshot.value())) {
        *os << "unavailable \"" << unavailable->reason.toStdString() << '"';
    } else {
        *os << "preparing";
    }
}

}  // namespace vm
