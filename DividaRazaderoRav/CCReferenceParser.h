#pragma once

#include <QHash>
#include <expected>

#include "DividaRazaderoRav/CCRecords.h"
#include "platform/core/Error.h"

namespace vm {

namespace CCBibleBooks {
// The 66 full Korean book names to OSIS book identifiers. No abbreviations, no other forms.
// Keys are in composed form; look names up through `osisID`.
const QHash<QString, QString>& koreanToOSIS();
// The OSIS identifier of a full Korean name (under canonical equivalence), or none.
std::optional<QString> osisID(const QString& koreanName);
}  // namespace CCBibleBooks

struct CCReferenceError final : ErrorBase {
    enum class Kind { invalidNotation, unknownBook };
    Kind kind = Kind::invalidNotation;
    QString text;  // the whole notation given, or the unknown book name as written

    CCReferenceError() = default;
    CCReferenceError(Kind k, QString t) : kind(k), text(std::move(t)) {}
    static CCReferenceError invalidNotation(QString notation) {
        return {Kind::invalidNotation, std::move(notation)};
    }
    static CCReferenceError unknownBook(QString name) { return {Kind::unknownBook, std::move(name)}; }

    bool operator==(const CCReferenceError& other) const { return kind == other.kind && text == other.text; }
    // A Korean sentence with the notation or book name as written.
    QString description() const override;
};

namespace CCReferenceParser {
inline constexpr char16_t kParenthesisNotice[] = u"괄호 안 선택 구간은 기본 읽기에서 제외했습니다.";
inline constexpr char16_t kPartialVerseNotice[] =
    u"부분절(a/b/c) 표기는 원문에 보존하고 해당 절 전체를 표시합니다.";

// Reads a Korean lectionary notation: one alternative per piece between " 혹은 ", each a full
// book name followed by chapters and verses. The first failing alternative fails the whole.
std::expected<QList<CCReadingAlternative>, CCReferenceError> parse(const QString& notation);
}  // namespace CCReferenceParser

}  // namespace vm
