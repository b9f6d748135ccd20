#include "DividaRazaderoRav/CCCalendarError.h"

using namespace Qt::StringLiterals;

namespace vm {

QString cc::genericErrorDescription(const char* typeName, int caseNumber) {
    return u"The operation couldn’t be completed. (%1 error %2.)"_s.arg(QLatin1StringView(typeName))
        .arg(caseNumber);
}

QString CCCalendarError::description() const {
    return cc::genericErrorDescription("DividaRazaderoRav.CCCalendarError", static_cast<int>(kind));
}

}  // namespace vm
