// Writes the benchmarks' data where the running program finds it, so the program can be timed
// on exactly what the benchmarks time: the library of 10,000 templates into
// "<data>/Vellumark/TemplateLibrary.json", and the rule-book pack with its 45 MB corpus into
// "<pack folder>", ready for "자료팩 가져오기".
//
//   vellumark_bench_data <XDG_DATA_HOME> [<pack folder>]
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

#include "bench/doctrinecore/BenchPack.h"
#include "bench/templates/BenchLibrary.h"
#include "Vellumark/templates/TemplateLibraryStore.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: vellumark_bench_data <XDG_DATA_HOME> [<pack folder>]\n");
        return 2;
    }
    const QString support = QDir(arguments[1]).filePath(QStringLiteral("Vellumark"));
    if (!QDir().mkpath(support)) return 1;
    vm::TemplateLibraryStore store(vm::TemplateLibraryStore::libraryPath(support),
                                   vm::TemplateLibraryFileAccess::live());
    (void)store.load();
    if (!store.save(vm::bench::tenThousandTemplates(true))) {
        std::fprintf(stderr, "the library was not written\n");
        return 1;
    }
    if (arguments.size() > 2) {
        const QString version = QStringLiteral("2024.1");
        vm::bench::writePack(arguments[2], vm::bench::ruleBook(6650, version), version);
    }
    return 0;
}
