/*
 * Translates between RTF level number codes and list marker formats, so that codes 0 to 4 and 23
 * come back unchanged after a trip through both functions.
 */
#pragma once

#include <QString>

namespace vm::styled {

// RTF's level number formats (\levelnfc) and the marker formats of text lists.
inline QString markerFormatOfNumberFormat(int nfc) {
    switch (nfc) {
        case 1:
            return QStringLiteral("{upper-roman}.");
        case 2:
            return QStringLiteral("{lower-roman}.");
        case 3:
            return QStringLiteral("{upper-alpha}.");
        case 4:
            return QStringLiteral("{lower-alpha}.");
        case 23:
            return QStringLiteral("{disc}");
        // An empty format contains no known key, so numberFormatOfMarker turns it into 23, not
        // back into 255.
        case 255:
            return QString();
        default:
            return QStringLiteral("{decimal}.");
    }
}

// Text around the key is ignored: "({decimal})" and "{decimal}." both give 0.
inline int numberFormatOfMarker(const QString& format) {
    if (format.contains(QLatin1String("{upper-roman}")))
        return 1;
    if (format.contains(QLatin1String("{lower-roman}")))
        return 2;
    if (format.contains(QLatin1String("{upper-alpha}")) || format.contains(QLatin1String("{upper-latin}")))
        return 3;
    if (format.contains(QLatin1String("{lower-alpha}")) || format.contains(QLatin1String("{lower-latin}")))
        return 4;
    if (format.contains(QLatin1String("{decimal}")))
        return 0;
    return 23;
}

}  // namespace vm::styled
