/*
 * Builds an error's text in two parts, a Korean sentence chosen by the case and an English detail
 * carrying the type name, case number and any message, and passes both to describedFailure.
 */
#include "DividaRazaderoRav/CCCalendarError.h"

using namespace Qt::StringLiterals;

namespace vm {

QString cc::genericErrorDescription(const char* typeName, int caseNumber) {
    return u"The operation couldn’t be completed. (%1 error %2.)"_s.arg(QLatin1StringView(typeName))
        .arg(caseNumber);
}

QString CCCalendarError::description() const {
    QString text;
    switch (kind) {
        case Kind::invalidData: text = u"교회력 자료가 달력의 규칙에 맞지 않습니다."_s; break;
        case Kind::resourceMissing: text = u"교회력 자료 파일을 찾지 못했습니다."_s; break;
        case Kind::unsupportedSchema: text = u"이 버전에서 읽을 수 없는 교회력 자료 형식입니다."_s; break;
        case Kind::corruptResource: text = u"교회력 자료 파일이 손상되었거나 무결성 기록과 맞지 않습니다."_s; break;
    }
    // The number is the enumerator's position counted from zero, so reordering Kind changes the
    // logged text: corruptResource gives 3.
    QString detail = cc::genericErrorDescription("DividaRazaderoRav.CCCalendarError", static_cast<int>(kind));
    if (!message.isEmpty()) detail += u' ' + message;
    return describedFailure(text, detail);
}

}  // namespace vm
