// Outside input of the calendar engine: a calendar file, the reading notations inside it and the
// stored settings. Every input is tried as each of them.
#include <QDateTime>
#include <cstddef>
#include <cstdint>

#include "DividaRazaderoRav/CCCalendarEngine.h"
#include "DividaRazaderoRav/CCReferenceParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QTimeZone& seoul = vm::CCCalendarEngine::seoulTimeZone();

    const auto settings = vm::CCSettings::decode(bytes);
    if (auto table = vm::CCCalendarData::decode(bytes)) {
        if (auto engine = vm::CCCalendarEngine::fromData(*table, seoul)) {
            const QDateTime start(QDate(static_cast<int>(std::clamp<qint64>(table->year, 1, 9999)), 1, 1),
                                  QTime(12, 0), seoul);
            const vm::CCSettings shown{
                true, vm::CCDisplayMode::all, {}, vm::CCVerseMode::lectionary, vm::CCReadingKind::gospel};
            for (int day = 0; day < 370; day += 3) {
                engine->snapshot(start.addDays(day), settings ? *settings : shown);
            }
        }
    }
    (void)vm::CCReferenceParser::parse(QString::fromUtf8(bytes));
    return 0;
}
