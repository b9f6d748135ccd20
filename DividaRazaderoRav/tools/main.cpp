// Regenerates the shipped church calendar from its authored table:
//   vellumark-calendar-generator <table.json> <output folder>
// writes the year's calendar file and its integrity record into the folder, or names what the
// engine (or the table's own shape) refuses and writes nothing.

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

#include "DividaRazaderoRav/CCCalendarEngine.h"
#include "DividaRazaderoRav/tools/CalendarTableGenerator.h"
#include "platform/core/Files.h"

using namespace vm;

namespace {
int fail(const QString& message) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3) return fail(QStringLiteral("usage: %1 <table.json> <output folder>").arg(arguments.first()));

    const auto table = Files::readRegularFile(arguments.at(1), 16LL * 1024 * 1024);
    if (!table) return fail(table.error().technicalDetail());
    const auto output = CalendarTableGenerator::generate(*table);
    // An engine error reads in Korean; its English detail reaches standard error through the log.
    if (!output) return fail(output.error().description());

    // The year's own file names: "calendar-2026.json" and "integrity.json" for 2026.
    const QDir folder(arguments.at(2));
    const auto names = CCResourceBundle::pairNames(output->year);
    if (auto written = Files::writeAtomically(folder.filePath(names.calendar), output->calendar, 0644); !written)
        return fail(written.error().technicalDetail());
    if (auto written = Files::writeAtomically(folder.filePath(names.integrity), output->integrity, 0644); !written)
        return fail(written.error().technicalDetail());
    std::printf("%s: %lld bytes\n", qPrintable(names.calendar), static_cast<long long>(output->calendar.size()));
    return 0;
}
