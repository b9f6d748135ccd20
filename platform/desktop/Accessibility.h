#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace vm {

// The original platform's Accessibility error codes (32-bit signed), kept as it spells them.
using AXError = qint32;
inline constexpr AXError kAXErrorSuccess = 0;
inline constexpr AXError kAXErrorFailure = -25200;
inline constexpr AXError kAXErrorIllegalArgument = -25201;
inline constexpr AXError kAXErrorInvalidUIElement = -25202;
inline constexpr AXError kAXErrorCannotComplete = -25204;
inline constexpr AXError kAXErrorAttributeUnsupported = -25205;
inline constexpr AXError kAXErrorAPIDisabled = -25211;
inline constexpr AXError kAXErrorNoValue = -25212;

// A handle of one Accessibility element: the process it belongs to and its identity there.
// Two handles name the same element exactly when they are equal. Identity 0 is the
// application element of the process.
struct AXElement {
    qint32 processIdentifier = 0;
    quint64 identity = 0;
    bool operator==(const AXElement&) const = default;
};

// A boxed value of the platform's Accessibility value kinds. Only ranges are used; a box
// of the range kind may still fail to unpack, as the platform's can.
struct AXValueBox {
    enum class Kind { range, point, size, rect, other };
    Kind kind = Kind::range;
    std::optional<qint64> location;  // both set when the box unpacks to a range
    std::optional<qint64> length;

    static AXValueBox range(qint64 location, qint64 length) { return {Kind::range, location, length}; }
    bool operator==(const AXValueBox&) const = default;
};

// Some other kind of value (a number, a date, …) that the reads never expect.
struct AXOtherValue {
    QString description;
    bool operator==(const AXOtherValue&) const = default;
};

// An attribute's value as a tagged type: nothing, an element, text, a Boolean, a list of
// elements, a boxed value, or something else.
using AXAttributeValue =
    std::variant<std::monostate, AXElement, QString, bool, QList<AXElement>, AXValueBox, AXOtherValue>;

class Accessibility {
public:
    virtual ~Accessibility() = default;
    // Whether this process may use Accessibility.
    virtual bool isProcessTrusted() const = 0;
    virtual AXElement applicationElement(qint32 processIdentifier) const = 0;
    // Reads one named attribute; gives the platform's error code, 0 on success.
    virtual AXError copyAttributeValue(const AXElement& element, const QString& attribute,
                                       AXAttributeValue& value) const = 0;
    virtual AXError setAttributeValue(const AXElement& element, const QString& attribute,
                                      const AXAttributeValue& value) = 0;
};

}  // namespace vm
