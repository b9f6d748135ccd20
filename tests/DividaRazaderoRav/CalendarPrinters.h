#pragma once

// Readable failure output for the calendar's values.

#include <QString>
#include <ostream>

#include "DividaRazaderoRav/CCCalendarEngine.h"
#include "DividaRazaderoRav/CCReferenceParser.h"
#include "tests/support/QtPrinters.h"

namespace vm {

inline void PrintTo(const CCLocalDate& date, std::ostream* os) {
    *os << date.description().toStdString();
}

inline void PrintTo(const CCReferenceError& e, std::ostream* os) {
    *os << (e.kind == CCReferenceError::Kind::invalidNotation ? "invalidNotation(" : "unknownBook(")
        << e.text.toStdString() << ")";
}

inline void PrintTo(const CCCalendarError& e, std::ostream* os) {
    static const char* names[] = {"invalidData", "resourceMissing", "unsupportedSchema", "corruptResource"};
    *os << names[static_cast<int>(e.kind)];
    if (e.kind == CCCalendarError::Kind::invalidData)
        *os << "(" << e.message.toStdString() << ")";
}

// The tests' tables of cases live in unnamed namespaces; this one is the same namespace in each
// file that includes it, so a failing case prints its name.
namespace {
template <class Case>
requires requires(const Case& c) {
    std::string(c.name);
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}
}  // namespace

}  // namespace vm
